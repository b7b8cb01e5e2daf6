/*
 * Keeps prepared pages as XML elements and turns them back into page objects on demand. At the
 * start of a run the template pages are copied, and each copied object gets an alias in the
 * dictionary; printed objects are then stored under that alias with only their differences from
 * the copy. GetPage reverses this and keeps recent pages in a cache. CurPage, counted from 0, is
 * the page that writing, cutting, anchors and outline items refer to. Source pages must be added
 * before the pages built on them, and FinishPreparing cuts the links to the template that the run
 * relies on.
 */
#include "report/engine/ktxPreviewPages.h"

#include <cmath>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/MathUtils.h"
#include "platform/runtime/SysUtils.h"
#include "platform/runtime/TypInfo.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPictureView.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxUtils.h"
#include "report/engine/ktxXMLSerializer.h"

namespace {

// UpdatePageDimensions divides by this, so a width of 793.7 pixels becomes about 210 mm.
constexpr Extended kPixelsPerMm = 3.77953L;

[[noreturn]] void ListIndexError(Integer index) {
  throw EListError("List index out of bounds (" + IntToStr(index) + ")");
}

// An attribute read as a number; absent, blank or damaged reads as 0.
Extended NumberAttr(const TktxXMLItem* item, const char* name) {
  const AnsiString value = item->GetAttribute(name);
  try {
    return Trim(value).empty() ? 0 : TextToFloat(value);
  } catch (const EConvertError&) {
    return 0;
  }
}

// Text that does not parse as a whole number, an empty one included, reads as 0.
Integer IntegerAttr(const TktxXMLItem* item, const char* name) {
  Integer value = 0;
  return TryStrToInt(Trim(item->GetAttribute(name)), value) ? value : 0;
}

// A page element bearing one of these names holds its objects in full; the other form, such as
// page3, names the source page that its objects differ from.
bool IsPageClassName(const AnsiString& name) {
  return SameText(name, "TktxReportPage") || SameText(name, "TktxDMPPage");
}

// False for null, so callers can pass the result of a dictionary lookup that found nothing.
bool IsObjectOf(const TObject* object, TClass cls) {
  return object && object->ClassType()->InheritsFrom(cls);
}

// The alias prefix of a source copy: "b" for a band, else the first letter
// of its base name in lower case.
AnsiString AliasPrefix(TktxComponent* copy) {
  if (IsObjectOf(copy, TktxBand::StaticClass()))
    return "b";
  const AnsiString base = copy->GetBaseName();
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // letters beyond ASCII give where char is signed.
  return base.empty() ? AnsiString("o")
                      : AnsiString(1, char(std::tolower(static_cast<unsigned char>(base[0]))));
}

// Frees the children of item from index from on.
void DeleteChildrenFrom(TktxXMLItem* item, Integer from) {
  // Deleting an item also takes it out of its parent, and the loop ends only because of that. The
  // index must not be negative.
  while (item->GetChildCount() > from)
    delete item->GetChild(item->GetChildCount() - 1);
}

// Moves the item and everything below it to the next page and adds delta to each top.
void ShiftSubtree(TktxXMLItem* item, Integer delta) {
  item->SetAttribute("page", IntToStr(IntegerAttr(item, "page") + 1));
  item->SetAttribute("top", IntToStr(IntegerAttr(item, "top") + delta));
  for (Integer i = 0; i < item->GetChildCount(); ++i)
    ShiftSubtree(item->GetChild(i), delta);
}

}  // namespace

// ---------------------------------------------------------------------------
// Dictionary

const TktxDictionary::TEntry* TktxDictionary::Find(const AnsiString& alias) const {
  // The spelling as written is tried first, which spares the upper-casing for the usual lookup;
  // the index that ignores case answers the rest.
  if (const auto exact = FExact.find(alias); exact != FExact.end())
    return &FSources[exact->second];
  const auto at = FIndex.find(AnsiUpperCase(alias));
  return at == FIndex.end() ? nullptr : &FSources[at->second];
}

void TktxDictionary::Add(const AnsiString& alias, const AnsiString& sourceName,
                         TktxComponent* obj) {
  const AnsiString key = AnsiUpperCase(alias);
  const size_t index = FSources.size();
  // insert_or_assign reports false when the key was already there. Adding B1 after b1 points the
  // upper-case key at the new entry, and the loop below turns the spelling b1 to it as well.
  const bool replaces = !FIndex.insert_or_assign(key, index).second;
  // An alias that differs from an earlier one only in case (a damaged
  // file) takes the earlier one's place for every spelling.
  if (replaces)
    for (auto& [spelling, entry] : FExact)
      if (AnsiUpperCase(spelling) == key)
        entry = index;
  FExact[alias] = index;
  FSources.push_back(TEntry{alias, sourceName, obj});
}

AnsiString TktxDictionary::AddUnique(const AnsiString& prefix, const AnsiString& sourceName,
                                     TktxComponent* obj) {
  const AnsiString alias = CreateUniqueName(prefix);
  Add(alias, sourceName, obj);
  return alias;
}

AnsiString TktxDictionary::CreateUniqueName(const AnsiString& prefix) const {
  auto known = [&](Integer n) { return Find(prefix + IntToStr(n)) != nullptr; };
  // Halving from 10000 finds a place to start near the numbers in use. With b1 to b5 taken it goes
  // 10000, 5000 and so on down to 9 and 4, stops at 4 because b4 is known, and the scan then
  // returns b6. With nothing taken it stops at 1 and returns b1.
  Integer n = 10000;
  while (n > 1 && !known(n))
    n /= 2;
  // Aliases are only ever added, so the numbers found taken stay taken: the
  // scan skips the run it walked last time rather than walking it again.
  TKnownRun& run = FKnownRuns[prefix];
  const Integer start = n;
  // A run covers Start up to but not including End. With a run of 4 to 6, a scan at 4 jumps
  // straight to 6 and tests that.
  while (known(n))
    n = n >= run.Start && n < run.End ? run.End : n + 1;
  // A scan that began inside the run or right at its end lengthens it. One that began elsewhere
  // replaces it, since the numbers between the two are not known to be taken.
  if (start >= run.Start && start <= run.End) {
    run.End = std::max(run.End, n);
  } else {
    run.Start = start;
    run.End = n;
  }
  return prefix + IntToStr(n);
}

// Null for an unknown alias, which RebuildObjects takes to mean that the element's name is a class
// name.
TktxComponent* TktxDictionary::GetObject(const AnsiString& alias) const {
  const TEntry* entry = Find(alias);
  return entry ? entry->Obj : nullptr;
}

AnsiString TktxDictionary::GetSourceName(const AnsiString& alias) const {
  const TEntry* entry = Find(alias);
  return entry ? entry->SourceName : AnsiString();
}

void TktxDictionary::Clear() {
  // The runs have to go along with the aliases; a run left behind would make CreateUniqueName skip
  // numbers that are free again.
  FKnownRuns.clear();
  FIndex.clear();
  FExact.clear();
  FSources.clear();
}

std::vector<AnsiString> TktxDictionary::Aliases() const {
  std::vector<AnsiString> aliases;
  // Goes through the index and not FSources, so an entry that a later spelling replaced is left
  // out of a saved file.
  for (const auto& [key, index] : FIndex)
    aliases.push_back(FSources[index].Alias);
  return aliases;
}

// ---------------------------------------------------------------------------
// Outline

TktxOutline::TktxOutline(TktxPreviewPages* previewPages)
    : TktxCustomOutline(previewPages), FStore(previewPages) {}

// Looked up on each call and not kept, because the store's Clear empties the document this element
// lives in.
TktxXMLItem* TktxOutline::Root() {
  return FStore->Section("outline");
}

TktxXMLItem* TktxOutline::Current() {
  // A null FCurrent stands for the top level.
  return FCurrent ? FCurrent : Root();
}

Integer TktxOutline::GetCount() {
  return Current()->GetChildCount();
}

void TktxOutline::AddItem(const AnsiString& text, Integer top) {
  TktxXMLItem* item = Current()->AddNewChild();
  item->Name = "item";
  item->SetAttribute("text", EscapeXMLText(text));
  item->SetAttribute("page", IntToStr(FStore->CurPage));
  item->SetAttribute("top", IntToStr(top));
  // The new item becomes the current level, so the next AddItem nests under it unless LevelUp is
  // called in between.
  FCurrent = item;
}

void TktxOutline::LevelDown(Integer index) {
  FCurrent = Current()->GetChild(index);
}

void TktxOutline::LevelRoot() {
  FCurrent = nullptr;
}

void TktxOutline::LevelUp() {
  // Reaching the top is recorded as null, not as a pointer to the outline section. At the top
  // already, the call changes nothing.
  if (FCurrent)
    FCurrent = FCurrent->Parent() == Root() ? nullptr : FCurrent->Parent();
}

void TktxOutline::GetItem(Integer index, AnsiString& text, Integer& page, Integer& top) {
  const TktxXMLItem* item = Current()->GetChild(index);
  text = UnescapeXMLText(item->GetAttribute("text"));
  // A missing attribute leaves the caller's variable as it was, so page and top should be set
  // before the call.
  if (!item->GetAttribute("page").empty())
    page = IntegerAttr(item, "page");
  if (!item->GetAttribute("top").empty())
    top = IntegerAttr(item, "top");
}

void TktxOutline::ShiftItems(Integer from, Integer newTop) {
  TktxXMLItem* level = Current();
  // The item moved is the one after from, so -1, which GetCurPosition gives for an empty level,
  // selects the first item.
  if (from + 1 < 0 || from + 1 >= level->GetChildCount())
    return;
  TktxXMLItem* next = level->GetChild(from + 1);
  // The item's own top becomes newTop and its subtree keeps its distances: with top 700 and newTop
  // 50 the delta is -650, and a child at 720 lands at 70.
  ShiftSubtree(next, newTop - IntegerAttr(next, "top"));
}

Integer TktxOutline::GetCurPosition() {
  return Current()->GetChildCount() - 1;
}

// ---------------------------------------------------------------------------
// Store: creating, clearing, runs

TktxPreviewPages::TktxPreviewPages(TktxReport* report)
    : TktxCustomPreviewPages(report), FXMLDoc(std::make_unique<TktxXMLDocument>()) {
  // LoadFromStream refuses a document whose root has another name, case aside.
  FXMLDoc->Root()->Name = "preparedreport";
  Outline = std::make_unique<TktxOutline>(this);
}

TktxPreviewPages::~TktxPreviewPages() {
  FPageCache.clear();
  FSourcePages.clear();
}

// Creates the section when it is missing. Code that must not add one uses FindChild on the root
// instead.
TktxXMLItem* TktxPreviewPages::Section(const AnsiString& name) {
  return FXMLDoc->Root()->FindOrAddChild(name);
}

TktxXMLItem* TktxPreviewPages::PagesItem() {
  return Section("previewpages");
}

TktxXMLItem* TktxPreviewPages::PageItem(Integer index) {
  TktxXMLItem* pages = PagesItem();
  // An index outside the stored pages raises EListError, which the editing methods rely on for
  // their own argument.
  if (index < 0 || index >= pages->GetChildCount())
    ListIndexError(index);
  return pages->GetChild(index);
}

// The children of an unloaded page are not in memory, so code that reads or changes a page's
// objects has to get the element through here.
TktxXMLItem* TktxPreviewPages::LoadedPageItem(Integer index) {
  TktxXMLItem* item = PageItem(index);
  if (!item->Loaded)
    FXMLDoc->LoadItem(item);
  return item;
}

bool TktxPreviewPages::IsStoredInFull(const TktxXMLItem* pageItem) const {
  return IsPageClassName(pageItem->Name);
}

Integer TktxPreviewPages::SourcePageNumber(const TktxXMLItem* pageItem) {
  const AnsiString& name = pageItem->Name;
  Integer source = 0;
  // page12 gives 12. AddPage writes page-1 when it finds no source page, and that parses too, so
  // callers must check the range themselves.
  if (name.size() <= 4 || !SameText(name.substr(0, 4), "page") ||
      !TryStrToInt(name.substr(4), source))
    RaiseDamagedPreparedReport(name);
  return source;
}

void TktxPreviewPages::CheckPageElements() {
  TktxXMLItem* pages = PagesItem();
  for (Integer i = 0; i < pages->GetChildCount(); ++i) {
    const TktxXMLItem* item = pages->GetChild(i);
    if (IsStoredInFull(item))
      continue;
    const Integer source = SourcePageNumber(item);
    if (source < 0 || source >= Integer(FSourcePages.size()))
      RaiseDamagedPreparedReport(item->Name);
  }
}

Integer TktxPreviewPages::GetCount() {
  return PagesItem()->GetChildCount();
}

void TktxPreviewPages::Clear() {
  FPageCache.clear();
  // The serializer kept for rebuilding is dropped too, as its Owner may be one of the pages just
  // freed.
  FRebuildSerializer.reset();
  FSourcePages.clear();
  FXMLDoc->Clear();
  FDictionary.Clear();
  FPictureCache.Clear();
  // The outline's current item was part of the document cleared above, so the pointer to it must
  // be reset.
  Outline->LevelRoot();
  CurPage = -1;
  SizeEstimate = 0;
  LastY = 0;
  // -1 means that nothing stood in the store before the pass, which makes DiscardPassPages clear
  // whole sections.
  FMarkIndex = -1;
  FLogicalPageCounter = 0;
}

void TktxPreviewPages::Initialize() {
  // Copies the report's cache and folder settings to the picture cache and the document; call it
  // before the run adds pages.
  FPictureCache.SetUseFileCache(PictureCacheInFile());
  FPictureCache.SetTempDir(TempDir());
  FXMLDoc->TempDir = TempDir();
  ProgressStart();
}

void TktxPreviewPages::FinishPreparing() {
  LastY = 0;
  FPageCache.clear();
  // AddPage and BandExistsOnPage find their match through these links to the template, so they are
  // cut only once the run is over. The stored pages need just the copies.
  for (auto& page : FSourcePages) {
    page->SourceObject = nullptr;
    for (TktxComponent* obj : page->AllObjects())
      obj->SourceObject = nullptr;
  }
  ProgressStop();
}

// ---------------------------------------------------------------------------
// Source pages

void TktxPreviewPages::AddSourcePage(TktxReportPage* page) {
  std::unique_ptr<TktxReportPage> copy(
      static_cast<TktxReportPage*>(CreateObject(page->ClassType(), nullptr)));
  copy->Assign(page);
  copy->SetName(page->Name());
  // AddPage recognises the template page by this link.
  copy->SourceObject = page;
  TktxReportPage* target = copy.get();
  // Stored before its objects are copied, because its index becomes part of each object's source
  // name.
  FSourcePages.push_back(std::move(copy));
  const Integer pageIndex = Integer(FSourcePages.size()) - 1;
  const std::vector<TktxComponent*> children = page->Objects();
  for (TktxComponent* child : children)
    CopySourceObject(child, target, pageIndex);
}

void TktxPreviewPages::CopySourceObject(TktxComponent* templateObj, TktxComponent* ownerCopy,
                                        Integer pageIndex) {
  // An object that is not prepared is told so and skipped together with everything below it.
  if (!templateObj->ObjectStyle.Contains(osPrepared)) {
    templateObj->ExcludedFromPreview();
    return;
  }
  auto* copy = static_cast<TktxComponent*>(CreateObject(templateObj->ClassType(), ownerCopy));
  copy->Assign(templateObj);
  copy->SetName(templateObj->Name());
  RegisterCopy(templateObj, copy, pageIndex);
  const std::vector<TktxComponent*> children = templateObj->Objects();
  for (TktxComponent* child : children)
    CopySourceObject(child, copy, pageIndex);
}

void TktxPreviewPages::RegisterCopy(TktxComponent* templateObj, TktxComponent* copy,
                                    Integer pageIndex) {
  templateObj->SourceObject = copy;
  copy->SourceObject = templateObj;
  // The first band on the first page, named Data1 for example, gets alias b1 and source name
  // Page0.Data1.
  const AnsiString alias = FDictionary.AddUnique(
      AliasPrefix(copy), "Page" + IntToStr(pageIndex) + "." + copy->Name(), copy);
  if (auto* memo = ComponentAs<TktxCustomMemoView>(copy)) {
    // The copy lets go of its data before ReplaceBaseName runs, so the base text carries neither
    // the data set nor the field.
    memo->SetDataSet(nullptr);
    memo->DataField.clear();
  }
  ReplaceBaseName(copy);
  // AddObjectTree names an element by the alias of the printed object, so the template needs it as
  // well as the copy.
  templateObj->SourceAlias = alias;
  copy->SourceAlias = alias;
}

void TktxPreviewPages::ReplaceBaseName(TktxComponent* copy) {
  // Objects marked osWriteAll are stored with all their attributes, so the class name is base
  // enough. For others the base is the copy's full text, to which an element adds its differences.
  if (copy->ObjectStyle.Contains(osWriteAll)) {
    copy->BaseName = copy->ClassName();
  } else {
    TktxXMLSerializer serializer(nullptr);
    copy->BaseName = serializer.ComponentToText(copy);
  }
}

// For an object that came up during the run: its copy joins the last source page under a fresh
// name, so that later elements can refer to it by alias. Without source pages nothing happens, and
// the object is then stored in full.
void TktxPreviewPages::AddToSourcePage(TktxComponent* obj) {
  if (FSourcePages.empty())
    return;
  TktxReportPage* page = FSourcePages.back().get();
  const Integer pageIndex = Integer(FSourcePages.size()) - 1;
  auto* copy = static_cast<TktxComponent*>(CreateObject(obj->ClassType(), page));
  copy->Assign(obj);
  copy->CreateUniqueName();
  const AnsiString alias = FDictionary.AddUnique(
      AliasPrefix(copy), "Page" + IntToStr(pageIndex) + "." + copy->Name(), copy);
  ReplaceBaseName(copy);
  obj->SourceAlias = alias;
  copy->SourceAlias = alias;
  obj->SourceObject = copy;
}

// ---------------------------------------------------------------------------
// Pages and objects

void TktxPreviewPages::CheckMemory() {
  if (!UseFileCache() || SizeEstimate <= MaxMemBytes())
    return;
  TktxXMLItem* pages = PagesItem();
  // Starts at the last page but one, since the last may still be receiving objects, and stops at
  // the first page already unloaded, taking those before it to have gone in an earlier sweep.
  for (Integer i = pages->GetChildCount() - 2; i >= 0; --i) {
    TktxXMLItem* item = pages->GetChild(i);
    if (!item->Loaded)
      break;
    FXMLDoc->UnloadItem(item);
  }
  // The estimate counts what was added since the last sweep, not the size of the whole store.
  SizeEstimate = 0;
}

void TktxPreviewPages::AddPage(TktxReportPage* page) {
  TktxXMLItem* pages = PagesItem();
  CheckMemory();
  ++CurPage;
  // Unless apAdd is set, a page that already exists is written over: with three pages and CurPage
  // 0 the call just moves to page 1.
  if (CurPage < GetCount() && AddPageAction != apAdd)
    return;
  Integer source = -1;
  // The search runs to the end, so the latest copy wins when a template page was added more than
  // once.
  for (size_t i = 0; i < FSourcePages.size(); ++i)
    if (FSourcePages[i]->SourceObject == page)
      source = Integer(i);
  TktxXMLItem* item = pages->AddNewChild();
  item->Name = "page" + IntToStr(source);
  if (pages->GetChildCount() > 2)
    item->Unloadable = true;
  Progress(CurPage + 1);
  AddPageAction = apWriteOver;
  // With apAdd the new page goes to the end even if CurPage stood earlier, so CurPage is set again
  // from the count.
  CurPage = GetCount() - 1;
  NextLogicalPage();
}

void TktxPreviewPages::AddObject(TktxComponent* obj) {
  TktxXMLItem* pageItem = LoadedPageItem(CurPage);
  AddObjectTree(obj, pageItem, IsStoredInFull(pageItem));
}

void TktxPreviewPages::AddObjectTree(TktxComponent* obj, TktxXMLItem* parentItem,
                                     bool storedInFull) {
  // A hidden object takes its children with it, because the walk stops here.
  if (!obj->Visible() || !obj->ObjectStyle.Contains(osPrepared))
    return;
  TktxXMLItem* item = parentItem->AddNewChild();
  AnsiString text;
  // The element's name tells RebuildObjects how to read it: a class name comes with the full
  // attributes, an alias with differences only.
  if (!obj->SourceObject || storedInFull) {
    item->Name = obj->ClassName();
    text = FullAttrs(obj, nullptr);
  } else {
    item->Name = obj->SourceAlias;
    // The first pass of a double pass stores only what DiffBaseAttrs gives; the complete
    // difference is worked out in the pass that counts.
    if (!FinalPass())
      text = obj->DiffBaseAttrs(obj->SourceObject);
    else if (obj->ObjectStyle.Contains(osWriteAll))
      text = FullAttrs(obj, obj->SourceObject);
    else
      text = obj->Diff(obj->SourceObject);
  }
  size_t blanks = 0;
  // Compared as Byte, because a character above 127 would be negative as a signed char and be
  // stripped as a blank.
  while (blanks < text.size() && Byte(text[blanks]) <= ' ')
    ++blanks;
  text.erase(0, blanks);
  item->Text = std::move(text);
  // A rough measure, with 64 bytes allowed for each element besides its name and text; CheckMemory
  // compares it with the limit.
  SizeEstimate += 64 + Int64(item->Name.size()) + Int64(item->Text.size());
  const std::vector<TktxComponent*> children = obj->Objects();
  for (TktxComponent* child : children)
    AddObjectTree(child, item, storedInFull);
}

TktxReportPage* TktxPreviewPages::GetPage(Integer index) {
  if (GetCount() == 0)
    return nullptr;
  // While the engine runs a page may still grow, so the cache is not consulted and the page is
  // built anew.
  if (!EngineRunning()) {
    for (auto it = FPageCache.begin(); it != FPageCache.end(); ++it)
      if (it->Index == index) {
        // Moves the page to the front without touching the object, so pointers handed out earlier
        // stay valid.
        FPageCache.splice(FPageCache.begin(), FPageCache, it);
        return FPageCache.front().Page.get();
      }
  }
  TktxXMLItem* pageItem = PageItem(index);
  if (!pageItem->Loaded)
    FXMLDoc->LoadItem(pageItem);
  std::unique_ptr<TktxReportPage> page = RebuildPage(pageItem);
  page->AlignChildren();
  TktxReportPage* result = page.get();
  // The cache owns the page. The caller's pointer lasts only until the page is pushed out or an
  // edit clears the cache.
  CachePage(index, std::move(page));
  return result;
}

void TktxPreviewPages::CachePage(Integer index, std::unique_ptr<TktxReportPage> page) {
  FPageCache.push_front(TCachedPage{index, std::move(page)});
  // At least one page is kept even when the setting is 0, because GetPage returns a pointer to the
  // newest.
  while (FPageCache.size() > 1 && Integer(FPageCache.size()) > PagesInCache()) {
    const Integer dropped = FPageCache.back().Index;
    // Pages may have been removed since this one was cached, so the index is checked before its
    // element is looked up.
    if (UseFileCache() && dropped >= 0 && dropped < GetCount()) {
      TktxXMLItem* item = PagesItem()->GetChild(dropped);
      if (item->Unloadable)
        FXMLDoc->UnloadItem(item);
    }
    FPageCache.pop_back();
  }
}

TktxXMLSerializer& TktxPreviewPages::RebuildSerializer() {
  // One serializer serves all pages built from differences and is replaced only when the
  // document's encoding mode changes. Its errors are cleared on each call, so they concern the
  // latest page only.
  if (!FRebuildSerializer || FRebuildSerializer->LegacyEncoding != FXMLDoc->LegacyEncoding) {
    FRebuildSerializer = std::make_unique<TktxXMLSerializer>(nullptr);
    FRebuildSerializer->LegacyEncoding = FXMLDoc->LegacyEncoding;
  }
  FRebuildSerializer->Errors.Clear();
  return *FRebuildSerializer;
}

std::unique_ptr<TktxReportPage> TktxPreviewPages::RebuildPage(TktxXMLItem* pageItem) {
  std::unique_ptr<TktxReportPage> page;
  // A page stored in full needs no source page: the element's name is the class to create, and its
  // tree holds the rest.
  if (IsStoredInFull(pageItem)) {
    TktxXMLSerializer serializer(nullptr);
    serializer.LegacyEncoding = FXMLDoc->LegacyEncoding;
    page.reset(static_cast<TktxReportPage*>(CreateObject(pageItem->Name, nullptr)));
    serializer.Owner = page.get();
    serializer.ReadComponentTree(page.get(), pageItem);
    return page;
  }
  const Integer source = SourcePageNumber(pageItem);
  if (source < 0 || source >= Integer(FSourcePages.size()))
    ListIndexError(source);
  TktxReportPage* sourcePage = FSourcePages[size_t(source)].get();
  page.reset(static_cast<TktxReportPage*>(CreateObject(sourcePage->ClassType(), nullptr)));
  // The page's own properties come from the source page; the element supplies only the objects on
  // it.
  page->Assign(sourcePage);
  page->SetName(sourcePage->Name());
  TktxXMLSerializer& serializer = RebuildSerializer();
  serializer.Owner = page.get();
  RebuildObjects(pageItem, page.get(), serializer);
  return page;
}

void TktxPreviewPages::RebuildObjects(TktxXMLItem* item, TktxComponent* parent,
                                      TktxXMLSerializer& serializer) {
  for (Integer i = 0; i < item->GetChildCount(); ++i) {
    TktxXMLItem* element = item->GetChild(i);
    // A hit means that the name is an alias and the text holds differences from the copy's base
    // text. Otherwise the name is a class and the text is complete.
    TktxComponent* copy = FDictionary.GetObject(element->Name);
    TktxComponent* obj = nullptr;
    try {
      obj =
          copy ? serializer.CreateObjectFromBase(parent, copy->BaseName, element->Text)
               : serializer.CreateObjectFromText(parent, element->Name + " " + element->Text, true);
    } catch (const EClassNotFound& e) {
      serializer.Errors.Add(e.Message());  // the object is left out
      // Skips the recursion as well, so whatever lies below an object of an unknown class is left
      // out with it.
      continue;
    }
    if (!obj)
      continue;
    if (copy) {
      try {
        obj->SetName(copy->Name());
      } catch (const EComponentError&) {
        // A second object of the name under one parent stays unnamed.
      }
      // The picture the run stored, which may differ from the one the
      // template keeps; one the run emptied (no stored picture) stays empty.
      if (auto* picture = ComponentAs<TktxPictureView>(obj))
        FPictureCache.GetPicture(picture);
    }
    obj->SetParent(parent);
    RebuildObjects(element, obj, serializer);
  }
}

TPoint TktxPreviewPages::GetPageSize(Integer index) {
  if (index < 0 || index >= GetCount())
    return TPoint{0, 0};
  TktxXMLItem* pageItem = PageItem(index);
  TktxReportPage* page = nullptr;
  // Only a page stored in full has to be built to learn its size; one of differences takes it from
  // its source page, which spares loading and rebuilding.
  if (IsStoredInFull(pageItem)) {
    page = GetPage(index);
  } else {
    const Integer source = SourcePageNumber(pageItem);
    if (source < 0 || source >= Integer(FSourcePages.size()))
      return TPoint{0, 0};
    page = FSourcePages[size_t(source)].get();
  }
  return TPoint{Integer(Round(page->Width())), Integer(Round(page->Height()))};
}

// ---------------------------------------------------------------------------
// Editing pages

void TktxPreviewPages::AddEmptyPage(Integer index) {
  if (GetCount() == 0)
    return;
  TktxXMLItem* existing = PageItem(index);
  auto item = std::make_unique<TktxXMLItem>();
  // The new element shares the name of the page at index, hence its source page or class, but has
  // no objects. It is inserted before that page.
  item->Name = existing->Name;
  PagesItem()->InsertChild(index, item.release());
  // The pages behind the new one have moved up by one, so cached indexes no longer fit.
  FPageCache.clear();
}

void TktxPreviewPages::DeletePage(Integer index) {
  TktxXMLItem* item = PageItem(index);
  // The last remaining page is kept. An index out of range raises an error before this test is
  // reached.
  if (GetCount() > 1)
    delete item;
  FPageCache.clear();
}

void TktxPreviewPages::ModifyPage(Integer index, TktxReportPage* page) {
  TktxXMLItem* item = PageItem(index);
  item->Clear();
  item->Text.clear();
  TktxXMLSerializer serializer(nullptr);
  // The page is now stored in full under its class name, whatever form it had, so its objects no
  // longer depend on the dictionary.
  serializer.WriteComponentTree(page, true, false, item);
  // CachePage unloads only elements with this flag, so the edited page keeps its element when it
  // leaves the cache.
  item->Unloadable = false;
  // Marked as loaded so that GetPage does not read stored data over the edit.
  item->Loaded = true;
  FPageCache.clear();
}

// ---------------------------------------------------------------------------
// Cutting and pasting, bands on the page

Integer TktxPreviewPages::CutObjects(Integer position) {
  TktxXMLItem* cutted = Section("cutted");
  TktxXMLItem* pageItem = LoadedPageItem(CurPage);
  // AddChild takes the element away from the page, so the child at position is a different one
  // each round. A negative position moves nothing.
  while (pageItem->GetChildCount() > position && position >= 0)
    cutted->AddChild(pageItem->GetChild(position));
  return position;
}

void TktxPreviewPages::PasteObjects(Extended x, Extended y) {
  const Integer at = FXMLDoc->Root()->FindChild("cutted");
  if (at < 0)
    return;
  TktxXMLItem* cutted = FXMLDoc->Root()->GetChild(at);
  if (cutted->GetChildCount() > 0) {
    TktxXMLItem* pageItem = LoadedPageItem(CurPage);
    // Both offsets are worked out before the loop, which changes and moves that first element. If
    // it lies at 100 and y is 40, dy is -60, and an element at 130 goes to 70.
    const Extended dx = x - NumberAttr(cutted->GetChild(0), "l");
    const Extended dy = y - NumberAttr(cutted->GetChild(0), "t");
    while (cutted->GetChildCount() > 0) {
      TktxXMLItem* item = cutted->GetChild(0);
      item->SetAttribute("l", FloatToStr(NumberAttr(item, "l") + dx));
      item->SetAttribute("t", FloatToStr(NumberAttr(item, "t") + dy));
      pageItem->AddChild(item);
    }
  }
  delete cutted;
}

TktxComponent* TktxPreviewPages::SourceCopyOf(const TktxXMLItem* item) const {
  return FDictionary.GetObject(item->Name);
}

bool TktxPreviewPages::BandExistsOnPage(TktxBand* band) {
  if (CurPage < 0 || CurPage >= GetCount())
    return false;
  const bool pageFooter = IsObjectOf(band, TktxPageFooter::StaticClass());
  const bool columnFooter = IsObjectOf(band, TktxColumnFooter::StaticClass());
  TktxXMLItem* pageItem = LoadedPageItem(CurPage);
  for (Integer i = 0; i < pageItem->GetChildCount(); ++i) {
    const TktxComponent* copy = SourceCopyOf(pageItem->GetChild(i));
    if (!copy)
      continue;
    // This link to the template exists only during the run; FinishPreparing clears it.
    if (copy->SourceObject == band)
      return true;
    // One footer of a kind is enough: any page footer on the page answers for another page footer,
    // and column footers likewise.
    if ((pageFooter && IsObjectOf(copy, TktxPageFooter::StaticClass())) ||
        (columnFooter && IsObjectOf(copy, TktxColumnFooter::StaticClass())))
      return true;
  }
  return false;
}

Extended TktxPreviewPages::GetLastY(Extended x) {
  Extended result = 0;
  if (CurPage >= 0 && CurPage < GetCount()) {
    TktxXMLItem* pageItem = LoadedPageItem(CurPage);
    for (Integer i = 0; i < pageItem->GetChildCount(); ++i) {
      const TktxXMLItem* item = pageItem->GetChild(i);
      TktxComponent* copy = SourceCopyOf(item);
      // Page footers and overlays do not push the following bands down, so they are left out.
      if (!IsObjectOf(copy, TktxBand::StaticClass()) ||
          IsObjectOf(copy, TktxPageFooter::StaticClass()) ||
          IsObjectOf(copy, TktxOverlay::StaticClass()))
        continue;
      auto attrOr = [item](const char* name, Extended fallback) {
        // A missing attribute means no difference from the source copy, so the copy's own value is
        // used.
        return item->GetAttribute(name).empty() ? fallback : NumberAttr(item, name);
      };
      const Extended left = attrOr("l", copy->Left());
      // An x of 0 takes all bands. Any other x takes those starting at that left edge, plus page
      // headers and report titles, which count for every column. A band at 100 with height 20
      // gives 120.
      if (x == 0 || std::fabs(left - x) < 0.001L ||
          IsObjectOf(copy, TktxPageHeader::StaticClass()) ||
          IsObjectOf(copy, TktxReportTitle::StaticClass()))
        result = std::max(result, attrOr("t", copy->Top()) + attrOr("h", copy->Height()));
    }
  }
  // LastY stands in when no band was found, as on pages that AppendPagesFrom stored in full, whose
  // elements have class names and not aliases.
  return result == 0 && LastY != 0 ? LastY : result;
}

Integer TktxPreviewPages::GetCurPosition() {
  if (CurPage < 0 || CurPage >= GetCount())
    return 0;
  // The number of top-level elements, so that CutObjects given this value later takes just what
  // was added since.
  return LoadedPageItem(CurPage)->GetChildCount();
}

void TktxPreviewPages::UpdatePageDimensions(TktxReportPage* page, Extended width, Extended height) {
  for (auto& source : FSourcePages)
    if (source->SourceObject == page) {
      // The source page is changed, so every stored page that differs from it takes the new size;
      // the cache is cleared because it holds pages of the old one.
      SetCustomPaper(source.get(), width / kPixelsPerMm, height / kPixelsPerMm);
      FPageCache.clear();
      return;
    }
}

void TktxPreviewPages::AddPicture(TktxPictureView* picture) {
  FPictureCache.AddPicture(picture);
}

// ---------------------------------------------------------------------------
// Passes and logical page numbers

void TktxPreviewPages::MarkPassStart() {
  FMarkIndex = GetCount() - 1;
  if (FMarkIndex >= 0) {
    // The page and its object count are both noted, as the coming pass may go on writing on the
    // last existing page.
    FMarkObjectCount = LoadedPageItem(FMarkIndex)->GetChildCount();
    FMarkOutlineCount = Section("outline")->GetChildCount();
  }
  EndLogicalPageRun();
}

void TktxPreviewPages::DiscardPassPages() {
  // The outline's current level may be among what goes.
  Outline->LevelRoot();
  FPageCache.clear();
  if (FMarkIndex == -1) {
    TktxXMLItem* root = FXMLDoc->Root();
    for (Integer i = 0; i < root->GetChildCount(); ++i) {
      TktxXMLItem* section = root->GetChild(i);
      // Anchors and logical page numbers from the first pass stay, because the final pass needs
      // page numbers and totals that are known only at the end.
      if (!SameText(section->Name, "anchors") && !SameText(section->Name, "logicalpagenumbers"))
        section->Clear();
    }
  } else {
    TktxXMLItem* pages = PagesItem();
    // Pages from before the mark stay; the marked one is cut back to the objects it had.
    DeleteChildrenFrom(LoadedPageItem(FMarkIndex), FMarkObjectCount);
    DeleteChildrenFrom(pages, FMarkIndex + 1);
    DeleteChildrenFrom(Section("outline"), FMarkOutlineCount);
  }
  // Has to run before CurPage goes back, since it writes the totals walking down from CurPage to
  // the mark.
  EndLogicalPageRun();
  CurPage = FMarkIndex;
  SizeEstimate = 0;
}

TktxXMLItem* TktxPreviewPages::LogicalPageItem(Integer index) {
  TktxXMLItem* numbers = Section("logicalpagenumbers");
  return index >= 0 && index < numbers->GetChildCount() ? numbers->GetChild(index) : nullptr;
}

void TktxPreviewPages::NextLogicalPage() {
  // The final pass of a double pass uses the numbers that the first pass recorded.
  if (FinalPassOfDoublePass())
    return;
  ++FLogicalPageCounter;
  TktxXMLItem* item = Section("logicalpagenumbers")->AddNewChild();
  item->Name = "page";
  item->SetAttribute("n", IntToStr(FLogicalPageCounter));
}

void TktxPreviewPages::EndLogicalPageRun() {
  if (FinalPassOfDoublePass())
    return;
  // Walks back to the page numbered 1, where the run began. After pages numbered 1, 2 and 3 the
  // counter is 3, and all three get a total of 3. The mark keeps the walk from reaching earlier
  // reports' pages.
  for (Integer i = CurPage; i > FMarkIndex; --i) {
    TktxXMLItem* item = LogicalPageItem(i);
    if (!item)
      continue;
    item->SetAttribute("t", IntToStr(FLogicalPageCounter));
    if (item->GetAttribute("n") == "1")
      break;
  }
  FLogicalPageCounter = 0;
}

Integer TktxPreviewPages::GetLogicalPageNo() {
  const TktxXMLItem* item = LogicalPageItem(CurPage);
  // Without a recorded number it is counted from FirstPage: CurPage 4 with FirstPage 2 gives 3.
  return item ? IntegerAttr(item, "n") : CurPage - FirstPage + 1;
}

Integer TktxPreviewPages::GetLogicalTotalPages() {
  const TktxXMLItem* item = LogicalPageItem(CurPage);
  if (item)
    return IntegerAttr(item, "t");
  return (Engine ? Engine->TotalPages : 0) - FirstPage;
}

// ---------------------------------------------------------------------------
// Anchors

void TktxPreviewPages::AddAnchor(const AnsiString& text) {
  TktxXMLItem* item = Section("anchors")->AddNewChild();
  item->Name = "item";
  item->SetAttribute("text", EscapeXMLText(text));
  // Stored counting from 0; GetAnchorPage adds the 1.
  item->SetAttribute("page", IntToStr(CurPage));
  item->SetAttribute("top", IntToStr(Engine ? Integer(Round(Engine->CurY)) : 0));
}

TktxXMLItem* TktxPreviewPages::FindAnchor(const AnsiString& text) {
  TktxXMLItem* anchors = Section("anchors");
  // Searched from the end, so the newest anchor of a text wins. In a double pass the first pass's
  // anchors are still there, and the final pass's own take precedence once added.
  for (Integer i = anchors->GetChildCount() - 1; i >= 0; --i) {
    TktxXMLItem* item = anchors->GetChild(i);
    if (AnsiCompareText(UnescapeXMLText(item->GetAttribute("text")), text) == 0)
      return item;
  }
  return nullptr;
}

Integer TktxPreviewPages::GetAnchorPage(const AnsiString& text) {
  const TktxXMLItem* item = FindAnchor(text);
  // An unknown text gives page 1.
  return item ? IntegerAttr(item, "page") + 1 : 1;
}

Integer TktxPreviewPages::GetLastAnchorIndex() {
  return Section("anchors")->GetChildCount() - 1;
}

void TktxPreviewPages::ShiftAnchors(Integer from, Integer newTop) {
  TktxXMLItem* anchors = Section("anchors");
  // Meant to be given an earlier result of GetLastAnchorIndex; the -1 of an empty list then
  // selects the first anchor.
  if (from + 1 < 0 || from + 1 >= anchors->GetChildCount())
    return;
  // Taken once from the first anchor moved, before the loop changes it. With top 600 and newTop 40
  // the delta is -560, so an anchor at 650 goes to 90.
  const Integer delta = newTop - IntegerAttr(anchors->GetChild(from + 1), "top");
  for (Integer i = from + 1; i < anchors->GetChildCount(); ++i) {
    TktxXMLItem* item = anchors->GetChild(i);
    item->SetAttribute("page", IntToStr(IntegerAttr(item, "page") + 1));
    item->SetAttribute("top", IntToStr(IntegerAttr(item, "top") + delta));
  }
}

// ---------------------------------------------------------------------------
// The report's settings

bool TktxPreviewPages::UseFileCache() const {
  return Report && Report->EngineOptions()->UseFileCache;
}

Int64 TktxPreviewPages::MaxMemBytes() const {
  // Widened before multiplying, since 2048 MB already exceeds a 32-bit integer.
  return Int64(Report ? Report->EngineOptions()->MaxMemSize : 10) * 1024 * 1024;
}

Integer TktxPreviewPages::PagesInCache() const {
  return Report ? Report->PreviewOptions()->PagesInCache : 50;
}

bool TktxPreviewPages::PictureCacheInFile() const {
  return Report && Report->PreviewOptions()->PictureCacheInFile;
}

AnsiString TktxPreviewPages::TempDir() const {
  return Report ? Report->EngineOptions()->TempDir : AnsiString();
}

bool TktxPreviewPages::EngineRunning() const {
  return Engine && Engine->Running;
}

bool TktxPreviewPages::FinalPass() const {
  // True as well outside a run and in a run of one pass; it is false only during the first pass of
  // a double pass.
  return !Engine || !Engine->Running || !Engine->DoublePass() || Engine->FinalPass;
}

bool TktxPreviewPages::FinalPassOfDoublePass() const {
  // Stricter than FinalPass: a run of one pass gives false here, so its logical page numbers do
  // get recorded.
  return Engine && Engine->Running && Engine->DoublePass() && Engine->FinalPass;
}

void TktxPreviewPages::ProgressStart() {
  if (Report)
    Report->NotifyProgressStart(ptRunning);
}

void TktxPreviewPages::Progress(Integer page) {
  if (Report)
    Report->NotifyProgress(ptRunning, page);
}

void TktxPreviewPages::ProgressStop() {
  if (Report)
    Report->NotifyProgressStop(ptRunning);
}

// Expects millimetres, which is why UpdatePageDimensions converts its pixels first.
void TktxPreviewPages::SetCustomPaper(TktxReportPage* page, Extended width, Extended height) {
  page->SetPaperSize(256);
  page->SetPaperWidth(width);
  page->SetPaperHeight(height);
}

// ---------------------------------------------------------------------------
// Appending another report's pages

void TktxPreviewPages::AppendPagesFrom(TktxReport* report) {
  auto* other = dynamic_cast<TktxPreviewPages*>(report->PreviewPages());
  if (!other || other == this)
    return;
  // Taken before pages are added, as the page numbers of the other report's anchors and outline
  // are shifted by it: with 5 pages here, its page 2 becomes 7.
  const Integer start = GetCount();
  for (Integer i = 0; i < other->GetCount(); ++i) {
    TktxReportPage* page = other->GetPage(i);
    TktxXMLSerializer serializer(nullptr);
    // Stored in full because the other store's aliases mean nothing in this dictionary.
    serializer.WriteComponentTree(page, true, false, PagesItem()->AddNewChild());
  }
  TktxXMLItem* anchors = Section("anchors");
  const TktxXMLItem* otherAnchors = other->Section("anchors");
  for (Integer i = 0; i < otherAnchors->GetChildCount(); ++i) {
    const TktxXMLItem* from = otherAnchors->GetChild(i);
    TktxXMLItem* item = anchors->AddNewChild();
    item->Name = from->Name;
    // The text is copied as it stands, already escaped; only the page attribute is then replaced.
    item->Text = from->Text;
    item->SetAttribute("page", IntToStr(IntegerAttr(from, "page") + start));
  }
  CopyOutline(other->Section("outline"), start);
  if (other->GetCount() > 0) {
    // GetLastY works on the current page, so the other store is moved to its last page for the
    // call and left with no current page afterwards.
    other->CurPage = other->GetCount() - 1;
    LastY = other->GetLastY(0);
    other->CurPage = -1;
  }
  // Pages added later follow the appended ones.
  CurPage = GetCount() - 1;
  FPageCache.clear();
}

void TktxPreviewPages::CopyOutline(const TktxXMLItem* from, Integer start) {
  for (Integer i = 0; i < from->GetChildCount(); ++i) {
    const TktxXMLItem* item = from->GetChild(i);
    // AddItem takes the page from CurPage, so it is set for each item; AppendPagesFrom sets the
    // real value again at the end.
    CurPage = start + IntegerAttr(item, "page");
    // Unescaped first, because AddItem escapes the text again.
    Outline->AddItem(UnescapeXMLText(item->GetAttribute("text")), IntegerAttr(item, "top"));
    CopyOutline(item, start);
    // AddItem made the copied item the current level, so its children went under it; this returns
    // to the level of its siblings.
    Outline->LevelUp();
  }
}
