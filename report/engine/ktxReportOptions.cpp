/*
 * Keeps a report's settings and named collections: engine, preview, print and general options, the
 * included datasets, the styles, and sheets of style sets. Static initializers register the
 * properties by name, which lets the XML serializer read and write styles as text without knowing
 * their classes. The dataset list answers name and field look-ups from caches that are dropped
 * when its items change or a dataset is renamed. Style sets load from XML and, when they belong to
 * a report, are then applied to its memos; sets inside a style sheet have no report and are only
 * stored.
 */
#include "report/engine/ktxReportOptions.h"

#include "platform/runtime/Registry.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxView.h"
#include "report/engine/ktxXML.h"
#include "report/engine/ktxXMLSerializer.h"

namespace {

// The one member pointer serves as both getter and setter, so the field is read and written
// directly. A flag that needs a side effect on writing has to be registered through Property with
// a setter of its own.
TPropInfo Flag(const char* name, bool TktxEngineOptions::*field, bool byDefault) {
  return Property(name, field, field).Default(byDefault);
}

// The constant exists for its initializer: RegisterProperties runs during static initialization,
// before main, and nothing reads the result, hence maybe_unused. The same holds for the other
// registrations below.
[[maybe_unused]] const bool kEngineOptionsProperties = RegisterProperties<TktxEngineOptions>(
    Flag("ConvertNulls", &TktxEngineOptions::ConvertNulls, true),
    Flag("DoublePass", &TktxEngineOptions::DoublePass, false),
    Property("MaxMemSize", &TktxEngineOptions::MaxMemSize, &TktxEngineOptions::MaxMemSize)
        .Default(10),
    Flag("PrintIfEmpty", &TktxEngineOptions::PrintIfEmpty, true),
    Property("SilentMode", &TktxEngineOptions::SilentMode, &TktxEngineOptions::SetSilentMode)
        .Default(false),
    Property("NewSilentMode", &TktxEngineOptions::NewSilentMode, &TktxEngineOptions::NewSilentMode)
        .Default(simMessageBoxes),
    Property("TempDir", &TktxEngineOptions::TempDir, &TktxEngineOptions::TempDir),
    Flag("UseFileCache", &TktxEngineOptions::UseFileCache, false),
    Flag("IgnoreDevByZero", &TktxEngineOptions::IgnoreDevByZero, false));

TPropInfo PreviewFlag(const char* name, bool TktxPreviewOptions::*field, bool byDefault) {
  return Property(name, field, field).Default(byDefault);
}

// Where Clear also sets a field, the default given here repeats its value, for example 120 for
// OutlineWidth and 50 for PagesInCache. Change both places together, so that a cleared object and
// the registered default go on agreeing.
[[maybe_unused]] const bool kPreviewOptionsProperties = RegisterProperties<TktxPreviewOptions>(
    PreviewFlag("AllowEdit", &TktxPreviewOptions::AllowEdit, true),
    Property("Buttons", &TktxPreviewOptions::Buttons, &TktxPreviewOptions::Buttons),
    PreviewFlag("DoubleBuffered", &TktxPreviewOptions::DoubleBuffered, true),
    PreviewFlag("Maximized", &TktxPreviewOptions::Maximized, true),
    PreviewFlag("MDIChild", &TktxPreviewOptions::MDIChild, false),
    PreviewFlag("Modal", &TktxPreviewOptions::Modal, true),
    PreviewFlag("OutlineExpand", &TktxPreviewOptions::OutlineExpand, true),
    PreviewFlag("OutlineVisible", &TktxPreviewOptions::OutlineVisible, false),
    Property("OutlineWidth", &TktxPreviewOptions::OutlineWidth, &TktxPreviewOptions::OutlineWidth)
        .Default(120),
    Property("PagesInCache", &TktxPreviewOptions::PagesInCache, &TktxPreviewOptions::PagesInCache)
        .Default(50),
    PreviewFlag("ThumbnailVisible", &TktxPreviewOptions::ThumbnailVisible, false),
    PreviewFlag("ShowCaptions", &TktxPreviewOptions::ShowCaptions, false),
    Property("Zoom", &TktxPreviewOptions::Zoom, &TktxPreviewOptions::Zoom),
    Property("ZoomMode", &TktxPreviewOptions::ZoomMode, &TktxPreviewOptions::ZoomMode)
        .Default(zmDefault),
    PreviewFlag("PictureCacheInFile", &TktxPreviewOptions::PictureCacheInFile, false));

[[maybe_unused]] const bool kPrintOptionsProperties = RegisterProperties<TktxPrintOptions>(
    Property("Copies", &TktxPrintOptions::Copies, &TktxPrintOptions::Copies).Default(1),
    Property("Collate", &TktxPrintOptions::Collate, &TktxPrintOptions::Collate).Default(true),
    Property("PageNumbers", &TktxPrintOptions::PageNumbers, &TktxPrintOptions::PageNumbers),
    Property("Printer", &TktxPrintOptions::Printer, &TktxPrintOptions::Printer),
    Property("PrintMode", &TktxPrintOptions::PrintMode, &TktxPrintOptions::PrintMode)
        .Default(pmDefault),
    Property("PrintOnSheet", &TktxPrintOptions::PrintOnSheet, &TktxPrintOptions::PrintOnSheet),
    Property("PrintPages", &TktxPrintOptions::PrintPages, &TktxPrintOptions::PrintPages)
        .Default(ppAll),
    Property("Reverse", &TktxPrintOptions::Reverse, &TktxPrintOptions::Reverse).Default(false),
    Property("ShowDialog", &TktxPrintOptions::ShowDialog, &TktxPrintOptions::ShowDialog)
        .Default(true),
    Property("SwapPageSize", &TktxPrintOptions::SwapPageSize, &TktxPrintOptions::SwapPageSize));

// ConnectionName, Description and Picture are written through setters, the rest straight into
// their fields. Setting ConnectionName by property therefore also runs the registry look-up in
// SetConnectionName. The two dates carry an explicit type name.
[[maybe_unused]] const bool kReportOptionsProperties = RegisterProperties<TktxReportOptions>(
    Property("Author", &TktxReportOptions::Author, &TktxReportOptions::Author),
    Property("Compressed", &TktxReportOptions::Compressed, &TktxReportOptions::Compressed)
        .Default(false),
    Property("ConnectionName", &TktxReportOptions::ConnectionName,
             &TktxReportOptions::SetConnectionName),
    Property("CreateDate", &TktxReportOptions::CreateDate, &TktxReportOptions::CreateDate)
        .TypeName("TDateTime"),
    Property("Description", &TktxReportOptions::Description, &TktxReportOptions::SetDescription),
    Property("InitString", &TktxReportOptions::InitString, &TktxReportOptions::InitString),
    Property("Name", &TktxReportOptions::Name, &TktxReportOptions::Name),
    Property("LastChange", &TktxReportOptions::LastChange, &TktxReportOptions::LastChange)
        .TypeName("TDateTime"),
    Property("Password", &TktxReportOptions::Password, &TktxReportOptions::Password),
    Property("Picture", &TktxReportOptions::Picture, &TktxReportOptions::SetPicture),
    Property("VersionBuild", &TktxReportOptions::VersionBuild, &TktxReportOptions::VersionBuild),
    Property("VersionMajor", &TktxReportOptions::VersionMajor, &TktxReportOptions::VersionMajor),
    Property("VersionMinor", &TktxReportOptions::VersionMinor, &TktxReportOptions::VersionMinor),
    Property("VersionRelease", &TktxReportOptions::VersionRelease,
             &TktxReportOptions::VersionRelease));

[[maybe_unused]] const bool kDataSetItemProperties = RegisterProperties<TktxDataSetItem>(
    Property("DataSet", &TktxDataSetItem::DataSet, &TktxDataSetItem::SetDataSet),
    Property("DataSetName", &TktxDataSetItem::DataSetName, &TktxDataSetItem::SetDataSetName));

// Name goes through SetName, so a style given its name by property meets the same duplicate check
// as one named in code.
[[maybe_unused]] const bool kStyleItemProperties = RegisterProperties<TktxStyleItem>(
    Property("Name", &TktxStyleItem::Name, &TktxStyleItem::SetName),
    Property("Color", &TktxStyleItem::Color, &TktxStyleItem::Color),
    Property("Font", &TktxStyleItem::Font, &TktxStyleItem::SetFont),
    Property("Frame", &TktxStyleItem::Frame, &TktxStyleItem::SetFrame));

}  // namespace

// ---------------------------------------------------------------------------
// Engine, preview and print options

TktxEngineOptions::TktxEngineOptions() {
  Clear();
}

// Resets just these three fields. Settings such as NewSilentMode, TempDir and MaxMemSize keep what
// they hold when an existing object is cleared.
void TktxEngineOptions::Clear() {
  ConvertNulls = true;
  IgnoreDevByZero = false;
  DoublePass = false;
}

// A source that is nil or of another class makes the cast give nullptr, and the call then changes
// nothing and raises nothing. The preview, print and report options follow the same rule.
void TktxEngineOptions::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TktxEngineOptions*>(source);
  if (!other)
    return;
  ConvertNulls = other->ConvertNulls;
  DoublePass = other->DoublePass;
  MaxMemSize = other->MaxMemSize;
  PrintIfEmpty = other->PrintIfEmpty;
  NewSilentMode = other->NewSilentMode;
  TempDir = other->TempDir;
  UseFileCache = other->UseFileCache;
  IgnoreDevByZero = other->IgnoreDevByZero;
}

TktxPreviewOptions::TktxPreviewOptions() {
  Clear();
}

// Covers the outline, the thumbnails and the page cache. Window settings such as Modal, Maximized,
// Buttons and Zoom are left as they are.
void TktxPreviewOptions::Clear() {
  OutlineExpand = true;
  OutlineVisible = false;
  OutlineWidth = 120;
  PagesInCache = 50;
  ThumbnailVisible = false;
}

void TktxPreviewOptions::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TktxPreviewOptions*>(source);
  if (!other)
    return;
  AllowEdit = other->AllowEdit;
  Buttons = other->Buttons;
  DoubleBuffered = other->DoubleBuffered;
  Maximized = other->Maximized;
  MDIChild = other->MDIChild;
  Modal = other->Modal;
  OutlineExpand = other->OutlineExpand;
  OutlineVisible = other->OutlineVisible;
  OutlineWidth = other->OutlineWidth;
  PagesInCache = other->PagesInCache;
  ThumbnailVisible = other->ThumbnailVisible;
  ShowCaptions = other->ShowCaptions;
  Zoom = other->Zoom;
  ZoomMode = other->ZoomMode;
  PictureCacheInFile = other->PictureCacheInFile;
  RightToLeftPreview = other->RightToLeftPreview;
}

TktxPrintOptions::TktxPrintOptions() {
  Clear();
}

void TktxPrintOptions::Clear() {
  Copies = 1;
  Collate = true;
  PageNumbers.clear();
  SheetPageCount = 0;
  // The default printer is stood for by a resource text and not by an empty string, so code that
  // tests for it has to compare with the same resource.
  Printer = GetResources()->Get("prDefault");
  PrintMode = pmDefault;
  PrintOnSheet = 0;
  PrintPages = ppAll;
  Reverse = false;
  ShowDialog = true;
  SplicingMargin = 3;
  Duplex = dmNone;
}

void TktxPrintOptions::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TktxPrintOptions*>(source);
  if (!other)
    return;
  Copies = other->Copies;
  Collate = other->Collate;
  PageNumbers = other->PageNumbers;
  Printer = other->Printer;
  PrintMode = other->PrintMode;
  PrintOnSheet = other->PrintOnSheet;
  PrintPages = other->PrintPages;
  Reverse = other->Reverse;
  ShowDialog = other->ShowDialog;
  SplicingMargin = other->SplicingMargin;
}

// ---------------------------------------------------------------------------
// Report options

TktxReportOptions::TktxReportOptions()
    : FDescription(std::make_unique<TStringList>()), FPicture(std::make_unique<TPicture>()) {
  // Now is read once, so a new report's creation and last change times are exactly equal.
  CreateDate = Now();
  LastChange = CreateDate;
}

TktxReportOptions::~TktxReportOptions() = default;

// The connection name is emptied in its field and not through SetConnectionName. The accepted
// password goes together with the password, while PresetPassword is not touched and still counts
// in the next VerifyPassword.
void TktxReportOptions::Clear() {
  Author.clear();
  Compressed = false;
  CreateDate = Now();
  FDescription->Clear();
  LastChange = Now();
  FPicture->Assign(nullptr);
  VersionBuild.clear();
  VersionMajor.clear();
  VersionMinor.clear();
  VersionRelease.clear();
  FConnectionName.clear();
  InitString.clear();
  Name.clear();
  Password.clear();
  AcceptedPassword.clear();
}

void TktxReportOptions::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TktxReportOptions*>(source);
  if (!other)
    return;
  Author = other->Author;
  Compressed = other->Compressed;
  // Copied field to field, past SetConnectionName, so that copying options neither reads the
  // registry nor fires the report's OnConnectionString.
  FConnectionName = other->FConnectionName;
  CreateDate = other->CreateDate;
  FDescription->Assign(other->FDescription.get());
  InitString = other->InitString;
  LastChange = other->LastChange;
  Name = other->Name;
  // AcceptedPassword is not copied along: the receiving object checks the new password against its
  // own accepted and preset ones and may have to ask for it.
  Password = other->Password;
  FPicture->Assign(other->FPicture.get());
  VersionBuild = other->VersionBuild;
  VersionMajor = other->VersionMajor;
  VersionMinor = other->VersionMinor;
  VersionRelease = other->VersionRelease;
}

// The handler lives in a function-local static, built on first use, so another unit can assign it
// during its own static initialization whatever the order of the units. It is shared by all
// reports and stays empty until one is set.
TktxAskPasswordEvent& ktxAskPassword() {
  static TktxAskPasswordEvent ask;
  return ask;
}

// Tries the answers that need no user first: no password at all, one accepted earlier, or one
// preset by the host. Only then does it ask. On failure the error goes to the report, whose silent
// mode decides how it is shown, so a caller may meet an exception instead of false.
bool TktxReportOptions::VerifyPassword() {
  if (Password.empty() || Password == AcceptedPassword || Password == PresetPassword)
    return true;
  AnsiString entered;
  // The handler is tested before the call because calling an empty std::function throws. With no
  // handler, a dialog that returns false or a wrong entry, control falls through to the error.
  if (ktxAskPassword() && ktxAskPassword()(entered) && entered == Password) {
    // Remembered so that later checks pass without asking; a changed Password no longer matches it
    // and is asked for again.
    AcceptedPassword = Password;
    return true;
  }
  if (Report) {
    Report->Errors->Add("Invalid password");
    Report->ShowErrors();
  }
  return false;
}

// The name is stored in any case; the registry is searched only when the name is not empty and the
// report has an OnConnectionString handler. A handler set later is not told of a name stored
// earlier.
void TktxReportOptions::SetConnectionName(const AnsiString& value) {
  FConnectionName = value;
  if (value.empty() || !Report || !Report->OnConnectionString)
    return;
  const AnsiString key = ktxRegistryPath + "\\Connections";
  // Searched in this order: the machine's key before the user's, first under "Connections", then
  // under "ConnectionsTRM".
  const std::pair<HKEY, AnsiString> places[] = {{HKEY_LOCAL_MACHINE, key},
                                                {HKEY_CURRENT_USER, key},
                                                {HKEY_LOCAL_MACHINE, key + "TRM"},
                                                {HKEY_CURRENT_USER, key + "TRM"}};
  // The loop does not stop at the first hit. A name with a value in two of the places fires the
  // event twice, in the order above, so a handler must cope with up to four calls.
  for (const auto& [root, path] : places) {
    // A fresh object each round, so that no open key or root carries over from the place before.
    TRegistry registry;
    registry.SetRootKey(root);
    if (!registry.OpenKeyReadOnly(path))
      continue;
    const AnsiString connection = registry.ReadString(value);
    if (!connection.empty())
      Report->OnConnectionString(connection);
  }
}

// ---------------------------------------------------------------------------
// Dataset lists

TktxDataSetItem::TktxDataSetItem(TCollection* collection) : TCollectionItem(collection) {}

void TktxDataSetItem::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TktxDataSetItem*>(source)) {
    // As a dataset given to the item: this list's report hears of its end.
    SetDataSet(other->FDataSet);
    // SetDataSet has just set the name from the dataset, or emptied it when there is none. Copying
    // the source's own text afterwards keeps a name whose dataset was not found.
    FDataSetName = other->FDataSetName;
  }
}

void TktxDataSetItem::SetDataSet(TktxDataSet* value) {
  // The report hears of the dataset's end and drops the item.
  auto* list = dynamic_cast<TktxReportDataSets*>(Collection());
  if (value && list && list->Report)
    value->FreeNotification(list->Report);
  FDataSet = value;
  // The name is kept beside the pointer, but while a dataset is set DataSetName asks the dataset
  // itself, so a later rename shows at once.
  FDataSetName = value ? value->UserName() : AnsiString();
  if (list)
    list->ForgetNames();
}

AnsiString TktxDataSetItem::DataSetName() const {
  return FDataSet ? FDataSet->UserName() : FDataSetName;
}

// Stores the name and looks the dataset up through the report. When none is found the item holds
// just the name, which DataSetName goes on returning. Setting an item's present name again repeats
// the search; InheritFromTemplate does this after merging, when the report's datasets may have
// changed.
void TktxDataSetItem::SetDataSetName(const AnsiString& value) {
  if (auto* list = dynamic_cast<TktxReportDataSets*>(Collection()))
    list->ForgetNames();
  FDataSetName = value;
  if (value.empty()) {
    FDataSet = nullptr;
    return;
  }
  auto* list = dynamic_cast<TktxReportDataSets*>(Collection());
  if (list && list->Report) {
    FDataSet = list->Report->FindDataSet(FDataSet, value);
    if (FDataSet)
      FDataSet->FreeNotification(list->Report);
  }
}

TktxReportDataSets::TktxReportDataSets(TktxReport* report)
    : TCollection(CollectionItemClass<TktxDataSetItem>()), Report(report) {}

TktxDataSetItem* TktxReportDataSets::Add(TktxDataSet* dataSet) {
  auto* item = static_cast<TktxDataSetItem*>(TCollection::Add());
  item->SetDataSet(dataSet);
  return item;
}

// Compares pointers, so nullptr finds the first item that has no dataset, if there is one.
TktxDataSetItem* TktxReportDataSets::Find(TktxDataSet* dataSet) const {
  for (Integer i = 0; i < Count(); ++i)
    if (Items(i)->DataSet() == dataSet)
      return Items(i);
  return nullptr;
}

// A rename changes a dataset without touching this list, so neither Notify nor Update would hear
// of it. The counter is kept by the dataset class, not by this list, and a change in it since the
// last look-up drops both caches. Each cached look-up has to call this first.
void TktxReportDataSets::CheckNameChanges() const {
  if (FFoundNamesGeneration != TktxDataSet::NameChanges()) {
    ForgetNames();
    FFoundNamesGeneration = TktxDataSet::NameChanges();
  }
}

// Takes the first item whose dataset's user name matches without regard to case; items with no
// dataset are passed over, even when their stored name fits.
TktxDataSetItem* TktxReportDataSets::FindByName(const AnsiString& name) const {
  CheckNameChanges();
  if (const auto found = FFoundByName.find(name); found != FFoundByName.end())
    return found->second;
  TktxDataSetItem* item = nullptr;
  for (Integer i = 0; i < Count() && !item; ++i)
    if (Items(i)->DataSet() && AnsiSameText(Items(i)->DataSet()->UserName(), name))
      item = Items(i);
  // A miss is cached too, as nullptr, so a name that is no dataset costs one pass over the list
  // until the caches are dropped.
  FFoundByName.emplace(name, item);
  return item;
}

// Splits at the first dot followed by a quote and caches the result under the whole text. The
// reference returned points into that cache, so copy what is needed before changing the list or a
// dataset's name.
const TktxReportDataSets::TDataField& TktxReportDataSets::FindDataField(
    const AnsiString& complexName) const {
  CheckNameChanges();
  if (const auto found = FFoundDataFields.find(complexName); found != FFoundDataFields.end())
    return found->second;
  TDataField split;
  const size_t dot = complexName.find(".\"");
  if (dot != AnsiString::npos) {
    TktxDataSetItem* item = FindByName(complexName.substr(0, dot));
    split.DataSet = item ? item->DataSet() : nullptr;
    // For Orders."Price" the dot is at 6: the alias is the 6 characters before it, and the text
    // from 8 on is Price", whose closing quote is then removed. The last character is dropped
    // without a look at what it is.
    split.Field = complexName.substr(dot + 2);
    if (!split.Field.empty())
      split.Field.pop_back();
  }
  return FFoundDataFields.emplace(complexName, std::move(split)).first->second;
}

// The caches hold item pointers, so they must go whenever an item is added or removed, before the
// base class acts on the change.
void TktxReportDataSets::Notify(TCollectionItem* item, TCollectionNotification action) {
  ForgetNames();
  TCollection::Notify(item, action);
}

void TktxReportDataSets::Update(TCollectionItem* item) {
  ForgetNames();
  TCollection::Update(item);
}

void TktxReportDataSets::Initialize() {
  for (Integer i = 0; i < Count(); ++i)
    if (TktxDataSet* dataSet = Items(i)->DataSet()) {
      // Set before Initialize, so that the dataset already knows the running report while it
      // initializes.
      dataSet->ActiveReport = Report;
      dataSet->Initialize();
    }
}

void TktxReportDataSets::Finalize() {
  for (Integer i = 0; i < Count(); ++i)
    if (TktxDataSet* dataSet = Items(i)->DataSet())
      dataSet->Finalize();
}

// ---------------------------------------------------------------------------
// Styles

TktxStyleItem::TktxStyleItem(TCollection* collection)
    : TCollectionItem(collection),
      FFont(std::make_unique<TFont>()),
      FFrame(std::make_unique<TktxFrame>()) {
  FFont->SetName("Arial");
  FFont->SetSize(10);
  FFont->SetCharset(DEFAULT_CHARSET);
}

TktxStyleItem::~TktxStyleItem() = default;

void TktxStyleItem::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TktxStyleItem*>(source);
  // Unlike the options objects, a source of another class is not ignored here but handed to the
  // base class.
  if (!other)
    return TCollectionItem::Assign(source);
  FName = other->FName;
  Color = other->Color;
  FFont->Assign(other->FFont.get());
  FFrame->Assign(other->FFrame.get());
}

void TktxStyleItem::SetFrame(TktxFrame* value) {
  FFrame->Assign(value);
}

// Names are unique in the collection without regard to case. An item may be given its own name
// again or just a change of case, as Find then returns the item itself. The cast is unchecked: a
// style item may live only in a TktxStyles, or in no collection.
void TktxStyleItem::SetName(const AnsiString& value) {
  auto* styles = static_cast<TktxStyles*>(Collection());
  if (styles) {
    TktxStyleItem* other = styles->Find(value);
    if (other && other != this)
      throw Exception(GetResources()->Get("clDupName"));
  }
  FName = value;
}

// Takes the lowest free number: with Style1 and Style3 present the name is Style2. The name is
// written past SetName, since the loop has already shown it to be free.
void TktxStyleItem::CreateUniqueName() {
  auto* styles = static_cast<TktxStyles*>(Collection());
  Integer n = 1;
  while (styles && styles->Find("Style" + IntToStr(n)))
    ++n;
  FName = "Style" + IntToStr(n);
}

TktxStyles::TktxStyles(TktxReport* report)
    : TCollection(CollectionItemClass<TktxStyleItem>()), Report(report) {}

TktxStyleItem* TktxStyles::Find(const AnsiString& name) const {
  for (Integer i = 0; i < Count(); ++i)
    if (AnsiSameText(Items(i)->Name(), name))
      return Items(i);
  return nullptr;
}

void TktxStyles::GetList(TStrings* list) const {
  list->Clear();
  for (Integer i = 0; i < Count(); ++i)
    list->Add(Items(i)->Name());
}

// Sets each memo's style anew, so that changed style settings reach the memos. A memo naming a
// style that is no longer here has its style name emptied. Without a report there are no memos to
// visit.
void TktxStyles::Apply() {
  if (!Report)
    return;
  for (TktxComponent* obj : Report->AllObjects())
    if (auto* memo = dynamic_cast<TktxCustomMemoView*>(obj)) {
      const AnsiString name = memo->Style();
      memo->SetStyle(Find(name) ? name : AnsiString());
    }
}

void TktxStyles::SaveToXMLItem(TktxXMLItem* item) {
  item->Name = "style";
  // The attribute text starts with a blank because it follows the element's name directly. The
  // name is escaped, as it may hold quotes or other marks that XML reserves.
  item->Text = " Name=\"" + EscapeXMLText(Name) + "\"";
  TktxXMLSerializer serializer(nullptr);
  for (Integer i = 0; i < Count(); ++i) {
    TktxXMLItem* child = item->AddNewChild();
    child->Name = "item";
    child->Text = serializer.PropertiesToText(Items(i), "");
  }
}

// Replaces the present styles. Children with other element names are skipped, and Apply comes
// last, when every style has been read; earlier, memos whose style was still to come would lose
// its name.
void TktxStyles::LoadFromXMLItem(TktxXMLItem* item, bool oldFormat) {
  Clear();
  Name = item->GetAttribute("Name");
  TktxXMLSerializer serializer(nullptr);
  serializer.LegacyEncoding = oldFormat;
  for (Integer i = 0; i < item->GetChildCount(); ++i) {
    TktxXMLItem* child = item->GetChild(i);
    if (SameText(child->Name, "item"))
      serializer.ReadPersistent(nullptr, Add(), child->Text);
  }
  Apply();
}

void TktxStyles::SaveToStream(TStream* stream) {
  TktxXMLDocument document;
  document.AutoIndent = true;
  SaveToXMLItem(document.Root());
  document.SaveToStream(stream);
}

// The styles are cleared before the root is checked, so a document with another root element
// leaves the collection empty.
void TktxStyles::LoadFromStream(TStream* stream) {
  Clear();
  TktxXMLDocument document;
  document.LoadFromStream(stream);
  if (SameText(document.Root()->Name, "style"))
    LoadFromXMLItem(document.Root(), document.LegacyEncoding);
}

void TktxStyles::SaveToFile(const AnsiString& fileName) {
  // fmCreate empties a file that already exists, so its old contents are gone before the first
  // style is written.
  TFileStream stream(fileName, fmCreate);
  SaveToStream(&stream);
}

void TktxStyles::LoadFromFile(const AnsiString& fileName) {
  TFileStream stream(fileName, fmOpenRead);
  LoadFromStream(&stream);
}

// ---------------------------------------------------------------------------
// Style sheet

void TktxStyleSheet::Delete(Integer index) {
  Items(index);  // refuses a position the sheet does not have
  // The sheet owns its style sets, so erasing one destroys it; pointers to it from Add, Items or
  // Find must not be used afterwards.
  FItems.erase(FItems.begin() + index);
}

TktxStyles* TktxStyleSheet::Items(Integer index) const {
  if (index < 0 || index >= Count())
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  return FItems[size_t(index)].get();
}

// The set is made without a report, so loading it applies nothing to any memo. It reaches a report
// by being copied, as SetStyles does. The sheet keeps ownership of the pointer returned.
TktxStyles* TktxStyleSheet::Add() {
  FItems.push_back(std::make_unique<TktxStyles>(nullptr));
  return FItems.back().get();
}

TktxStyles* TktxStyleSheet::Find(const AnsiString& name) const {
  for (const auto& styles : FItems)
    if (AnsiSameText(styles->Name, name))
      return styles.get();
  return nullptr;
}

void TktxStyleSheet::GetList(TStrings* list) const {
  list->Clear();
  for (const auto& styles : FItems)
    list->Add(styles->Name);
}

// Adds one set for each "style" child, in document order. The old sets are dropped first, so a
// document whose root is not "stylesheet" leaves the sheet empty.
void TktxStyleSheet::LoadFromStream(TStream* stream) {
  Clear();
  TktxXMLDocument document;
  document.LoadFromStream(stream);
  TktxXMLItem* root = document.Root();
  if (!SameText(root->Name, "stylesheet"))
    return;
  for (Integer i = 0; i < root->GetChildCount(); ++i)
    if (SameText(root->GetChild(i)->Name, "style"))
      Add()->LoadFromXMLItem(root->GetChild(i), document.LegacyEncoding);
}

void TktxStyleSheet::LoadFromFile(const AnsiString& fileName) {
  TFileStream stream(fileName, fmOpenRead);
  LoadFromStream(&stream);
}
