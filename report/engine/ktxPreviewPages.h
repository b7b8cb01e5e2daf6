// The store of a report run's prepared pages. Every template object is
// copied once into a source page; each object the engine places on a
// prepared page is kept only as an XML element named by the source copy's
// alias, whose attributes are the differences from that copy. Pages are
// rebuilt into objects on demand and kept in a small cache of recently used
// pages; finished pages may move to a temporary file. The same document,
// with the source pages, the alias dictionary and the pictures added, is
// the prepared report file (kp3).
#pragma once

#include <list>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "report/engine/ktxClass.h"
#include "report/engine/ktxPictureCache.h"
#include "report/engine/ktxXML.h"

class TktxPreviewPages;
class TktxXMLSerializer;

// Raised inside an export when the report is terminated; ends the export
// quietly.
RUNTIME_EXCEPTION(EExportTerminated, Exception)

// Raised when a prepared report read from a file does not hold together;
// the message says in Russian what is wrong.
RUNTIME_EXCEPTION(EktxDamagedPreparedReport, Exception)
[[noreturn]] void RaiseDamagedPreparedReport(const AnsiString& what);

// Aliases of the source copies ("m1", "b12") with their source names
// ("Page0.Memo1") and objects; aliases compare without regard to case.
class TktxDictionary {
 public:
  void Add(const AnsiString& alias, const AnsiString& sourceName, TktxComponent* obj);
  // Registers obj under a new alias of the prefix, which it returns.
  AnsiString AddUnique(const AnsiString& prefix, const AnsiString& sourceName, TktxComponent* obj);
  // A free alias of the prefix.
  AnsiString CreateUniqueName(const AnsiString& prefix) const;
  // nullptr / empty when the alias is unknown.
  TktxComponent* GetObject(const AnsiString& alias) const;
  AnsiString GetSourceName(const AnsiString& alias) const;
  void Clear();
  // The aliases in sorted order.
  std::vector<AnsiString> Aliases() const;

 private:
  struct TEntry {
    AnsiString Alias;
    AnsiString SourceName;
    TktxComponent* Obj = nullptr;
  };
  const TEntry* Find(const AnsiString& alias) const;
  // By upper-cased alias.
  std::map<AnsiString, size_t> FIndex;
  // By the alias as written, the entry FIndex gives for it: page elements
  // name their source copies as the dictionary does, so most lookups need
  // no upper-casing.
  std::unordered_map<AnsiString, size_t> FExact;
  std::vector<TEntry> FSources;
  // Per prefix, numbers [Start, End) known to be taken.
  struct TKnownRun {
    Integer Start = 0;
    Integer End = 0;
  };
  mutable std::unordered_map<AnsiString, TKnownRun> FKnownRuns;
};

// The outline of prepared pages on the store's "outline" element; the
// current level is an element.
class TktxOutline : public TktxCustomOutline {
  RUNTIME_CLASS(TktxOutline, TktxCustomOutline)
 public:
  explicit TktxOutline(TktxPreviewPages* previewPages);

  Integer GetCount() override;
  // Appends an entry on the current page at top and makes it the current
  // level (the caller goes back with LevelUp).
  void AddItem(const AnsiString& text, Integer top) override;
  void LevelDown(Integer index) override;
  void LevelRoot() override;
  void LevelUp() override;
  void GetItem(Integer index, AnsiString& text, Integer& page, Integer& top) override;
  // Moves the entry after from (a GetCurPosition mark) and its descendants
  // to the next page at newTop.
  void ShiftItems(Integer from, Integer newTop) override;
  // The index of the last entry of the current level; -1 when empty.
  Integer GetCurPosition() override;

 private:
  TktxXMLItem* Root();
  TktxXMLItem* Current();
  TktxPreviewPages* FStore;
  TktxXMLItem* FCurrent = nullptr;
};

class TktxPreviewPages : public TktxCustomPreviewPages {
 public:
  explicit TktxPreviewPages(TktxReport* report);
  ~TktxPreviewPages() override;

  Integer GetCount() override;
  TktxReportPage* GetPage(Integer index) override;
  TPoint GetPageSize(Integer index) override;
  void Clear() override;
  void Initialize() override;
  void AddObject(TktxComponent* obj) override;
  void AddPage(TktxReportPage* page) override;
  void AddSourcePage(TktxReportPage* page) override;
  void AddToSourcePage(TktxComponent* obj) override;
  void MarkPassStart() override;
  void DiscardPassPages() override;
  // Moves the current page's objects from position on aside; returns
  // position.
  Integer CutObjects(Integer position) override;
  void FinishPreparing() override;
  void NextLogicalPage() override;
  void EndLogicalPageRun() override;
  void PasteObjects(Extended x, Extended y) override;
  void ShiftAnchors(Integer from, Integer newTop) override;
  void AddPicture(TktxPictureView* picture) override;
  bool BandExistsOnPage(TktxBand* band) override;
  Integer GetCurPosition() override;
  Integer GetLastAnchorIndex() override;
  Extended GetLastY(Extended x) override;
  Integer GetLogicalPageNo() override;
  Integer GetLogicalTotalPages() override;
  void AddEmptyPage(Integer index) override;
  void DeletePage(Integer index) override;
  void ModifyPage(Integer index, TktxReportPage* page) override;
  void DrawPage(Integer index, TCanvas* canvas, Extended scaleX, Extended scaleY, Extended offsetX,
                Extended offsetY) override;
  void MouseOverPage(Integer index, Integer x, Integer y, TMouseButton button, TShiftState shift,
                     Extended scale, Extended offsetX, Extended offsetY, bool click,
                     TCursor& cursor, bool doubleClick) override;
  void AppendPagesFrom(TktxReport* report) override;
  void LoadFromStream(TStream* stream, bool allowPartialLoading = false) override;
  void SaveToStream(TStream* stream) override;
  bool LoadFromFile(const AnsiString& fileName, bool exceptionIfNotFound = false) override;
  void SaveToFile(const AnsiString& fileName) override;
  bool Print() override;
  bool Export(TktxCustomExportFilter* filter) override;

  // The source page that belongs to template page gets a custom paper of
  // the size in pixels.
  void UpdatePageDimensions(TktxReportPage* page, Extended width, Extended height) override;
  // Anchors: targets of "#name" links and of the script's GetAnchorPage.
  void AddAnchor(const AnsiString& text);
  // The anchor's element, searched from the newest; nullptr when unknown.
  TktxXMLItem* FindAnchor(const AnsiString& text);
  // One-based page of the anchor; 1 when unknown.
  Integer GetAnchorPage(const AnsiString& text);

  TktxXMLDocument* Document() const { return FXMLDoc.get(); }
  TktxDictionary* Dictionary() { return &FDictionary; }
  TktxPictureCache* PictureCache() { return &FPictureCache; }
  const std::vector<std::unique_ptr<TktxReportPage>>& SourcePages() const { return FSourcePages; }
  // The element of the top-level section of the name, made on first use.
  TktxXMLItem* Section(const AnsiString& name);
  // Drops every rebuilt page.
  void ClearPageCache() { FPageCache.clear(); }

  // Bytes of elements added since the last memory check.
  Int64 SizeEstimate = 0;
  // The bottom taken over from appended pages, 0 otherwise.
  Extended LastY = 0;
  // Handed to text objects while pages are drawn.
  Integer CopyNo = 0;
  Extended PrintScale = 1;

 private:
  struct TCachedPage {
    Integer Index = 0;
    std::unique_ptr<TktxReportPage> Page;
  };
  TktxXMLItem* PagesItem();
  TktxXMLItem* PageItem(Integer index);
  // The page element with its objects in memory: a page that went to the
  // temporary file comes back before it is written to, counted or cut.
  TktxXMLItem* LoadedPageItem(Integer index);
  bool IsStoredInFull(const TktxXMLItem* pageItem) const;
  // The source page index of a page element of differences ("page0"); a
  // damaged name raises EktxDamagedPreparedReport.
  static Integer SourcePageNumber(const TktxXMLItem* pageItem);
  // Every page element names a source page there is, or is stored in full.
  void CheckPageElements();
  void CheckMemory();
  void CopySourceObject(TktxComponent* templateObj, TktxComponent* ownerCopy, Integer pageIndex);
  void RegisterCopy(TktxComponent* templateObj, TktxComponent* copy, Integer pageIndex);
  // The copy's full attribute text (or its class name) as its base.
  static void ReplaceBaseName(TktxComponent* copy);
  void AddObjectTree(TktxComponent* obj, TktxXMLItem* parentItem, bool storedInFull);
  std::unique_ptr<TktxReportPage> RebuildPage(TktxXMLItem* pageItem);
  // The serializer that rebuilds every page of differences: the source
  // copies' base texts it has read serve all the pages.
  TktxXMLSerializer& RebuildSerializer();
  void RebuildObjects(TktxXMLItem* item, TktxComponent* parent, TktxXMLSerializer& serializer);
  void CachePage(Integer index, std::unique_ptr<TktxReportPage> page);
  // The source copy of an object element, or nullptr.
  TktxComponent* SourceCopyOf(const TktxXMLItem* item) const;
  TktxXMLItem* LogicalPageItem(Integer index);
  // The outline entries of from and below, moved by start pages.
  void CopyOutline(const TktxXMLItem* from, Integer start);
  void ExportRun(TktxCustomExportFilter* filter, const std::vector<Integer>& pages);
  void ExportPage(TktxCustomExportFilter* filter, Integer index, const std::vector<Integer>& pages,
                  TCanvas* measure);
  void ExportObject(TktxCustomExportFilter* filter, TktxComponent* obj, TCanvas* measure);
  // Adds to unread what the source pages hold that cannot be read, such as
  // a picture stored whole on them that is beyond a report's size.
  void LoadSourcePages(std::vector<AnsiString>& unread);
  void LoadDictionary();
  // Tells the report which objects of the loaded pages keep a picture
  // beyond a report's size, which their pages show without it, and the
  // unread lines of the source pages.
  void TellRefusedPictures(const std::vector<AnsiString>& unread);
  void SaveReportProperties();
  void LoadReportProperties();

  // The report's settings and notices the store follows.
  bool UseFileCache() const;
  Int64 MaxMemBytes() const;
  Integer PagesInCache() const;
  bool PictureCacheInFile() const;
  AnsiString TempDir() const;
  bool EngineRunning() const;
  // Not in a first pass of a double-pass run (that one stores only the
  // base differences).
  bool FinalPass() const;
  // The final pass of a double-pass run keeps the first pass's numbering.
  bool FinalPassOfDoublePass() const;
  void ProgressStart();
  void Progress(Integer page);
  void ProgressStop();
  static void SetCustomPaper(TktxReportPage* page, Extended width, Extended height);

  std::unique_ptr<TktxXMLDocument> FXMLDoc;
  std::vector<std::unique_ptr<TktxReportPage>> FSourcePages;
  TktxDictionary FDictionary;
  std::list<TCachedPage> FPageCache;
  std::unique_ptr<TktxXMLSerializer> FRebuildSerializer;
  TktxPictureCache FPictureCache;
  Integer FMarkIndex = -1;
  Integer FMarkObjectCount = 0;
  Integer FMarkOutlineCount = 0;
  Integer FLogicalPageCounter = 0;
};
