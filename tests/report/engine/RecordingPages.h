// A prepared-pages store for engine tests: it records what the engine
// hands it (sheets, bands with their position and the texts of their text
// objects, outline entries) so that tests can check pages, objects, texts
// and positions without drawing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "report/engine/ktxClass.h"

class TktxReport;

struct TRecordedText {
  std::string Name;
  std::string Text;  // UTF-8
  Extended Top = 0;  // on the sheet
  Extended Height = 0;
};

struct TRecordedBand {
  std::string Name;
  std::string ClassName;
  Extended Left = 0, Top = 0, Height = 0;
  std::vector<TRecordedText> Texts;
};

struct TRecordedSheet {
  std::string SourcePage;
  std::vector<TRecordedBand> Bands;
};

struct TRecordedOutlineItem {
  std::string Text;
  Integer Page = 0, Top = 0, Level = 0;
};

class TRecordingPages : public TktxCustomPreviewPages {
 public:
  explicit TRecordingPages(TktxReport* report);

  std::vector<TRecordedSheet> Sheets;
  std::vector<TRecordedOutlineItem> OutlineItems;
  Integer OutlineLevel = 0;
  // Sheets of the pass before the last DiscardPassPages.
  Integer PassStart = 0;
  Integer LogicalStart = 0;

  // The names of the bands on a sheet, in output order.
  std::vector<std::string> BandNames(Integer sheet) const;
  // Every text on a sheet (or all sheets, -1), in output order.
  std::vector<std::string> Texts(Integer sheet = -1) const;
  // The first text object of that name on a sheet, or nullptr.
  const TRecordedText* FindText(Integer sheet, const std::string& name) const;

  Integer GetCount() override { return Integer(Sheets.size()); }
  TktxReportPage* GetPage(Integer) override { return nullptr; }
  TPoint GetPageSize(Integer) override { return TPoint{0, 0}; }
  void Clear() override;
  void Initialize() override {}
  void AddObject(TktxComponent* obj) override;
  void AddPage(TktxReportPage* page) override;
  void AddSourcePage(TktxReportPage*) override {}
  void AddToSourcePage(TktxComponent*) override {}
  void MarkPassStart() override { PassStart = GetCount(); }
  void DiscardPassPages() override;
  Integer CutObjects(Integer position) override;
  void FinishPreparing() override {}
  void NextLogicalPage() override {}
  void EndLogicalPageRun() override { LogicalStart = CurPage + 1; }
  void PasteObjects(Extended x, Extended y) override;
  void ShiftAnchors(Integer, Integer) override {}
  void AddPicture(TktxPictureView*) override {}
  bool BandExistsOnPage(TktxBand* band) override;
  Integer GetCurPosition() override;
  Integer GetLastAnchorIndex() override { return 0; }
  Extended GetLastY(Extended x) override;
  Integer GetLogicalPageNo() override { return CurPage - LogicalStart + 1; }
  Integer GetLogicalTotalPages() override { return GetCount() - LogicalStart; }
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
  std::vector<TRecordedBand> FCut;
};
