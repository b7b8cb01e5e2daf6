// Bands: the horizontal strips of a report page that hold views and that
// the engine prints once, per page, per group or per record by their kind;
// the child chain, the data band's own counted records, and the sub-report
// object that embeds another page.
#pragma once

#include <memory>

#include "report/engine/ktxComponent.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxView.h"

class TktxChild;
class TktxReportPage;

// Report units in pixels of 1/96 inch: millimetre steps, inches, and one
// dot-matrix character column and line.
constexpr Extended kt01cm = 3.77953L;
constexpr Extended kt1cm = 37.7953L;
constexpr Extended kt01in = 9.6L;
constexpr Extended kt1in = 96;
constexpr Extended kt1CharX = 9.6L;
constexpr Extended kt1CharY = 17;

class TktxBand : public TktxReportComponent {
  RUNTIME_CLASS(TktxBand, TktxReportComponent)
 public:
  explicit TktxBand(TComponent* owner);
  ~TktxBand() override;

  bool AllowSplit = false;
  bool KeepChild = false;
  AnsiString OutlineText;
  bool PrintChildIfInvisible = false;
  bool StartNewPage = false;
  bool Stretched = false;
  bool Vertical = false;
  // Switches of single kinds (page header and footer, header, group
  // footer, overlay), published by those kinds only.
  bool PrintOnFirstPage = true;
  bool PrintOnLastPage = true;
  bool ReprintOnNewPage = false;
  bool HideIfSingleDataRecord = false;
  bool PrintOnTop = false;
  AnsiString OnAfterCalcHeight, OnAfterPrint, OnBeforePrint;
  // Visible to scripts: the band did not fit and goes on.
  bool Overflow = false;
  std::vector<TktxBand*> SubBands;
  Integer ObjectCounter = -1;

  // Links and counters the engine sets for a run: a data band's header,
  // footer and outermost group; a group header's footer; the row within
  // the enclosing group or master row and the running row count; a group
  // header's condition value; whether objects were moved into vertical
  // bands; the height after preparation; and whether the band is being
  // reprinted at the top of a sheet.
  TktxBand* Header = nullptr;
  TktxBand* Footer = nullptr;
  TktxBand* Group = nullptr;
  Integer RowNumber = 0;
  Integer LineThroughNumber = 0;
  Variant LastValue;
  bool HasVerticalBands = false;
  Extended OutputHeight = 0;
  bool Reprinting = false;

  TktxChild* Child() const { return FChild; }
  // Refuses a chain that leads back to this band ("clCirRefNotAllow").
  void SetChild(TktxChild* value);

  // On a dot-matrix page the position and height snap to whole characters.
  void SetLeft(Extended value) override;
  void SetTop(Extended value) override;
  void SetHeight(Extended value) override;

  // The class name without "Tktx" and a final "Band": "MasterData",
  // "DataBand4", "Null".
  AnsiString GetKindName() const;
  // The class's place in the table of band kinds; 0 for others.
  Integer GetKindIndex() const;
  AnsiString GetDescription() const override;
  void Draw(TCanvas*, Extended, Extended, Extended, Extended) override {}

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  bool OnDotMatrixPage() const;
  TktxChild* FChild = nullptr;
};

#define KTX_BAND_KIND(Name, Base) \
  class Name : public Base {      \
    RUNTIME_CLASS(Name, Base)     \
   public:                        \
    using Base::Base;             \
  };

KTX_BAND_KIND(TktxReportTitle, TktxBand)
KTX_BAND_KIND(TktxReportSummary, TktxBand)
KTX_BAND_KIND(TktxPageHeader, TktxBand)
KTX_BAND_KIND(TktxPageFooter, TktxBand)
KTX_BAND_KIND(TktxHeader, TktxBand)
KTX_BAND_KIND(TktxFooter, TktxBand)
KTX_BAND_KIND(TktxGroupFooter, TktxBand)
KTX_BAND_KIND(TktxChild, TktxBand)
KTX_BAND_KIND(TktxColumnHeader, TktxBand)
KTX_BAND_KIND(TktxColumnFooter, TktxBand)
KTX_BAND_KIND(TktxOverlay, TktxBand)
KTX_BAND_KIND(TktxNullBand, TktxBand)

class TktxDataBand : public TktxBand {
  RUNTIME_CLASS(TktxDataBand, TktxBand)
 public:
  explicit TktxDataBand(TComponent* owner);
  ~TktxDataBand() override;

  Integer Columns = 0;
  Extended ColumnWidth = 0;
  Extended ColumnGap = 0;
  bool FooterAfterEach = false;
  bool KeepFooter = false;
  bool KeepHeader = false;
  bool KeepTogether = false;
  bool PrintIfDetailEmpty = false;
  AnsiString OnMasterDetail;

  TktxDataSet* DataSet() const { return FDataSetLink.DataSet(); }
  void SetDataSet(TktxDataSet* value) { FDataSetLink.SetDataSet(value); }
  AnsiString DataSetName() const { return FDataSetLink.Name(); }
  void SetDataSetName(const AnsiString& value) { FDataSetLink.SetName(value); }
  Integer RowCount() const { return FRowCount; }
  // Also the number of records of RowDataSet.
  void SetRowCount(Integer value);
  // The records a band without dataset prints, made when first asked for:
  // a band that prints a dataset, as every copy on a prepared page, has none.
  TktxUserDataSet* RowDataSet();

  Integer CurColumn() const { return FCurColumn; }
  // Moves the band to a column (past the last: the first).
  void SetCurColumn(Integer column);
  // The engine's column state, reset at the first column.
  Extended ColumnState[3] = {0, 0, 0};

  AnsiString GetDescription() const override;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TktxDataSetLink FDataSetLink{this};
  std::unique_ptr<TktxUserDataSet> FRowDataSet;
  Integer FRowCount = 0;
  Integer FCurColumn = 1;
};

KTX_BAND_KIND(TktxMasterData, TktxDataBand)
KTX_BAND_KIND(TktxDetailData, TktxDataBand)
KTX_BAND_KIND(TktxSubdetailData, TktxDataBand)
KTX_BAND_KIND(TktxDataBand4, TktxDataBand)
KTX_BAND_KIND(TktxDataBand5, TktxDataBand)
KTX_BAND_KIND(TktxDataBand6, TktxDataBand)

#undef KTX_BAND_KIND

class TktxGroupHeader : public TktxBand {
  RUNTIME_CLASS(TktxGroupHeader, TktxBand)
 public:
  using TktxBand::TktxBand;

  AnsiString Condition;
  bool DrillDown = false;
  bool ExpandDrillDown = false;
  bool KeepTogether = false;
  bool ResetPageNumbers = false;
  bool ShowFooterIfDrillDown = false;
  bool ShowChildIfDrillDown = false;
  AnsiString DrillName;

  // The base difference text and, for a drill-down group, its DrillName.
  AnsiString Diff(TktxComponent* source) override;
};

// A view that prints another page of the report in its place.
class TktxSubreport : public TktxView {
  RUNTIME_CLASS(TktxSubreport, TktxView)
 public:
  explicit TktxSubreport(TComponent* owner);
  ~TktxSubreport() override;

  bool PrintOnParent = false;
  TktxReportPage* Page() const { return FPage; }
  // Also makes this object the page's sub-report.
  void SetPage(TktxReportPage* value);

  AnsiString GetDescription() const override;
  void Draw(TCanvas* canvas, Extended scaleX, Extended scaleY, Extended offsetX,
            Extended offsetY) override;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TktxReportPage* FPage = nullptr;
};
