// Helpers of the PDF export tests: report pages built in code, the export
// driven page by page into a temporary folder, and a store of prepared pages
// that offers only an outline.
#pragma once

#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/CodePages.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/output/ktxExportPDF.h"

// An A4 page, 10 mm margins.
inline std::unique_ptr<TktxReportPage> MakeA4Page() {
  // The null passed here leaves the page with this unique_ptr as its owner, so it has to outlive
  // the export and every view added to it.
  auto page = std::make_unique<TktxReportPage>(nullptr);
  page->PaperWidth = 210;
  page->PaperHeight = 297;
  page->LeftMargin = page->TopMargin = page->RightMargin = page->BottomMargin = 10;
  // Bounds are in report pixels at 96 dpi: 210 / 25.4 * 96 = 793.7, taken as 794, and 297 mm gives
  // 1123. At 0.75 points a pixel that is the 595.5 x 842.25 points the tests expect.
  page->SetBounds(0, 0, 794, 1123);
  return page;
}

// The pointer is for setting the view up further: the view is built on the page, and callers don't
// delete it.
template <class View>
View* AddView(TktxReportPage* page, Extended left, Extended top, Extended width, Extended height) {
  auto* view = new View(page);
  view->SetBounds(left, top, width, height);
  return view;
}

// Takes UTF-8, unlike the _a literals used for URLs and file names. Font and size are fixed here
// because tests compare exact operators such as "/F0 12 Tf".
inline TktxMemoView* AddMemo(TktxReportPage* page, const char* utf8Text, Extended left,
                             Extended top, Extended width = 400, Extended height = 40) {
  auto* memo = AddView<TktxMemoView>(page, left, top, width, height);
  memo->SetText(Utf8Decode(utf8Text));
  memo->Font()->SetName("Arial");
  memo->Font()->SetSize(12);
  return memo;
}

// Exports the pages through the filter as the export driving does.
inline void ExportPages(TktxPDFExport& filter, const std::vector<TktxReportPage*>& pages) {
  // A failed assertion returns from this helper only, so the calling test goes on; the macro also
  // requires the function to return void.
  ASSERT_TRUE(filter.Start());
  for (size_t i = 0; i < pages.size(); ++i) {
    // The number is the position in the vector from 0, not the report page: with PageNumbers
    // "2-3", report page 2 goes in as 0.
    filter.StartPage(pages[i], Integer(i));
    // Walks a copy, so the loop stays valid even if exporting an object changes the page's own
    // list.
    for (TktxComponent* obj : std::vector<TktxComponent*>(pages[i]->AllObjects()))
      filter.ExportObject(obj);
    filter.FinishPage(pages[i], Integer(i));
  }
  // Skipped when a call above throws.
  filter.Finish();
}

inline std::string ReadFileBytes(const std::string& path) {
  // Binary mode keeps "\r\n" and the file size exact, as the tests compare both. A file that can't
  // be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// How often needle occurs in text.
inline size_t CountOf(const std::string& text, const std::string& needle) {
  size_t count = 0;
  // Moves on by one character, so overlapping matches count: "aa" occurs twice in "aaa".
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
    ++count;
  return count;
}

// An outline of fixed entries: (level, title, page, top), in pre-order.
class TTestOutline : public TktxCustomOutline {
 public:
  // Level and Page count from 0; Top is in report pixels, so 100 on an 842.25 point page becomes
  // 842.25 - 75, written as 767.
  struct TEntry {
    Integer Level;
    AnsiString Title;
    Integer Page;
    Integer Top;
  };
  explicit TTestOutline(std::vector<TEntry> entries)
      : TktxCustomOutline(nullptr), FEntries(std::move(entries)) {}

  Integer GetCount() override { return Integer(Children().size()); }
  void AddItem(const AnsiString&, Integer) override {}
  // The index counts among the current entry's children and must be below GetCount(), as it isn't
  // checked; the path keeps the position in FEntries instead.
  void LevelDown(Integer index) override { FPath.push_back(Children()[size_t(index)]); }
  void LevelRoot() override { FPath.clear(); }
  // Needs a LevelDown before it: popping an empty path is undefined.
  void LevelUp() override { FPath.pop_back(); }
  void GetItem(Integer index, AnsiString& text, Integer& page, Integer& top) override {
    const TEntry& e = FEntries[Children()[size_t(index)]];
    text = e.Title;
    page = e.Page;
    top = e.Top;
  }
  void ShiftItems(Integer, Integer) override {}
  Integer GetCurPosition() override { return 0; }

 private:
  // Indexes of the entries directly under the current one.
  std::vector<size_t> Children() const {
    std::vector<size_t> result;
    const Integer level = Integer(FPath.size());
    // Levels 0, 1, 1, 0 give {0, 3} at the root. After LevelDown(0) the scan starts at 1 with
    // level 1, takes 1 and 2, and stops at 3.
    const size_t from = FPath.empty() ? 0 : FPath.back() + 1;
    for (size_t i = from; i < FEntries.size(); ++i) {
      // A shallower entry ends the subtree; deeper ones are passed over, since they belong to a
      // child.
      if (FEntries[i].Level < level)
        break;
      if (FEntries[i].Level == level)
        result.push_back(i);
    }
    return result;
  }
  std::vector<TEntry> FEntries;
  // Its length is the level of the entries now listed, so it is empty at the root.
  std::vector<size_t> FPath;
};

// A store of prepared pages that knows only its page count and outline.
class TOutlineOnlyPages : public TktxCustomPreviewPages {
 public:
  // The count isn't checked against the outline: callers keep each entry's Page below it.
  TOutlineOnlyPages(Integer count, std::unique_ptr<TktxCustomOutline> outline)
      : TktxCustomPreviewPages(nullptr), FCount(count) {
    Outline = std::move(outline);
  }
  Integer GetCount() override { return FCount; }
  // There is no page to hand out, so tests give theirs to ExportPages directly.
  TktxReportPage* GetPage(Integer) override { return nullptr; }
  TPoint GetPageSize(Integer) override { return {0, 0}; }
  void Clear() override {}
  void Initialize() override {}
  void AddObject(TktxComponent*) override {}
  void AddPage(TktxReportPage*) override {}
  void AddSourcePage(TktxReportPage*) override {}
  void AddToSourcePage(TktxComponent*) override {}
  void MarkPassStart() override {}
  void DiscardPassPages() override {}
  Integer CutObjects(Integer) override { return 0; }
  void FinishPreparing() override {}
  void NextLogicalPage() override {}
  void EndLogicalPageRun() override {}
  void PasteObjects(Extended, Extended) override {}
  void ShiftAnchors(Integer, Integer) override {}
  void AddPicture(TktxPictureView*) override {}
  bool BandExistsOnPage(TktxBand*) override { return false; }
  Integer GetCurPosition() override { return 0; }
  Integer GetLastAnchorIndex() override { return -1; }
  Extended GetLastY(Extended) override { return 0; }
  Integer GetLogicalPageNo() override { return 0; }
  Integer GetLogicalTotalPages() override { return 0; }
  void AddEmptyPage(Integer) override {}
  void DeletePage(Integer) override {}
  void ModifyPage(Integer, TktxReportPage*) override {}
  void DrawPage(Integer, TCanvas*, Extended, Extended, Extended, Extended) override {}
  void MouseOverPage(Integer, Integer, Integer, TMouseButton, TShiftState, Extended, Extended,
                     Extended, bool, TCursor&, bool) override {}
  void AppendPagesFrom(TktxReport*) override {}
  void LoadFromStream(TStream*, bool) override {}
  void SaveToStream(TStream*) override {}
  bool LoadFromFile(const AnsiString&, bool) override { return false; }
  void SaveToFile(const AnsiString&) override {}
  bool Print() override { return false; }
  bool Export(TktxCustomExportFilter*) override { return false; }

 private:
  Integer FCount;
};
