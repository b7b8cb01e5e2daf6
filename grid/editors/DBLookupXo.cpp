/*
 * Implements a combo edit that holds a key and shows the text belonging to it in a list data set,
 * along with its drop-down settings and the link that watches the list. UpdateDataFields resolves
 * the fields the key is stored in and decides whether a lookup field dictates the list;
 * UpdateListFields then resolves the list's key, shown and column fields. Data arriving, typed
 * text, record steps and the list's choice pass through SetKeyValueInternal, and the text is found
 * by locating the key in the list. UpdateData sends the key back to the data link. Locating moves
 * the list's cursor, so the shown field is read right after a successful locate. The list window
 * is made on first need by a factory and reached through an interface.
 */
#include "grid/editors/DBLookupXo.h"

#include "platform/data/DB.h"
#include "platform/runtime/ComponentStreams.h"
#include "platform/runtime/Variants.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Graphics.h"

// Two fields named A and B give "A;B", and no fields give an empty string. FieldValues and
// SetFieldValues later take this joined form to read or write a key of several fields in one go.
AnsiString JoinFieldNames(const std::vector<TField*>& fields) {
  AnsiString names;
  for (const TField* field : fields)
    names += (names.empty() ? "" : ";") + field->FieldName();
  return names;
}

namespace {

// The cast matters where char is signed: an accented letter stored as 0xE9 would read as -23 and
// fail the test, while as unsigned it is 233 and passes.
bool IsPrintableKey(char key) {
  return static_cast<unsigned char>(key) >= 32;
}

bool IsMemo(const TField* field) {
  return field->DataType() == ftMemo || field->DataType() == ftWideMemo;
}

}  // namespace

// Whoever supplies the list window sets this hook. While it is empty GetLookupGrid returns null
// and DropDown leaves before showing anything.
std::function<ILookupDropDownXo*(TComponent* owner)> LookupDropDownFactory;

// Two Nulls are equal, a Null and a value are not, and an array differs from a scalar. Arrays are
// compared element by element through recursion, so {1, Null} equals {1, Null}. A comparison that
// throws, for instance between types that do not convert, counts as different.
bool KeyValuesEqual(const Variant& v1, const Variant& v2) {
  try {
    if (VarIsArray(v1) != VarIsArray(v2))
      return false;
    if (!VarIsArray(v1))
      return (VarIsNull(v1) && VarIsNull(v2)) || (!VarIsNull(v1) && !VarIsNull(v2) && v1 == v2);
    // The bounds themselves must agree, not just the length: arrays running 0..1 and 1..2 differ
    // even with the same elements. Equal bounds also let one index serve both arrays in the loop.
    if (VarArrayDimCount(v1) != VarArrayDimCount(v2) ||
        VarArrayLowBound(v1, 1) != VarArrayLowBound(v2, 1) ||
        VarArrayHighBound(v1, 1) != VarArrayHighBound(v2, 1))
      return false;
    for (Integer i = VarArrayLowBound(v1, 1); i <= VarArrayHighBound(v1, 1); ++i)
      if (!KeyValuesEqual(VarArrayGet(v1, {i}), VarArrayGet(v2, {i})))
        return false;
    return true;
  } catch (...) {
    return false;
  }
}

// ---------------------------------------------------------------------------
// The drop-down settings and the list link

TColumnDropDownBoxXo::TColumnDropDownBoxXo(TPersistent* owner, IDropDownBoxOwnerXo* boxOwner)
    : FOwner(owner), FBoxOwner(boxOwner), FSpecRow(std::make_unique<TSpecRowXo>(this)) {}

TColumnDropDownBoxXo::~TColumnDropDownBoxXo() = default;

// Copies from another drop-down box; a source of another type goes to the base class. The list
// source comes last because setting it notifies the box's owner, which then finds the other
// settings already in place.
void TColumnDropDownBoxXo::Assign(TPersistent* source) {
  auto* box = dynamic_cast<TColumnDropDownBoxXo*>(source);
  if (!box) {
    TPersistent::Assign(source);
    return;
  }
  Align = box->Align;
  AutoDrop = box->AutoDrop;
  AutoFitColWidths = box->AutoFitColWidths;
  if (TPersistent* defValues = ColumnDefValues(); defValues && box->ColumnDefValues())
    defValues->Assign(box->ColumnDefValues());
  // Columns are copied when the source has customised them. Otherwise this box's own are cleared,
  // so that old custom columns do not survive the assignment.
  if (TCollection* columns = Columns()) {
    if (box->ColumnsCustomised())
      columns->Assign(box->Columns());
    else
      columns->Clear();
  }
  SetOptions(box->Options());
  Rows = box->Rows;
  Width = box->Width;
  Sizable = box->Sizable;
  ShowTitles = box->ShowTitles;
  UseMultiTitle = box->UseMultiTitle;
  SetListSource(box->ListSource());
}

// The equality test keeps the owner from being notified when nothing changed. A box without an
// owner just stores the source.
void TColumnDropDownBoxXo::SetListSource(TDataSource* value) {
  if (value == FListSource)
    return;
  FListSource = value;
  if (FBoxOwner)
    FBoxOwner->ListSourceChanged(value);
}

TCollection* TColumnDropDownBoxXo::Columns() const {
  ILookupDropDownXo* grid = Grid();
  return grid ? grid->DropDownColumns() : nullptr;
}

bool TColumnDropDownBoxXo::ColumnsCustomised() const {
  ILookupDropDownXo* grid = Grid();
  return grid && grid->DropDownColumnsCustomised();
}

TPersistent* TColumnDropDownBoxXo::ColumnDefValues() const {
  ILookupDropDownXo* grid = Grid();
  return grid ? grid->DropDownColumnDefValues() : nullptr;
}

// The box holds no options itself: they live with its owner. Without an owner this reads as an
// empty set and SetOptions has no effect.
TDBLookupGridXoOptions TColumnDropDownBoxXo::Options() const {
  return FBoxOwner ? FBoxOwner->GetLookupOptions() : TDBLookupGridXoOptions{};
}

void TColumnDropDownBoxXo::SetOptions(TDBLookupGridXoOptions value) {
  if (FBoxOwner)
    FBoxOwner->SetLookupOptions(value);
}

bool TColumnDropDownBoxXo::SortLocal() const {
  ILookupDropDownXo* grid = Grid();
  return grid && grid->DropDownSortLocal();
}

void TColumnDropDownBoxXo::SetSortLocal(bool value) {
  if (ILookupDropDownXo* grid = Grid())
    grid->SetDropDownSortLocal(value);
}

TLookupComboboxDropDownBoxXo::TLookupComboboxDropDownBoxXo(TCustomDBLookupComboboxXo* owner)
    : TColumnDropDownBoxXo(owner, owner), FCombo(owner) {
  // The handler keeps a bare pointer to the combo. That holds because the combo owns this box, and
  // with it the special row, and frees it in its destructor.
  SpecRow()->OnChanged = [owner](TObject*) { owner->SpecRowChanged(); };
}

// Goes by the grid that already exists: before the first drop-down the answer is null without
// Columns() being asked. The two methods below test the grid first for the same reason.
TCollection* TLookupComboboxDropDownBoxXo::MadeColumns() const {
  return FCombo->DropDownGrid() ? Columns() : nullptr;
}

bool TLookupComboboxDropDownBoxXo::IsColumnsStored() const {
  return FCombo->DropDownGrid() && ColumnsCustomised();
}

bool TLookupComboboxDropDownBoxXo::LookupSortLocal() const {
  return FCombo->DropDownGrid() && SortLocal();
}

// False with no grid made is dropped, since LookupSortLocal already answers false then. True is
// passed on even without a grid.
void TLookupComboboxDropDownBoxXo::SetLookupSortLocal(bool value) {
  if (value || FCombo->DropDownGrid())
    SetSortLocal(value);
}

void TLookupComboboxDropDownBoxXo::DefineProperties(TFiler* filer) {
  TColumnDropDownBoxXo::DefineProperties(filer);
  // With the grid made the published Columns read them.
  if (!FCombo->DropDownGrid())
    filer->DefineProperty(
        "Columns",
        [this](TReader* reader) {
          // When no column collection can be had, the stored value still has to be skipped, or the
          // reader would stand in the middle of it and misread the properties that follow.
          if (TCollection* columns = Columns())
            reader->ReadCollection(columns);
          else
            reader->SkipValue();
        },
        nullptr, false);
}

TListSourceLinkXo::TListSourceLinkXo(TCustomDBLookupComboboxXo* control) : FControl(control) {
  SetVisualControl(true);
}

void TListSourceLinkXo::ActiveChanged() {
  if (FControl)
    FControl->UpdateListFields();
}

void TListSourceLinkXo::LayoutChanged() {
  if (FControl)
    FControl->UpdateListFields();
}

void TListSourceLinkXo::DataSetChanged() {
  if (FControl)
    FControl->ListLinkDataChanged();
}

// ---------------------------------------------------------------------------
// Construction and properties

TCustomDBLookupComboboxXo::TCustomDBLookupComboboxXo(TComponent* owner)
    : TCustomDBEditXo(owner), FKeyValue(Null()) {
  // The key may span several data fields, so the link must accept a semicolon-separated list of
  // names.
  DataLink()->SetMultiFields(true);
  // Created with the combo as its component owner, which frees it; the destructor therefore does
  // not delete it.
  FInternalSource = new TDataSource(this);
  FListLink = std::make_unique<TListSourceLinkXo>(this);
  FDropDownBox = std::make_unique<TLookupComboboxDropDownBoxXo>(this);
  FDropDownBox->Rows = 7;
  ReplaceEditButton(std::make_unique<TVisibleEditButtonXo>(this));
  UpdateEditReadOnly();
}

TCustomDBLookupComboboxXo::~TCustomDBLookupComboboxXo() {
  // The link lets go of the combo before its source is taken away. Dropping the source can make
  // the link report a change, and its handlers would otherwise call UpdateListFields on a combo
  // being destroyed.
  FListLink->ForgetControl();
  FListLink->SetDataSource(nullptr);
  FListLink.reset();
  FDropDownBox.reset();
}

// Guards the key field and the list source, which SetLookupFieldMode takes from the lookup field
// while that mode is on. The list field is not guarded: in that mode it can still add columns
// beside the result field.
void TCustomDBLookupComboboxXo::CheckNotFixed() const {
  if (FLookupFieldMode)
    DatabaseError("Property already defined by lookup field",
                  const_cast<TCustomDBLookupComboboxXo*>(this));
}

// Raises when the list's data set depends on the source this control is bound to. It is called
// while resolving the data fields and again for the list fields, since a change on either side can
// close the loop.
void TCustomDBLookupComboboxXo::CheckNotCircular() const {
  if (FListLink->Active() && DataSource() && FListLink->DataSet() &&
      FListLink->DataSet()->IsLinkedTo(DataSource()))
    DatabaseError(DBConsts::SCircularDataLink, const_cast<TCustomDBLookupComboboxXo*>(this));
}

void TCustomDBLookupComboboxXo::SetDataField(const AnsiString& value) {
  if (value == FDataFieldNames)
    return;
  // The name is kept even if it cannot be resolved yet. With a closed data set the field arrays
  // stay empty, and ActiveChanged resolves the name once the set opens.
  FDataFieldNames = value;
  UpdateDataFields();
}

void TCustomDBLookupComboboxXo::SetKeyField(const AnsiString& value) {
  CheckNotFixed();
  if (value == FKeyField)
    return;
  FKeyField = value;
  UpdateListFields();
}

void TCustomDBLookupComboboxXo::SetListField(const AnsiString& value) {
  if (value == FListField)
    return;
  FListField = value;
  UpdateListFields();
}

void TCustomDBLookupComboboxXo::SetListSource(TDataSource* value) {
  CheckNotFixed();
  if (FListSource)
    FListSource->RemoveFreeNotification(this);
  // The free notification registered below makes Notification call back here with null when the
  // source is destroyed, so the pointer does not outlive it.
  FListSource = value;
  if (value)
    value->FreeNotification(this);
  UpdateListSource();
}

void TCustomDBLookupComboboxXo::SetStyle(TDBLookupComboboxXoStyle value) {
  FStyle = value;
  UpdateEditReadOnly();
}

void TCustomDBLookupComboboxXo::ListSourceChanged(TDataSource* source) {
  if (source)
    source->FreeNotification(this);
  UpdateListSource();
}

// Makes the list window on the first call and returns the same one afterwards. The combo is passed
// as its owner. Its mouse handler leads back into CloseUp, so a pick with the mouse ends the
// drop-down the same way as the Enter key.
ILookupDropDownXo* TCustomDBLookupComboboxXo::GetLookupGrid() {
  if (!FDropDownGrid && LookupDropDownFactory) {
    FDropDownGrid = LookupDropDownFactory(this);
    FDropDownGrid->SetCloseUpByMouse([this](bool accept) { CloseUp(accept); });
  }
  return FDropDownGrid;
}

// Asking does not make the grid; only options a new grid does not have do.
TDBLookupGridXoOptions TCustomDBLookupComboboxXo::GetLookupOptions() {
  return FDropDownGrid ? FDropDownGrid->DropDownOptions() : kNewLookupGridOptions;
}

void TCustomDBLookupComboboxXo::SetLookupOptions(TDBLookupGridXoOptions value) {
  if (!FDropDownGrid && value == kNewLookupGridOptions)
    return;
  if (ILookupDropDownXo* grid = GetLookupGrid())
    grid->SetDropDownOptions(value);
}

void TCustomDBLookupComboboxXo::Notification(TComponent* component, TOperation operation) {
  TCustomDBEditXo::Notification(component, operation);
  if (operation != TOperation::opRemove)
    return;
  if (component == FListSource)
    SetListSource(nullptr);
  if (FDropDownBox && component == FDropDownBox->ListSource()) {
    FDropDownBox->SetListSource(nullptr);
    UpdateListSource();
  }
}

void TCustomDBLookupComboboxXo::Loaded() {
  TCustomDBEditXo::Loaded();
  // Properties may be streamed in any order, so both sides are resolved once more when all are
  // read. The data side goes first because it sets the lookup mode, and with it the key field and
  // list source that the list side uses.
  UpdateDataFields();
  UpdateListFields();
}

// ---------------------------------------------------------------------------
// Modes and sources

void TCustomDBLookupComboboxXo::UpdatePlainMode() {
  // With neither a data side nor a list side configured, the control behaves as its base editor,
  // and many methods test this flag first and hand over to the base. A single setting, such as a
  // list field alone, is enough to end the plain mode.
  FPlainMode = !DataSource() && FDataFieldNames.empty() && !ListSource() && FListField.empty() &&
               KeyField().empty();
}

void TCustomDBLookupComboboxXo::UpdateEditReadOnly() {
  // Only free typing may change the text; in the list style every change
  // goes through the list.
  if (FPlainMode) {
    TCustomDBEditXo::UpdateEditReadOnly();
    return;
  }
  // The free style's text unlocks when the link is in edit state. Anything that changes the text
  // from outside must therefore start the edit first, as the WM_CUT case does.
  TCustomMaskEdit::SetReadOnly(!(DataLink()->Editing() && FStyle == csDropDownXo));
}

TDataSource* TCustomDBLookupComboboxXo::OwnListSource() const {
  return FLookupFieldMode ? FInternalSource : FListSource;
}

bool TCustomDBLookupComboboxXo::HasFocus() const {
  return Focused();
}

// While the control has the focus, the drop-down box's own list source replaces the combo's;
// without the focus, or in the designer, the combo's own applies. The answer thus changes with the
// focus, and SetFocused has it evaluated again.
TDataSource* TCustomDBLookupComboboxXo::EffectiveListSource() const {
  if (HasFocus() && FDropDownBox->ListSource() && !ComponentState().Contains(csDesigning))
    return FDropDownBox->ListSource();
  return OwnListSource();
}

bool TCustomDBLookupComboboxXo::UsesDropDownBoxListSource() const {
  const TDataSource* source = EffectiveListSource();
  return source && source == FDropDownBox->ListSource();
}

void TCustomDBLookupComboboxXo::UpdateListSource() {
  TDataSource* source = EffectiveListSource();
  // Relinking makes the link report changes that rebuild the list fields, so it is left out when
  // the source is already the right one.
  if (FListLink->DataSource() != source)
    FListLink->SetDataSource(source);
}

// Turning the mode on needs FDataFields to hold the lookup field, since front() of an empty vector
// is undefined; UpdateDataFields passes true just when there is exactly one field and it is a
// lookup. The field then supplies the key fields, the list's data set and the list's key.
void TCustomDBLookupComboboxXo::SetLookupFieldMode(bool on) {
  if (on == FLookupFieldMode)
    return;
  if (on) {
    TField* field = FDataFields.front();
    FLookupFieldMode = true;
    FKeyDataFields.clear();
    GetFieldsArray(field->DataSet(), this, field->KeyFields(), FKeyDataFields);
    FInternalSource->SetDataSet(field->LookupDataSet());
    FKeyField = field->LookupKeyFields();
  } else {
    FLookupFieldMode = false;
    // The link is cut before the key field and the internal source are cleared, so that its
    // reports find no list at all instead of one half taken apart. UpdateListSource below links
    // the combo's own source again.
    FListLink->SetDataSource(nullptr);
    FKeyField.clear();
    FInternalSource->SetDataSet(nullptr);
    FKeyDataFields = FDataFields;
  }
  UpdateListSource();
}

void TCustomDBLookupComboboxXo::UpdateDataFields() {
  if (FUpdatingDataFields)
    return;
  // The link calls further down can lead back here through ActiveChanged. The flag turns such a
  // nested call into a no-op while the arrays are being rebuilt.
  TFlagSetter guard(FUpdatingDataFields);
  FDataFields.clear();
  FKeyDataFields.clear();
  FKeyDataFieldNames.clear();
  const bool active = DataLink()->DataSetActive();
  if (active && !FDataFieldNames.empty()) {
    CheckNotCircular();
    TDataSet* dataSet = DataSource()->DataSet();
    GetFieldsArray(dataSet, this, FDataFieldNames, FDataFields);
    // A lookup field holds no data of its own, so its key fields are used. A field CustName with
    // KeyFields "CustNo" gives FDataFields {CustName} but FKeyDataFields {CustNo}, and the link
    // below is attached to CustNo. With an ordinary field both arrays are the same.
    if (FDataFields.size() == 1 && FDataFields.front()->Lookup())
      GetFieldsArray(dataSet, this, FDataFields.front()->KeyFields(), FKeyDataFields);
    else
      FKeyDataFields = FDataFields;
    FKeyDataFieldNames = JoinFieldNames(FKeyDataFields);
  }
  SetLookupFieldMode(FDataFields.size() == 1 && FDataFields.front()->Lookup());
  // With the data set closed no key names could be resolved, and the link gets the names as
  // configured.
  DataLink()->SetFieldName(FKeyDataFieldNames.empty() ? FDataFieldNames : FKeyDataFieldNames);
  UpdatePlainMode();
  UpdateEditReadOnly();
  UpdateEditButtonControlsState();
  if (!FPlainMode)
    DataLink()->Reset();
}

// ---------------------------------------------------------------------------
// The list

void TCustomDBLookupComboboxXo::UpdateListFields() {
  // While the list is down its fields stay; a list whose data set has
  // closed keeps none (they are freed with it): it closes first.
  if (DroppedDown()) {
    if (FListLink->Active())
      return;
    CloseUp(false);
  }
  // The old pointers are dropped before the new names are resolved. If a name is unknown and the
  // resolving raises, the control is left with an inactive list and not with fields of a former
  // one.
  FListActive = false;
  FDisplayField = nullptr;
  FListFields.clear();
  FListKeyFields.clear();
  UpdateEditButtonControlsState();
  if (FListLink->Active() && !FKeyField.empty()) {
    CheckNotCircular();
    TDataSet* list = FListLink->DataSet();
    GetFieldsArray(list, this, FKeyField, FListKeyFields);
    GetFieldsArray(list, this, FListField, FListFields);
    if (FLookupFieldMode) {
      // In lookup mode the shown field is the lookup's result field, whatever the index says. If
      // it is not among the list fields it is put in front: list field "City" with result field
      // "Name" gives the columns Name, City.
      FDisplayField = list->FieldByName(FDataFields.front()->LookupResultField());
      if (std::find(FListFields.begin(), FListFields.end(), FDisplayField) == FListFields.end())
        FListFields.insert(FListFields.begin(), FDisplayField);
    } else {
      if (FListFields.empty())
        FListFields = FListKeyFields;
      // An index outside the list falls back to the first field: with two fields, index 1 shows
      // the second, while 5 or -1 shows the first.
      const bool inRange =
          FListFieldIndex >= 0 && FListFieldIndex < static_cast<Integer>(FListFields.size());
      FDisplayField = FListFields.empty() ? nullptr : FListFields[inRange ? FListFieldIndex : 0];
    }
    FListActive = true;
  }
  UpdatePlainMode();
  UpdateEditReadOnly();
  UpdateEditButtonControlsState();
  if (FPlainMode)
    return;
  // Rebuilding the text is not an edit by the user. The modified state is remembered here and put
  // back below on both the control and the link, so that a reopened list does not mark the record
  // as changed.
  const bool modified = Modified();
  if (FListActive) {
    // With the focus the link may be on the drop-down box's own list, which need not contain the
    // current key. The text is then taken from the combo's own list if the key is found there.
    if (HasFocus() && UsesDropDownBoxListSource() && LocateKey(OwnListSource()))
      ShowText(OwnSourceDisplayText());
    else
      ShowListText();
  } else {
    ShowText(ComponentState().Contains(csDesigning) ? Name() : AnsiString());
  }
  if (modified != Modified()) {
    SetModified(modified);
    DataLink()->SetModified(modified);
  }
  Invalidate();
}

AnsiString TCustomDBLookupComboboxXo::FieldText(const TField* field) {
  if (!field)
    return AnsiString();
  return IsMemo(field) ? field->AsString() : field->DisplayText();
}

// The shown field belongs to the linked list's data set, which can be another one, so its
// counterpart here is found by name. It reads the current record: callers must first have
// succeeded with LocateKey(OwnListSource()).
AnsiString TCustomDBLookupComboboxXo::OwnSourceDisplayText() const {
  const TDataSet* own = OwnListSource() ? OwnListSource()->DataSet() : nullptr;
  const TField* field = own && FDisplayField ? own->FindField(FDisplayField->FieldName()) : nullptr;
  return FieldText(field);
}

// The special row answers for the key in two cases: the key equals the row's value, or the row is
// set to show for unknown keys and the key is not in the list. The second test moves the list's
// cursor.
bool TCustomDBLookupComboboxXo::SpecRowStandsForKey() {
  const TSpecRowXo* row = FDropDownBox->SpecRow();
  if (!row->Visible())
    return false;
  return row->LocateKey(FKeyValue) || (row->ShowIfNotInKeyList() && !LocateKeyValue());
}

void TCustomDBLookupComboboxXo::ShowListText() {
  if (SpecRowStandsForKey())
    ShowText(FDropDownBox->SpecRow()->GetCellText(FListFieldIndex));
  else if (LocateKeyValue())
    ShowText(FieldText(FDisplayField));
  else
    ShowText(AnsiString());
}

// A key of one field may be any value. For more fields it must be an array of exactly that many
// elements: bounds 0..1 give 1 - 0 + 1 = 2, which fits two fields and not three.
bool TCustomDBLookupComboboxXo::IsKeyValueValid(const std::vector<TField*>& fields,
                                                const Variant& value) const {
  if (fields.size() < 2)
    return true;
  return VarIsArray(value) && VarArrayHighBound(value, 1) - VarArrayLowBound(value, 1) + 1 ==
                                  static_cast<Integer>(fields.size());
}

// The tests run from left to right, so Locate is reached with a usable key and an open data set. A
// Null key finds nothing even if a record holds a Null. Success leaves the cursor on the record,
// and the empty options ask for an exact match.
bool TCustomDBLookupComboboxXo::LocateInList(TDataSet* dataSet, const Variant& key) const {
  return !VarIsNull(key) && dataSet && dataSet->Active() && IsKeyValueValid(FListKeyFields, key) &&
         dataSet->Locate(FKeyField, key, {});
}

bool TCustomDBLookupComboboxXo::LocateKeyValue() {
  TCountSetter lock(FLockCount);
  // Moving the list sends out notifications that could change the key on the way, so it is saved
  // and put back. An exception counts as not found. On success the caller can read FDisplayField
  // at once.
  const Variant saved = FKeyValue;
  bool found = false;
  try {
    found = LocateInList(FListLink->DataSet(), saved);
  } catch (...) {
    found = false;
  }
  FKeyValue = saved;
  return found;
}

bool TCustomDBLookupComboboxXo::LocateKey(TDataSource* listDataSource) {
  try {
    return listDataSource && LocateInList(listDataSource->DataSet(), FKeyValue);
  } catch (...) {
    return false;
  }
}

// ---------------------------------------------------------------------------
// The key value

void TCustomDBLookupComboboxXo::SetKeyValueInternal(const Variant& value) {
  // An equal key ends here: no modified mark, no new text and no event. Callers that need a
  // certain text shown therefore call ShowText themselves afterwards.
  if (KeyValuesEqual(value, FKeyValue))
    return;
  FKeyValue = value;
  KeyValueChanged();
}

// Runs after each real change of the key. The event is raised last, so its handler finds the text
// and the open list already following the new key.
void TCustomDBLookupComboboxXo::KeyValueChanged() {
  DataLink()->Modified();
  SetModified(true);
  if (!FPlainMode) {
    if (FListActive) {
      // The text changes here only for a key found in the list that is not the special row's. In
      // the other cases the old text stays, and callers such as DataChanged, TakeSpecRow and
      // CloseUp set the right one.
      if (LocateKeyValue() && !FDropDownBox->SpecRow()->LocateKey(FKeyValue))
        ShowText(FieldText(FDisplayField));
    } else if (ComponentState().Contains(csDesigning)) {
      ShowText(Name());
    }
  }
  if (FListShown && FDropDownGrid)
    FDropDownGrid->SetDropDownKeyValue(FKeyValue);
  if (FStyle == csDropDownListXo && HandleAllocated())
    SelectWholeText();
  if (OnKeyValueChanged)
    OnKeyValueChanged(this);
}

void TCustomDBLookupComboboxXo::UpdateDisplayText() {
  if (FPlainMode)
    return;
  if (FListActive)
    ShowText(!LocateKeyValue() || FDropDownBox->SpecRow()->LocateKey(FKeyValue)
                 ? AnsiString()
                 : FieldText(FDisplayField));
  else if (ComponentState().Contains(csDesigning))
    ShowText(Name());
}

void TCustomDBLookupComboboxXo::SpecRowChanged() {
  // While the form is loading, the sources and fields may not be complete; Loaded resolves
  // everything at the end.
  if (ComponentState().Contains(csLoading))
    return;
  DataChanged();
  UpdateListFields();
}

void TCustomDBLookupComboboxXo::ShowText(const AnsiString& text) {
  // Names the base's method explicitly. The override in this class would look the text up and
  // change the key, whereas this only changes what is shown.
  TCustomDBEditXo::InternalSetText(text);
}

// Text set from code: the list style shows only list texts, so the text
// is looked up and its record's key taken.
void TCustomDBLookupComboboxXo::InternalSetText(const AnsiString& text) {
  if (FPlainMode) {
    TCustomDBEditXo::InternalSetText(text);
    return;
  }
  if (FStyle == csDropDownXo)
    ShowText(text);
  LocateText(text, false);
}

// Finds the record whose shown field matches the text, without regard to case, and takes its key.
// CanModifyValue(true) puts the bound record into edit state as a side effect. Without a match the
// free style gets a Null key and keeps its text, while the list style keeps its key.
bool TCustomDBLookupComboboxXo::LocateText(const AnsiString& text, bool partial) {
  TCountSetter lock(FLockCount);
  if (!FListActive || !FDisplayField || !CanModifyValue(true))
    return false;
  try {
    TDataSet* list = FListLink->DataSet();
    TLocateOptions options{loCaseInsensitive};
    if (partial)
      options.Include(loPartialKey);
    if (list->Locate(FDisplayField->FieldName(), Variant(text), options)) {
      SetKeyValueInternal(list->FieldValues(FKeyField));
      ShowText(FieldText(FDisplayField));
      if (HandleAllocated()) {
        // Selects the part that was completed: "Be" finding "Berlin" puts the start at 2 and the
        // length at 6 - 2 = 4, so "rlin" is selected. The next character then extends "Be",
        // because the incremental search uses the text before the selection.
        const Integer length = static_cast<Integer>(Text().size());
        SetSelStart(static_cast<Integer>(text.size()));
        SetSelLength(length - static_cast<Integer>(text.size()));
      }
      return true;
    }
    if (FStyle == csDropDownXo)
      SetKeyValueInternal(Null());
  } catch (const Exception&) {
    if (FStyle == csDropDownXo) {
      SetKeyValueInternal(Null());
    } else {
      ShowText(Text());
      if (HandleAllocated())
        SetSelStart(static_cast<Integer>(Text().size()));
    }
  }
  return false;
}

void TCustomDBLookupComboboxXo::InternalSetValue(const Variant& value) {
  if (FPlainMode) {
    TCustomDBEditXo::InternalSetValue(value);
    return;
  }
  SetKeyValueInternal(value);
}

// ---------------------------------------------------------------------------
// Showing and writing the data

void TCustomDBLookupComboboxXo::ActiveChanged() {
  TCustomDBEditXo::ActiveChanged();
  // The field objects can go away when the data set closes, so the pointers to them are fetched
  // anew whenever the active state changes.
  UpdateDataFields();
}

void TCustomDBLookupComboboxXo::SetFocused(bool value) {
  TCustomDBEditXo::SetFocused(value);
  // Comes after the base has taken the change, because the choice of list source depends on the
  // focus.
  UpdateListSource();
}

void TCustomDBLookupComboboxXo::DataChanged() {
  if (FPlainMode) {
    TCustomDBEditXo::DataChanged();
    return;
  }
  const bool unbound = IsDataIndependent();
  // UpdateData may have stored a typed text that is in no list. It is shown as it stands here and
  // not taken for a key.
  if (unbound && FUnboundText) {
    ShowText(VarToStr(DataLink()->UnboundValue()));
    SetModified(false);
    return;
  }
  Variant key = Null();
  if (DataLink()->DataSetActive() && !FKeyDataFields.empty())
    key = DataSource()->DataSet()->FieldValues(FKeyDataFieldNames);
  else if (unbound)
    key = DataLink()->UnboundValue();
  // An unassigned value is turned into Null, so that having no key takes one form for
  // KeyValuesEqual and LocateInList.
  if (VarIsEmpty(key))
    key = Null();
  SetKeyValueInternal(key);
  if (FListActive) {
    if (HasFocus() && UsesDropDownBoxListSource() && LocateKey(OwnListSource()))
      ShowText(OwnSourceDisplayText());
    else if (SpecRowStandsForKey())
      ShowText(FDropDownBox->SpecRow()->GetCellText(FListFieldIndex));
    else if (!LocateKeyValue())
      ShowText(AnsiString());
  }
  // Taking over a new key marks the control as modified. What was just read from the data is no
  // edit, so the mark is removed again.
  SetModified(false);
}

void TCustomDBLookupComboboxXo::UpdateData() {
  if (FPlainMode) {
    TCustomDBEditXo::UpdateData();
    return;
  }
  TCountSetter lock(FLockCount);
  TDataSet* list = FListLink->DataSet();
  // The handler gets the chance to add the unknown text to the list. If it sets recheck the text
  // is searched once more, and the key of the record now found is taken before anything is
  // written.
  if (FListActive && OnNotInList && FDisplayField &&
      !list->Locate(FDisplayField->FieldName(), Variant(Text()), {loCaseInsensitive})) {
    bool recheck = false;
    OnNotInList(this, Text(), recheck);
    if (recheck && list->Locate(FDisplayField->FieldName(), Variant(Text()), {loCaseInsensitive}))
      SetKeyValueInternal(list->FieldValues(FKeyField));
  }
  ValidateEdit();
  bool handled = false;
  if (OnUpdateData)
    OnUpdateData(this, handled);
  if (handled)
    return;
  // An unbound free-style editor may keep a text that is in no list: "Other" is stored as the text
  // itself, and FUnboundText tells DataChanged so. With a special row visible, an empty text or a
  // bound field, the key is written instead.
  const bool keyInList = LocateKeyValue();
  if (IsDataIndependent() && FListActive && !keyInList && !Text().empty() &&
      FStyle == csDropDownXo && !FDropDownBox->SpecRow()->Visible()) {
    FUnboundText = true;
    DataLink()->SetValue(Variant(Text()));
  } else {
    FUnboundText = false;
    DataLink()->SetValue(FKeyValue);
  }
  SetModified(false);
}

// Sets the key from code and stores it. Without key fields it goes through UpdateData, and a
// failure there resets the link to the stored value before the exception goes on. With key fields
// the value is written straight to the data set, provided the link enters edit state.
void TCustomDBLookupComboboxXo::ApplyKeyValue(const Variant& value) {
  if (FKeyDataFields.empty()) {
    SetKeyValueInternal(value);
    try {
      UpdateData();
    } catch (...) {
      DataLink()->Reset();
      throw;
    }
  } else if (DataLink()->Edit()) {
    DataSource()->DataSet()->SetFieldValues(FKeyDataFieldNames, value);
  }
  if (FListActive && !LocateKeyValue()) {
    const TSpecRowXo* row = FDropDownBox->SpecRow();
    if (!(row->Visible() && (row->LocateKey(FKeyValue) || row->ShowIfNotInKeyList())))
      ShowText(AnsiString());
  }
}

// Asks whether the key may change, and with needEdit also starts the edit, so the answer is then
// that of Edit(). DropDown passes false because opening the list must not change the record's
// state. A data source without resolved key fields refuses, as does one key field that cannot be
// modified.
bool TCustomDBLookupComboboxXo::CanModifyValue(bool needEdit) {
  if ((!FListActive && !FPlainMode) || ReadOnly())
    return false;
  if (DataSource()) {
    if (FKeyDataFields.empty())
      return false;
    for (const TField* field : FKeyDataFields)
      if (!field->CanModify())
        return false;
  }
  if (needEdit && !FKeyDataFields.empty())
    return DataLink()->Edit();
  return true;
}

// ---------------------------------------------------------------------------
// Editor details

bool TCustomDBLookupComboboxXo::GetEditButtonEnabled() const {
  return TCustomDBEditXo::GetEditButtonEnabled() && (FListActive || OnButtonClick || OnButtonDown);
}

TAlignment TCustomDBLookupComboboxXo::DefaultAlignment() const {
  return FPlainMode ? TCustomDBEditXo::DefaultAlignment() : taLeftJustify;
}

bool TCustomDBLookupComboboxXo::IsValidChar(char key) const {
  // The typed characters form the shown text, so the shown field judges them and not the key
  // field: a numeric key does not keep letters out.
  if (FListActive && FDisplayField)
    return FDisplayField->IsValidChar(key);
  return TCustomDBEditXo::IsValidChar(key);
}

AnsiString TCustomDBLookupComboboxXo::GetDisplayText() {
  TCountSetter lock(FLockCount);
  if (ComponentState().Contains(csDesigning) && !DataLink()->DataSetActive())
    return Name();
  // A control painted as a copy stands for another record than the one being edited, so Text()
  // does not apply. The key is read from the data set's current record and its text located for
  // this one painting.
  if (ControlState().Contains(csPaintCopy) && !FKeyDataFields.empty() && FListLink->Active()) {
    const Variant key = DataSource()->DataSet()->FieldValues(FKeyDataFieldNames);
    try {
      return LocateInList(FListLink->DataSet(), key) ? FieldText(FDisplayField) : AnsiString();
    } catch (...) {
      return AnsiString();
    }
  }
  return Text();
}

// Sums each field's width in digits plus 4 pixels. With digits 7 pixels wide, fields of 10 and 20
// characters give 74 + 144 = 218.
Integer TCustomDBLookupComboboxXo::GetListFieldsWidth() {
  // Outlines of the platform's fonts have no overhang.
  TBitmap measure(1, 1);
  measure.Canvas()->Font()->Assign(Font());
  const Integer digitWidth = measure.Canvas()->TextWidth("0");
  Integer width = 0;
  for (const TField* field : FListFields)
    width += field->DisplayWidth() * digitWidth + 4;
  return width;
}

// ---------------------------------------------------------------------------
// Typing and keys

bool TCustomDBLookupComboboxXo::IncrementalSearchKey(const AnsiString& keys) {
  // The search goes through Locate on the list, so the shown field must hold data or be
  // calculated; a field of another kind, such as a lookup, is refused.
  if (!FDisplayField ||
      !(FDisplayField->FieldKind() == fkData || FDisplayField->FieldKind() == fkCalculated ||
        FDisplayField->FieldKind() == fkInternalCalc))
    return false;
  if (!CanModifyValue(true))
    return false;
  const auto length = static_cast<Integer>(Text().size());
  // Backspace deletes nothing: it moves the caret one place back and selects from there to the
  // end. "Berlin" with 4 selected gives 6 - 4 - 1 = 1, leaving "B" as the search prefix. With all
  // 6 selected the caret goes to 5.
  if (keys == "\b") {
    const Integer selected = SelLength();
    SetSelection(length, selected == length ? length - 1 : length - selected - 1);
    return false;
  }
  // The prefix ends at the selection's start, so the completed rest is replaced by the new
  // characters: "Be" before a selected "rlin" and the key "r" search for "Ber".
  return LocateText(Text().substr(0, static_cast<std::size_t>(SelStart())) + keys, true);
}

void TCustomDBLookupComboboxXo::SelectWholeText() {
  SetSelection(static_cast<Integer>(Text().size()), 0);
}

void TCustomDBLookupComboboxXo::StepRecord(bool up) {
  TCountSetter lock(FLockCount);
  if (!CanModifyValue(true) || !FListLink->Active())
    return;
  TDataSet* list = FListLink->DataSet();
  // The cursor may stand anywhere, so it is first brought to the current key and moved from there.
  // A key that is not in the list starts at the first record.
  if (LocateKeyValue()) {
    if (up)
      list->Prior();
    else
      list->Next();
  } else {
    list->First();
  }
  if (list->IsEmpty())
    return;
  SetKeyValueInternal(list->FieldValues(FKeyField));
  ShowText(FieldText(FDisplayField));
  if (HasFocus())
    SelectWholeText();
}

void TCustomDBLookupComboboxXo::TakeSpecRow() {
  const TSpecRowXo* row = FDropDownBox->SpecRow();
  SetKeyValueInternal(row->Value());
  // The key change does not show the special row's text, so it is set here.
  ShowText(row->GetCellText(FListFieldIndex));
  SelectWholeText();
}

void TCustomDBLookupComboboxXo::KeyDown(Word& key, TShiftState shift) {
  // An open list gets the moving keys before the base does, or the edit would move its caret as
  // well. Home and End go to the list just with Ctrl held; without it they stay with the text.
  if (FListShown &&
      (key == VK_CONTROL || key == VK_PRIOR || key == VK_NEXT || key == VK_UP || key == VK_DOWN ||
       ((key == VK_END || key == VK_HOME) && shift.Contains(ssCtrl)))) {
    FDropDownGrid->DropDownKeyDown(key, shift);
    key = 0;
    return;
  }
  TCustomDBEditXo::KeyDown(key, shift);
  if (key == 0 || FPlainMode)
    return;
  if (FListActive && FDropDownBox->SpecRow()->Visible() &&
      ShortCut(key, shift) == FDropDownBox->SpecRow()->ShortCut()) {
    if (CanModifyValue(true))
      TakeSpecRow();
    key = 0;
    return;
  }
  if ((key == VK_UP || key == VK_DOWN) && FListActive && !DroppedDown() && CanModifyValue(true)) {
    StepRecord(key == VK_UP);
    key = 0;
    return;
  }
  // Delete clears the key at once if no key field is required. For a required one the whole text
  // must be selected. Otherwise the key press is swallowed with nothing changed, as the list
  // style's text cannot be edited in part.
  if (key == VK_DELETE && FStyle == csDropDownListXo && CanModifyValue(true)) {
    bool required = false;
    for (const TField* field : FKeyDataFields)
      required = required || field->Required();
    const bool wholeText = SelLength() == static_cast<Integer>(Text().size());
    if ((wholeText && !FKeyDataFields.empty()) || !required) {
      SetKeyValueInternal(Null());
      ShowText(AnsiString());
    }
    key = 0;
  }
}

// FTakenChar keeps the character the base let through, or 0 if it refused it. The WM_CHAR case
// reads it after the edit has worked and decides by it whether to locate the text.
void TCustomDBLookupComboboxXo::KeyPress(char& key) {
  FTakenChar = 0;
  if (FListShown && (key == '\r' || key == 27)) {
    CloseUp(key == '\r');
    key = 0;
    return;
  }
  if (!FPlainMode && FStyle == csDropDownListXo && (key == '\b' || IsPrintableKey(key))) {
    // The list opens before the search, so that the key found is passed on to it by
    // KeyValueChanged.
    if (IsPrintableKey(key) && FDropDownBox->AutoDrop && FListActive && !FListShown)
      DropDown();
    const AnsiString keystroke = GetKeystrokeText();
    IncrementalSearchKey(key == '\b' ? AnsiString("\b")
                                     : (keystroke.empty() ? AnsiString(1, key) : keystroke));
    key = 0;
    return;
  }
  TCustomDBEditXo::KeyPress(key);
  FTakenChar = key;
}

void TCustomDBLookupComboboxXo::FollowTypedText(char key) {
  if (key == '.' || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0)
    return;
  const auto length = static_cast<Integer>(Text().size());
  // Typing at the end completes the text: an empty addition makes the search take everything up to
  // the caret as a prefix. After a backspace or an edit amid the text, the whole text must match
  // instead; otherwise a deleted ending would come straight back.
  if (key != '\b' && SelLength() == 0 && SelStart() == length) {
    IncrementalSearchKey(AnsiString());
    return;
  }
  LocateEditedText();
}

// The whole text located after an edit amid it: a match completes it with
// the selection back to the caret; none clears the key.
void TCustomDBLookupComboboxXo::LocateEditedText() {
  const Integer caret = SelStart();
  if (LocateText(Text(), false))
    SetSelection(static_cast<Integer>(Text().size()), caret);
}

void TCustomDBLookupComboboxXo::Dispatch(TMessage& message) {
  if (FPlainMode) {
    TCustomDBEditXo::Dispatch(message);
    return;
  }
  switch (message.Msg) {
    case CM_WANTSPECIALKEY:
      // While the list is open Enter and Escape are claimed for this control. Otherwise a form's
      // default or cancel button could take them before KeyPress closes the list.
      if (FListShown && (message.WParam == VK_RETURN || message.WParam == VK_ESCAPE)) {
        message.Result = 1;
        return;
      }
      TCustomDBEditXo::Dispatch(message);
      return;
    case CM_CANCELMODE: {
      auto* sender = reinterpret_cast<TControl*>(message.LParam);
      TWinControl* grid = FDropDownGrid ? FDropDownGrid->DropDownWindow() : nullptr;
      // A press elsewhere closes the list without accepting. Presses on this control, on its
      // children or inside the list window are left out, as they handle the list themselves.
      if (FListShown && sender != this && !ContainsControl(sender) && sender != grid &&
          !(grid && grid->ContainsControl(sender)))
        CloseUp(false);
      TCustomDBEditXo::Dispatch(message);
      return;
    }
    case WM_MOUSEMOVE:
      if (DragIntoList(PointFromLParam(message.LParam)))
        return;
      TCustomDBEditXo::Dispatch(message);
      return;
    case WM_LBUTTONUP:
      if (FStyle == csDropDownListXo) {
        // The press took the mouse capture on its way in; the release, kept
        // from the base, gives it back. The click that opened the list is
        // over: the next one closes it.
        if (MouseCapture())
          SetMouseCapture(false);
        FOpenedByPress = false;
        return;
      }
      TCustomDBEditXo::Dispatch(message);
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
      // The list style's text is never edited with the mouse.
      if (FStyle == csDropDownListXo) {
        if (message.Msg == WM_LBUTTONDOWN)
          PressOnText();
        return;
      }
      TCustomDBEditXo::Dispatch(message);
      return;
    case WM_CHAR: {
      TCustomDBEditXo::Dispatch(message);
      // The character is copied and cleared at once, so that a later message cannot locate by it
      // again.
      const char taken = FTakenChar;
      FTakenChar = 0;
      if (FStyle == csDropDownXo && (taken == '\b' || IsPrintableKey(taken)))
        FollowTypedText(taken);
      return;
    }
    case WM_KEYDOWN:
      // Delete in a free text: the edit deletes first, then the text left
      // is located.
      if (FStyle == csDropDownXo && message.WParam == VK_DELETE) {
        const AnsiString before = Text();
        TCustomDBEditXo::Dispatch(message);
        // With nothing deleted, for instance with the caret at the end, the text is not located
        // again and the key stays.
        if (Text() != before)
          LocateEditedText();
        return;
      }
      TCustomDBEditXo::Dispatch(message);
      return;
    case WM_CUT:
      if (FStyle == csDropDownXo) {
        // The edit has to start first: until then the text is read-only and the cut would remove
        // nothing.
        if (!ReadOnly())
          DataLink()->Edit();
        TCustomDBEditXo::Dispatch(message);
        LocateText(Text(), false);
        return;
      }
      TCustomDBEditXo::Dispatch(message);
      return;
    case EM_REPLACESEL:
      ReplaceSelection(message);
      return;
    case WM_PASTE:
      if (FStyle == csDropDownListXo) {
        // Pasted text is searched for as if it had been typed after the current prefix; it is not
        // inserted.
        if (!ReadOnly() && Clipboard()->HasFormat(CF_TEXT) && DataLink()->Edit())
          IncrementalSearchKey(Clipboard()->AsText());
        return;
      }
      TCustomDBEditXo::Dispatch(message);
      LocateText(Text(), false);
      return;
    default:
      TCustomDBEditXo::Dispatch(message);
      return;
  }
}

// A replacement of the selection: the list style locates the text it would
// make and takes that entry, else keeps its text; the free style replaces
// the text and locates it.
void TCustomDBLookupComboboxXo::ReplaceSelection(TMessage& message) {
  const AnsiString inserted =
      message.LParam ? AnsiString(reinterpret_cast<const char*>(message.LParam)) : AnsiString();
  const Integer start = SelStart();
  if (FStyle == csDropDownListXo) {
    const AnsiString text = Text();
    // Example: "Bern" with start 3, length 1 and "lin" inserted gives "Ber" + "lin" = "Berlin",
    // which must then match an entry as a whole.
    const AnsiString joined = text.substr(0, static_cast<std::size_t>(start)) + inserted +
                              text.substr(static_cast<std::size_t>(start + SelLength()));
    if (LocateText(joined, false))
      SetSelection(static_cast<Integer>(Text().size()), start);
    return;
  }
  TCustomDBEditXo::Dispatch(message);
  LocateText(Text(), false);
}

// ---------------------------------------------------------------------------
// The drop-down grid

void TCustomDBLookupComboboxXo::DropDown() {
  TCountSetter lock(FLockCount);
  if (FListShown || !FListActive)
    return;
  // The focus comes before the request is filled, since gaining it can switch the link to the
  // drop-down box's own list source. If it is refused, the list does not open.
  if (!Focused() && CanFocus())
    SetFocus();
  if (!Focused())
    return;
  if (!GetLookupGrid())
    return;
  // The handler runs before the request is built, so settings it changes still apply to this
  // drop-down.
  if (OnDropDown)
    OnDropDown(this);
  TLookupDropDownRequestXo request;
  request.Host = this;
  request.SpecRow = FDropDownBox->SpecRow();
  request.Color = Color();
  request.Font = Font();
  request.ShowTitles = FDropDownBox->ShowTitles;
  request.UseMultiTitle = FDropDownBox->UseMultiTitle;
  request.ReadOnly = !CanModifyValue(false);
  TDataSet* list = FListLink->DataSet();
  // The record count is used just for sequenced sets. With Rows at 7, three records open three
  // rows, while 20 records, an empty list or an unknown count open 7.
  const Integer records = list->IsSequenced() ? list->RecordCount() : 0;
  request.Rows = records > 0 && records < FDropDownBox->Rows ? records : FDropDownBox->Rows;
  request.KeyField = FKeyField;
  for (const TField* field : FListFields)
    request.ListField += field->FieldName() + ";";
  // The place is searched for instead of passing FListFieldIndex, because in lookup mode the shown
  // field is fixed by the lookup, and an index out of range has been replaced by 0.
  request.ListFieldIndex = static_cast<Integer>(
      std::find(FListFields.begin(), FListFields.end(), FDisplayField) - FListFields.begin());
  request.ListSource = FListLink->DataSource();
  request.Width = FDropDownBox->Width;
  request.Align = FDropDownBox->Align;
  if (BiDiMode() == bdRightToLeft && request.Align != daCenter)
    request.Align = request.Align == daLeft ? daRight : daLeft;
  request.Sizable = FDropDownBox->Sizable;
  request.AutoFitColWidths = FDropDownBox->AutoFitColWidths;
  request.KeyValue = FKeyValue;
  FColumnsMoved = false;
  FDropDownGrid->SetColumnMovedHandler([this] { FColumnsMoved = true; });
  FDropDownGrid->ShowDropDown(request);
  // Set once the window is up, since CloseUp and KeyValueChanged address the grid while this flag
  // is on.
  FListShown = true;
  Invalidate();
  TCustomDBEditXo::DropDown();
  SetDroppedDown(true);
}

void TCustomDBLookupComboboxXo::CloseUp(bool accept) {
  if (!FListShown)
    return;
  // Whatever holds the mouse, such as a scroll or a column drag in the list, is cancelled before
  // the window is hidden.
  if (HWND capture = GetCapture())
    SendMessage(capture, WM_CANCELMODE, 0, 0);
  // The choice is read before the window is hidden. It is applied further down, when FListShown is
  // off, so KeyValueChanged does not send it back to the closed list.
  const Variant chosen = FDropDownGrid->DropDownKeyValue();
  FDropDownGrid->HideDropDown();
  FListShown = false;
  // A size the user gave the list goes back into the settings, so that the next drop-down opens
  // with it.
  if (FDropDownGrid->UserResized()) {
    FDropDownBox->Rows = FDropDownGrid->DropDownRows();
    FDropDownBox->Width = FDropDownGrid->DropDownWidth();
  }
  FDropDownGrid->SetColumnMovedHandler(nullptr);
  Invalidate();
  SetDroppedDown(false);
  // Customised columns keep their order in the grid, while others follow the list field, which
  // must then take over the new order. This has to come after SetDroppedDown(false): while the
  // list counts as down, UpdateListFields returns without rebuilding the fields.
  if (FColumnsMoved && !FDropDownGrid->DropDownColumnsCustomised())
    KeepMovedColumns();
  TCustomDBEditXo::CloseUp(accept);
  if (accept && CanModifyValue(true)) {
    SetKeyValueInternal(chosen);
    const TSpecRowXo* row = FDropDownBox->SpecRow();
    if (row->Visible() &&
        (row->LocateKey(FKeyValue) || (row->ShowIfNotInKeyList() && !LocateKeyValue())))
      ShowText(row->GetCellText(FListFieldIndex));
    SelectWholeText();
  }
  if (FStyle == csDropDownXo && HandleAllocated())
    SelectWholeText();
  if (OnCloseUp)
    OnCloseUp(this, accept);
}

// The columns the user moved in the list keep their new order: the list
// fields, the shown field's place and the special row's cells follow it.
void TCustomDBLookupComboboxXo::KeepMovedColumns() {
  // The index goes first because SetListField resolves the shown field with it at once; the old
  // index would pick another column in the new order.
  FListFieldIndex = FDropDownGrid->DropDownListFieldIndex();
  SetListField(FDropDownGrid->DropDownListField());
  FDropDownBox->SpecRow()->SetCellsText(FDropDownGrid->DropDownSpecRowCellsText());
}

// An up-down button steps the key: its upper half back, its lower half on.
void TCustomDBLookupComboboxXo::EditButtonPressed(bool down) {
  const TEditButtonStyleXo style = EditButton()->Style();
  if (style != ebsUpDownXo && style != ebsAltUpDownXo) {
    TCustomDBEditXo::EditButtonPressed(down);
    return;
  }
  if (!FPlainMode && EditCanModify())
    StepRecord(!down);
}

void TCustomDBLookupComboboxXo::PressOnText() {
  if (FListShown) {
    if (!FOpenedByPress)
      CloseUp(false);
    FOpenedByPress = false;
    return;
  }
  if (!GetEditButtonEnabled())
    return;
  if (!Focused() && CanFocus())
    SetFocus();
  FOpenedByPress = true;
  DropDown();
}

// Press on the text, drag into the open list, release on a row: once the
// pointer is over the list's rows, the list takes the press and with it the
// mouse, so that the release picks the row under it.
bool TCustomDBLookupComboboxXo::DragIntoList(const TPoint& at) {
  // The position is tested last, because it needs the list window, which exists for certain once
  // the list is shown.
  if (!FListShown || !MouseCapture() || !OverListRows(this, at))
    return false;
  TWinControl* grid = FDropDownGrid->DropDownWindow();
  const TPoint inGrid = grid->ScreenToClient(ClientToScreen(at));
  // The mouse capture is released before the press is handed on, so that the list can take it in
  // turn.
  SetMouseCapture(false);
  FOpenedByPress = false;
  grid->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(inGrid));
  return true;
}

// Converts the point through screen coordinates to the list window and tests it against the data
// rows. Right and bottom edges are exclusive: with rows from 0 to 100, 99 is inside and 100 is
// not. The list window must have been made.
bool TCustomDBLookupComboboxXo::OverListRows(TControl* from, const TPoint& at) const {
  const TPoint inGrid = FDropDownGrid->DropDownWindow()->ScreenToClient(from->ClientToScreen(at));
  const TRect rows = FDropDownGrid->DropDownDataRect();
  return inGrid.X >= rows.Left && inGrid.Y >= rows.Top && inGrid.X < rows.Right &&
         inGrid.Y < rows.Bottom;
}

// Press on the drop-down button, drag into the open list's rows, release on
// a row.
void TCustomDBLookupComboboxXo::EditButtonMouseMove(TObject* sender, TShiftState shift, Integer x,
                                                    Integer y) {
  TCustomDBEditXo::EditButtonMouseMove(sender, shift, x, y);
  // Button 0 is the main button; presses on other buttons are not carried into the list.
  TControl* button = ButtonControl(0);
  if (!FListShown || sender != button || !OverListRows(button, Point(x, y)))
    return;
  if (CarryPressIntoPopup(button, x, y, FDropDownGrid->DropDownWindow()))
    FOpenedByPress = false;
}

bool TCustomDBLookupComboboxXo::WheelStep(bool up, TShiftState shift, TPoint mousePos) {
  if (FListShown) {
    if (FDropDownGrid->DropDownMouseWheel(up, shift, mousePos))
      return true;
  }
  // The product of the two sets is their intersection, so Shift, Ctrl or Alt held down prevents
  // the step. An open list that declined the wheel above still lets the key step here.
  if (FPlainMode || !(shift * TShiftState{ssShift, ssCtrl, ssAlt}).Empty() || ReadOnly() ||
      !DataLink()->Edit())
    return false;
  StepRecord(up);
  return true;
}

bool TCustomDBLookupComboboxXo::DoMouseWheelDown(TShiftState shift, TPoint mousePos) {
  // The base is asked first, and if it handles the wheel the key is not stepped as well.
  return TCustomDBEditXo::DoMouseWheelDown(shift, mousePos) || WheelStep(false, shift, mousePos);
}

bool TCustomDBLookupComboboxXo::DoMouseWheelUp(TShiftState shift, TPoint mousePos) {
  return TCustomDBEditXo::DoMouseWheelUp(shift, mousePos) || WheelStep(true, shift, mousePos);
}
