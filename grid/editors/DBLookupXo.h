// The data-aware lookup combo box: an edit that stores a key in one or more
// key fields of the edited dataset and shows, in place of the key, a text of
// the list record whose key fields hold it. The list is given either by
// ListSource, KeyField and ListField, or by a lookup field named in
// DataField. A special row can stand for a key that is not in the list.
// Here: the binding, the list, the key value, the shown text and writing.
#pragma once

#include <memory>
#include <vector>

#include "grid/editors/DBComboBoxXo.h"
#include "grid/editors/DBCtrlsXo.h"
#include "grid/editors/DropDownListsXo.h"
#include "grid/editors/ToolCtrlsXo.h"

// The fields' names joined by ";", as a field-list property holds them.
AnsiString JoinFieldNames(const std::vector<TField*>& fields);

class TCustomDBLookupComboboxXo;

enum class TDBLookupComboboxXoStyle { csDropDownXo, csDropDownListXo };
using enum TDBLookupComboboxXoStyle;
RUNTIME_ENUM_TYPE(TDBLookupComboboxXoStyle, csDropDownXo, csDropDownListXo)

class ILookupDropDownXo;

// The options of a lookup grid.
enum class TDBLookupGridXoOption {
  dlgColumnResizeXo,
  dlgColLinesXo,
  dlgRowLinesXo,
  dlgAutoSortMarkingXo,
  dlgMultiSortMarkingXo
};
using enum TDBLookupGridXoOption;
using TDBLookupGridXoOptions = TSet<TDBLookupGridXoOption>;
RUNTIME_ENUM_TYPE(TDBLookupGridXoOption, dlgColumnResizeXo, dlgColLinesXo, dlgRowLinesXo,
                  dlgAutoSortMarkingXo, dlgMultiSortMarkingXo)
RUNTIME_SET_TYPE(TDBLookupGridXoOptions, TDBLookupGridXoOption)
// The options of a newly made lookup grid.
inline const TDBLookupGridXoOptions kNewLookupGridOptions{dlgColLinesXo};

// What a drop-down box reaches of the control or column that owns it.
class IDropDownBoxOwnerXo {
 public:
  virtual ~IDropDownBoxOwnerXo() = default;
  virtual void ListSourceChanged(TDataSource* source) = 0;
  // The owner's drop-down grid, made on first use; nullptr when the grid
  // library is not there.
  virtual ILookupDropDownXo* GetLookupGrid() = 0;
  virtual TDBLookupGridXoOptions GetLookupOptions() = 0;
  virtual void SetLookupOptions(TDBLookupGridXoOptions value) = 0;
};

// The drop-down settings of a grid column or a lookup combo box. Columns,
// ColumnDefValues, Options and SortLocal live on the owner's drop-down grid.
class TColumnDropDownBoxXo : public TPersistent {
  RUNTIME_CLASS(TColumnDropDownBoxXo, TPersistent)
 public:
  TColumnDropDownBoxXo(TPersistent* owner, IDropDownBoxOwnerXo* boxOwner);
  ~TColumnDropDownBoxXo() override;
  void Assign(TPersistent* source) override;

  TDropDownAlign Align = daLeft;
  bool AutoDrop = false;
  bool AutoFitColWidths = true;
  Integer Rows = 7;
  bool ShowTitles = false;
  bool Sizable = false;
  bool UseMultiTitle = false;
  Integer Width = 0;
  TSpecRowXo* SpecRow() const { return FSpecRow.get(); }
  void SetSpecRow(TSpecRowXo* value) { FSpecRow->Assign(value); }
  TDataSource* ListSource() const { return FListSource; }
  void SetListSource(TDataSource* value);
  // The drop-down grid's columns (its column collection); nullptr without
  // a grid.
  TCollection* Columns() const;
  // True while the columns are the user's own, not made from the list.
  bool ColumnsCustomised() const;
  TPersistent* ColumnDefValues() const;
  TDBLookupGridXoOptions Options() const;
  void SetOptions(TDBLookupGridXoOptions value);
  bool SortLocal() const;
  void SetSortLocal(bool value);

 protected:
  TPersistent* GetOwner() const override { return FOwner; }

 private:
  ILookupDropDownXo* Grid() const { return FBoxOwner ? FBoxOwner->GetLookupGrid() : nullptr; }
  TPersistent* FOwner;
  IDropDownBoxOwnerXo* FBoxOwner;
  std::unique_ptr<TSpecRowXo> FSpecRow;
  TDataSource* FListSource = nullptr;
};

// The drop-down settings of a lookup combo box: rows, width, titles and a
// list source of its own that a focused control lists instead of its own.
//
// Its drop-down grid's columns and local sorting are reached without
// making the grid: before it is made there are no columns and no local
// sorting, and only a value a new grid does not have makes it. A stream
// that holds columns makes the grid to hold them.
class TLookupComboboxDropDownBoxXo : public TColumnDropDownBoxXo {
  RUNTIME_CLASS(TLookupComboboxDropDownBoxXo, TColumnDropDownBoxXo)
 public:
  explicit TLookupComboboxDropDownBoxXo(TCustomDBLookupComboboxXo* owner);
  // nullptr while the grid is not made.
  TCollection* MadeColumns() const;
  // The columns are the user's own, not made from the list.
  bool IsColumnsStored() const;
  bool LookupSortLocal() const;
  void SetLookupSortLocal(bool value);

 protected:
  void DefineProperties(TFiler* filer) override;

 private:
  TCustomDBLookupComboboxXo* FCombo;
};

// The link to the list's data source.
class TListSourceLinkXo : public TDataLink {
  RUNTIME_CLASS(TListSourceLinkXo, TDataLink)
 public:
  explicit TListSourceLinkXo(TCustomDBLookupComboboxXo* control);
  void ForgetControl() { FControl = nullptr; }

 protected:
  void ActiveChanged() override;
  void LayoutChanged() override;
  void DataSetChanged() override;

 private:
  TCustomDBLookupComboboxXo* FControl;
};

// How the lookup combo box wants its drop-down grid shown.
struct TLookupDropDownRequestXo {
  TControl* Host = nullptr;
  TDropDownAlign Align = daLeft;
  TSpecRowXo* SpecRow = nullptr;
  TColor Color = clWindow;
  TFont* Font = nullptr;
  bool ShowTitles = false;
  bool ReadOnly = false;
  Integer Rows = 7;
  // -1: as wide as the columns; 0 or less: the host's width.
  Integer Width = 0;
  bool Sizable = false;
  bool AutoFitColWidths = true;
  AnsiString KeyField;
  AnsiString ListField;
  Integer ListFieldIndex = 0;
  TDataSource* ListSource = nullptr;
  bool UseMultiTitle = false;
  Variant KeyValue;
};

// The drop-down grid as the lookup combo box sees it (the grid library
// provides it; this library does not know grids).
class ILookupDropDownXo {
 public:
  virtual ~ILookupDropDownXo() = default;
  virtual TWinControl* DropDownWindow() = 0;
  virtual void ShowDropDown(const TLookupDropDownRequestXo& request) = 0;
  virtual void HideDropDown() = 0;
  virtual Variant DropDownKeyValue() = 0;
  virtual void SetDropDownKeyValue(const Variant& value) = 0;
  virtual bool UserResized() = 0;
  virtual Integer DropDownRows() = 0;
  virtual Integer DropDownWidth() = 0;
  // Paging and stepping keys while the list shows.
  virtual void DropDownKeyDown(Word& key, TShiftState shift) = 0;
  virtual void SetCloseUpByMouse(std::function<void(bool accept)> handler) = 0;
  // A wheel turn over the open list; true when the list took it.
  virtual bool DropDownMouseWheel(bool up, TShiftState shift, TPoint mousePos) = 0;
  // The rows of the list (the special row among them) in the window's
  // client coordinates.
  virtual TRect DropDownDataRect() = 0;

  // The grid's settings that a drop-down box keeps on it.
  virtual TCollection* DropDownColumns() = 0;
  virtual bool DropDownColumnsCustomised() = 0;
  virtual TPersistent* DropDownColumnDefValues() = 0;
  virtual TDBLookupGridXoOptions DropDownOptions() = 0;
  virtual void SetDropDownOptions(TDBLookupGridXoOptions value) = 0;
  virtual bool DropDownSortLocal() = 0;
  virtual void SetDropDownSortLocal(bool value) = 0;
  // Told when the user moves a column of the grid; an empty handler stops it.
  virtual void SetColumnMovedHandler(std::function<void()> handler) = 0;
  // The list fields in the grid's column order, the shown one's place
  // among them and the special row's cell texts in that order.
  virtual AnsiString DropDownListField() = 0;
  virtual Integer DropDownListFieldIndex() = 0;
  virtual AnsiString DropDownSpecRowCellsText() = 0;
};

// Makes the drop-down grid of a lookup combo box (owned by it); the grid
// library sets it. Without it nothing drops down.
extern std::function<ILookupDropDownXo*(TComponent* owner)> LookupDropDownFactory;

using TNotInListEventLookupXo =
    std::function<void(TObject* sender, const AnsiString& text, bool& recheckInList)>;

class TCustomDBLookupComboboxXo : public TCustomDBEditXo, public IDropDownBoxOwnerXo {
  RUNTIME_CLASS(TCustomDBLookupComboboxXo, TCustomDBEditXo)
 public:
  explicit TCustomDBLookupComboboxXo(TComponent* owner);
  ~TCustomDBLookupComboboxXo() override;

  // --- binding ---
  const AnsiString& DataField() const { return FDataFieldNames; }
  void SetDataField(const AnsiString& value);
  // Reads empty while a lookup field defines the list.
  AnsiString KeyField() const { return FLookupFieldMode ? AnsiString() : FKeyField; }
  void SetKeyField(const AnsiString& value);
  const AnsiString& ListField() const { return FListField; }
  void SetListField(const AnsiString& value);
  Integer ListFieldIndex() const { return FListFieldIndex; }
  void SetListFieldIndex(Integer value) { FListFieldIndex = value; }
  // Reads nil while a lookup field defines the list.
  TDataSource* ListSource() const { return FLookupFieldMode ? nullptr : FListSource; }
  void SetListSource(TDataSource* value);
  TDBLookupComboboxXoStyle Style() const { return FStyle; }
  void SetStyle(TDBLookupComboboxXoStyle value);
  TLookupComboboxDropDownBoxXo* DropDownBox() const { return FDropDownBox.get(); }
  void SetDropDownBox(TLookupComboboxDropDownBoxXo* value) { FDropDownBox->Assign(value); }

  // What is stored with the form: the names that are set.
  bool IsDataFieldStored() const { return !FDataFieldNames.empty(); }
  bool IsKeyFieldStored() const { return !KeyField().empty(); }
  bool IsListFieldStored() const { return !FListField.empty(); }

  // --- state ---
  const Variant& KeyValue() const { return FKeyValue; }
  bool PlainMode() const { return FPlainMode; }
  bool ListActive() const { return FListActive; }
  bool LookupFieldMode() const { return FLookupFieldMode; }
  TField* DisplayField() const { return FDisplayField; }
  const std::vector<TField*>& ListFields() const { return FListFields; }
  const std::vector<TField*>& KeyDataFields() const { return FKeyDataFields; }
  TDataSet* ListDataSet() const { return FListLink->DataSet(); }

  // Sets the key without writing the field.
  void SetKeyValueInternal(const Variant& value);
  // Writes a key into the key fields directly.
  virtual void ApplyKeyValue(const Variant& value);
  virtual bool CanModifyValue(bool needEdit);
  // The pixels the list fields take.
  virtual Integer GetListFieldsWidth();

  TNotifyEvent OnKeyValueChanged;
  TNotInListEventLookupXo OnNotInList;
  TNotifyEvent OnDropDown;
  TCloseUpEventXo OnCloseUp;

  // The drop-down grid.
  void DropDown() override;
  void CloseUp(bool accept) override;
  bool ListShown() const { return FListShown; }
  ILookupDropDownXo* DropDownGrid() const { return FDropDownGrid; }
  // Set while the list shows once the user has moved one of its columns.
  bool ColumnsMoved() const { return FColumnsMoved; }

  // Typing in the list style: the text before the caret plus keys is
  // looked up as a beginning; a lone Backspace widens the selected tail.
  virtual bool IncrementalSearchKey(const AnsiString& keys);
  // The whole text selected, the caret at its start.
  virtual void SelectWholeText();
  // The previous or next list record's key; the first record's when the
  // key is not in the list.
  virtual void StepRecord(bool up);

  // Called by the links and the drop-down box.
  virtual void UpdateListFields();
  virtual void UpdateDataFields();
  virtual void ListLinkDataChanged() {}
  virtual void SpecRowChanged();

  // IDropDownBoxOwnerXo.
  void ListSourceChanged(TDataSource* source) override;
  ILookupDropDownXo* GetLookupGrid() override;
  TDBLookupGridXoOptions GetLookupOptions() override;
  void SetLookupOptions(TDBLookupGridXoOptions value) override;

 protected:
  // Finds the text in the display field of the list and takes that
  // record's key; partial finds a record beginning with it.
  virtual bool LocateText(const AnsiString& text, bool partial);
  virtual bool IsKeyValueValid(const std::vector<TField*>& fields, const Variant& value) const;
  virtual bool LocateKey(TDataSource* listDataSource);
  virtual bool UsesDropDownBoxListSource() const;
  virtual void KeyValueChanged();
  virtual void UpdateListSource();
  virtual bool IsLocked() const { return FLockCount > 0; }
  virtual bool LocateKeyValue();
  virtual void UpdateDisplayText();

  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
  bool GetEditButtonEnabled() const override;
  TAlignment DefaultAlignment() const override;
  AnsiString GetDisplayText() override;
  Variant GetVariantValue() override { return FKeyValue; }
  bool IsValidChar(char key) const override;
  void ActiveChanged() override;
  void DataChanged() override;
  void InternalSetText(const AnsiString& text) override;
  void InternalSetValue(const Variant& value) override;
  void SetFocused(bool value) override;
  void UpdateData() override;
  void UpdateEditReadOnly() override;
  void EditButtonPressed(bool down) override;
  void EditButtonMouseMove(TObject* sender, TShiftState shift, Integer x, Integer y) override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void Dispatch(TMessage& message) override;
  bool DoMouseWheelDown(TShiftState shift, TPoint mousePos) override;
  bool DoMouseWheelUp(TShiftState shift, TPoint mousePos) override;

 private:
  // Shows a text without looking it up.
  void ShowText(const AnsiString& text);
  // After a character went into the free text: complete or locate it.
  void FollowTypedText(char key);
  void LocateEditedText();
  // A replace-selection request (EM_REPLACESEL).
  void ReplaceSelection(TMessage& message);
  void TakeSpecRow();
  void KeepMovedColumns();
  // A wheel turn steps the key (the open list takes it first).
  bool WheelStep(bool up, TShiftState shift, TPoint mousePos);
  // List style: a press on the text opens the list, the next one closes it.
  void PressOnText();
  // A move of a press into the open list's rows hands the press to the
  // list; true when it did.
  bool DragIntoList(const TPoint& at);
  // Whether a point of `from` lies over the open list's rows.
  bool OverListRows(TControl* from, const TPoint& at) const;
  void UpdatePlainMode();
  void SetLookupFieldMode(bool on);
  void CheckNotFixed() const;
  void CheckNotCircular() const;
  TDataSource* OwnListSource() const;
  TDataSource* EffectiveListSource() const;
  bool HasFocus() const;
  // The special row shows in place of the key (the display rule's first
  // case).
  bool SpecRowStandsForKey();
  static AnsiString FieldText(const TField* field);
  AnsiString OwnSourceDisplayText() const;
  void ShowListText();
  bool LocateInList(TDataSet* dataSet, const Variant& key) const;

  AnsiString FDataFieldNames;
  std::vector<TField*> FDataFields;
  std::vector<TField*> FKeyDataFields;
  AnsiString FKeyDataFieldNames;
  AnsiString FKeyField;
  std::vector<TField*> FListKeyFields;
  AnsiString FListField;
  std::vector<TField*> FListFields;
  Integer FListFieldIndex = 0;
  TField* FDisplayField = nullptr;
  TDataSource* FListSource = nullptr;
  TDataSource* FInternalSource = nullptr;
  std::unique_ptr<TListSourceLinkXo> FListLink;
  Variant FKeyValue;
  bool FPlainMode = true;
  bool FListActive = false;
  bool FLookupFieldMode = false;
  Integer FLockCount = 0;
  bool FUpdatingDataFields = false;
  bool FUnboundText = false;
  char FTakenChar = 0;
  bool FListShown = false;
  bool FOpenedByPress = false;
  bool FColumnsMoved = false;
  ILookupDropDownXo* FDropDownGrid = nullptr;
  TDBLookupComboboxXoStyle FStyle = csDropDownListXo;
  std::unique_ptr<TLookupComboboxDropDownBoxXo> FDropDownBox;
};

class TDBLookupComboboxXo : public TCustomDBLookupComboboxXo {
  RUNTIME_CLASS(TDBLookupComboboxXo, TCustomDBLookupComboboxXo)
 public:
  using TCustomDBLookupComboboxXo::TCustomDBLookupComboboxXo;
};

// Key equality: arrays element by element, two Nulls equal, an error
// unequal.
bool KeyValuesEqual(const Variant& v1, const Variant& v2);
