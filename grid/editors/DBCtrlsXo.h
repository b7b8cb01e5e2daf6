// The data-aware edit of the library: a masked single-line edit that shows
// and edits one field of the current record through its own field data
// link, or keeps a value of its own when it names neither a data source nor
// a field. It hosts a main edit button and further buttons at its right end,
// drops down popups that close themselves through IDropDownOwnerXo, and
// offers a list of recently used texts.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "grid/editors/DropDownListsXo.h"
#include "grid/editors/DropDownOwnerXo.h"
#include "grid/editors/EditButtonsXo.h"
#include "platform/data/DataLinks.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Mask.h"

// Links a control to one field (or several), or keeps an unbound value
// when it has neither a data source nor a field name.
class TFieldDataLinkXo : public TDataLink {
  RUNTIME_CLASS(TFieldDataLinkXo, TDataLink)
 public:
  TFieldDataLinkXo();

  TComponent* Control() const { return FControl; }
  void SetControl(TComponent* value) { FControl = value; }
  const AnsiString& FieldName() const { return FFieldName; }
  void SetFieldName(const AnsiString& value);
  void SetDataSource(TDataSource* value);
  bool MultiFields() const { return FMultiFields; }
  void SetMultiFields(bool value);
  TField* Field() const { return FFields.empty() ? nullptr : FFields[0]; }
  const std::vector<TField*>& Fields() const { return FFields; }
  bool DataIndependent() const { return FDataIndependent; }
  const Variant& UnboundValue() const { return FUnboundValue; }
  // The link's own editing state.
  bool Editing() const { return FEditing; }
  bool IsModified() const { return FModified; }
  void Modified() { FModified = true; }
  void SetModified(bool value) { FModified = value; }

  // Starts editing: an unbound link by itself, a bound one through the data
  // source. Answers whether the link is editing now.
  bool Edit();
  bool CanModify() const;
  // Shows the stored data again and forgets the change.
  void Reset() { RecordChanged(nullptr); }
  void SetText(const AnsiString& text);
  void SetValue(const Variant& value);
  bool HasData() const;
  bool DataSetActive() const;

  TNotifyEvent OnDataChange;
  TNotifyEvent OnEditingChange;
  TNotifyEvent OnUpdateData;
  TNotifyEvent OnActiveChange;

 protected:
  virtual void UpdateField();
  virtual bool CalcDataIndependent() const;
  void ActiveChanged() override;
  void DataEvent(TDataEvent event, TEventInfo info) override;
  void EditingChanged() override;
  void FocusControl(TField*& field) override;
  void LayoutChanged() override { UpdateField(); }
  void RecordChanged(TField* field) override;
  void UpdateData() override;

 private:
  void UpdateDataIndependent();
  bool IsLinkField(const TField* field) const;

  TComponent* FControl = nullptr;
  AnsiString FFieldName;
  std::vector<TField*> FFields;
  bool FMultiFields = false;
  bool FDataIndependent = true;
  Variant FUnboundValue;
  bool FEditing = false;
  bool FModified = false;
};

// (Sender; var Handled): the same shape as a button click.
using TUpdateDataEventXo = TButtonClickEventXo;

// The base of the library's data-aware text editors.
class TCustomDBEditXo : public TCustomMaskEdit, public IDropDownOwnerXo {
  RUNTIME_CLASS(TCustomDBEditXo, TCustomMaskEdit)
 public:
  explicit TCustomDBEditXo(TComponent* owner);
  ~TCustomDBEditXo() override;

  // --- data ---
  TDataSource* DataSource() const { return FDataLink->DataSource(); }
  virtual void SetDataSource(TDataSource* value);
  const AnsiString& DataField() const { return FDataLink->FieldName(); }
  virtual void SetDataField(const AnsiString& value);
  TField* Field() const { return FDataLink->Field(); }
  TFieldDataLinkXo* DataLink() const { return FDataLink.get(); }
  // Assigning writes through to the field (or the unbound value) at once.
  void SetText(const AnsiString& value);
  Variant Value() { return GetVariantValue(); }
  void SetValue(const Variant& value) { SetVariantValue(value); }
  void Clear() override { SetText(AnsiString()); }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);
  TAlignment Alignment() const;
  void SetAlignment(TAlignment value);
  // The mask; once set by the program (even empty) the field's is never
  // taken.
  void SetEditMask(const AnsiString& value);
  bool EditMaskSet() const { return FEditMaskSet; }
  bool Focused() const { return FFocused; }

  // --- buttons and drop-downs ---
  TEditButtonXo* EditButton() const { return FEditButton.get(); }
  TEditButtonsXo* EditButtons() const { return FEditButtons.get(); }
  bool Flat() const { return FFlat; }
  void SetFlat(bool value);
  TMRUListXo* MRUList() const { return FMRUList.get(); }
  TMRUListboxXo* MRUListbox() const { return FMRUListbox; }
  bool DroppedDown() const { return FDroppedDown; }
  // The button controls: entry 0 for the main button, then the items.
  Integer ButtonControlCount() const { return static_cast<Integer>(FButtonControls.size()); }
  TEditButtonControlXo* ButtonControl(Integer index) const {
    return FButtonControls[index].Control;
  }
  Integer ButtonsWidth() const { return FButtonsWidth; }
  TPanel* ButtonsPanel() const { return FHiddenPanel; }

  // IDropDownOwnerXo.
  void CloseUp(bool accept) override;
  virtual void DropDown();

  TButtonClickEventXo OnButtonClick;
  TButtonDownEventXo OnButtonDown;
  TUpdateDataEventXo OnUpdateData;

 protected:
  virtual TFieldDataLinkXo* CreateDataLink();
  virtual TEditButtonXo* CreateEditButton();
  virtual bool IsDataIndependent() const { return FDataLink->DataIndependent(); }
  virtual TAlignment DefaultAlignment() const;
  virtual AnsiString DefaultEditMask() const;
  virtual Variant GetVariantValue();
  virtual void SetVariantValue(const Variant& value);
  virtual bool IsValidChar(char key) const;
  virtual bool GetEditButtonEnabled() const;
  virtual void ActiveChanged();
  virtual void DataChanged();
  virtual void ReadOnlyChanged() { UpdateEditReadOnly(); }
  virtual void InternalSetText(const AnsiString& text);
  virtual void InternalSetValue(const Variant& value);
  virtual void WriteValueToField();
  virtual void ResetMaxLength();
  virtual void SetFocused(bool value);
  virtual void UpdateEditReadOnly();
  virtual void UpdateData();
  virtual void EditButtonPressed(bool down);
  virtual void EditButtonClick(TObject* sender);
  virtual void EditButtonDown(TObject* sender, bool topButton, bool& autoRepeat, bool& handled);
  virtual void EditButtonMouseUp(TObject* sender, TMouseButton button, TShiftState shift, Integer x,
                                 Integer y);
  virtual void FilterMRUItem(const AnsiString& text, bool& accept);
  virtual void UpdateMRUList();
  // Shows the field's value, else the unbound value when data independent,
  // else Null, through InternalSetValue, and marks the editor unmodified.
  void ShowSourceValue();
  // The text area: the client area less the buttons.
  virtual TRect GetEditRect();

  // The height follows the font (AdjustHeight), never the button panel.
  bool CanAutoSize(Integer&, Integer&) override { return false; }
  bool EditCanModify() override;
  void Reset() override;
  void Change() override;
  void CreateWnd() override;
  void Resize() override;
  void DoEnter() override;
  void DoExit() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void Notification(TComponent* component, TOperation operation) override;
  void Dispatch(TMessage& message) override;

  void SetDroppedDown(bool value) { FDroppedDown = value; }
  void UpdateEditButtonControlList();
  void UpdateEditButtonControlsState();
  TEditButtonXo* FindEditButtonByShortCut(TShortCut shortCut);

 private:
  struct TButtonEntry {
    TEditButtonControlXo* Control;
    TShape* Separator;
  };
  void LinkDataChange();
  void ChangeData(const std::function<void()>& show);
  void EditButtonChanged();
  void SetupEditButtonControl(TEditButtonXo* button, TEditButtonControlXo* control,
                              TShape* separator, Integer& commonHeight, Integer available);
  void UpdateEditRect();
  bool IsEditingKey(char key) const;
  bool StartEditingForKey();
  void MRUListDropDown();
  void MRUListCloseUp(bool accept);
  bool RouteKeyToMRUList(TMessage& message);

  std::unique_ptr<TFieldDataLinkXo> FDataLink;
  bool FReadOnly = false;
  TAlignment FAlignment = taLeftJustify;
  bool FAlignmentSet = false;
  bool FEditMaskSet = false;
  bool FFocused = false;
  bool FDataPosting = false;
  bool FFlat = false;
  std::unique_ptr<TEditButtonXo> FEditButton;
  std::unique_ptr<TEditButtonsXo> FEditButtons;
  std::vector<TButtonEntry> FButtonControls;
  Integer FButtonsWidth = 0;
  Integer FButtonHeight = 0;
  TPanel* FHiddenPanel = nullptr;
  std::unique_ptr<TMRUListXo> FMRUList;
  TMRUListboxXo* FMRUListbox = nullptr;
  bool FDroppedDown = false;
  bool FButtonOpenedDropDown = false;
  TDataSource* FRememberedDataSource = nullptr;
};

class TDBEditXo : public TCustomDBEditXo {
  RUNTIME_CLASS(TDBEditXo, TCustomDBEditXo)
 public:
  using TCustomDBEditXo::TCustomDBEditXo;
};
