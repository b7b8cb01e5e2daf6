/*
 * Links a dataset's fields to its record buffers and keeps their list, definitions and lookup
 * caches. TFieldDef::CreateField makes a field, and SetDataSet puts it into the TFields list,
 * which holds the back pointer and deletes its fields in Clear. Values pass through GetData and
 * SetData to the dataset, except while OnValidate runs, when GetData serves the value under test.
 * Name, kind, size and lookup settings can change only while the dataset is inactive; labels and
 * widths merely send an event. For cached lookups, Bind fills the list that CalcLookupValue reads.
 */
#include "platform/data/Fields.h"

#include <algorithm>
#include <cstring>

#include "platform/data/DataSet.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/Strings.h"
#include "platform/runtime/SysUtils.h"

// --- TLookupList ---------------------------------------------------------------------------

void TLookupList::Add(const Variant& key, const Variant& value) {
  FItems.emplace_back(key, value);
}

// Searches from the front, so the first of several equal keys wins: with (1, A) and (1, B) the key
// 1 gives A. A null key is never searched for, and Null is also the answer for an unknown key, so
// callers cannot tell the two apart.
Variant TLookupList::ValueOfKey(const Variant& key) const {
  if (VarIsNull(key) || VarIsEmpty(key))
    return Null();
  for (const auto& [itemKey, itemValue] : FItems)
    if (VarSameValue(itemKey, key))
      return itemValue;
  return Null();
}

// --- TField ------------------------------------------------------------------------------------

TField::TField(TComponent* owner) : TComponent(owner) {
  // Every character is accepted at first; descendants narrow the set or override IsValidChar.
  FValidChars.set();
}

// A field deleted on its own takes itself out of its dataset's list, so no dangling pointer stays
// there. When TFields::Clear deletes it, FDataSet is already null and this does nothing.
TField::~TField() {
  if (FDataSet) {
    TDataSet* dataSet = FDataSet;
    FDataSet = nullptr;
    dataSet->FFields->Remove(this);
  }
}

// Drops the lookup dataset when that is destroyed. The call arrives because SetLookupDataSet
// registered for it with FreeNotification.
void TField::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == TOperation::opRemove && component == FLookupDataSet)
    FLookupDataSet = nullptr;
}

void TField::CheckInactive() const {
  if (FDataSet)
    FDataSet->CheckInactive();
}

void TField::SetDataSet(TDataSet* value) {
  if (value == FDataSet)
    return;
  if (FDataSet)
    FDataSet->CheckInactive();
  // All checks on the old and the new dataset come before the field is moved, so a failure leaves
  // it where it was. CheckFieldName also refuses an empty name, so a field must be named before it
  // is attached.
  if (value) {
    value->CheckInactive();
    value->Fields()->CheckFieldName(FFieldName);
  }
  if (FDataSet)
    FDataSet->FFields->Remove(this);
  // Add sets FDataSet and Remove clears it; this method never assigns the pointer itself, which
  // keeps list and pointer in agreement.
  if (value)
    value->FFields->Add(this);
}

void TField::SetFieldName(const AnsiString& value) {
  if (value == FFieldName)
    return;
  CheckInactive();
  // Comes before the assignment, so a missing or duplicate name raises an error and the old name
  // stays.
  if (FDataSet)
    FDataSet->Fields()->CheckFieldName(value);
  FFieldName = value;
  if (FDataSet)
    FDataSet->DataEvent(deFieldListChange, 0);
}

void TField::SetFieldKind(TFieldKind value) {
  if (value == FFieldKind)
    return;
  CheckInactive();
  FFieldKind = value;
}

void TField::SetSize(Integer value) {
  CheckInactive();
  CheckTypeSize(value);
  FSize = value;
}

// The strictest rule: without an override, only blobs may have a size other than 0. Classes with a
// length or a number of decimals replace it.
void TField::CheckTypeSize(Integer value) const {
  if (value != 0 && !IsBlob())
    DatabaseError(DBConsts::SInvalidFieldSize);
}

Integer TField::Index() const {
  return FDataSet ? FDataSet->Fields()->IndexOf(this) : -1;
}

void TField::SetIndex(Integer value) {
  if (FDataSet)
    FDataSet->FFields->SetFieldIndex(this, value);
}

// While the dataset is closed, or when there is none, no event is sent and the new property value
// is simply kept. Layout changes, such as width or visibility, use a stronger event than changes
// of looks alone.
void TField::PropertyChanged(bool layoutAffected) {
  if (FDataSet && FDataSet->Active())
    FDataSet->DataEvent(layoutAffected ? deLayoutChange : deDataSetChange, 0);
}

void TField::SetAlignment(TAlignment value) {
  if (value == FAlignment)
    return;
  FAlignment = value;
  PropertyChanged(false);
}

void TField::SetDisplayLabel(const AnsiString& value) {
  // A label equal to the field name is stored as empty, so setting the name as the label counts as
  // having no label of its own.
  AnsiString label = value == FFieldName ? AnsiString() : value;
  if (label == FDisplayLabel)
    return;
  FDisplayLabel = label;
  PropertyChanged(true);
}

void TField::SetDisplayWidth(Integer value) {
  if (value == FDisplayWidth)
    return;
  FDisplayWidth = value;
  PropertyChanged(true);
}

void TField::SetVisible(bool value) {
  if (value == FVisible)
    return;
  FVisible = value;
  PropertyChanged(true);
}

void TField::SetEditMask(const AnsiString& value) {
  FEditMask = value;
  PropertyChanged(false);
}

void TField::SetReadOnly(bool value) {
  if (value == FReadOnly)
    return;
  FReadOnly = value;
  PropertyChanged(true);
}

bool TField::IsValidChar(AnsiChar c) const {
  return FValidChars.test(static_cast<unsigned char>(c));
}

bool TField::GetCanModify() const {
  if (FReadOnly || !FDataSet)
    return false;
  // While a search key is being entered, only index fields can be edited, even if the dataset
  // itself could be modified otherwise.
  if (FFieldNo > 0)
    return FDataSet->State() == dsSetKey ? FIsIndexField : FDataSet->CanModify();
  // Without a field number only a lookup field can be modified, because editing it means editing
  // its key fields. Each of these must be modifiable too: with keys A and B, a read-only B makes
  // the lookup field read-only. Calculated fields always end in false here.
  if (FFieldKind != fkLookup || !FDataSet->CanModify())
    return false;
  for (TField* key : FDataSet->GetFieldList(FKeyFields))
    if (!key->CanModify())
      return false;
  return true;
}

// --- Lookup ----------------------------------------------------------------------------------

void TField::SetKeyFields(const AnsiString& value) {
  CheckInactive();
  FKeyFields = value;
}

void TField::SetLookupDataSet(TDataSet* value) {
  CheckInactive();
  // A field that looked up in its own dataset would depend on itself, so this is refused before
  // anything is changed.
  if (value && value == FDataSet)
    DatabaseError(DBConsts::SCircularDataLink, this);
  // The registration with the old dataset has to end, or its later destruction would still notify
  // this field.
  if (FLookupDataSet)
    FLookupDataSet->RemoveFreeNotification(this);
  FLookupDataSet = value;
  if (value)
    value->FreeNotification(this);
}

void TField::SetLookupKeyFields(const AnsiString& value) {
  CheckInactive();
  FLookupKeyFields = value;
}

void TField::SetLookupResultField(const AnsiString& value) {
  CheckInactive();
  FLookupResultField = value;
}

void TField::SetLookupCache(bool value) {
  if (value == FLookupCache)
    return;
  FLookupCache = value;
  // Switching the cache off discards the list at once. Switching it on fills it now only for a
  // lookup field of an open dataset; otherwise Bind does so when the fields are bound.
  if (!value)
    FLookupList.reset();
  else if (FDataSet && FDataSet->Active() && FFieldKind == fkLookup)
    RefreshLookupList();
}

// Created on first use and empty until RefreshLookupList fills it. A lookup in the empty list
// gives Null and does not fail.
TLookupList* TField::LookupList() {
  if (!FLookupList)
    FLookupList = std::make_unique<TLookupList>();
  return FLookupList.get();
}

// With all set to false only the key fields are required; with true the lookup dataset, its keys
// and the result field must be given as well. The field must belong to a dataset, since FDataSet
// is used without a test.
void TField::ValidateLookupInfo(bool all) const {
  if ((all && (!FLookupDataSet || FLookupKeyFields.empty() || FLookupResultField.empty())) ||
      FKeyFields.empty())
    DatabaseErrorFmt(DBConsts::SLookupInfoError, {DisplayName()}, FDataSet);
  FDataSet->GetFieldList(FKeyFields);
  // Names in the lookup dataset are resolved only if it is open. RefreshLookupList may start with
  // it closed and opens it afterwards.
  if (all && FLookupDataSet->Active()) {
    FLookupDataSet->GetFieldList(FLookupKeyFields);
    FLookupDataSet->FieldByName(FLookupResultField);
  }
}

// Reads the whole lookup dataset into the list. It is opened if needed, and its position, controls
// and active state are put back, so other users of the same dataset are not disturbed.
void TField::RefreshLookupList() {
  ValidateLookupInfo(true);
  TDataSet* lookup = FLookupDataSet;
  // Has to be read before Open, or the dataset would always appear to have been active and would
  // never be closed again.
  bool wasActive = lookup->Active();
  TLookupList* list = LookupList();
  lookup->Open();
  lookup->DisableControls();
  TryFinally(
      [&] {
        // The bookmark matters when the dataset was already open, since the loop leaves it at the
        // end. An empty bookmark or one no longer valid is skipped.
        TBookmarkStr position = lookup->Bookmark();
        list->Clear();
        for (lookup->First(); !lookup->Eof(); lookup->Next())
          list->Add(lookup->FieldValues(FLookupKeyFields), lookup->FieldValues(FLookupResultField));
        if (!position.empty() && lookup->BookmarkValid(position))
          lookup->GotoBookmark(position);
      },
      [&] {
        // Runs after a failed read too, so the controls are not left disabled. The dataset is
        // closed here if this method opened it.
        lookup->EnableControls();
        lookup->SetActive(wasActive);
      });
}

// The cache is used if it is switched on, even when it is empty; the lookup dataset is not asked
// as a second try. Without a cache and with the lookup dataset closed, the field keeps the value
// it had.
void TField::CalcLookupValue() {
  if (FLookupCache) {
    SetValue(LookupList()->ValueOfKey(FDataSet->FieldValues(FKeyFields)));
  } else if (FLookupDataSet && FLookupDataSet->Active()) {
    SetValue(FLookupDataSet->Lookup(FLookupKeyFields, FDataSet->FieldValues(FKeyFields),
                                    FLookupResultField));
  }
}

void TField::Bind(bool binding) {
  // Unbinding needs no work, because the cached list stays until it is refilled or the cache is
  // switched off.
  if (FFieldKind != fkLookup || !binding)
    return;
  if (FLookupCache)
    RefreshLookupList();
  else
    ValidateLookupInfo(true);
}

// --- Values ------------------------------------------------------------------------------------

bool TField::GetData(void* buffer, bool nativeFormat) const {
  if (!FDataSet)
    DatabaseErrorFmt(DBConsts::SDataSetMissing, {DisplayName()});
  // During OnValidate the value under test is not in the record yet, so it is served from the
  // caller's buffer. That makes AsString and the other getters show the new value inside the
  // handler. A null FValueBuffer stands for a null value and gives false. A call without a buffer
  // asks only for this flag.
  if (FValidating) {
    if (FValueBuffer && buffer) {
      if (nativeFormat)
        std::memcpy(buffer, FValueBuffer, static_cast<std::size_t>(DataSize()));
      else
        FDataSet->DataConvert(const_cast<TField*>(this), FValueBuffer, buffer, false);
    }
    return FValueBuffer != nullptr;
  }
  return FDataSet->GetFieldData(const_cast<TField*>(this), buffer, nativeFormat);
}

void TField::SetData(const void* buffer, bool nativeFormat) {
  if (!FDataSet)
    DatabaseErrorFmt(DBConsts::SDataSetMissing, {DisplayName()});
  FDataSet->SetFieldData(this, buffer, nativeFormat);
}

void TField::Validate(const void* buffer) {
  if (!OnValidate)
    return;
  // The buffer belongs to the caller and must hold DataSize() bytes in native form, or be null for
  // a null value. Only the pointer is kept, and it is cleared even if the handler raises an error,
  // so GetData then goes back to the dataset.
  FValueBuffer = buffer;
  FValidating = true;
  TryFinally([&] { OnValidate(this); },
             [&] {
               FValidating = false;
               FValueBuffer = nullptr;
             });
}

void TField::Change() {
  if (OnChange)
    OnChange(this);
}

void TField::FocusControl() {
  if (!FDataSet || !FDataSet->Active())
    return;
  TField* field = this;
  // The event carries the address of a local variable, so receivers may use it only until
  // DataEvent returns.
  FDataSet->DataEvent(deFocusControl, reinterpret_cast<TEventInfo>(&field));
}

void TField::Clear() {
  // A null buffer is how null is written; no separate flag is passed.
  SetData(nullptr);
}

bool TField::GetIsNull() const {
  // Needs no value, so it passes no buffer and uses only the result. Inside OnValidate this tells
  // whether the new value is null.
  return !GetData(nullptr);
}

// Always raises an error. The getters below depend on that, as they have no return value after
// this call.
void TField::AccessError(const AnsiString& typeName) const {
  DatabaseErrorFmt(DBConsts::SFieldAccessError, {DisplayName(), typeName});
}

void TField::RangeError(Extended value, Extended min, Extended max) const {
  DatabaseErrorFmt(DBConsts::SFieldRangeError,
                   {FloatToStr(value), DisplayName(), FloatToStr(min), FloatToStr(max)});
}

AnsiString TField::GetAsString() const {
  // The one getter here that does not fail: a class without a text form of its own shows its
  // description, while SetAsString does raise an error.
  return GetClassDesc();
}
WideString TField::GetAsWideString() const {
  return AnsiToWide(GetAsString());
}
Integer TField::GetAsInteger() const {
  AccessError("Integer");
}
Int64 TField::GetAsLargeInt() const {
  AccessError("LargeInt");
}
double TField::GetAsFloat() const {
  AccessError("Float");
}
Currency TField::GetAsCurrency() const {
  AccessError("Currency");
}
TBcd TField::GetAsBCD() const {
  AccessError("BCD");
}
bool TField::GetAsBoolean() const {
  AccessError("Boolean");
}
TDateTime TField::GetAsDateTime() const {
  AccessError("DateTime");
}
TSQLTimeStamp TField::GetAsSQLTimeStamp() const {
  AccessError("SQLTimeStamp");
}
Variant TField::GetAsVariant() const {
  AccessError("Variant");
}

void TField::SetAsString(const AnsiString&) {
  AccessError("String");
}
void TField::SetAsWideString(const WideString& value) {
  // Wide text falls back to the AnsiString accessor. A class that makes SetAsString call this one
  // must override this method, or the two call each other forever.
  SetAsString(WideToAnsi(value));
}
void TField::SetAsInteger(Integer) {
  AccessError("Integer");
}
void TField::SetAsLargeInt(Int64) {
  AccessError("LargeInt");
}
void TField::SetAsFloat(double) {
  AccessError("Float");
}
void TField::SetAsCurrency(const Currency&) {
  AccessError("Currency");
}
void TField::SetAsBCD(const TBcd&) {
  AccessError("BCD");
}
void TField::SetAsBoolean(bool) {
  AccessError("Boolean");
}
void TField::SetAsDateTime(TDateTime) {
  AccessError("DateTime");
}
void TField::SetAsSQLTimeStamp(const TSQLTimeStamp&) {
  AccessError("SQLTimeStamp");
}
void TField::SetVarValue(const Variant&) {
  AccessError("Variant");
}

void TField::SetAsVariant(const Variant& value) {
  // Null and Empty both clear the field, so SetVarValue in the descendants need not handle them
  // when called from here.
  if (VarIsNull(value) || VarIsEmpty(value))
    Clear();
  else
    SetVarValue(value);
}

// Builds the text from the class name without the leading T and the ending "Field", in capitals if
// there is a value. TMemoField gives "(MEMO)", or "(memo)" when null. The length test keeps a bare
// "Field" from being cut down to nothing.
AnsiString TField::GetClassDesc() const {
  AnsiString name = ClassName();
  if (!name.empty() && name[0] == 'T')
    name.erase(0, 1);
  if (name.size() > 5 && name.compare(name.size() - 5, 5, "Field") == 0)
    name.erase(name.size() - 5);
  return "(" + (IsNull() ? LowerCase(name) : UpperCase(name)) + ")";
}

Variant TField::OldValue() const {
  return CheckedDataSet()->GetStateFieldValue(dsOldValue, const_cast<TField*>(this));
}
Variant TField::NewValue() const {
  return CheckedDataSet()->GetStateFieldValue(dsNewValue, const_cast<TField*>(this));
}
void TField::SetNewValue(const Variant& value) {
  CheckedDataSet()->SetStateFieldValue(dsNewValue, this, value);
}
Variant TField::CurValue() const {
  return CheckedDataSet()->GetStateFieldValue(dsCurValue, const_cast<TField*>(this));
}

// Gives the old, new and current value accessors a clear error naming the field, instead of a null
// pointer access.
TDataSet* TField::CheckedDataSet() const {
  if (!FDataSet)
    DatabaseErrorFmt(DBConsts::SDataSetMissing, {DisplayName()});
  return FDataSet;
}

void TField::GetText(AnsiString& text, bool) const {
  text = GetAsString();
}

AnsiString TField::Text() const {
  AnsiString text;
  // A handler replaces the normal text entirely. It starts with an empty string, so a handler that
  // sets nothing gives an empty text.
  if (OnGetText)
    OnGetText(const_cast<TField*>(this), text, false);
  else
    GetText(text, false);
  return text;
}

AnsiString TField::DisplayText() const {
  AnsiString text;
  if (OnGetText)
    OnGetText(const_cast<TField*>(this), text, true);
  else
    GetText(text, true);
  return text;
}

void TField::SetText(const AnsiString& value) {
  if (OnSetText)
    OnSetText(this, value);
  else
    DoSetText(value);
}

void TField::Assign(TPersistent* source) {
  if (!source) {
    Clear();
    return;
  }
  if (auto* field = dynamic_cast<TField*>(source)) {
    // Copies only the value, not the properties of the other field. It travels as a Variant, so
    // the two fields may be of different classes.
    SetValue(field->Value());
    return;
  }
  TComponent::Assign(source);
}

// --- TFieldDef -------------------------------------------------------------------------------

TFieldDef::TFieldDef(TCollection* collection) : TCollectionItem(collection) {}

void TFieldDef::SetName(const AnsiString& value) {
  FName = value;
  Changed();
}

void TFieldDef::SetDataType(TFieldType value) {
  FDataType = value;
  // A BCD definition without a precision gets the widest one.
  if (value == ftBCD && FPrecision == 0)
    FPrecision = 32;
  Changed();
}

void TFieldDef::SetSize(Integer value) {
  FSize = value;
  Changed();
}

void TFieldDef::SetPrecision(Integer value) {
  FPrecision = value;
  Changed();
}

void TFieldDef::SetAttributes(TFieldAttributes value) {
  FAttributes = value;
  Changed();
}

// There is no separate flag: the state is one of the attributes, so Required and Attributes cannot
// disagree.
void TFieldDef::SetRequired(bool value) {
  if (value)
    FAttributes.Include(faRequired);
  else
    FAttributes.Exclude(faRequired);
  Changed();
}

TFieldDefs* TFieldDef::FieldDefs() const {
  return static_cast<TFieldDefs*>(Collection());
}

TDataSet* TFieldDef::DataSet() const {
  // A definition outside any collection has no dataset. FieldClass then gives an empty class, and
  // CreateField stops with its error before it creates anything.
  return FieldDefs() ? FieldDefs()->DataSet() : nullptr;
}

TFieldClass TFieldDef::FieldClass() const {
  TDataSet* dataSet = DataSet();
  return dataSet ? dataSet->GetFieldClass(FDataType) : TFieldClass{};
}

// Every property is set while the new field has no dataset, so the CheckInactive calls in the
// setters have nothing to refuse. SetDataSet comes last because it needs the final name for its
// duplicate check.
TField* TFieldDef::CreateField(TComponent* owner, const AnsiString& fieldName) {
  TFieldClass fieldClass = FieldClass();
  if (!fieldClass)
    DatabaseErrorFmt("Field '%s' is of an unknown type", {FName});
  TField* field = fieldClass.Create(owner);
  try {
    field->SetFieldType(FDataType);
    field->SetSize(FSize);
    field->SetFieldName(fieldName.empty() ? FName : fieldName);
    field->SetRequired(FAttributes.Contains(faRequired));
    field->SetReadOnly(FAttributes.Contains(faReadonly));
    if (FAttributes.Contains(faHiddenCol))
      field->SetVisible(false);
    if (FInternalCalcField)
      field->SetFieldKind(fkInternalCalc);
    field->SetDataSet(DataSet());
  } catch (...) {
    // Until SetDataSet succeeds nothing in the list refers to the field, so a refused size or name
    // must not leave it behind.
    delete field;
    throw;
  }
  return field;
}

void TFieldDef::Assign(TPersistent* source) {
  auto* def = dynamic_cast<TFieldDef*>(source);
  if (!def) {
    TCollectionItem::Assign(source);
    return;
  }
  // The members are copied directly and not through the setters, which gives a single change
  // notice and keeps a BCD precision of 0 as it is in the source.
  FName = def->FName;
  FDataType = def->FDataType;
  FSize = def->FSize;
  FPrecision = def->FPrecision;
  FFieldNo = def->FFieldNo;
  FAttributes = def->FAttributes;
  FInternalCalcField = def->FInternalCalcField;
  Changed();
}

// --- TFieldDefs ------------------------------------------------------------------------------

TFieldDefs::TFieldDefs(TDataSet* owner)
    : TOwnedCollection(owner, CollectionItemClass<TFieldDef>()), FDataSet(owner) {}

void TFieldDefs::Add(const AnsiString& name, TFieldType dataType, Integer size, bool required) {
  if (name.empty())
    DatabaseError(DBConsts::SFieldNameMissing, FDataSet);
  // Bundles the four setters, each of which reports a change, into one update of the collection.
  WithUpdate(*this, [&] {
    TFieldDef* def = AddFieldDef();
    def->SetName(name);
    def->SetDataType(dataType);
    def->SetSize(size);
    def->SetRequired(required);
  });
}

// Names are compared without regard to case, so "ID" finds "Id". The first match counts; unlike
// TFields, Add does not refuse a duplicate name here.
Integer TFieldDefs::IndexOf(const AnsiString& name) const {
  for (Integer i = 0; i < Count(); ++i)
    if (AnsiSameText(Items(i)->Name(), name))
      return i;
  return -1;
}

TFieldDef* TFieldDefs::FindDef(const AnsiString& name) const {
  Integer index = IndexOf(name);
  return index >= 0 ? Items(index) : nullptr;
}

TFieldDef* TFieldDefs::Find(const AnsiString& name) const {
  TFieldDef* def = FindDef(name);
  if (!def)
    DatabaseErrorFmt(DBConsts::SFieldNotFound, {name}, FDataSet);
  return def;
}

void TFieldDefs::Update() {
  // Asks the dataset for its definitions only as long as they are not marked as up to date, so
  // repeated calls cost nothing after that.
  if (!FUpdated && FDataSet)
    FDataSet->InitFieldDefs();
}

void TFieldDefs::Update(TCollectionItem*) {
  // Silent while the dataset is loading, when the definitions arrive one after another.
  if (FDataSet && !FDataSet->ComponentState().Contains(csLoading))
    FDataSet->DataEvent(dePropertyChange, 0);
}

void TFieldDefs::GetItemNames(TStrings* list) const {
  list->BeginUpdate();
  list->Clear();
  for (Integer i = 0; i < Count(); ++i)
    list->Add(Items(i)->Name());
  list->EndUpdate();
}

// --- TFields ------------------------------------------------------------------------------------

TFields::~TFields() {
  Clear();
}

TField* TFields::Fields(Integer index) const {
  if (index < 0 || index >= Count())
    TList::IndexError(index);
  return FList[static_cast<std::size_t>(index)];
}

void TFields::Add(TField* field) {
  FList.push_back(field);
  // The back pointer is set before Changed, so whoever receives the event already sees the field
  // with its dataset. Names are not checked here; SetDataSet has done that.
  field->FDataSet = FDataSet;
  Changed();
}

void TFields::Remove(TField* field) {
  auto it = std::find(FList.begin(), FList.end(), field);
  // A field that is not in the list is ignored, and its FDataSet stays untouched.
  if (it == FList.end())
    return;
  FList.erase(it);
  field->FDataSet = nullptr;
  Changed();
}

void TFields::Clear() {
  while (!FList.empty()) {
    // Each field is taken out of the list and cut off from the dataset before it is deleted.
    // Otherwise its destructor would call Remove on this list and send an event for every field.
    // Going from the back avoids moving the others.
    TField* field = FList.back();
    FList.pop_back();
    field->FDataSet = nullptr;
    delete field;
  }
}

Integer TFields::IndexOf(const TField* field) const {
  auto it = std::find(FList.begin(), FList.end(), field);
  return it == FList.end() ? -1 : static_cast<Integer>(it - FList.begin());
}

TField* TFields::FindField(const AnsiString& fieldName) const {
  for (TField* field : FList)
    if (AnsiSameText(field->FieldName(), fieldName))
      return field;
  return nullptr;
}

TField* TFields::FieldByName(const AnsiString& fieldName) const {
  TField* field = FindField(fieldName);
  if (!field)
    DatabaseErrorFmt(DBConsts::SFieldNotFound, {fieldName}, FDataSet);
  return field;
}

TField* TFields::FieldByNumber(Integer fieldNo) const {
  for (TField* field : FList)
    if (field->FieldNo() == fieldNo)
      return field;
  return nullptr;
}

// The search ignores case, so "Name" and "NAME" count as duplicates.
void TFields::CheckFieldName(const AnsiString& fieldName) const {
  if (fieldName.empty())
    DatabaseError(DBConsts::SFieldNameMissing, FDataSet);
  if (FindField(fieldName))
    DatabaseErrorFmt(DBConsts::SDuplicateFieldName, {fieldName}, FDataSet);
}

void TFields::GetFieldNames(TStrings* list) const {
  list->BeginUpdate();
  list->Clear();
  for (TField* field : FList)
    list->Add(field->FieldName());
  list->EndUpdate();
}

void TFields::SetFieldIndex(TField* field, Integer value) {
  Integer current = IndexOf(field);
  if (current < 0)
    return;
  // A position outside the list means its nearest end: in a list of 4, an index of 9 becomes 3 and
  // -1 becomes 0.
  value = std::clamp(value, 0, Count() - 1);
  if (value == current)
    return;
  // The index means the final position, counted after the field was taken out. Moving A in A B C D
  // to 2 leaves B C D, and inserting at 2 gives B C A D.
  FList.erase(FList.begin() + current);
  FList.insert(FList.begin() + value, field);
  Changed();
}

void TFields::Changed() {
  // Fields removed while the dataset is being destroyed cause no event, as its receivers could
  // reach a half-destroyed object.
  if (FDataSet && !FDataSet->ComponentState().Contains(csDestroying))
    FDataSet->DataEvent(deFieldListChange, 0);
}

// --- Published properties ------------------------------------------------------------------

[[maybe_unused]] const bool kTFieldProperties = RegisterProperties<TField>(
    Property("Alignment", &TField::Alignment, &TField::SetAlignment).Default(taLeftJustify),
    Property("CustomConstraint", &TField::CustomConstraint, &TField::SetCustomConstraint),
    Property("ConstraintErrorMessage", &TField::ConstraintErrorMessage,
             &TField::SetConstraintErrorMessage),
    Property("DefaultExpression", &TField::DefaultExpression, &TField::SetDefaultExpression),
    Property("DisplayLabel", &TField::DisplayLabel, &TField::SetDisplayLabel)
        .Stored(&TField::IsDisplayLabelStored),
    Property("DisplayWidth", &TField::DisplayWidth, &TField::SetDisplayWidth)
        .Stored(&TField::IsDisplayWidthStored),
    Property("FieldKind", &TField::FieldKind, &TField::SetFieldKind).Default(fkData),
    Property("FieldName", &TField::FieldName, &TField::SetFieldName),
    Property("ImportedConstraint", &TField::ImportedConstraint, &TField::SetImportedConstraint),
    Property("LookupDataSet", &TField::LookupDataSet, &TField::SetLookupDataSet),
    Property("LookupKeyFields", &TField::LookupKeyFields, &TField::SetLookupKeyFields),
    Property("LookupResultField", &TField::LookupResultField, &TField::SetLookupResultField),
    Property("KeyFields", &TField::KeyFields, &TField::SetKeyFields),
    Property("LookupCache", &TField::LookupCache, &TField::SetLookupCache).Default(false),
    Property("Origin", &TField::Origin, &TField::SetOrigin),
    Property("ProviderFlags", &TField::ProviderFlags, &TField::SetProviderFlags)
        .Default(TProviderFlags{pfInUpdate, pfInWhere}),
    Property("ReadOnly", &TField::ReadOnly, &TField::SetReadOnly).Default(false),
    Property("Required", &TField::Required, &TField::SetRequired).Default(false),
    Property("Visible", &TField::Visible, &TField::SetVisible).Default(true),
    Property("OnChange", &TField::OnChange, &TField::OnChange),
    Property("OnGetText", &TField::OnGetText, &TField::OnGetText),
    Property("OnSetText", &TField::OnSetText, &TField::OnSetText),
    Property("OnValidate", &TField::OnValidate, &TField::OnValidate));

// Initializing the constant performs the registration. DataType and a precision other than 0 may
// be set in either order: SetDataType puts in 32 for BCD only while the precision is 0, and a
// later SetPrecision replaces it.
[[maybe_unused]] const bool kTFieldDefProperties = RegisterProperties<TFieldDef>(
    Property("Name", &TFieldDef::Name, &TFieldDef::SetName),
    Property("DataType", &TFieldDef::DataType, &TFieldDef::SetDataType).Default(ftUnknown),
    Property("Precision", &TFieldDef::Precision, &TFieldDef::SetPrecision).Default(0),
    Property("Size", &TFieldDef::Size, &TFieldDef::SetSize).Default(0));
