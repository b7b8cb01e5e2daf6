// The band engine: turns the report pages of a template into prepared
// pages. It runs the passes and the report and page dataset loops, starts
// and ends every sheet with its headers and footers, walks the data bands
// record by record with their groups, outputs each band (stretching,
// shifting, moving and splitting it), and prints vertical bands and
// subreports.
#pragma once

#include <memory>
#include <vector>

#include "report/engine/ktxAggregate.h"
#include "report/engine/ktxClass.h"

class TktxBand;
class TktxDataBand;
class TktxGroupHeader;
class TktxNullBand;
class TktxReportPage;
class TktxComponent;

struct TktxHeaderListItem {
  TktxBand* HeaderBand = nullptr;
  Extended OriginX = 0;
  bool AddedWhileKeeping = false;
};

// Bands reprinted at the top of every new sheet and column.
class TktxHeaderList {
 public:
  void Add(TktxBand* band, bool addedWhileKeeping, Extended originX);
  // Drops the first item of the band.
  void Remove(TktxBand* band);
  void Clear() { FItems.clear(); }
  Integer Count() const { return Integer(FItems.size()); }
  const TktxHeaderListItem& Items(Integer index) const { return FItems[size_t(index)]; }

 private:
  std::vector<TktxHeaderListItem> FItems;
};

class TktxEngine : public TktxCustomEngine {
  RUNTIME_CLASS(TktxEngine, TktxCustomEngine)
 public:
  explicit TktxEngine(TktxReport* report);
  ~TktxEngine() override;

  Extended GetPageHeight() override;
  void EndPage() override;
  void CancelKeeping() override;
  void NewColumn() override;
  void NewPage() override;
  void ShowBand(TktxBand* band) override;
  void ShowBandByClass(TClass bandClass) override;
  Extended HeaderHeight() override;
  Extended FooterHeight() override;
  Extended FreeSpace() override;
  Variant GetAggregateValue(const AnsiString& name, const AnsiString& expression, TktxBand* band,
                            Integer flags) override;
  bool Run() override;

  TktxAggregateList Totals;
  bool ReprintingHeaders = false;
  bool InEndPage = false;
  TktxBand* ActiveBand = nullptr;
  TktxBand* BreakingBand = nullptr;
  bool SuppressHeaders = false;
  TktxHeaderList ReprintList;
  bool OnFirstReportPage = false;
  Extended ColumnsTopY = 0;
  bool NoBandYet = false;
  bool OnFirstSheet = false;
  bool OnLastSheet = false;
  bool TitleWasFirstBand = false;
  // (data band name, line-through number) of the rows being printed.
  std::vector<std::pair<AnsiString, Integer>> BandNamePath;
  TktxBand* KeepOwner = nullptr;
  bool ShowingDataFooter = false;
  bool KeepActive = false;
  bool KeepHeaderActive = false;
  Extended KeepStartY = 0;
  Extended ReservedFooterHeight = 0;
  Integer KeepOutlineEntry = 0;
  Integer KeepObjectIndex = 0;
  Integer KeepAnchorMark = 0;
  bool ShowingPageHeader = false;
  TktxNullBand* OutputTarget = nullptr;
  TktxReportPage* CurrentPage = nullptr;
  Extended PageOriginX = 0;
  TktxBand* PageBreakBand = nullptr;
  std::vector<TktxBand*> VerticalReprintList;
  TktxBand* VerticalMaster = nullptr;
  std::vector<Integer> VerticalSheetBreaks;

  // --- Band tree, data bands and groups ---
  // Links the current page's bands of one orientation; messages go to errors.
  void BuildBandTree(TStrings* errors, bool vertical);
  bool HasDetailRows(TktxComponent* bandOrPage, bool printIfDetailEmpty);
  void PrintDataBands(TktxComponent* bandOrPage);

 private:
  // --- Run and page flow ---
  bool PrepareRun();
  void FinishRun();
  void InitializeDataSets();
  bool ShowDialogPages();
  void BuildAllPages();
  void BuildPagesOnce();
  void BuildReportPage(TktxReportPage* page);
  void BuildPageCopy();
  void OutputPageObjects();
  void UpdateEndlessPage();
  // The sheet of a finished copy of an endless page keeps its own size.
  void KeepEndlessSheetSize();
  void BeginReportPage();
  void AddPageAndHeaders();
  void ReprintHeader(const TktxHeaderListItem& item);
  void OutputPageFooterBand(TktxBand* band);
  void StartNextColumn();
  void ReprintColumnHeaders(TktxBand* band);
  void OutputColumnFooter();
  void CutKeptBlock();
  // The header of the data band being output, when the kept block just cut
  // leaves rows above it on the sheet: it comes out of the reprint list and
  // goes back after the block lands on the next sheet.
  TktxBand* TakePendingHeader();
  void PasteKeptBlock(Extended x);
  void BeginKeepBlock(TktxBand* band, Integer position);
  void EndKeepBlock(TktxBand* band);
  void PushReprintHeader(TktxBand* band);
  void PopReprintHeader(TktxBand* band);
  void AddPageOutlineItem();
  void OutlineToRoot();
  // Lets the program handle the user's input (Cancel above all) while the
  // report is prepared: on every 16th call, as pumping the event loop for
  // every row costs more than the row's output.
  void ProcessMessages();
  void CheckPageConflicts(TStrings* errors);

  // --- Band tree and groups ---
  void CollectDetailLevels(std::vector<TktxBand*>& list, size_t from, TktxBand* master);
  void MoveCrossCells(TktxBand* band);
  void PrintDataBand(TktxDataBand* band);
  void PrintDataRecord(TktxDataBand* band, bool first, Integer& columnPosition,
                       Integer& footerPosition, Extended& rowTop);
  void FinishDataBand(TktxDataBand* band, Integer footerPosition);
  void StartGroups(TktxDataBand* band, TktxBand* group, bool init, size_t from);
  void DetectGroupChange(TktxDataBand* band, TktxBand* group, Extended rowY, Integer rowPosition);
  void CloseGroups(TktxBand* group, size_t from, TktxDataBand* band);
  void ApplyDrillDown(TktxDataBand* band, TktxBand* group);
  void AdvanceBandColumn(TktxDataBand* band, Integer rowPosition, Extended rowY);
  void ResetRepeatedValues(TktxBand* band);
  void NotifyRowPrinted(TktxBand* band);
  void AddBandOutlineItem(TktxBand* band);
  void OutlineLevelUp(TktxBand* band);
  void SetLineNumbers(TktxBand* band);

  // --- Band output ---
  void OutputBand(TktxBand* band);
  // A band asked to start a new page does so, except on its first row.
  void StartNewPageFor(TktxBand* band);
  void PlaceBand(TktxBand* band, bool multiColumn);
  void FitOrMoveBand(TktxBand* band, bool& split);
  void PrepareBandOutput(TktxBand* band);
  void FinishBandOutput(TktxBand* band);
  void BuildShiftLinks(TktxBand* band);
  void ApplyShifts(TktxComponent* parent, Extended amount);
  void SplitBand(TktxBand* band);
  void SplitPass(TktxBand* band, std::vector<TktxComponent*>& pending, Extended free,
                 bool& anythingSplit);
  void RefreshMovedBand(TktxBand* band);
  void StoreBandCopy(TktxBand* band);
  // The objects of the band that events and data reach in this output.
  std::vector<TktxComponent*> OwnObjects(TktxBand* band);

  // --- Vertical bands and subreports ---
  void OutputCrossBand(TktxBand* band);
  void StartVerticalBands(TktxBand* band);
  void PrintVerticalDataBands(const std::vector<TktxBand*>& list);
  void OutputVerticalBand(TktxBand* band);
  void OutputVerticalSheets();
  void PushVerticalHeader(TktxBand* band);
  void PopVerticalHeader(TktxBand* band);
  void PrintSubreports(TktxBand* band);
  void PrintSubreportsOnParent(TktxBand* band);

  Integer FCallsToNextPump = 0;
};
