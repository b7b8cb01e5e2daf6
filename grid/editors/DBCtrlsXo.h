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
#include "platform/ui/Hints.h"
#include "platform/ui/ImgList.h"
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
using TOnCheckDrawRequiredStateEventXo = std::function<void(TObject* sender, bool& drawState)>;
using TGetImageIndexEventXo = std::function<void(TObject* sender, Integer& imageIndex)>;
RUNTIME_METHOD_TYPE(TGetImageIndexEventXo)

// The host of an in-place editor (a grid). It sees the editor's messages and
// keys before the editor does; a non-zero Result or a key set to 0 keeps
// them from the editor.
class IInplaceEditHolderXo {
 public:
  virtual ~IInplaceEditHolderXo() = default;
  // Whether a read-only editor may be made writable.
  virtual bool CanEditorModify(TWinControl* editor) = 0;
  // Screen position and message time of the holder's last mouse press.
  virtual void GetLastMouseDown(TPoint& pos, Integer& time) = 0;
  virtual void EditorWndProc(TWinControl* editor, TMessage& message) = 0;
  virtual void EditorKeyDown(TWinControl* editor, Word& key, TShiftState shift) = 0;
  virtual void EditorKeyPress(TWinControl* editor, char& key) = 0;
  virtual void EditorKeyUp(TWinControl* editor, Word& key, TShiftState shift) = 0;
};

// How a holder sets up the editor it hosts.
class IInplaceEditorXo {
 public:
  virtual ~IInplaceEditorXo() = default;
  virtual TFont* GetFont() = 0;
  virtual void SetBorderStyle(TBorderStyle value) = 0;
  virtual void SetFont(TFont* value) = 0;
  virtual void SetColor(TColor value) = 0;
  virtual void SetOnKeyPress(TKeyPressEvent value) = 0;
  virtual void SetOnExit(TNotifyEvent value) = 0;
  // nullptr detaches; a holder without IInplaceEditHolderXo is refused.
  virtual void SetInplaceEditHolder(TComponent* holder) = 0;
};

class TCustomDBEditXo;

// The text an edit shows in place of an empty value while it does not have
// the focus; light grey italics in the edit's font by default.
class TControlEmptyDataInfoXo : public TPersistent {
  RUNTIME_CLASS(TControlEmptyDataInfoXo, TPersistent)
 public:
  explicit TControlEmptyDataInfoXo(TCustomDBEditXo* edit);

  const AnsiString& Text() const { return FText; }
  void SetText(const AnsiString& value);
  TFont* Font() const { return FFont.get(); }
  // Makes the font the info's own.
  void SetFont(TFont* value);
  // While set, name, size and character set follow the edit's font.
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool value);
  TAlignment Alignment() const;
  void SetAlignment(TAlignment value);
  bool AlignmentIsStored() const { return FAlignmentIsStored; }
  void SetAlignmentIsStored(bool value);
  bool IsFontStored() const { return !FParentFont; }
  // Takes name, size and character set from the edit's font.
  void RefreshFont();

 private:
  void FontChanged();

  TCustomDBEditXo* FEdit;
  AnsiString FText;
  std::unique_ptr<TFont> FFont;
  bool FParentFont = true;
  bool FRefreshing = false;
  TAlignment FAlignment = taLeftJustify;
  bool FAlignmentIsStored = false;
};

// A hint window measured with the font passed as the hint's data.
class TToolTipsWindow : public THintWindow {
  RUNTIME_CLASS(TToolTipsWindow, THintWindow)
 public:
  using THintWindow::THintWindow;
  TRect CalcHintRect(Integer maxWidth, const AnsiString& hint, void* data) override;
};

// An image from an image list at the left end of the edit.
class TEditImageXo : public TPersistent {
  RUNTIME_CLASS(TEditImageXo, TPersistent)
 public:
  explicit TEditImageXo(TCustomDBEditXo* edit) : FEdit(edit) {}

  void Assign(TPersistent* source) override;
  Integer ImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer value);
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* value);
  bool UseImageHeight() const { return FUseImageHeight; }
  void SetUseImageHeight(bool value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  // 0: the images' width.
  Integer Width() const { return FWidth; }
  void SetWidth(Integer value);
  // The width the edit reserves for the image.
  Integer ReservedWidth() const;

 private:
  void Changed();

  TCustomDBEditXo* FEdit;
  Integer FImageIndex = -1;
  TCustomImageList* FImages = nullptr;
  bool FUseImageHeight = true;
  bool FVisible = false;
  Integer FWidth = 0;
};

// The base of the library's data-aware text editors.
class TCustomDBEditXo : public TCustomMaskEdit, public IDropDownOwnerXo, public IInplaceEditorXo {
  RUNTIME_CLASS(TCustomDBEditXo, TCustomMaskEdit)
  friend class TEditImageXo;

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
  // What a form stores: the alignment the program gave, a named field, and
  // the text of an edit that keeps its own value.
  bool IsAlignmentStored() const { return FAlignmentSet; }
  bool IsDataFieldStored() const { return !DataField().empty(); }
  bool IsTextStored() const { return IsDataIndependent() && !Text().empty(); }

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

  // --- hosting by a grid ---
  // IInplaceEditorXo.
  TFont* GetFont() override { return Font(); }
  void SetBorderStyle(TBorderStyle value) override { TCustomMaskEdit::SetBorderStyle(value); }
  void SetFont(TFont* value) override { TCustomMaskEdit::SetFont(value); }
  void SetColor(TColor value) override { TCustomMaskEdit::SetColor(value); }
  void SetOnKeyPress(TKeyPressEvent value) override { OnKeyPress = std::move(value); }
  void SetOnExit(TNotifyEvent value) override { OnExit = std::move(value); }
  void SetInplaceEditHolder(TComponent* holder) override;
  TComponent* InplaceEditHolder() const { return FInplaceEditHolder; }
  bool Hosted() const { return FHolder != nullptr; }
  // Hosted: shows the editor over rect (an empty rect hides it); otherwise
  // the bounds become rect.
  void PlaceEditor(const TRect& rect);
  void HideEditor();
  // Hosted: whether the window shows, and hiding goes through HideEditor.
  bool Visible() const;
  void SetVisible(bool value);
  void SetFocus() override;

  // --- painting and hints ---
  TControlEmptyDataInfoXo* EmptyDataInfo() const { return FEmptyDataInfo.get(); }
  TEditImageXo* EditImage() const { return FEditImage.get(); }
  TCustomImageList* Images() const { return FEditImage->Images(); }
  // Also makes the edit image visible.
  void SetImages(TCustomImageList* value);
  bool HighlightRequired() const { return FHighlightRequired; }
  void SetHighlightRequired(bool value);
  bool AlwaysShowBorder() const { return FAlwaysShowBorder; }
  void SetAlwaysShowBorder(bool value);
  bool BorderShown() const { return FBorderShown; }
  // The edit's own ShowHint; the control's follows Tooltips or it.
  bool ShowHint() const { return FShowHintXo; }
  void SetShowHint(bool value);
  bool Tooltips() const { return FTooltips; }
  void SetTooltips(bool value);
  bool WantReturns() const { return FWantReturns; }
  void SetWantReturns(bool value) { FWantReturns = value; }
  bool WantTabs() const { return FWantTabs; }
  void SetWantTabs(bool value) { FWantTabs = value; }
  // A long text breaks into lines at its blanks instead of scrolling
  // sideways.
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool value);
  // Whether the text does not fit the text area; width and height receive
  // its measured size.
  bool IsTextTruncated(Integer& width, Integer& height);
  // The text area: the client area less the buttons and the image.
  virtual TRect GetEditRect();
  TPoint GetTextMargins();
  // The characters of the keystroke being handled; empty otherwise.
  const AnsiString& GetKeystrokeText() const { return FKeystrokeText; }

  TButtonClickEventXo OnButtonClick;
  TButtonDownEventXo OnButtonDown;
  TUpdateDataEventXo OnUpdateData;
  TOnCheckDrawRequiredStateEventXo OnCheckDrawRequiredState;
  TGetImageIndexEventXo OnGetImageIndex;

 protected:
  virtual TFieldDataLinkXo* CreateDataLink();
  // A class's own kind of main button in place of the plain one the base
  // made before the class existed: the stream leaves out what a button of
  // that kind starts with.
  void ReplaceEditButton(std::unique_ptr<TEditButtonXo> button);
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
  // The pointer moves over a button control (or, while it holds the mouse,
  // anywhere); x and y in the control's client coordinates. Drop-down
  // editors carry a press on their button into their popup here.
  virtual void EditButtonMouseMove(TObject* sender, TShiftState shift, Integer x, Integer y);
  // A press on source (the edit or its main button control) dragged over the
  // open popup: when source holds the mouse and the point (source's client
  // coordinates) lies in the popup's client area, source gets a cancel-mode
  // message and the popup the left press there, so that the release picks.
  bool CarryPressIntoPopup(TControl* source, Integer x, Integer y, TWinControl* popup);
  virtual void EditButtonMouseUp(TObject* sender, TMouseButton button, TShiftState shift, Integer x,
                                 Integer y);
  virtual void FilterMRUItem(const AnsiString& text, bool& accept);
  virtual void UpdateMRUList();
  virtual TMRUListboxXo* CreateMRUListbox();
  // The user resized the open list: the MRU list keeps its rows and width.
  virtual void MRUListboxResized();
  // Shows the field's value, else the unbound value when data independent,
  // else Null, through InternalSetValue, and marks the editor unmodified.
  void ShowSourceValue();
  TRect GetEditButtonsRect();
  TRect GetImageRect();
  // Where the edit draws its text itself.
  TRect GetTextRect();
  virtual AnsiString GetDisplayText();
  virtual Integer GetDefaultImageIndex() const { return -1; }
  virtual void UpdateImageIndex();
  virtual void DrawRequiredState(TCanvas* canvas);
  virtual void UpdateShowHint();
  void UpdateBorder();
  TAlignment GetAlignment() const { return Alignment(); }
  // Right-to-left reading puts the buttons at the left end and mirrors the
  // text's alignment.
  bool UseRightToLeftAlignment() const { return BiDiMode() == bdRightToLeft; }
  TAlignment ShownAlignment() const;
  void AdjustHeight() override;
  void DefineProperties(TFiler* filer) override;
  void Loaded() override;
  void PaintWindow(QPainter* painter) override;
  void WndProc(TMessage& message) override;
  void DefaultHandler(TMessage& message) override;
  void KeyUp(Word& key, TShiftState shift) override;
  void FontChanged(TObject* sender) override;

  // The height follows the font (AdjustHeight), never the button panel.
  bool CanAutoSize(Integer&, Integer&) override { return false; }
  bool EditCanModify() override;
  void Reset() override;
  void Change() override;
  void CreateParams(TCreateParams& params) override;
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
  void HookEditButton();
  void LinkDataChange();
  void ChangeData(const std::function<void()>& show);
  void EditButtonChanged();
  void EditButtonImagesChanged(TCustomImageList* images);
  // Clears the button's references to a component that is going away.
  void ForgetRemovedInButton(TEditButtonXo* button, TComponent* component);
  void SetupEditButtonControl(TEditButtonXo* button, TEditButtonControlXo* control,
                              TShape* separator, Integer& commonHeight, Integer available);
  void UpdateEditRect();
  bool IsEditingKey(char key) const;
  bool StartEditingForKey();
  void MRUListDropDown();
  void MRUListCloseUp(bool accept);
  TRect MRUListHostRect();
  bool IsMRUListKey(Word key, TShiftState shift) const;
  void MRUListCancelMode(TControl* sender);
  void ImageChanged();
  bool HostedWndProc(TMessage& message);
  bool DrawsRequiredMark();
  bool EmptyDataInfoApplies() const;
  void PaintOwnText(TCanvas* canvas);
  void PaintEmptyDataText(TCanvas* canvas);
  void PaintFlatBorder(QPainter* painter);
  bool FlatBorderPainted() const;
  void HintShow(THintInfo& info);
  TCanvas* EditCanvas();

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
  bool FSettingText = false;
  TDataSource* FRememberedDataSource = nullptr;
  TComponent* FInplaceEditHolder = nullptr;
  IInplaceEditHolderXo* FHolder = nullptr;
  std::unique_ptr<TControlEmptyDataInfoXo> FEmptyDataInfo;
  std::unique_ptr<TEditImageXo> FEditImage;
  std::unique_ptr<TControlCanvas> FCanvas;
  bool FHighlightRequired = false;
  bool FAlwaysShowBorder = false;
  bool FHot = false;
  bool FBorderShown = false;
  bool FShowHintXo = false;
  bool FTooltips = false;
  AnsiString FKeystrokeText;
};

class TDBEditXo : public TCustomDBEditXo {
  RUNTIME_CLASS(TDBEditXo, TCustomDBEditXo)
 public:
  using TCustomDBEditXo::TCustomDBEditXo;
};
