/*
 * Feeds a report from a dataset of the program, set directly or reached through a data source;
 * either way it is resolved to FDS, which the run works on. Initialize hooks the dataset's open
 * and close events, Open indexes the fields and bookmarks the current record when the range needs
 * it, and Finalize returns the cursor and gives the handlers back. Navigation and value reads open
 * the dataset on demand through EnsureOpen, with FInitialized telling whether this link has opened
 * it. Several links may share one dataset, so each hook passes the event on to the handler it
 * replaced.
 */
#include "report/engine/ktxDBSet.h"

#include "platform/data/DataLinks.h"
#include "platform/data/FieldTypes.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxWideStrings.h"

namespace {

// The constant exists for its initialiser, which does the registering. The default given here must
// agree with the initial value of BCDToCurrency in the class.
[[maybe_unused]] const bool kDBDatasetProperties = RegisterProperties<TktxDBDataset>(
    Property("DataSet", &TktxDBDataset::DataSet, &TktxDBDataset::SetDataSet),
    Property("DataSource", &TktxDBDataset::DataSource, &TktxDBDataset::SetDataSource),
    Property("BCDToCurrency", &TktxDBDataset::BCDToCurrency, &TktxDBDataset::BCDToCurrency)
        .Default(false));

[[maybe_unused]] const bool kDBDatasetClass = (RegisterClasses<TktxDBDataset>(), true);

// Whether the field is a T: its run-time class chain, walked by pointers,
// answers as dynamic_cast would, for less, on every value read.
template <class T>
bool FieldIs(const TField* field) {
  return field->ClassType()->InheritsFrom(T::StaticClass());
}

bool IsBcdField(const TField* field) {
  return FieldIs<TFMTBCDField>(field) || FieldIs<TBCDField>(field);
}

// A link's handler on its dataset, known by its link when the link unhooks
// itself while another link hooked after it still holds it as its saved one.
struct TLinkHook {
  // A bare pointer: the link has to take its hook off the dataset before it is destroyed.
  TktxDBDataset* Link;
  void (TktxDBDataset::*Handling)(TDataSet*);
  void operator()(TDataSet* sender) const { (Link->*Handling)(sender); }
};

}  // namespace

TktxDBDataset::TktxDBDataset(TComponent* owner) : TktxCustomDBDataSet(owner) {}

// Unhooking comes first because both setters end in ResolveDataSet, which changes FDS, and Unhook
// needs the dataset that was hooked.
TktxDBDataset::~TktxDBDataset() {
  // Handlers hooked for a run that never finished go back to the dataset.
  if (FHooked && FDS)
    Unhook();
  SetDataSet(nullptr);
  SetDataSource(nullptr);
}

void TktxDBDataset::SetDataSet(TDataSet* value) {
  if (FDataSet)
    FDataSet->RemoveFreeNotification(this);
  FDataSet = value;
  // Only a non-null dataset displaces the data source; setting null leaves the source in place,
  // and FDS then resolves through it.
  if (value) {
    value->FreeNotification(this);
    if (FDataSource) {
      FDataSource->RemoveFreeNotification(this);
      FDataSource = nullptr;
    }
  }
  ResolveDataSet();
}

void TktxDBDataset::SetDataSource(TDataSource* value) {
  if (FDataSource)
    FDataSource->RemoveFreeNotification(this);
  FDataSource = value;
  if (value) {
    value->FreeNotification(this);
    if (FDataSet) {
      FDataSet->RemoveFreeNotification(this);
      FDataSet = nullptr;
    }
  }
  ResolveDataSet();
}

void TktxDBDataset::ResolveDataSet() {
  // A dataset set directly wins. The data source is asked again on each call, since it may have
  // been given another dataset meanwhile.
  FDS = FDataSet ? FDataSet : (FDataSource ? FDataSource->DataSet() : nullptr);
  // A dataset reached through a data source may go before this link does.
  if (FDS)
    FDS->FreeNotification(this);
}

void TktxDBDataset::Notification(TComponent* component, TOperation operation) {
  TktxCustomDBDataSet::Notification(component, operation);
  if (operation != TOperation::opRemove)
    return;
  if (component == FDataSource)
    FDataSource = nullptr;
  if (component == FDataSet)
    FDataSet = nullptr;
  // The hooks go with the dataset, so FHooked is simply dropped; Unhook would write to an object
  // that is being destroyed.
  if (component == FDS) {
    FHooked = false;
    FDS = nullptr;
  }
  ResolveDataSet();
}

// ---------------------------------------------------------------------------
// A run

void TktxDBDataset::Initialize() {
  ResolveDataSet();
  if (!FDS)
    throw Exception(Format(GetResources()->Get("dbNotConn"), {Name()}));
  // Hooking twice would save this link's own hook as the replaced handler, and AfterOpenHandling
  // would then call itself without end.
  if (!FHooked) {
    FSavedAfterOpen = FDS->AfterOpen;
    FSavedBeforeClose = FDS->BeforeClose;
    FDS->AfterOpen = TLinkHook{this, &TktxDBDataset::AfterOpenHandling};
    FDS->BeforeClose = TLinkHook{this, &TktxDBDataset::BeforeCloseHandling};
    FHooked = true;
  }
  FEndOfRange = false;
  FInitialized = false;
}

void TktxDBDataset::Finalize() {
  if (!FDS)
    return;
  // The cursor goes back to where the run found it. This precedes Close, which clears the
  // bookmark; a dataset closed earlier has cleared it already through the hook.
  if (!FBookmark.empty()) {
    FDS->GotoBookmark(FBookmark);
    FDS->FreeBookmark(FBookmark);
  }
  if (CloseDataSource)
    Close();
  if (FHooked)
    Unhook();
  FInitialized = false;
}

void TktxDBDataset::Unhook() {
  Unhook(FDS->AfterOpen, &TktxDBDataset::FSavedAfterOpen);
  Unhook(FDS->BeforeClose, &TktxDBDataset::FSavedBeforeClose);
  FHooked = false;
}

// The handlers of links over one dataset form a chain, each link's saved
// handler being the one it replaced: this link's is put back where its hook
// stands, on the dataset or in the link hooked after it.
void TktxDBDataset::Unhook(TDataSetNotifyEvent& handler,
                           TDataSetNotifyEvent TktxDBDataset::*saved) {
  // With links A and then B hooked over the program's handler P, the dataset holds B's hook, B has
  // saved A's, and A has saved P. When A leaves first, the walk goes from the dataset to B's saved
  // handler, finds A's hook there and replaces it with P, so B now passes events straight to P.
  TDataSetNotifyEvent* at = &handler;
  while (const auto* hook = at->target<TLinkHook>()) {
    if (hook->Link == this)
      break;
    at = &(hook->Link->*saved);
  }
  // The walk ended on a handler that is no link's hook, so this link is not in the chain; the
  // saved handler is then put on the dataset itself.
  if (!at->target<TLinkHook>())
    at = &handler;
  *at = this->*saved;
  this->*saved = nullptr;
}

void TktxDBDataset::AfterOpenHandling(TDataSet* sender) {
  // The remembered lookups point to fields of the previous opening, so they are dropped before the
  // index is rebuilt.
  FFoundFields.clear();
  GetFieldList(FieldIndex());
  // The list holds the names a report uses, so each is turned back into the dataset's name before
  // its field is attached. A name without a field gets a null object.
  for (Integer i = 0; i < FieldIndex()->Count(); ++i)
    FieldIndex()->SetObjects(i, FDS->FindField(ConvertAlias(FieldIndex()->Strings(i))));
  // A null sender marks a direct call from this class, in which the program's handler must not
  // run.
  if (sender && FSavedAfterOpen)
    FSavedAfterOpen(sender);
}

void TktxDBDataset::BeforeCloseHandling(TDataSet* sender) {
  if (sender && FSavedBeforeClose)
    FSavedBeforeClose(sender);
  // A bookmark does not outlive the opening it was taken in. Dropping FInitialized makes the next
  // read through EnsureOpen open and index anew.
  FBookmark.clear();
  FInitialized = false;
}

void TktxDBDataset::Open() {
  if (FInitialized)
    return;
  if (!FDS)
    Initialize();
  FInitialized = true;
  FDS->Open();
  // A dataset that is already open raises no event on Open, so the index is built here as well;
  // the null sender keeps the program's handler from running a second time.
  AfterOpenHandling(nullptr);
  FBookmark.clear();
  // The record current at opening serves as the start or the end of the range, so it is marked
  // before any navigation.
  if (RangeBegin == rbCurrent || RangeEnd == reCurrent)
    FBookmark = FDS->GetBookmark();
  TktxCustomDBDataSet::Open();
}

void TktxDBDataset::Close() {
  TktxCustomDBDataSet::Close();
  if (!FDS)
    return;
  // Called directly so that the state is reset even when the dataset is already closed or no hook
  // is in place.
  BeforeCloseHandling(nullptr);
  // Every link hooked on the dataset hears of the closing, this one again.
  FDS->Close();
}

void TktxDBDataset::EnsureOpen() {
  if (!FInitialized)
    Open();
}

// ---------------------------------------------------------------------------
// Navigation

void TktxDBDataset::First() {
  EnsureOpen();
  if (RangeBegin == rbCurrent && !FBookmark.empty())
    FDS->GotoBookmark(FBookmark);
  else
    FDS->First();
  FEndOfRange = false;
  TktxCustomDBDataSet::First();
}

void TktxDBDataset::Next() {
  EnsureOpen();
  FEndOfRange = false;
  // On the bookmarked last record the cursor stays put and only the flag is raised, so that Eof
  // ends the loop with that record still current.
  if (RangeEnd == reCurrent && !FBookmark.empty() &&
      FDS->CompareBookmarks(FDS->GetBookmark(), FBookmark) == 0) {
    FEndOfRange = true;
    return;
  }
  FDS->Next();
  TktxCustomDBDataSet::Next();
}

void TktxDBDataset::Prior() {
  EnsureOpen();
  FDS->Prior();
  TktxCustomDBDataSet::Prior();
}

bool TktxDBDataset::Eof() {
  EnsureOpen();
  // The range may end by the base class's own rule, by the dataset running out, or at the
  // bookmarked record.
  return TktxCustomDBDataSet::Eof() || FDS->Eof() || FEndOfRange;
}

Integer TktxDBDataset::RecordCount() {
  EnsureOpen();
  return FDS->RecordCount();
}

// ---------------------------------------------------------------------------
// Fields

void TktxDBDataset::GetFieldList(TStrings* list) {
  list->Clear();
  if (FieldAliases()->Count() > 0) {
    for (Integer i = 0; i < FieldAliases()->Count(); ++i) {
      const AnsiString field = FieldAliases()->Names(i);
      // An alias whose field name starts with a minus is hidden: "CUST=Customer" lists Customer,
      // while "-NOTE=Note" lists nothing.
      if (!field.empty() && field[0] == '-')
        continue;
      list->Add(FieldAliases()->ValueFromIndex(i));
    }
    return;
  }
  if (!FDS)
    return;
  try {
    FDS->GetFieldNames(list);
    // A closed dataset without fields of its own lists its definitions,
    // read from the statement when not read yet.
    if (list->Count() == 0) {
      if (!FDS->FieldDefs()->Updated())
        FDS->FieldDefs()->Update();
      FDS->FieldDefs()->GetItemNames(list);
    }
  } catch (const Exception&) {
    // The list keeps the names read so far.
  }
}

const TktxDBDataset::TFoundField& TktxDBDataset::FindIndexed(const AnsiString& fieldName) const {
  // A miss is remembered too, so an unknown name is searched for once per opening. The returned
  // reference stays valid while other names are added, but not past the clearing in
  // AfterOpenHandling.
  const auto [at, added] = FFoundFields.try_emplace(fieldName);
  TFoundField& found = at->second;
  if (!added)
    return found;
  Integer index = -1;
  found.Found = FieldIndex()->Find(fieldName, index);
  found.Field = found.Found ? static_cast<TField*>(FieldIndex()->Objects(index)) : nullptr;
  if (!found.Field)
    return found;
  // The kind is settled once here, so that GetValue need not test the field's class for every
  // record.
  if (IsBcdField(found.Field))
    found.Kind = TValueKind::Bcd;
  else if (FieldIs<TLargeintField>(found.Field))
    found.Kind = TValueKind::LargeInt;
  else if (FieldIs<TSQLTimeStampField>(found.Field))
    found.Kind = TValueKind::TimeStamp;
  return found;
}

TField* TktxDBDataset::IndexedField(const AnsiString& fieldName, bool& found) const {
  const TFoundField& indexed = FindIndexed(fieldName);
  found = indexed.Found;
  return indexed.Field;
}

void TktxDBDataset::ReportMissingField(const AnsiString& text) {
  if (!ActiveReport)
    return;
  ActiveReport->Errors->Add(ActiveReport->CurrentObjectName + ": " + text);
}

Variant TktxDBDataset::GetValue(const AnsiString& fieldName) {
  EnsureOpen();
  const TFoundField& indexed = FindIndexed(fieldName);
  // A name outside the list is reported; a listed name that has no field gives Null without a
  // report.
  if (!indexed.Found) {
    ReportMissingField(GetResources()->Get("dbFldNotFound") + " " + UserName() + ".\"" + fieldName +
                       "\"");
    return Null();
  }
  TField* field = indexed.Field;
  if (!field)
    return Null();
  switch (indexed.Kind) {
    case TValueKind::Bcd:
      // Null is tested first, because a plain number cannot carry it.
      if (field->IsNull())
        return Null();
      return BCDToCurrency ? Variant(field->AsCurrency()) : Variant(field->AsFloat());
    case TValueKind::LargeInt:
      return field->IsNull() ? Null() : Variant(field->AsLargeInt());
    case TValueKind::TimeStamp:
      return field->IsNull() ? Null() : Variant(TDateTime(field->AsDateTime()));
    case TValueKind::Plain:
      break;
  }
  return field->AsVariant();
}

WideString TktxDBDataset::GetDisplayText(const AnsiString& fieldName) {
  const WideString reference = AnsiToWide(UserName() + ".\"" + fieldName + "\"");
  // Without an open dataset the text is the reference itself, as Orders."Total".
  if (!FDS || !FDS->Active())
    return reference;
  // Opened by the program since this link last looked: its fields are read
  // afresh.
  if (!FInitialized)
    AfterOpenHandling(nullptr);
  if (FieldIndex()->Count() == 0)
    return AnsiToWide(FDS->FieldByName(fieldName)->DisplayText());
  bool found = false;
  TField* field = IndexedField(fieldName, found);
  if (!found || !field) {
    const AnsiString text = GetResources()->Get("dbFldNotFound") + " " + WideToAnsi(reference);
    ReportMissingField(text);
    return AnsiToWide(text);
  }
  // Wide strings are read as such, since DisplayText would take them through an ANSI string.
  if (dynamic_cast<TWideStringField*>(field))
    return field->AsWideString();
  return AnsiToWide(field->DisplayText());
}

Integer TktxDBDataset::GetDisplayWidth(const AnsiString& fieldName) {
  if (!FDS)
    return 10;
  const AnsiString name = ConvertAlias(fieldName);
  if (TField* field = FDS->FindField(name))
    return field->DisplayWidth();
  try {
    if (!FDS->FieldDefs()->Updated())
      FDS->FieldDefs()->Update();
  } catch (const Exception&) {
    // Without definitions the width stays the default.
  }
  // With no live field, as on a closed dataset, the width comes from the definition: a string
  // defined with size 40 gives 40.
  TFieldDef* def = FDS->FieldDefs()->FindDef(name);
  if (!def)
    return 10;
  switch (def->DataType()) {
    case ftString:
    case ftWideString:
      return def->Size();
    case ftDateTime:
      return 20;
    case ftLargeint:
      return 15;
    default:
      return 10;
  }
}

// The index is consulted only while FInitialized holds, because its field pointers stay in it
// after a close. Dates, and names that are not found, count as numeric.
TktxFieldType TktxDBDataset::GetFieldType(const AnsiString& fieldName) {
  // While open, the index holds the field an alias names.
  TField* field = FInitialized ? FindIndexed(fieldName).Field : nullptr;
  if (!field && FDS)
    field = FDS->FindField(ConvertAlias(fieldName));
  if (!field)
    return fftNumeric;
  switch (field->DataType()) {
    case ftString:
    case ftMemo:
    case ftWideString:
    case ftFixedChar:
    case ftWideMemo:
      return fftString;
    case ftBoolean:
      return fftBoolean;
    default:
      return fftNumeric;
  }
}

bool TktxDBDataset::IsBlobField(const AnsiString& fieldName) {
  EnsureOpen();
  bool found = false;
  TField* field = IndexedField(fieldName, found);
  return field && field->IsBlob();
}

void TktxDBDataset::AssignBlobTo(const AnsiString& fieldName, TObject* target) {
  EnsureOpen();
  bool found = false;
  // Stays null for an unknown name as well as for a field that is no blob, and the target is then
  // left untouched.
  auto* blob = dynamic_cast<TBlobField*>(IndexedField(fieldName, found));
  if (!blob)
    return;
  const bool wide = dynamic_cast<TWideMemoField*>(blob) != nullptr;
  // A text blob's bytes are in the connection's character set: its text
  // comes converted, as that of the other text fields.
  const bool text = !wide && blob->DataType() == ftMemo;
  if (auto* strings = dynamic_cast<TktxWideStrings*>(target)) {
    TMemoryStream content;
    if (!text)
      blob->SaveToStream(&content);
    // Saving leaves the position at the end, so it is rewound before the content is read back.
    content.SetPosition(0);
    if (wide) {
      LoadWideTextFromStream(strings, &content);
    } else {
      TStringList lines;
      if (text)
        lines.SetText(blob->AsString());
      else
        lines.LoadFromStream(&content);
      strings->Assign(&lines);
    }
  } else if (auto* stream = dynamic_cast<TStream*>(target)) {
    if (wide || text) {
      const AnsiString ansi = wide ? WideToAnsi(blob->AsWideString()) : blob->AsString();
      stream->Write(ansi.data(), LongInt(ansi.size()));
    } else {
      blob->SaveToStream(stream);
    }
    // Rewound so that the caller reads the blob from its beginning.
    stream->SetPosition(0);
  }
}
