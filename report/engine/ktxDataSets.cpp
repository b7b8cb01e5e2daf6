/*
 * Keeps the process-wide list of datasets and implements the record walk over them. A dataset
 * joins the list in its constructor and leaves it in its destructor, both under the list's lock. A
 * walk starts with First, then alternates Eof and Next; RecNo, RangeEndCount and the private end
 * flag decide where a counted range stops, while the events supply the data's own movement.
 * TktxDataSetLink ties a holder to one dataset by pointer and by name, so that the name outlives
 * the dataset.
 */
#include "report/engine/ktxDataSets.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxRes.h"

namespace {

// Every dataset alive in the process, in creation order.
struct TGlobalDataSets {
  // Guards Items wherever this code inserts, erases or walks it. User names are read during a walk
  // but written without this lock.
  std::mutex Lock;
  std::list<TktxDataSet*> Items;
};

TGlobalDataSets& GlobalDataSets() {
  // Built at the first call, so a dataset made during another unit's static initialisation already
  // finds the list.
  static TGlobalDataSets list;
  return list;
}

// The defaults repeat the member initialisers in the class, for instance true for Enabled and 0
// for RangeEndCount; change both together.
[[maybe_unused]] const bool kDataSetProperties = RegisterProperties<TktxDataSet>(
    Property("Enabled", &TktxDataSet::Enabled, &TktxDataSet::Enabled).Default(true),
    Property("RangeBegin", &TktxDataSet::RangeBegin, &TktxDataSet::RangeBegin).Default(rbFirst),
    Property("RangeEnd", &TktxDataSet::RangeEnd, &TktxDataSet::RangeEnd).Default(reLast),
    Property("RangeEndCount", &TktxDataSet::RangeEndCount, &TktxDataSet::RangeEndCount).Default(0),
    Property("UserName", &TktxDataSet::UserName, &TktxDataSet::SetUserName),
    Property("OnCheckEOF", &TktxDataSet::OnCheckEOF, &TktxDataSet::OnCheckEOF),
    Property("OnFirst", &TktxDataSet::OnFirst, &TktxDataSet::OnFirst),
    Property("OnNext", &TktxDataSet::OnNext, &TktxDataSet::OnNext),
    Property("OnPrior", &TktxDataSet::OnPrior, &TktxDataSet::OnPrior));

[[maybe_unused]] const bool kUserDataSetProperties = RegisterProperties<TktxUserDataSet>(
    Property("Fields", &TktxUserDataSet::Fields, &TktxUserDataSet::SetFields),
    Property("OnGetValue", &TktxUserDataSet::OnGetValue, &TktxUserDataSet::OnGetValue),
    Property("OnNewGetValue", &TktxUserDataSet::OnNewGetValue, &TktxUserDataSet::OnNewGetValue));

// OnOpen and OnClose are members of the base class, but they are registered as properties for
// database datasets here.
[[maybe_unused]] const bool kDBDataSetProperties = RegisterProperties<TktxCustomDBDataSet>(
    Property("CloseDataSource", &TktxCustomDBDataSet::CloseDataSource,
             &TktxCustomDBDataSet::CloseDataSource),
    Property("FieldAliases", &TktxCustomDBDataSet::FieldAliases,
             &TktxCustomDBDataSet::SetFieldAliases),
    Property("OpenDataSource", &TktxCustomDBDataSet::OpenDataSource,
             &TktxCustomDBDataSet::OpenDataSource)
        .Default(true),
    Property("OnClose", &TktxDataSet::OnClose, &TktxDataSet::OnClose),
    Property("OnOpen", &TktxDataSet::OnOpen, &TktxDataSet::OnOpen));

}  // namespace

// ---------------------------------------------------------------------------
// TktxDataSet

TktxDataSet::TktxDataSet(TComponent* owner) : TktxDialogComponent(owner) {
  TGlobalDataSets& list = GlobalDataSets();
  std::lock_guard lock(list.Lock);
  // A std::list iterator stays valid while other entries come and go, so the destructor can erase
  // this entry without searching.
  FGlobalEntry = list.Items.insert(list.Items.end(), this);
}

TktxDataSet::~TktxDataSet() {
  TGlobalDataSets& list = GlobalDataSets();
  std::lock_guard lock(list.Lock);
  list.Items.erase(FGlobalEntry);
}

namespace {

std::atomic<Cardinal> gNameChanges{0};

}  // namespace

void TktxDataSet::SetUserName(const AnsiString& value) {
  if (Trim(value).empty())
    throw Exception(GetResources()->Get("prInvProp"));
  FUserName = value;
  // Raised after the name is stored. A reader that compares the counter with an earlier value
  // learns that answers it keeps by name may be out of date.
  ++gNameChanges;
}

Cardinal TktxDataSet::NameChanges() {
  return gNameChanges;
}

void TktxDataSet::SetName(const AnsiString& value) {
  TktxDialogComponent::SetName(value);
  // The first component name also becomes the user name; once there is a user name, later renames
  // leave it alone.
  if (!value.empty() && FUserName.empty())
    SetUserName(value);
}

void TktxDataSet::Open() {
  if (OnOpen)
    OnOpen(this);
}

void TktxDataSet::Close() {
  if (OnClose)
    OnClose(this);
}

void TktxDataSet::First() {
  RecNo = 0;
  FEof = false;
  if (OnFirst)
    OnFirst(this);
}

void TktxDataSet::Next() {
  FEof = false;
  ++RecNo;
  // With RangeEndCount 3 and RecNo 2, the step makes RecNo 3. It is put back to 2, the end flag is
  // set, and OnNext is not fired, so the data stays on its last record.
  if (RangeEnd == reCount && RecNo >= RangeEndCount) {
    RecNo = RangeEndCount - 1;
    FEof = true;
    return;
  }
  if (OnNext)
    OnNext(this);
}

void TktxDataSet::Prior() {
  --RecNo;
  if (!OnPrior)
    return;
  // A step back the data refuses leaves the position where it was: the
  // engine goes on from there (a group change it looks back for would
  // otherwise be seen again on every row).
  try {
    OnPrior(this);
  } catch (...) {
    ++RecNo;
    throw;
  }
}

bool TktxDataSet::Eof() {
  // Next puts RecNo back inside the range, so FEof is what reports the end after a walk. The
  // comparison catches a count of 0, which is at its end right after First.
  bool result = RangeEnd == reCount && (RecNo >= RangeEndCount || FEof);
  // The handler receives the computed answer and may change it. Without one, a range that is not
  // counted gives False here.
  if (OnCheckEOF)
    OnCheckEOF(this, result);
  return result;
}

Integer TktxDataSet::RecordCount() {
  // Only a counted range that starts at the first record has a known size; 0 otherwise stands for
  // unknown, not for empty.
  return RangeBegin == rbFirst && RangeEnd == reCount ? RangeEndCount : 0;
}

bool TktxDataSet::HasField(const AnsiString& name) {
  TStringList fields;
  GetFieldList(&fields);
  return fields.IndexOf(name) >= 0;
}

// ---------------------------------------------------------------------------
// TktxUserDataSet

TktxUserDataSet::TktxUserDataSet(TComponent* owner) : TktxDataSet(owner) {}

TktxUserDataSet::~TktxUserDataSet() = default;

void TktxUserDataSet::GetFieldList(TStrings* list) {
  list->Assign(FFields.get());
}

Variant TktxUserDataSet::GetValue(const AnsiString& varName) {
  Variant value = Null();
  // Both handlers work on the same value in this order, so the second sees what the first has set
  // and may replace it.
  if (OnGetValue)
    OnGetValue(varName, value);
  if (OnNewGetValue)
    OnNewGetValue(this, varName, value);
  return value;
}

WideString TktxUserDataSet::GetDisplayText(const AnsiString& varName) {
  WideString text;
  if (OnGetValue) {
    Variant value = Null();
    OnGetValue(varName, value);
    text = VarToWideStr(value);
  }
  // Unlike in GetValue, this handler starts from a fresh Null, and its text takes the place of the
  // first handler's.
  if (OnNewGetValue) {
    Variant value = Null();
    OnNewGetValue(this, varName, value);
    text = VarToWideStr(value);
  }
  return text;
}

// ---------------------------------------------------------------------------
// TktxCustomDBDataSet

TktxCustomDBDataSet::TktxCustomDBDataSet(TComponent* owner)
    : TktxDataSet(owner),
      FFieldIndex(std::make_unique<TStringList>()),
      FFieldAliases(std::make_unique<TStringList>()) {
  // A string list heeds its duplicates setting only while sorted, so both settings are needed to
  // keep a field name from entering twice.
  FFieldIndex->SetSorted(true);
  FFieldIndex->SetDuplicates(dupIgnore);
}

TktxCustomDBDataSet::~TktxCustomDBDataSet() = default;

// Lines read field=alias, split at the first equals sign. For the line CUST_NO=Customer the alias
// customer has the 8 characters that follow position 7 and matches without regard to case, giving
// CUST_NO. The first matching line wins.
AnsiString TktxCustomDBDataSet::ConvertAlias(const AnsiString& alias) const {
  for (Integer i = 0; i < FFieldAliases->Count(); ++i) {
    const AnsiString line = FFieldAliases->Strings(i);
    const size_t equals = line.find('=');
    // Only a name as long as the alias can be the same: the others are not
    // cut out of their lines.
    if (equals != AnsiString::npos && line.size() - equals - 1 == alias.size() &&
        AnsiSameText(line.substr(equals + 1), alias))
      return line.substr(0, equals);
  }
  return alias;
}

Integer TktxCustomDBDataSet::FieldsCount() {
  TStringList fields;
  GetFieldList(&fields);
  return fields.Count();
}

// ---------------------------------------------------------------------------
// TktxDataSetLink

void TktxDataSetLink::Link(TktxDataSet* value) {
  // Setting the same dataset again must not touch its notification. Otherwise the old dataset is
  // released before the new one is registered, so the holder hears of just the one it points to.
  if (FDataSet == value)
    return;
  if (FDataSet)
    FDataSet->RemoveFreeNotification(FHolder);
  FDataSet = value;
  if (value)
    value->FreeNotification(FHolder);
}

void TktxDataSetLink::SetDataSet(TktxDataSet* value) {
  Link(value);
  FName = value ? value->UserName() : AnsiString();
}

AnsiString TktxDataSetLink::Name() const {
  // A live dataset answers with its current user name, so a rename shows at once; the stored copy
  // serves when there is no dataset.
  return FDataSet ? FDataSet->UserName() : FName;
}

void TktxDataSetLink::SetName(const AnsiString& value) {
  // Stored before the lookup and kept even if nothing is found, so the name can still be read back
  // from Name.
  FName = value;
  Link(FHolder->FindDataSet(FDataSet, value));
}

void TktxDataSetLink::Removed(TComponent* component) {
  // Just the pointer is dropped; FName stays, and Name goes on answering with it.
  if (component == FDataSet)
    FDataSet = nullptr;
}

// ---------------------------------------------------------------------------
// The process-wide list

TktxDataSet* FindGlobalDataSet(TktxDataSet* dataSet, const AnsiString& name, TComponent* owner) {
  if (name.empty())
    return nullptr;
  if (!owner)
    return dataSet;
  auto* ownerComponent = dynamic_cast<TktxComponent*>(owner);
  // A report is recognised by being its own owner report.
  const bool ownerIsReport = ownerComponent && ownerComponent->OwnerReport() == ownerComponent;
  TGlobalDataSets& list = GlobalDataSets();
  std::lock_guard lock(list.Lock);
  for (TktxDataSet* candidate : list.Items) {
    if (!AnsiSameText(candidate->UserName(), name))
      continue;
    auto* candidateReport = dynamic_cast<TktxComponent*>(candidate->Owner());
    // Passes over a dataset owned directly by a different report, so equal names in two reports do
    // not mix. A dataset whose owner is not itself a report remains a candidate for everyone.
    if (ownerIsReport && candidateReport && candidateReport->OwnerReport() == candidateReport &&
        candidateReport != owner)
      continue;
    return candidate;
  }
  return dataSet;
}

void ListGlobalDataSets(TStrings* list) {
  list->Clear();
  TGlobalDataSets& globals = GlobalDataSets();
  // The lock covers the walk alone. The object pointers put into the caller's list are good for as
  // long as the datasets live.
  std::lock_guard lock(globals.Lock);
  for (TktxDataSet* dataSet : globals.Items)
    if (dataSet->Enabled && !dataSet->UserName().empty())
      list->AddObject(dataSet->UserName(), dataSet);
}

namespace {
[[maybe_unused]] const bool kDataSetClasses = (RegisterClasses<TktxUserDataSet>(), true);
}  // namespace
