// The prepared report file (kp3): the store's document with the report's
// outline settings and name, the source pages, the alias dictionary and
// the pictures added.
#include <algorithm>
#include <functional>

#include "platform/runtime/SysUtils.h"
#include "platform/runtime/TypInfo.h"
#include "report/engine/ktxDMPClass.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPreviewPages.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "report/engine/ktxXMLSerializer.h"

// Writes the prepared report out as one XML document and reads it back. Saving fills the report,
// source page, dictionary and picture sections from the live objects just before the write, and
// the last three are emptied again afterwards. Loading clears the store and then depends on its
// order: source pages come before the dictionary, whose entries point at objects on those pages by
// page index, and before the page elements are checked against the number of source pages. A load
// that throws leaves the store cleared, and refused pictures are reported only after a load that
// succeeded.
void RaiseDamagedPreparedReport(const AnsiString& what) {
  throw EktxDamagedPreparedReport(GetResources()->Get("clDamagedPreparedReport") + " " + what);
}

namespace {

const AnsiString kFormatError = "Invalid file format";

// The value of the one attribute name="..." that a dictionary entry holds.
AnsiString DictionarySourceName(const AnsiString& text) {
  // Seven characters are the least that fit: six up to and including the opening quote, one for
  // the closing quote. For name="Page0.Memo1", 18 characters long, the substring starts at 6 and
  // takes 11, giving Page0.Memo1.
  if (text.size() < 7 || text.compare(0, 6, "name=\"") != 0 || text.back() != '"')
    RaiseDamagedPreparedReport(text);
  return text.substr(6, text.size() - 7);
}

// A published property of obj by its dotted name ("PreviewOptions.Name");
// the holder and the property, or nullptr when it is not published.
PPropInfo DottedProperty(TObject* obj, const AnsiString& name, TObject*& holder) {
  holder = obj;
  AnsiString rest = name;
  for (size_t dot = rest.find('.'); dot != AnsiString::npos; dot = rest.find('.')) {
    // For PreviewOptions.OutlineWidth the first round moves holder from the report to its
    // PreviewOptions object and leaves OutlineWidth in rest. An object property that holds null is
    // caught here on the next round, or by the test after the loop.
    if (!holder || !IsPublishedProp(holder, rest.substr(0, dot)))
      return nullptr;
    holder = GetObjectProp(holder, rest.substr(0, dot));
    rest = rest.substr(dot + 1);
  }
  return holder && IsPublishedProp(holder, rest) ? GetPropInfo(holder, rest) : nullptr;
}

// Calls visit for item's elements and all below them.
void ForEachElement(const TktxXMLItem* item, const std::function<void(const TktxXMLItem*)>& visit) {
  for (Integer i = 0; i < item->GetChildCount(); ++i) {
    visit(item->GetChild(i));
    ForEachElement(item->GetChild(i), visit);
  }
}

// A property that is not published reads as "0", the same as one that is false.
AnsiString FlagText(TObject* obj, const AnsiString& name) {
  TObject* holder = nullptr;
  const PPropInfo prop = DottedProperty(obj, name, holder);
  return prop && GetOrdProp(holder, prop) != 0 ? "1" : "0";
}

}  // namespace

void TktxPreviewPages::SaveReportProperties() {
  TktxXMLItem* section = Section("report");
  // Cleared before the test for a report, so a store without one writes an empty section, which
  // LoadReportProperties passes over.
  section->Clear();
  if (!Report)
    return;
  TktxXMLItem* item = section->AddNewChild();
  item->Name = Report->ClassName();
  item->SetAttribute("DotMatrixReport", FlagText(Report, "DotMatrixReport"));
  item->SetAttribute("PreviewOptions.OutlineVisible",
                     FlagText(Report, "PreviewOptions.OutlineVisible"));
  TObject* holder = nullptr;
  PPropInfo prop = DottedProperty(Report, "PreviewOptions.OutlineWidth", holder);
  item->SetAttribute("PreviewOptions.OutlineWidth",
                     IntToStr(prop ? Integer(GetOrdProp(holder, prop)) : 120));
  prop = DottedProperty(Report, "ReportOptions.Name", holder);
  // SetAttribute escapes the text itself.
  item->SetAttribute("ReportOptions.Name", prop ? GetStrProp(holder, prop) : AnsiString());
}

void TktxPreviewPages::LoadReportProperties() {
  // FindChild, unlike Section, does not create the element, so a file without this section leaves
  // the report's settings as they are.
  const Integer at = FXMLDoc->Root()->FindChild("report");
  if (at < 0 || !Report)
    return;
  const TktxXMLItem* section = FXMLDoc->Root()->GetChild(at);
  if (section->GetChildCount() == 0)
    return;
  TktxXMLSerializer serializer(nullptr);
  serializer.LegacyEncoding = FXMLDoc->LegacyEncoding;
  serializer.Owner = Report;
  serializer.PropertiesFromText(section->GetChild(0)->Text, Report);
}

void TktxPreviewPages::SaveToStream(TStream* stream) {
  SaveReportProperties();
  TktxXMLItem* sourcePages = Section("sourcepages");
  sourcePages->Clear();
  // The order written here is what the number in a dictionary name such as Page0.Memo1 and in a
  // page element such as page0 refers to, so it must stay that of FSourcePages.
  for (auto& page : FSourcePages) {
    TktxXMLSerializer serializer(nullptr);
    serializer.WriteComponentTree(page.get(), true, false, sourcePages->AddNewChild());
  }
  TktxXMLItem* dictionary = Section("dictionary");
  dictionary->Clear();
  for (const AnsiString& alias : FDictionary.Aliases()) {
    TktxXMLItem* item = dictionary->AddNewChild();
    item->Name = alias;
    // DictionarySourceName takes this exact form apart on loading; change the two together.
    item->Text = "name=\"" + FDictionary.GetSourceName(alias) + "\"";
  }
  TktxXMLItem* pictures = Section("picturecache");
  FPictureCache.SaveToXML(pictures);
  const bool indent = FXMLDoc->AutoIndent;
  FXMLDoc->AutoIndent = false;
  TryFinally([&] { FXMLDoc->SaveToStream(stream); },
             [&] {
               FXMLDoc->AutoIndent = indent;
               // What the file needs besides the run's elements is made anew
               // for every save.
               sourcePages->Clear();
               dictionary->Clear();
               pictures->Clear();
             });
}

void TktxPreviewPages::SaveToFile(const AnsiString& fileName) {
  WriteFileInPlaceOf(fileName, [this](TStream* stream) { SaveToStream(stream); });
}

void TktxPreviewPages::LoadFromStream(TStream* stream, bool allowPartialLoading) {
  Clear();
  std::vector<AnsiString> unread;
  try {
    if (allowPartialLoading) {
      // The document reads unloaded pages back later from a copy it owns.
      auto copy = std::make_unique<TMemoryStream>();
      // Copies from the stream's current position to its end, so the document may start in the
      // middle of the caller's stream.
      copy->CopyFrom(stream, stream->Size() - stream->Position());
      copy->SetPosition(0);
      FXMLDoc->LoadFromStream(std::move(copy), true);
    } else {
      FXMLDoc->LoadFromStream(stream);
    }
    if (!SameText(FXMLDoc->Root()->Name, "preparedreport"))
      throw TktxInvalidXMLException(kFormatError);
    LoadReportProperties();
    LoadSourcePages(unread);
    LoadDictionary();
    // Run once the source pages are known, so that a page element naming a missing one fails the
    // load here and not later, when the page is first shown.
    CheckPageElements();
    TktxXMLItem* pictures = Section("picturecache");
    FPictureCache.LoadFromXML(pictures);
    pictures->Clear();
    // Pages of differences from the third on may leave memory again.
    TktxXMLItem* pages = Section("previewpages");
    // Index 2 is the third page, matching AddPage, which marks a page only when more than two
    // exist.
    for (Integer i = 2; i < pages->GetChildCount(); ++i)
      if (!IsStoredInFull(pages->GetChild(i)))
        pages->GetChild(i)->Unloadable = true;
    CurPage = GetCount() - 1;
  } catch (...) {
    // Nothing of a file that failed to load stays in the store.
    Clear();
    throw;
  }
  // Stands outside the try block, so a failure while showing messages does not clear a store that
  // has loaded.
  TellRefusedPictures(unread);
}

bool TktxPreviewPages::LoadFromFile(const AnsiString& fileName, bool exceptionIfNotFound) {
  const bool exists = FileExists(fileName);
  // A missing file either returns false with the store untouched or, when an exception is wanted,
  // goes on to the file stream, whose opening raises it.
  if (exists || exceptionIfNotFound) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream, false);
  }
  return exists;
}

void TktxPreviewPages::TellRefusedPictures(const std::vector<AnsiString>& unread) {
  std::vector<AnsiString> refusals;
  // Picture numbers start at 1, so the refusal for picture n is at refusals[n - 1].
  for (Integer number = 1; number <= FPictureCache.ItemCount(); ++number)
    refusals.push_back(FPictureCache.SizeRefusal(number));
  if (!Report ||
      (unread.empty() && std::all_of(refusals.begin(), refusals.end(),
                                     [](const AnsiString& refusal) { return refusal.empty(); })))
    return;
  TStringList lines;
  // A TStringList drops duplicates only while it is sorted, so sorting has to be on for a picture
  // repeated on many pages to be named once.
  lines.SetSorted(true);
  lines.SetDuplicates(dupIgnore);
  for (const AnsiString& line : unread)
    lines.Add(line);
  ForEachElement(PagesItem(), [&](const TktxXMLItem* element) {
    Integer number = 0;
    // The number comes from the file, so it is parsed and put to the cache before it is used as an
    // index into refusals.
    if (!TryStrToInt(element->GetAttribute("ImageIndex"), number) || !FPictureCache.Holds(number) ||
        refusals[size_t(number - 1)].empty())
      return;
    const TktxComponent* copy = SourceCopyOf(element);
    lines.Add(UnreadPictureText(copy ? copy->Name() : element->Name, refusals[size_t(number - 1)]));
  });
  if (lines.Count() == 0)
    return;
  // Earlier errors are dropped first, so the report shows the lines of this load alone.
  Report->Errors->Clear();
  Report->AppendErrors(&lines);
  Report->ShowErrors();
}

void TktxPreviewPages::LoadSourcePages(std::vector<AnsiString>& unread) {
  TktxXMLItem* sourcePages = Section("sourcepages");
  for (Integer i = 0; i < sourcePages->GetChildCount(); ++i) {
    TktxXMLItem* item = sourcePages->GetChild(i);
    std::unique_ptr<TktxReportPage> page;
    // The element's name decides the class; a name other than TktxDMPPage gives an ordinary report
    // page.
    if (SameText(item->Name, "TktxDMPPage"))
      page = std::make_unique<TktxDMPPage>(nullptr);
    else
      page = std::make_unique<TktxReportPage>(nullptr);
    TktxXMLSerializer serializer(nullptr);
    serializer.LegacyEncoding = FXMLDoc->LegacyEncoding;
    serializer.Owner = page.get();
    serializer.ReadComponentTree(page.get(), item);
    for (Integer line = 0; line < serializer.Errors.Count(); ++line)
      unread.push_back(serializer.Errors.Strings(line));
    // The base text is taken after the whole tree is read, since RebuildObjects later lays each
    // element's differences over it.
    for (TktxComponent* obj : page->AllObjects())
      ReplaceBaseName(obj);
    FSourcePages.push_back(std::move(page));
  }
  sourcePages->Clear();
}

void TktxPreviewPages::LoadDictionary() {
  TktxXMLItem* dictionary = Section("dictionary");
  for (Integer i = 0; i < dictionary->GetChildCount(); ++i) {
    const TktxXMLItem* item = dictionary->GetChild(i);
    const AnsiString sourceName = DictionarySourceName(item->Text);
    const size_t dot = sourceName.find('.');
    Integer pageIndex = -1;
    // For Page0.Memo1 the dot is at 5, so one character from position 4 gives page 0, and the rest
    // gives Memo1. The test for a missing dot must stay ahead of the subtraction, and the range
    // test ahead of the indexing below.
    if (sourceName.compare(0, 4, "Page") != 0 || dot == AnsiString::npos ||
        !TryStrToInt(sourceName.substr(4, dot - 4), pageIndex) || pageIndex < 0 ||
        pageIndex >= Integer(FSourcePages.size()))
      RaiseDamagedPreparedReport(sourceName);
    const AnsiString objectName = sourceName.substr(dot + 1, 255);
    FDictionary.Add(item->Name, sourceName,
                    FSourcePages[size_t(pageIndex)]->FindObject(objectName));
  }
  dictionary->Clear();
}
