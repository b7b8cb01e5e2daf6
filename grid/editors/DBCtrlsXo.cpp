/*
 * Ties a masked text edit to the field of a data set, or to a value the link keeps itself when it
 * has neither a source nor a field name. The link turns data set events into callbacks:
 * DataChanged shows the field, Change marks the link modified, and UpdateData writes the text back
 * later, as when the edit is left. Keys that alter the text must first bring the link into
 * editing, because the inner edit is otherwise read-only. Button controls on an inner panel and a
 * list of recently used texts are refreshed from their settings whenever those change. Once a
 * holder is set, the edit's window is placed, focused and hidden by direct window calls, and the
 * holder sees messages and keys first.
 */
#include "grid/editors/DBCtrlsXo.h"
#include "grid/editors/EditorsStreaming.h"

#include <climits>

#include "grid/editors/ButtonPainting.h"
#include "grid/editors/ToolCtrlsXo.h"
#include "platform/data/Fields.h"
#include "platform/runtime/ComponentStreams.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Themes.h"
#include "platform/ui/WindowPos.h"

namespace {

// Memo kinds are shown and written whole through the field's AsString, whereas other fields go
// through their edit and display texts.
bool IsMemoField(const TField* field) {
  return field->DataType() == ftMemo || field->DataType() == ftWideMemo ||
         field->DataType() == ftFmtMemo;
}

// The kinds whose Size DataChanged may take as MaxLength; ResetMaxLength uses the same test to
// recognise such a borrowed length.
bool IsStringField(const TField* field) {
  return field->DataType() == ftString || field->DataType() == ftWideString ||
         field->DataType() == ftFixedChar || field->DataType() == ftFixedWideChar;
}

// A value as text; empty for arrays and values that do not convert.
AnsiString ValueAsText(const Variant& value) {
  if (VarIsArray(value))
    return AnsiString();
  // This runs while a value is merely being shown, so a failed conversion ends in an empty text
  // and not in an error raised out of the display.
  try {
    return VarToStr(value);
  } catch (const Exception&) {
    return AnsiString();
  }
}

}  // namespace

// --- TFieldDataLinkXo ------------------------------------------------------------------------

TFieldDataLinkXo::TFieldDataLinkXo() {
  SetVisualControl(true);
  FUnboundValue = Null();
}

void TFieldDataLinkXo::SetFieldName(const AnsiString& value) {
  if (value == FFieldName)
    return;
  // The name is stored before the two calls because both read it: UpdateField looks the field up
  // by it, and the other decides whether the link is still bound.
  FFieldName = value;
  UpdateField();
  UpdateDataIndependent();
}

void TFieldDataLinkXo::SetDataSource(TDataSource* value) {
  if (value == DataSource())
    return;
  TDataLink::SetDataSource(value);
  // The new source may lead to another data set, where the same name stands for another field
  // object, so the fields are looked up again.
  UpdateField();
  UpdateDataIndependent();
}

void TFieldDataLinkXo::SetMultiFields(bool value) {
  if (value == FMultiFields)
    return;
  FMultiFields = value;
  UpdateField();
}

bool TFieldDataLinkXo::CalcDataIndependent() const {
  // Both must be missing. A source without a field name, or a name without a source, still counts
  // as bound: there is then no field, so nothing is shown and nothing can be modified.
  return DataSource() == nullptr && FFieldName.empty();
}

void TFieldDataLinkXo::UpdateDataIndependent() {
  const bool value = CalcDataIndependent();
  if (value == FDataIndependent)
    return;
  FDataIndependent = value;
  // A change in either direction drops the kept value, so a text from an earlier unbound spell
  // does not come back when the link is unbound again.
  FUnboundValue = Null();
  LayoutChanged();
  // UpdateField has already told the control about the change, but at that moment the link still
  // counted as bound. Becoming unbound therefore needs a second notice, to show the unbound value.
  if (FDataIndependent)
    RecordChanged(nullptr);
}

void TFieldDataLinkXo::UpdateField() {
  // The fields are gathered in a local list first, so FFields keeps its former content if the
  // lookup raises an error. With the data set closed or no name given, the list stays empty and
  // the control goes blank.
  std::vector<TField*> fields;
  if (Active() && !FFieldName.empty()) {
    TDataSet* dataSet = DataSet();
    if (FMultiFields) {
      if (FControl)
        GetFieldsArray(dataSet, FControl, FFieldName, fields);
      else
        fields = dataSet->GetFieldList(FFieldName);
    } else {
      TField* field = dataSet->FindField(FFieldName);
      if (!field)
        DatabaseErrorFmt(DBConsts::SFieldNotFound, {FFieldName}, FControl);
      fields.push_back(field);
    }
  }
  // The new list must be in place before the two notices, since CanModify and the control's
  // handlers ask for the current field.
  FFields = std::move(fields);
  EditingChanged();
  RecordChanged(nullptr);
}

bool TFieldDataLinkXo::IsLinkField(const TField* field) const {
  return std::find(FFields.begin(), FFields.end(), field) != FFields.end();
}

void TFieldDataLinkXo::ActiveChanged() {
  UpdateField();
  if (OnActiveChange)
    OnActiveChange(this);
}

void TFieldDataLinkXo::DataEvent(TDataEvent event, TEventInfo info) {
  // A nonzero info looks the fields up anew. Zero just drops the pointers, without a notice to the
  // control, so that no outdated field object is reached.
  if (event == deDisabledStateChange) {
    if (info)
      UpdateField();
    else
      FFields.clear();
  }
  TDataLink::DataEvent(event, info);
}

void TFieldDataLinkXo::EditingChanged() {
  // Editing needs both a data set in edit state and a field that can be modified: with a read-only
  // field the link stays out of editing even while the record is edited. Only a switch between the
  // two states is reported.
  const bool value = TDataLink::Editing() && CanModify();
  if (value == FEditing)
    return;
  FEditing = value;
  // A switch in either direction starts without a pending change.
  FModified = false;
  if (OnEditingChange)
    OnEditingChange(this);
}

// A change of another field of the record (a handler computing it from
// this control's value) leaves the control's pending edit to be written.
void TFieldDataLinkXo::RecordChanged(TField* field) {
  if (field && !IsLinkField(field))
    return;
  if (OnDataChange)
    OnDataChange(this);
  // Cleared after the handler and not before, because putting a text into the edit runs Change,
  // which marks the link modified. Merely showing data must not leave something to write.
  FModified = false;
}

void TFieldDataLinkXo::UpdateData() {
  // Without a data set nobody else ends the editing, so it ends here, and the next change has to
  // call Edit again. The flag is cleared even if nothing was modified.
  if (FDataIndependent) {
    if (FModified && OnUpdateData)
      OnUpdateData(this);
    FEditing = false;
    FModified = false;
    return;
  }
  if (!FModified)
    return;
  if (Field() && OnUpdateData)
    OnUpdateData(this);
  // Reached only when the handler did not raise. After a refused value the link stays modified, so
  // the pending text can still be corrected and written.
  FModified = false;
}

void TFieldDataLinkXo::FocusControl(TField*& field) {
  if (!field || !IsLinkField(field))
    return;
  auto* control = dynamic_cast<TWinControl*>(FControl);
  if (!control || !control->CanFocus())
    return;
  // Clearing the caller's reference marks the request as taken: a link asked later with the same
  // reference returns at the first test above.
  field = nullptr;
  control->SetFocus();
}

bool TFieldDataLinkXo::CanModify() const {
  // An unbound link is modifiable by itself; its ReadOnly setting is tested in Edit.
  return FDataIndependent || (Field() && Field()->CanModify());
}

bool TFieldDataLinkXo::Edit() {
  if (FDataIndependent) {
    // An unbound link has no data set whose state could change, so it switches its own flag and
    // reports the change itself. A second call while editing reports nothing.
    if (!FEditing && !ReadOnly()) {
      FEditing = true;
      FModified = false;
      if (OnEditingChange)
        OnEditingChange(this);
    }
    return FEditing;
  }
  if (CanModify())
    TDataLink::Edit();
  // The answer is the state actually reached. EditingChanged sets the flag when the data set
  // enters edit state, so a data set that stays out of it yields false.
  return FEditing;
}

void TFieldDataLinkXo::SetText(const AnsiString& text) {
  if (FDataIndependent) {
    FUnboundValue = text;
    // No data set will announce the new value, so the link sends the notice that makes the control
    // show it.
    RecordChanged(nullptr);
    return;
  }
  TField* field = Field();
  if (!field)
    return;
  if (IsMemoField(field))
    field->SetAsString(text);
  else
    field->SetText(text);
}

void TFieldDataLinkXo::SetValue(const Variant& value) {
  if (FDataIndependent) {
    FUnboundValue = value;
    RecordChanged(nullptr);
    return;
  }
  // Several fields take an array with one element for each, in field order: for two fields, an
  // array of 7 and "x" sets the first to 7 and the second to "x". A plain Null clears them all.
  if (FFields.size() > 1) {
    const bool null = VariantsEqual(value, Null());
    for (std::size_t i = 0; i < FFields.size(); ++i)
      FFields[i]->SetValue(null ? Null() : VarArrayGet(value, {static_cast<Integer>(i)}));
    return;
  }
  if (TField* field = Field())
    field->SetValue(value);
}

bool TFieldDataLinkXo::HasData() const {
  return FDataIndependent || (Active() && Field());
}

bool TFieldDataLinkXo::DataSetActive() const {
  return DataSource() && DataSource()->DataSet() && DataSource()->DataSet()->Active();
}

// --- TCustomDBEditXo: construction -----------------------------------------------------------

TCustomDBEditXo::TCustomDBEditXo(TComponent* owner) : TCustomMaskEdit(owner) {
  TControlStyle style = ControlStyle();
  SetControlStyle(style.Include(csReplicatable).Include(csCaptureMouse));
  FDataLink.reset(CreateDataLink());
  FDataLink->SetControl(this);
  // These handlers capture the edit itself, so the destructor has to take them off again. The same
  // holds for the handlers of the buttons below.
  FDataLink->OnDataChange = [this](TObject*) { LinkDataChange(); };
  FDataLink->OnEditingChange = [this](TObject*) { ReadOnlyChanged(); };
  FDataLink->OnUpdateData = [this](TObject*) { UpdateData(); };
  FDataLink->OnActiveChange = [this](TObject*) { ActiveChanged(); };

  FEditButton = std::make_unique<TEditButtonXo>(this);
  HookEditButton();
  FEditButtons =
      std::make_unique<TEditButtonsXo>(this, CollectionItemClass<TVisibleEditButtonXo>());
  FEditButtons->OnChanged = [this](TCollection*, TCollectionItem*) { EditButtonChanged(); };
  FEditButtons->OnImagesChanged = [this](TObject*, TCustomImageList* images) {
    EditButtonImagesChanged(images);
  };

  FMRUList = std::make_unique<TMRUListXo>(this);
  FMRUList->OnDropDown = [this](TObject*) { MRUListDropDown(); };
  FMRUList->OnCloseUp = [this](TObject*, bool accept) { MRUListCloseUp(accept); };

  FEmptyDataInfo = std::make_unique<TControlEmptyDataInfoXo>(this);
  FEditImage = std::make_unique<TEditImageXo>(this);
  FWantReturns = false;
  FWantTabs = false;
  FWordWrap = false;

  // The panel must exist before UpdateEditButtonControlList runs at the end, because the button
  // controls are parented to it. It starts hidden and empty, and shows once a button takes up
  // width.
  FHiddenPanel = new TPanel(this);
  FHiddenPanel->SetBevelOuter(bvNone);
  FHiddenPanel->SetVisible(false);
  FHiddenPanel->SetBounds(0, 0, 0, 0);
  FHiddenPanel->SetParent(this);
  UpdateEditReadOnly();
  UpdateImageIndex();
  UpdateEditButtonControlList();
}

TCustomDBEditXo::~TCustomDBEditXo() {
  // The link and the buttons outlive this body for a moment as members. With the handlers gone, an
  // event raised while they are torn down cannot reach a partly destroyed edit.
  FDataLink->OnDataChange = nullptr;
  FDataLink->OnEditingChange = nullptr;
  FDataLink->OnUpdateData = nullptr;
  FDataLink->OnActiveChange = nullptr;
  FEditButton->OnButtonChanged = nullptr;
  FEditButton->OnImagesChanged = nullptr;
  FEditButtons->OnChanged = nullptr;
  FEditButtons->OnImagesChanged = nullptr;
}

TFieldDataLinkXo* TCustomDBEditXo::CreateDataLink() {
  return new TFieldDataLinkXo();
}

void TCustomDBEditXo::HookEditButton() {
  FEditButton->OnButtonChanged = [this](TObject*) { EditButtonChanged(); };
  FEditButton->OnImagesChanged = [this](TObject*, TCustomImageList* images) {
    EditButtonImagesChanged(images);
  };
}

void TCustomDBEditXo::ReplaceEditButton(std::unique_ptr<TEditButtonXo> button) {
  // The old button is silenced before it is replaced, and the new one is hooked before the
  // refresh. The on-screen control in the first slot is kept and just takes over the new button's
  // settings.
  FEditButton->OnButtonChanged = nullptr;
  FEditButton->OnImagesChanged = nullptr;
  FEditButton = std::move(button);
  HookEditButton();
  EditButtonChanged();
}

// --- Data --------------------------------------------------------------------------------------

void TCustomDBEditXo::SetDataSource(TDataSource* value) {
  // The notification is withdrawn from the former source only if it really changes, so the edit
  // stays registered with the source it currently uses.
  if (FRememberedDataSource && FRememberedDataSource != value)
    FRememberedDataSource->RemoveFreeNotification(this);
  FDataLink->SetDataSource(value);
  if (value)
    value->FreeNotification(this);
  FRememberedDataSource = value;
  LinkDataChange();
  Invalidate();
}

void TCustomDBEditXo::SetDataField(const AnsiString& value) {
  // Must run before the name changes, since it compares MaxLength with the size of the old field.
  // A length of 20 taken from a field of size 20 is dropped here, and the next field can then
  // supply its own.
  if (!ComponentState().Contains(csDesigning))
    ResetMaxLength();
  FDataLink->SetFieldName(value);
  UpdateEditButtonControlsState();
  Invalidate();
}

void TCustomDBEditXo::Notification(TComponent* component, TOperation operation) {
  TCustomMaskEdit::Notification(component, operation);
  if (operation != TOperation::opRemove)
    return;
  if (component == FRememberedDataSource) {
    // Forgotten first, so that SetDataSource does not go back to the component being removed to
    // withdraw the notification.
    FRememberedDataSource = nullptr;
    SetDataSource(nullptr);
  }
  if (component == FEditImage->Images())
    FEditImage->SetImages(nullptr);
  ForgetRemovedInButton(FEditButton.get(), component);
  for (Integer i = 0; i < FEditButtons->Count(); ++i)
    ForgetRemovedInButton(FEditButtons->Items(i), component);
}

void TCustomDBEditXo::ForgetRemovedInButton(TEditButtonXo* button, TComponent* component) {
  if (button->DropdownMenu() == component)
    button->SetDropdownMenu(nullptr);
  // While the edit itself is being destroyed, the menu reference above is still dropped but the
  // image lists are left as they are.
  if (ComponentState().Contains(csDestroying))
    return;
  TEditButtonImagesXo* images = button->Images();
  if (images->NormalImages() == component)
    images->SetNormalImages(nullptr);
  if (images->HotImages() == component)
    images->SetHotImages(nullptr);
  if (images->PressedImages() == component)
    images->SetPressedImages(nullptr);
  if (images->DisabledImages() == component)
    images->SetDisabledImages(nullptr);
}

// A button's new image list must tell the edit when it goes away.
void TCustomDBEditXo::EditButtonImagesChanged(TCustomImageList* images) {
  if (images)
    images->FreeNotification(this);
  Invalidate();
}

void TCustomDBEditXo::LinkDataChange() {
  DataChanged();
  UpdateEditButtonControlsState();
}

TAlignment TCustomDBEditXo::DefaultAlignment() const {
  return Field() ? Field()->Alignment() : taLeftJustify;
}

AnsiString TCustomDBEditXo::DefaultEditMask() const {
  return Field() ? Field()->EditMask() : AnsiString();
}

TAlignment TCustomDBEditXo::Alignment() const {
  // An alignment assigned by the program wins over the field's, even when it equals the default.
  return FAlignmentSet ? FAlignment : DefaultAlignment();
}

// A wrapping edit's window aligns the text itself: it is made anew.
void TCustomDBEditXo::SetAlignment(TAlignment value) {
  FAlignment = value;
  FAlignmentSet = true;
  if (FWordWrap && HandleAllocated() && !ComponentState().Contains(csLoading))
    RecreateWnd();
  Invalidate();
}

void TCustomDBEditXo::SetReadOnly(bool value) {
  if (value == FReadOnly)
    return;
  FReadOnly = value;
  ReadOnlyChanged();
}

void TCustomDBEditXo::SetFlat(bool value) {
  if (value == FFlat)
    return;
  FFlat = value;
  EditButtonChanged();
  if (HandleAllocated())
    RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

void TCustomDBEditXo::Loaded() {
  TCustomMaskEdit::Loaded();
  ResetMaxLength();
  // At design time the content is shown again here, once the properties that decide its look have
  // been read.
  if (ComponentState().Contains(csDesigning))
    LinkDataChange();
  UpdateBorder();
}

// Shows the field (its edit text while focused and modifiable, else its
// display text), the unbound value, or nothing.
void TCustomDBEditXo::DataChanged() {
  if (TField* field = Field()) {
    // The mask comes before the text, because the text set below is laid out under the mask in
    // force. A mask set by the program is left alone.
    if (!FEditMaskSet && TCustomMaskEdit::EditMask() != field->EditMask())
      TCustomMaskEdit::SetEditMask(field->EditMask());
    // The field's size limits typing only if no length is set yet. Because it is copied exactly,
    // ResetMaxLength can later recognise it as borrowed: a field of size 30 gives a MaxLength of
    // 30.
    if (!ComponentState().Contains(csDesigning) && IsStringField(field) && MaxLength() == 0)
      SetMaxLength(field->Size());
    // The text is put back only when it differs, so that the caret stays
    // where the user types when the record merely enters edit state.
    if (FFocused && FDataLink->CanModify()) {
      const AnsiString text = IsMemoField(field) ? field->AsString() : field->Text();
      if (text != Text())
        InternalSetText(text);
    } else {
      SetEditText(IsMemoField(field) ? field->AsString() : field->DisplayText());
    }
  } else {
    if (!FEditMaskSet && !TCustomMaskEdit::EditMask().empty())
      TCustomMaskEdit::SetEditMask(AnsiString());
    SetEditText(IsDataIndependent() ? ValueAsText(FDataLink->UnboundValue()) : AnsiString());
  }
  UpdateEditReadOnly();
  // Setting the text above may have passed through Change, so the flag is cleared last.
  TCustomMaskEdit::SetModified(false);
}

void TCustomDBEditXo::UpdateEditReadOnly() {
  bool readOnly = FReadOnly;
  if (!readOnly) {
    // Outside editing the inner edit refuses input; StartEditingForKey lifts this by bringing the
    // link into editing before the key is handled. A record already in dsEdit also stays writable
    // if the program has an OnUpdateData handler.
    readOnly = !FDataLink->Editing();
    TDataSet* dataSet = FDataLink->DataSet();
    if (readOnly && OnUpdateData && dataSet && dataSet->State() == dsEdit)
      readOnly = false;
  }
  // The holder is asked last, and only when the tests above ended in read-only; its consent lifts
  // that state.
  if (readOnly && FHolder && FHolder->CanEditorModify(this))
    readOnly = false;
  TCustomMaskEdit::SetReadOnly(readOnly);
}

// Besides a link that enters editing, an inner window left writable for
// the program's OnUpdateData (or by a hosting grid) takes the change: the
// program writes it itself.
bool TCustomDBEditXo::EditCanModify() {
  // FReadOnly is tested first so that a key in a read-only edit does not put the data set into
  // edit state.
  return !FReadOnly && (FDataLink->Edit() || !TCustomMaskEdit::ReadOnly());
}

void TCustomDBEditXo::Reset() {
  FDataLink->Reset();
  SelectAll();
}

void TCustomDBEditXo::Change() {
  // The link is marked before the inherited call, so a change handler run from there already finds
  // the edit modified.
  FDataLink->Modified();
  TCustomMaskEdit::SetModified(true);
  UpdateImageIndex();
  TCustomMaskEdit::Change();
  if (!FSettingText)
    UpdateMRUList();
}

// Only the user's typing opens the MRU list, not a text the edit sets.
void TCustomDBEditXo::InternalSetText(const AnsiString& text) {
  TFlagSetter setting(FSettingText);
  TCustomMaskEdit::SetTextValue(text);
}

void TCustomDBEditXo::InternalSetValue(const Variant& value) {
  InternalSetText(ValueAsText(value));
}

Variant TCustomDBEditXo::GetVariantValue() {
  return Variant(Text());
}

bool TCustomDBEditXo::IsValidChar(char key) const {
  return !Field() || Field()->IsValidChar(key);
}

bool TCustomDBEditXo::GetEditButtonEnabled() const {
  return Enabled() && FDataLink->HasData();
}

void TCustomDBEditXo::ActiveChanged() {
  // When the data set opens, the field may have another size than the one the limit was taken
  // from.
  ResetMaxLength();
  UpdateEditButtonControlsState();
}

// Drops a length that was taken from the field, keeps one set by the
// program.
void TCustomDBEditXo::ResetMaxLength() {
  // A length equal to the field's size counts as taken from it: with a field of size 30, a
  // MaxLength of 30 is reset to 0 and one of 10 stays. With the data set closed there is nothing
  // to compare, and the length is kept.
  if (MaxLength() <= 0 || !DataSource() || !DataSource()->DataSet())
    return;
  TDataSet* dataSet = DataSource()->DataSet();
  if (!dataSet->Active())
    return;
  TField* field = dataSet->FindField(DataField());
  if (field && IsStringField(field) && field->Size() == MaxLength())
    SetMaxLength(0);
}

void TCustomDBEditXo::WriteValueToField() {
  // An unbound edit keeps the text as it stands under the mask, since DataChanged shows it again
  // through SetEditText. A field receives Text instead.
  FDataLink->SetText(IsDataIndependent() ? EditText() : Text());
}

void TCustomDBEditXo::UpdateData() {
  // Validation raises an error on an incomplete mask, which stops the write before the handler or
  // the field sees the text.
  if (FFocused)
    ValidateEdit();
  bool handled = false;
  if (OnUpdateData) {
    // While this flag is set, ChangeData only shows what the handler assigns to the edit and does
    // not write it. Unless the handler reports the work as done, the text it left is written once,
    // below.
    TFlagSetter posting(FDataPosting);
    OnUpdateData(this, handled);
  }
  if (!handled)
    WriteValueToField();
  TCustomMaskEdit::SetModified(false);
  // Added after the write, so a text the field refused with an error does not enter the list.
  if (FMRUList->Active() && FMRUList->AutoAdd() && Showing())
    FMRUList->Add(Text());
}

void TCustomDBEditXo::SetText(const AnsiString& value) {
  ChangeData([&] { InternalSetText(value); });
}

void TCustomDBEditXo::SetVariantValue(const Variant& value) {
  ChangeData([&] { InternalSetValue(value); });
}

// Puts the data set in edit state, shows the new content and writes it
// through; a failed write resets the link and passes the error on.
void TCustomDBEditXo::ChangeData(const std::function<void()>& show) {
  if (ComponentState().Contains(csDesigning) && !IsDataIndependent())
    return;
  // Edit state comes before the new content, because entering it can show the field again and
  // would overwrite a text set earlier.
  if (!IsDataIndependent() && FDataLink->DataSet())
    FDataLink->DataSet()->Edit();
  show();
  // Inside an OnUpdateData handler a write is already under way; starting another would call the
  // handler again.
  if (FDataPosting)
    return;
  try {
    // Marked explicitly, as showing a text equal to the present one need not count as a change.
    FDataLink->Modified();
    UpdateData();
  } catch (...) {
    FDataLink->Reset();
    throw;
  }
}

void TCustomDBEditXo::ShowSourceValue() {
  if (TField* field = Field())
    InternalSetValue(field->Value());
  else if (IsDataIndependent())
    InternalSetValue(FDataLink->UnboundValue());
  else
    InternalSetValue(Null());
  // Showing the source's value may have gone through Change. Both modified flags are cleared
  // afterwards, so this display is not taken for a user's edit.
  UpdateEditReadOnly();
  FDataLink->SetModified(false);
  TCustomMaskEdit::SetModified(false);
}

void TCustomDBEditXo::SetEditMask(const AnsiString& value) {
  // Equal masks are skipped only if one was set before. The first assignment must go through even
  // when nothing differs, because it pins the mask against the field's.
  if (FEditMaskSet && value == TCustomMaskEdit::EditMask())
    return;
  const bool loading = ComponentState().Contains(csLoading);
  // An unbound edit's text may have been read from the form before its mask. It is kept aside
  // while the mask changes and put back under the new one.
  const AnsiString kept = loading && IsDataIndependent() ? Text() : AnsiString();
  TCustomMaskEdit::SetEditMask(value);
  FEditMaskSet = true;
  if (!kept.empty())
    InternalSetText(kept);
  // The unbound value is stored again in the form the new mask gives it, while a bound edit
  // fetches its text from the field anew.
  if (IsDataIndependent())
    WriteValueToField();
  else
    LinkDataChange();
}

// The mask is stored exactly when the program set it, even an empty one, so
// that such an edit never takes the field's mask after loading.
void TCustomDBEditXo::DefineProperties(TFiler* filer) {
  TCustomMaskEdit::DefineProperties(filer);
  filer->DefineProperty(
      "EditMask", [this](TReader* reader) { SetEditMask(reader->ReadString()); },
      [this](TWriter* writer) { writer->WriteString(TCustomMaskEdit::EditMask()); }, FEditMaskSet);
  DefineEditObjects(filer, this);
}

// --- Focus and keys ----------------------------------------------------------------------------

void TCustomDBEditXo::SetFocused(bool value) {
  if (value == FFocused)
    return;
  // An unbound edit first stores a value the program showed in it without
  // storing it (a combo's item chosen in code): showing the value again
  // then keeps it.
  if (FDataLink->DataIndependent() && FDataLink->IsModified())
    FDataLink->UpdateRecord();
  FFocused = value;
  // Text that is not left-aligned is presented differently with and without the focus, so the
  // whole edit is painted again.
  if (Alignment() != taLeftJustify && !IsMasked())
    Invalidate();
  // Runs after FFocused has its new value, because DataChanged chooses by it: a field displayed as
  // "1,234.50" can turn into "1234.5" for editing and back again on leaving.
  FDataLink->Reset();
}

void TCustomDBEditXo::DoEnter() {
  // Comes before the inherited call, so that a handler run from there meets the edit text and not
  // the display text.
  SetFocused(true);
  TCustomMaskEdit::DoEnter();
  // The inner edit selects only a text of one line: a wrapping edit is
  // entered alike, so that typing replaces its text.
  if (AutoSelect() && !ControlState().Contains(csLButtonDown))
    SelectAll();
  UpdateBorder();
}

// Leaving writes a pending change (the mask edit validates its text first,
// see Dispatch).
void TCustomDBEditXo::DoExit() {
  if (FDroppedDown)
    CloseUp(false);
  // The focus going into the list itself is no reason to close it.
  if (FMRUList->DroppedDown() && FindControl(GetFocus()) != FMRUListbox)
    MRUListCloseUp(false);
  if (IsMasked() && !ComponentState().Contains(csDesigning))
    ValidateEdit();
  TCustomMaskEdit::DoExit();
  // The change is written while FFocused is still set: UpdateData validates only then, and
  // SetFocused resets the link, which would discard a change still pending. If the write raises,
  // the edit still counts as focused and Dispatch brings the focus back.
  FDataLink->UpdateRecord();
  SetFocused(false);
  UpdateBorder();
}

bool TCustomDBEditXo::IsEditingKey(char key) const {
  const auto code = static_cast<unsigned char>(key);
  // Accepts Backspace (8), Ctrl+V (22), Ctrl+X (24) and printable characters. Ctrl+C (3) is left
  // out, so copying does not start an edit. The unsigned code matters for characters above 127:
  // the byte 0xE9 counts as 233, whereas a signed char would make it -23 and fail the test.
  return code == 8 || code == 22 || code == 24 || code >= 32;
}

// A key that changes the text first puts the link into editing, so that
// the inner edit takes it.
bool TCustomDBEditXo::StartEditingForKey() {
  // Entering editing shows the field's text again, which drops the
  // selection: the key acts on the selection the user made.
  const Integer start = SelStart();
  const Integer length = SelLength();
  const AnsiString text = EditText();
  const bool editing = EditCanModify();
  // The old positions are meaningful only in the same text. If entering edit state brought in
  // another text, the selection stays as the edit left it.
  if (EditText() == text && (SelStart() != start || SelLength() != length)) {
    SetSelStart(start);
    SetSelLength(length);
  }
  return editing;
}

void TCustomDBEditXo::KeyDown(Word& key, TShiftState shift) {
  // The holder has the first say on a key; setting it to zero means the holder has used it up.
  if (FHolder) {
    FHolder->EditorKeyDown(this, key, shift);
    if (key == 0)
      return;
  }
  if (FMRUList->DroppedDown() && IsMRUListKey(key, shift)) {
    FMRUListbox->Perform(WM_KEYDOWN, key, 0);
    key = 0;
    return;
  }
  // Delete and Shift+Insert produce no character, and Return and Tab are not editing keys for
  // KeyPress, so editing has to start here. If it is refused, the inner edit simply remains
  // read-only.
  if (key == VK_DELETE || (key == VK_INSERT && shift.Contains(ssShift)) ||
      (key == VK_RETURN && FWantReturns) || (key == VK_TAB && FWantTabs))
    StartEditingForKey();
  TCustomMaskEdit::KeyDown(key, shift);
  if (key == 0)
    return;
  if (TEditButtonXo* button = FindEditButtonByShortCut(ShortCut(key, shift))) {
    if (button->Enabled()) {
      // Slot 0 of the controls belongs to the main button and the collection's items follow one
      // place later: the item with index 2 uses slot 3.
      const Integer index = button == FEditButton.get() ? 0 : button->Index() + 1;
      TEditButtonControlXo* control = FButtonControls[index].Control;
      bool autoRepeat = false;
      bool handled = false;
      // A shortcut runs the press and the click in the order the mouse would, so both handlers
      // take part and a drop-down opened by the press is not closed by the click.
      EditButtonDown(control, false, autoRepeat, handled);
      EditButtonClick(control);
      key = 0;
      return;
    }
  }
  if (key == 'A' && shift == TShiftState{ssCtrl}) {
    SelectAll();
    key = 0;
  }
}

// The keys an open MRU list takes: paging and the arrows without Alt, and
// its first and last item with Ctrl.
bool TCustomDBEditXo::IsMRUListKey(Word key, TShiftState shift) const {
  switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
      return !shift.Contains(ssAlt);
    case VK_HOME:
    case VK_END:
      return shift.Contains(ssCtrl);
    default:
      return false;
  }
}

void TCustomDBEditXo::KeyUp(Word& key, TShiftState shift) {
  if (FHolder) {
    FHolder->EditorKeyUp(this, key, shift);
    if (key == 0)
      return;
  }
  TCustomMaskEdit::KeyUp(key, shift);
}

void TCustomDBEditXo::KeyPress(char& key) {
  if (FHolder) {
    FHolder->EditorKeyPress(this, key);
    if (key == 0)
      return;
  }
  const auto code = static_cast<unsigned char>(key);
  // The open list takes Enter and Esc before the tests below, so Esc here closes the list and does
  // not reset the text.
  if (FMRUList->DroppedDown() && (key == '\r' || key == 27)) {
    MRUListCloseUp(key == '\r');
    key = 0;
    return;
  }
  if (key == 27 && FDroppedDown) {
    CloseUp(false);
    key = 0;
    return;
  }
  // Codes below 32 skip the field's test; otherwise Backspace could be refused in a field that
  // accepts only digits.
  if (Field() && !IsDataIndependent() && code >= 32 && !IsValidChar(key)) {
    Beep();
    key = 0;
    return;
  }
  // Asked after the field's test, so a character the field refuses does not put the data set into
  // edit state.
  if (IsEditingKey(key) && !StartEditingForKey()) {
    Beep();
    key = 0;
    return;
  }
  if (key == 27) {
    Reset();
    key = 0;
    return;
  }
  // Backspace in an empty edit changes nothing, so Change will not open the list. It is opened
  // here, and with nothing typed the prefix test in FilterMRUItem accepts each text.
  if (key == 8 && Text().empty() && FMRUList->Active() && Showing() && !FDroppedDown)
    FMRUList->DropDown();
  TCustomMaskEdit::KeyPress(key);
}

void TCustomDBEditXo::Dispatch(TMessage& message) {
  // Enter and Esc belong to an open drop-down: they go on to the editor and
  // its drop-down, never to the form's shortcuts (a card's Esc would cancel
  // the whole card) or dialog keys.
  if (message.Msg == CN_KEYDOWN && (message.WParam == VK_RETURN || message.WParam == VK_ESCAPE) &&
      !(message.LParam & KF_ALTDOWN) && (FDroppedDown || FMRUList->DroppedDown())) {
    message.Result = 0;
    return;
  }
  if (message.Msg == CM_WANTSPECIALKEY) {
    // A result of 1 claims the key for the edit. With a pending change, the first Esc therefore
    // takes back the text, and only a second one reaches the form, where it may cancel the dialog.
    if (message.WParam == VK_ESCAPE && (FDroppedDown || FDataLink->IsModified())) {
      message.Result = 1;
      return;
    }
    // The list claims these keys only once an item is selected in it. It opens without a
    // selection, so Enter after plain typing can still reach the form's default button.
    if ((message.WParam == VK_RETURN || message.WParam == VK_ESCAPE) && FMRUList->DroppedDown() &&
        FMRUListbox && FMRUListbox->ItemIndex() >= 0) {
      message.Result = 1;
      return;
    }
    // A hosted edit claims Enter so that it arrives in KeyDown, which passes it to the holder
    // first.
    if (message.WParam == VK_RETURN && FHolder) {
      message.Result = 1;
      return;
    }
  }
  switch (message.Msg) {
    case CM_EXIT:
      // An incomplete mask or a value the field refuses keeps the focus here
      // with the text selected.
      try {
        TCustomMaskEdit::Dispatch(message);
      } catch (...) {
        SelectAll();
        SetFocus();
        throw;
      }
      return;
    case CM_GETDATALINK:
      // The receiver gets a plain pointer; the edit goes on owning the link.
      message.Result = reinterpret_cast<LRESULT>(FDataLink.get());
      return;
    case WM_GETDLGCODE:
      message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL;
      if (FWantTabs)
        message.Result |= DLGC_WANTTAB;
      if (FWantReturns)
        message.Result |= DLGC_WANTALLKEYS;
      // The edit asks for Tab whenever its holder does, so that the key comes here and KeyDown can
      // pass it on to the holder.
      if (auto* holder = dynamic_cast<TWinControl*>(FInplaceEditHolder);
          holder && (holder->Perform(WM_GETDLGCODE) & DLGC_WANTTAB))
        message.Result |= DLGC_WANTTAB;
      return;
    case CM_BIDIMODECHANGED:
      // The window's alignment and the buttons' side follow the reading
      // order.
      if (HandleAllocated() && !ComponentState().Contains(csLoading))
        RecreateWnd();
      break;
    case CM_SHOWINGCHANGED:
      // The holder decides when a hosted editor shows.
      if (FHolder)
        return;
      break;
    case WM_NCPAINT:
      if (FlatBorderPainted() && message.WParam) {
        PaintFlatBorder(reinterpret_cast<QPainter*>(message.WParam));
        message.Result = 1;
        return;
      }
      break;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
      FHot = message.Msg == CM_MOUSEENTER;
      UpdateBorder();
      break;
    case WM_SETCURSOR:
      // Over the image the arrow; over the text the edit's own (the buttons
      // have their window).
      if (reinterpret_cast<HWND>(message.WParam) == WindowHandle() &&
          LoWord(message.LParam) == HTCLIENT && FEditImage->Visible() && FEditImage->Images()) {
        // The position packs two 16-bit coordinates that can be negative on a screen left of or
        // above the main one. The signed cast keeps them so: 0xFFF6 becomes -10, not 65526.
        const DWORD at = GetMessagePos();
        const TPoint p = ScreenToClient(Point(SmallInt(LoWord(at)), SmallInt(HiWord(at))));
        const TRect image = GetImageRect();
        if (p.X >= image.Left && p.X < image.Right) {
          ShowWindowCursor(WindowHandle(), crArrow);
          message.Result = 1;
          return;
        }
      }
      break;
    case CM_HINTSHOW:
      TCustomMaskEdit::Dispatch(message);
      if (message.Result == 0 && message.LParam)
        HintShow(*reinterpret_cast<THintInfo*>(message.LParam));
      return;
    case CM_PARENTSHOWHINTCHANGED:
      TCustomMaskEdit::Dispatch(message);
      if (ParentShowHint() && Parent())
        FShowHintXo = Parent()->ShowHint();
      UpdateShowHint();
      return;
    case CM_ENABLEDCHANGED:
    case CM_COLORCHANGED:
      // The inherited handling goes first, because the button controls take their state and the
      // separators their colour from the edit's updated properties.
      TCustomMaskEdit::Dispatch(message);
      UpdateEditButtonControlsState();
      return;
    case CM_SYSCOLORCHANGE:
      // The cached button pictures may contain the old system colours and have to be drawn anew.
      ClearButtonsBitmapCache();
      break;
    case WM_MOUSEWHEEL:
      // An open MRU list scrolls first.
      if (FMRUList->DroppedDown() &&
          FMRUListbox->Perform(CM_MOUSEWHEEL, message.WParam, message.LParam) != 0) {
        message.Result = 1;
        return;
      }
      break;
    case CM_CANCELMODE:
      MRUListCancelMode(reinterpret_cast<TControl*>(message.LParam));
      break;
    default:
      break;
  }
  TCustomMaskEdit::Dispatch(message);
}

// Cancel mode from anything but the edit, the MRU list and their children
// closes the list; a child of the edit holding the capture lets it go.
void TCustomDBEditXo::MRUListCancelMode(TControl* sender) {
  // The sender test is what lets MRUListCloseUp send this message with the edit as sender without
  // being called again.
  if (!FMRUList->DroppedDown() || ContainsControl(sender) || FMRUListbox->ContainsControl(sender))
    return;
  MRUListCloseUp(false);
  if (TControl* capture = GetCaptureControl();
      capture && capture != this && ContainsControl(capture))
    capture->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(this));
}

// Return and Tab reach the inner edit only when wanted, a line feed never.
void TCustomDBEditXo::DefaultHandler(TMessage& message) {
  // KeyPress and its handlers have already seen the character by now; what is held back is just
  // its insertion into the text.
  if (message.Msg == WM_CHAR) {
    const char key = static_cast<char>(message.WParam & 0xFF);
    if ((key == '\r' && !FWantReturns) || (key == '\t' && !FWantTabs) || key == '\n')
      return;
  }
  TCustomMaskEdit::DefaultHandler(message);
}

// --- Hosting by a grid -------------------------------------------------------------------------

void TCustomDBEditXo::SetInplaceEditHolder(TComponent* holder) {
  IInplaceEditHolderXo* intf = nullptr;
  if (holder) {
    // The holder is checked before anything is stored, so a refused one leaves the present hosting
    // as it was. Afterwards both members refer to the same object, once as a component and once
    // through its interface.
    intf = dynamic_cast<IInplaceEditHolderXo*>(holder);
    if (!intf)
      throw Exception("InplaceEditHolder have to support IInplaceEditHolderXo interface");
  }
  FInplaceEditHolder = holder;
  FHolder = intf;
  UpdateEditReadOnly();
}

void TCustomDBEditXo::PlaceEditor(const TRect& rect) {
  if (!FHolder) {
    SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
    return;
  }
  // An empty rectangle is the holder's way to say that the editor has no place to show, for
  // instance when its cell is out of view.
  if (rect.Width() <= 0 || rect.Height() <= 0) {
    HideEditor();
    return;
  }
  HandleNeeded();
  Invalidate();
  // Sent in the holder's name: the holder is not part of this edit, so MRUListCancelMode closes a
  // list left open at the old place.
  Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(FInplaceEditHolder));
  SetWindowPos(Handle(), HWND_TOP, rect.Left, rect.Top, rect.Width(), rect.Height(),
               SWP_SHOWWINDOW);
  Invalidate();
  // The editor takes the focus only from a holder that has it. Otherwise placing it would pull the
  // focus away from another control.
  if (auto* holder = dynamic_cast<TWinControl*>(FInplaceEditHolder); holder && holder->Focused())
    SetFocus();
}

void TCustomDBEditXo::HideEditor() {
  if (!FHolder) {
    TCustomMaskEdit::SetVisible(false);
    return;
  }
  if (!TCustomMaskEdit::Visible())
    return;
  Invalidate();
  // The window's focus: a hosted editor is never entered as a control.
  const bool focused = TCustomMaskEdit::Focused();
  // Hides the window and leaves its place and size alone. The focus was read beforehand because a
  // hidden window can lose it, and the holder gets it back only if the editor had it.
  SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0,
               SWP_HIDEWINDOW | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  if (auto* holder = dynamic_cast<TWinControl*>(FInplaceEditHolder);
      focused && holder && holder->HandleAllocated())
    ::SetFocus(holder->Handle());
}

bool TCustomDBEditXo::Visible() const {
  // The window shows exactly when the control is visible here.
  if (FHolder)
    return HandleAllocated() && TCustomMaskEdit::Visible();
  return TCustomMaskEdit::Visible();
}

void TCustomDBEditXo::SetVisible(bool value) {
  if (FHolder && !value)
    HideEditor();
  else
    TCustomMaskEdit::SetVisible(value);
}

void TCustomDBEditXo::SetFocus() {
  if (!FHolder) {
    TCustomMaskEdit::SetFocus();
    return;
  }
  // The window is focused directly, since for the form the holder stays the focused control. A
  // hidden window is not given the focus.
  if (HandleAllocated() && IsWindowVisible(Handle()))
    ::SetFocus(Handle());
}

// The holder sees every message first. Focus arriving in a hosted editor
// makes the holder the form's focused control; a press close enough in
// time and place to the holder's own press becomes a double click.
bool TCustomDBEditXo::HostedWndProc(TMessage& message) {
  FHolder->EditorWndProc(this, message);
  // A nonzero result from the holder ends the message here; returning true tells WndProc to go no
  // further.
  if (message.Result != 0)
    return true;
  if (message.Msg == WM_SETFOCUS) {
    TCustomForm* form = GetParentForm(this);
    auto* holder = dynamic_cast<TWinControl*>(FInplaceEditHolder);
    if (form && holder && !form->SetFocusedControl(holder))
      return true;
    // Dispatched directly, because the inherited WndProc would make this edit the form's focused
    // control and undo the step above.
    Dispatch(message);
    return true;
  }
  if (message.Msg == WM_LBUTTONDOWN) {
    TPoint last{};
    Integer time = 0;
    FHolder->GetLastMouseDown(last, time);
    // The holder's press and this one happened in different windows, so they are compared in
    // screen coordinates. The message is altered in place and false is returned, which lets
    // WndProc carry on with it as a double click.
    const TPoint here = ClientToScreen(PointFromLParam(message.LParam));
    const Integer elapsed = static_cast<Integer>(GetMessageTime()) - time;
    if (IsWithinDoubleClick(last, here, elapsed))
      message.Msg = WM_LBUTTONDBLCLK;
  }
  return false;
}

void TCustomDBEditXo::WndProc(TMessage& message) {
  if (FHolder && HostedWndProc(message))
    return;
  if (message.Msg != WM_CHAR) {
    TCustomMaskEdit::WndProc(message);
    return;
  }
  // This character set has no double-byte characters: a keystroke is one
  // character.
  FKeystrokeText = AnsiString(1, static_cast<char>(message.WParam & 0xFF));
  // The text is valid only while its character is being handled, so it is cleared even if the
  // handling raises an error.
  TryFinally([&] { TCustomMaskEdit::WndProc(message); }, [&] { FKeystrokeText.clear(); });
}

// --- Buttons -----------------------------------------------------------------------------------

void TCustomDBEditXo::EditButtonChanged() {
  // The controls are laid out first, because this sets FButtonsWidth and FButtonHeight, and the
  // space left for the text depends on the buttons.
  UpdateEditButtonControlList();
  UpdateEditButtonControlsState();
  UpdateEditRect();
  Invalidate();
}

void TCustomDBEditXo::SetupEditButtonControl(TEditButtonXo* button, TEditButtonControlXo* control,
                                             TShape* separator, Integer& commonHeight,
                                             Integer available) {
  control->SetVisible(button->Visible());
  control->SetEnabled(button->Enabled());
  control->SetStyle(button->Style());
  control->SetGlyph(button->Glyph());
  control->SetNumGlyphs(button->NumGlyphs());
  control->SetHint(button->Hint());
  control->SetFlat(FFlat);
  control->SetButtonImages(button->Images());
  // A hidden button keeps its control and slot but gets no width, so the indexes of the others do
  // not shift.
  Integer width = 0;
  if (button->Visible()) {
    if (button->Width() > 0)
      width = button->Width();
    else
      width = FFlat ? FlatButtonWidth() : GetSystemMetrics(SM_CXVSCROLL);
    // A button fills the available height up to a limit that follows from its width; beyond it,
    // the limit for the actual flat setting applies. If both limits were 25, an edit 21 high would
    // give 21 and one 60 high would give 25. The lowest result among the visible buttons becomes
    // the height of them all.
    const Integer candidate = available <= EditButtonMaxHeight(width, true)
                                  ? available
                                  : EditButtonMaxHeight(width, FFlat);
    commonHeight = std::min(commonHeight, std::min(candidate, available));
  }
  control->SetWidth(width);
  const bool separated = FFlat && button->Visible() && !ThemesEnabled();
  separator->SetVisible(separated);
  separator->SetWidth(separated ? 1 : 0);
}

void TCustomDBEditXo::UpdateEditButtonControlList() {
  // One control for the main button plus one for each item of the collection: two items make three
  // slots. Slots are matched to buttons by index, so existing controls are reused and only the
  // surplus at the end is deleted.
  const std::size_t wanted = static_cast<std::size_t>(FEditButtons->Count()) + 1;
  while (FButtonControls.size() > wanted) {
    delete FButtonControls.back().Control;
    delete FButtonControls.back().Separator;
    FButtonControls.pop_back();
  }
  while (FButtonControls.size() < wanted) {
    auto* control = new TEditButtonControlXo(this);
    TControlStyle style = control->ControlStyle();
    control->SetControlStyle(style.Include(csReplicatable));
    control->SetParent(FHiddenPanel);
    control->SetBounds(0, 0, 10, 17);
    control->SetTransparent(false);
    control->OnButtonDown = [this](TObject* sender, bool top, bool& autoRepeat, bool& handled) {
      EditButtonDown(sender, top, autoRepeat, handled);
    };
    control->OnClick = [this](TObject* sender) { EditButtonClick(sender); };
    control->OnMouseMove = [this](TObject* sender, TShiftState shift, Integer x, Integer y) {
      EditButtonMouseMove(sender, shift, x, y);
    };
    control->OnMouseUp = [this](TObject* sender, TMouseButton button, TShiftState shift, Integer x,
                                Integer y) { EditButtonMouseUp(sender, button, shift, x, y); };
    auto* separator = new TShape(this);
    separator->SetParent(FHiddenPanel);
    FButtonControls.push_back({control, separator});
  }
  const Integer available = std::max<Integer>(0, ClientHeight());
  // Stays at this value if no button is visible; the available height is then used instead.
  Integer commonHeight = INT_MAX;
  for (std::size_t i = 0; i < FButtonControls.size(); ++i) {
    TEditButtonXo* button =
        i == 0 ? FEditButton.get() : FEditButtons->Items(static_cast<Integer>(i) - 1);
    // The handlers find their button by this number: 0 is the main one, and n is item n - 1 of the
    // collection.
    FButtonControls[i].Control->SetTag(static_cast<intptr_t>(i));
    SetupEditButtonControl(button, FButtonControls[i].Control, FButtonControls[i].Separator,
                           commonHeight, available);
  }
  if (commonHeight == INT_MAX)
    commonHeight = available;
  Integer x = 0;
  for (const TButtonEntry& entry : FButtonControls) {
    entry.Control->SetBounds(x, 0, entry.Control->Width(), commonHeight);
    x += entry.Control->Width();
    entry.Separator->SetBounds(x, 0, entry.Separator->Width(), commonHeight);
    x += entry.Separator->Width();
  }
  // The line after the last button is not needed. Two flat buttons 17 wide give 17 + 1 + 17 + 1 =
  // 36, and a panel of 35 cuts the last separator off.
  if (FFlat && x > 0 && !ThemesEnabled())
    x -= 1;
  FButtonsWidth = x;
  FButtonHeight = commonHeight;
  if (x >= 1) {
    // The panel sits at the right edge of the client area, or at the left one under right-to-left
    // alignment.
    FHiddenPanel->SetBounds(UseRightToLeftAlignment() ? 0 : ClientWidth() - x, 0, x, commonHeight);
    FHiddenPanel->SetVisible(true);
  } else {
    FHiddenPanel->SetVisible(false);
  }
}

void TCustomDBEditXo::UpdateEditButtonControlsState() {
  for (std::size_t i = 0; i < FButtonControls.size(); ++i) {
    TEditButtonXo* button =
        i == 0 ? FEditButton.get() : FEditButtons->Items(static_cast<Integer>(i) - 1);
    TEditButtonControlXo* control = FButtonControls[i].Control;
    control->SetEnabled(Enabled() ? button->Enabled() : GetEditButtonEnabled());
    control->SetActive(FBorderShown);
    // While the border is not shown, the separator takes the edit's own colour and so disappears
    // into the background.
    FButtonControls[i].Separator->Pen()->SetColor(FBorderShown ? clBtnFace : Color());
  }
}

void TCustomDBEditXo::UpdateEditRect() {
  TRect rect = GetEditRect();
  // This message sets the rectangle without repainting. A change that has to show at once needs
  // its own Invalidate, as in EditButtonChanged.
  Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&rect));
}

void TCustomDBEditXo::CreateParams(TCreateParams& params) {
  TCustomMaskEdit::CreateParams(params);
  if (!FWordWrap) {
    // A one-line edit shows other alignments itself while unfocused.
    if (UseRightToLeftAlignment())
      params.Style |= ES_RIGHT;
    return;
  }
  params.Style |= ES_MULTILINE;
  // With automatic horizontal scrolling a multi-line edit would scroll long lines sideways and not
  // wrap them.
  params.Style &= ~ES_AUTOHSCROLL;
  if (ShownAlignment() == taRightJustify)
    params.Style |= ES_RIGHT;
  else if (ShownAlignment() == taCenter)
    params.Style |= ES_CENTER;
}

TAlignment TCustomDBEditXo::ShownAlignment() const {
  const TAlignment alignment = GetAlignment();
  if (!UseRightToLeftAlignment() || alignment == taCenter)
    return alignment;
  // Reading from right to left mirrors the sides: left becomes right and right becomes left, while
  // centred text returned above unchanged.
  return alignment == taLeftJustify ? taRightJustify : taLeftJustify;
}

void TCustomDBEditXo::SetWordWrap(bool value) {
  if (value == FWordWrap)
    return;
  FWordWrap = value;
  // Wrapping is a style given to the window in CreateParams, so an existing window must be made
  // anew.
  if (HandleAllocated())
    RecreateWnd();
}

void TCustomDBEditXo::CreateWnd() {
  TCustomMaskEdit::CreateWnd();
  // A new window knows nothing of the former one's text rectangle, button layout or read-only
  // state, so each is set up again.
  UpdateBorder();
  UpdateEditButtonControlList();
  UpdateEditButtonControlsState();
  UpdateImageIndex();
  UpdateEditRect();
  UpdateEditReadOnly();
}

void TCustomDBEditXo::Resize() {
  TCustomMaskEdit::Resize();
  UpdateEditButtonControlList();
  UpdateEditRect();
}

TEditButtonXo* TCustomDBEditXo::FindEditButtonByShortCut(TShortCut shortCut) {
  // Zero means that no shortcut is assigned; without this test it would match each button that has
  // none. Among equal shortcuts the main button wins, then the first in the collection.
  if (shortCut == 0)
    return nullptr;
  if (FEditButton->ShortCut() == shortCut)
    return FEditButton.get();
  for (Integer i = 0; i < FEditButtons->Count(); ++i)
    if (FEditButtons->Items(i)->ShortCut() == shortCut)
      return FEditButtons->Items(i);
  return nullptr;
}

void TCustomDBEditXo::EditButtonDown(TObject* sender, bool topButton, bool& autoRepeat,
                                     bool& handled) {
  // The edit takes the focus before any handler runs, so that a drop-down opened by the press
  // belongs to an edit already entered.
  if (CanFocus() && !Focused())
    SetFocus();
  handled = false;
  auto* control = dynamic_cast<TEditButtonControlXo*>(sender);
  const Integer index = control ? static_cast<Integer>(control->Tag()) : 0;
  TEditButtonXo* button = index == 0 ? FEditButton.get() : FEditButtons->Items(index - 1);
  if (index == 0 && OnButtonDown) {
    OnButtonDown(sender, topButton, autoRepeat, handled);
    if (handled)
      return;
  } else if (index > 0 && button->OnDown) {
    button->OnDown(sender, topButton, autoRepeat, handled);
    if (handled)
      return;
  }
  if (TPopupMenu* menu = button->DropdownMenu()) {
    if (control) {
      TPoint point = control->ClientToScreen(Point(0, control->Height()));
      if (menu->Alignment() == paRight)
        point.X += control->Width();
      menu->Popup(point.X, point.Y);
      // The menu may have swallowed the release of the mouse button. A click still waiting on this
      // control is removed, so it does not open the menu again, and a release is played to let the
      // button come up.
      RemovePendingClickOnControl(control);
      control->Perform(WM_LBUTTONUP, 0, 0);
    }
    return;
  }
  // A main button with an action leaves the work to that action. The flag is turned round because
  // EditButtonPressed expects true for the lower half of an up-down button.
  if (index == 0 && !button->Action())
    EditButtonPressed(!topButton);
}

// Unless the main button steps values or a drop-down is open, a press opens
// the drop-down; the click that follows must not close it again.
void TCustomDBEditXo::EditButtonPressed(bool) {
  if (IsUpDownStyle(FEditButton->Style()) || FDroppedDown)
    return;
  DropDown();
  FButtonOpenedDropDown = true;
}

void TCustomDBEditXo::EditButtonClick(TObject* sender) {
  auto* control = dynamic_cast<TEditButtonControlXo*>(sender);
  const Integer index = control ? static_cast<Integer>(control->Tag()) : 0;
  bool handled = false;
  if (index == 0) {
    FEditButton->Click(sender, handled);
    if (!handled && OnButtonClick)
      OnButtonClick(sender, handled);
  } else {
    FEditButtons->Items(index - 1)->Click(sender, handled);
  }
  // The first press opens the drop-down and sets the flag, so its click merely clears the flag. At
  // the second press the drop-down is already open and the flag stays clear, so that click closes
  // it.
  if (!handled && FDroppedDown && !FButtonOpenedDropDown && index == 0)
    CloseUp(false);
  FButtonOpenedDropDown = false;
}

void TCustomDBEditXo::EditButtonMouseMove(TObject*, TShiftState, Integer, Integer) {}

bool TCustomDBEditXo::CarryPressIntoPopup(TControl* source, Integer x, Integer y,
                                          TWinControl* popup) {
  // Only a press still held on the source can move over; false is also returned while the pointer
  // is outside the popup's client area.
  if (GetCaptureControl() != source)
    return false;
  const TPoint at = popup->ScreenToClient(source->ClientToScreen(Point(x, y)));
  if (at.X < 0 || at.Y < 0 || at.X >= popup->ClientWidth() || at.Y >= popup->ClientHeight())
    return false;
  // The source gives up the mouse before the popup receives a press at the same screen point, so
  // dragging goes on in the popup as if it had started there.
  source->Perform(WM_CANCELMODE, 0, 0);
  // The press that opened the drop-down ends in the popup: the button never
  // sees its release.
  FButtonOpenedDropDown = false;
  popup->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(at));
  return true;
}

void TCustomDBEditXo::EditButtonMouseUp(TObject* sender, TMouseButton, TShiftState, Integer x,
                                        Integer y) {
  auto* control = dynamic_cast<TControl*>(sender);
  // A release outside the button brings no click that would clear the flag, so it is cleared here.
  // Otherwise the next click would fail to close the drop-down.
  if (control && (x < 0 || y < 0 || x >= control->Width() || y >= control->Height()))
    FButtonOpenedDropDown = false;
}

void TCustomDBEditXo::DropDown() {
  if (!FButtonControls.empty())
    FButtonControls[0].Control->SetAlwaysDown(true);
  // The list of recent texts gives way, so that it and the drop-down do not cover each other.
  if (FMRUList->DroppedDown())
    MRUListCloseUp(false);
}

void TCustomDBEditXo::CloseUp(bool) {
  if (!FButtonControls.empty())
    FButtonControls[0].Control->SetAlwaysDown(false);
}

// --- The list of recently used texts -----------------------------------------------------------

void TCustomDBEditXo::FilterMRUItem(const AnsiString& text, bool& accept) {
  const AnsiString typed = Text();
  // Compares the item's beginning with the typed text: after "ab" the item "Abacus" is accepted,
  // but not if the list is case-sensitive. An item shorter than the typed text fails. The
  // program's filter handler may still overturn the result.
  const AnsiString head = text.substr(0, typed.size());
  accept = FMRUList->CaseSensitive() ? AnsiCompareStr(head, typed) == 0
                                     : AnsiCompareText(head, typed) == 0;
  if (FMRUList->OnFilterItem)
    FMRUList->OnFilterItem(FMRUList.get(), accept);
}

void TCustomDBEditXo::UpdateMRUList() {
  // Under a mask, a text without input can still consist of the mask's literals, so it is compared
  // with the mask applied to an empty string.
  const AnsiString empty = IsMasked() ? FormatMaskText(TCustomMaskEdit::EditMask(), "") : "";
  const AnsiString text = Text();
  if (FMRUList->DroppedDown() && text == empty) {
    MRUListCloseUp(false);
    return;
  }
  // Also called while the list is open: MRUListDropDown then filters it by the new text and puts
  // it back in place.
  if (FMRUList->Active() && Showing() && !FDroppedDown && text != empty && FFocused)
    FMRUList->DropDown();
}

TMRUListboxXo* TCustomDBEditXo::CreateMRUListbox() {
  auto* list = new TMRUListboxXo(this);
  list->SetVisible(false);
  list->SetParentCtl3D(false);
  list->SetCtl3D(false);
  list->SetSorted(true);
  // Releasing the button inside the list accepts the item, and releasing it outside closes the
  // list without a choice.
  list->OnMouseUp = [this](TObject*, TMouseButton button, TShiftState, Integer x, Integer y) {
    if (button == mbLeft && FMRUList->DroppedDown())
      MRUListCloseUp(x >= 0 && y >= 0 && x < FMRUListbox->ClientWidth() &&
                     y < FMRUListbox->ClientHeight());
  };
  return list;
}

// The inner edit's formatting rectangle in screen coordinates: the list
// drops under it and takes its width.
TRect TCustomDBEditXo::MRUListHostRect() {
  const TRect rect = FormattingRect();
  const TPoint topLeft = ClientToScreen(Point(rect.Left, rect.Top));
  return Rect(topLeft.X, topLeft.Y, topLeft.X + rect.Width(), topLeft.Y + rect.Height());
}

void TCustomDBEditXo::MRUListDropDown() {
  // Created at the first use and then kept hidden between openings; the edit is its owner.
  if (!FMRUListbox) {
    FMRUListbox = CreateMRUListbox();
    FMRUListbox->OnCancel = [this](TObject*) { MRUListCloseUp(false); };
  }
  TMRUListboxXo* list = FMRUListbox;
  FMRUList->FilterRequest = [this](const AnsiString& item, bool& accept) {
    FilterMRUItem(item, accept);
  };
  if (!FMRUList->FilterItems(list->Items(), Text())) {
    MRUListCloseUp(false);
    return;
  }
  list->LayoutScrollBar();
  const TRect host = MRUListHostRect();
  // A list already open is only moved, keeping its size, and closes once no item matches any
  // longer.
  if (FMRUList->DroppedDown()) {
    const TPoint p = CalcDropDownPosition(host, list, daLeft);
    SetWindowPos(list->Handle(), HWND_TOPMOST, p.X, p.Y, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (list->Count() == 0)
      MRUListCloseUp(false);
    return;
  }
  if (list->Count() == 0)
    return;
  list->SetColor(Color());
  list->Font()->Assign(Font());
  list->SetItemHeight(list->GetTextHeight());
  // Opens without a selected item, so Enter takes over a text only after the user has moved to
  // one.
  list->SetItemIndex(-1);
  list->SetWidth(host.Width());
  // The row count is capped: with Rows at 7, three items give three rows and twelve give seven.
  list->SetHeightForRows(std::min(list->Count(), FMRUList->Rows()));
  const TPoint p = CalcDropDownPosition(host, list, daLeft);
  // Shown without being activated, which leaves the focus in the edit so the user can go on
  // typing.
  SetWindowPos(list->Handle(), HWND_TOPMOST, p.X, p.Y, 0, 0,
               SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  list->SetVisible(true);
  list->SizeGrip()->ShowGrip(true);
  FMRUList->SetDroppedDown(true);
  list->SetUserResized(false);
  list->SizeGrip()->OnParentResized = [this](TObject*) { MRUListboxResized(); };
}

void TCustomDBEditXo::MRUListboxResized() {
  // The list is marked as open only after it has been sized, so the sizing done for an opening is
  // not stored as the user's choice.
  if (!FMRUList->DroppedDown())
    return;
  FMRUList->SetRows(FMRUListbox->RowCount());
  FMRUList->SetListBoxWidth(FMRUListbox->Width());
}

void TCustomDBEditXo::MRUListCloseUp(bool accept) {
  if (!FMRUList->DroppedDown())
    return;
  // The capture may be this edit itself: as the sender it does not close the list again.
  if (HWND capture = GetCapture())
    SendMessage(capture, CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(this));
  if (FMRUListbox->HandleAllocated())
    ShowWindow(FMRUListbox->Handle(), SW_HIDE);
  FMRUListbox->SetVisible(false);
  // If the list or a child of it had the focus, the edit takes it back.
  if (FMRUListbox->HandleAllocated() && FMRUListbox->ContainsControl(FindControl(GetFocus())))
    SetFocus();
  FMRUList->SetDroppedDown(false);
  // Editing starts only for an accepted choice, so cancelling does not touch the data set. By now
  // the list counts as closed, and whatever entering edit state shows cannot act on it.
  if (!accept || FReadOnly || !FDataLink->Edit())
    return;
  const Integer index = FMRUListbox->ItemIndex();
  if (index < 0)
    return;
  // Set as a text of the edit's own, so Change marks the link modified, to be written later, but
  // does not open the list again.
  InternalSetText(FMRUListbox->Items()->Strings(index));
  if (FFocused)
    SelectAll();
}

// --- Published properties ------------------------------------------------------------------

[[maybe_unused]] const bool kTDBEditXoProperties = RegisterProperties<TDBEditXo>(
    Property("Alignment", &TDBEditXo::Alignment, &TDBEditXo::SetAlignment)
        .Stored(&TDBEditXo::IsAlignmentStored),
    Property("AlwaysShowBorder", &TDBEditXo::AlwaysShowBorder, &TDBEditXo::SetAlwaysShowBorder)
        .Default(false),
    Property("DataField", &TDBEditXo::DataField, &TDBEditXo::SetDataField)
        .Stored(&TDBEditXo::IsDataFieldStored),
    Property("Flat", &TDBEditXo::Flat, &TDBEditXo::SetFlat).Default(false),
    Property("HighlightRequired", &TDBEditXo::HighlightRequired, &TDBEditXo::SetHighlightRequired)
        .Default(false),
    Property("ReadOnly", &TDBEditXo::ReadOnly, &TDBEditXo::SetReadOnly).Default(false),
    Property("Text", &TDBEditXo::Text, &TDBEditXo::SetText).Stored(&TDBEditXo::IsTextStored),
    Property("ShowHint", &TDBEditXo::ShowHint, &TDBEditXo::SetShowHint).Default(false),
    Property("Tooltips", &TDBEditXo::Tooltips, &TDBEditXo::SetTooltips).Default(false),
    Property("WantReturns", &TDBEditXo::WantReturns, &TDBEditXo::SetWantReturns).Default(false),
    Property("WantTabs", &TDBEditXo::WantTabs, &TDBEditXo::SetWantTabs).Default(false),
    Property("WordWrap", &TDBEditXo::WordWrap, &TDBEditXo::SetWordWrap).Default(false));
