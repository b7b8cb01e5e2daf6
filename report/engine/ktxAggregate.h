// Totals of report footers: every SUM, AVG, MIN, MAX and COUNT call found
// in the text objects of footers, page footers, column footers, summaries
// and vertical bands is one item that the engine feeds with the rows of a
// data band and resets after the band holding the call is printed.
#pragma once

#include <memory>
#include <vector>

#include "platform/runtime/Strings.h"
#include "platform/runtime/Variants.h"

class TktxBand;
class TktxReport;
class TktxReportPage;
class TktxCustomMemoView;

enum class TktxAggregateKind { akSum, akAvg, akMin, akMax, akCount };
using enum TktxAggregateKind;

// The highest vertical column an item keeps values for.
constexpr Integer kMaxVerticalColumn = 1000;

// The data fields read for one row by the totals of its band, by the exact
// text of their expressions: totals over the same field read it once.
using TktxRowFieldValues = std::vector<std::pair<AnsiString, Variant>>;

class TktxAggregateItem {
 public:
  TktxAggregateKind FunctionKind = akSum;
  TktxBand* DataBand = nullptr;
  bool IncludeHidden = false;
  bool RunningTotal = false;
  AnsiString Expression;
  bool FooterOfPage = false;
  // Per vertical column; empty until first needed.
  std::vector<Variant> ColumnValues;
  std::vector<Integer> ColumnCounts;
  Integer ValueCount = 0;
  Variant Total = Null();
  bool KeepMode = false;
  Integer SavedCount = 0;
  Variant SavedTotal = Null();
  AnsiString TextObjectName;
  AnsiString CallText;
  TktxBand* HostBand = nullptr;
  TktxReport* OwnerReport = nullptr;
  Integer KeptCount = 0;
  Variant KeptTotal = Null();
  Integer VerticalColumn = 0;

  // Takes the current row of the data band.
  void AddValue(TktxRowFieldValues& rowFields);
  void Rollback();
  // Nothing for a running total that has values.
  void Reset();
  void StartKeep();
  void EndKeep();
  // The value for the current vertical column; Null becomes 0.
  Variant Value() const;

 private:
  enum class TExpressionKind { Unknown, DataField, Other };

  void Combine(Variant& slot, const Variant& value) const;
  Variant RowValue(TktxRowFieldValues& rowFields);

  // Whether the expression is a bare data field, known at the first row.
  TExpressionKind FExpressionKind = TExpressionKind::Unknown;
};

class TktxAggregateList {
 public:
  explicit TktxAggregateList(TktxReport* report) : FReport(report) {}

  void Clear() { FItems.clear(); }
  // Collects the calls of the page's footers, summaries and vertical bands.
  void AddPageAggregates(TktxReportPage* page);
  void AddValue(TktxBand* band, Integer verticalColumn);
  void RollbackValue(TktxBand* band);
  void ResetForBand(TktxBand* band);
  void StartKeep();
  void EndKeep();
  // Resets every item, running totals included.
  void ResetAll();
  // The first matching item's value, or Null.
  Variant Find(TktxBand* activeBand, Integer verticalColumn, const AnsiString& name,
               const AnsiString& expression, TktxBand* dataBand, Integer flags);

  Integer Count() const { return Integer(FItems.size()); }
  TktxAggregateItem* Items(Integer index) const { return FItems[size_t(index)].get(); }

 private:
  void AddDataBand(TktxReportPage* page, TktxBand* dataBand);
  void ScanBand(TktxBand* band, TktxBand* defaultBand);
  void ScanMemo(TktxCustomMemoView* memo, TktxBand* defaultBand);
  void ParseExpression(const AnsiString& text, TktxCustomMemoView* memo, TktxBand* defaultBand,
                       Integer depth);
  // True when the text is a variable or a field reference (a variable's
  // value is parsed in its place).
  bool ParseNameOnly(const AnsiString& text, TktxCustomMemoView* memo, TktxBand* defaultBand,
                     Integer depth);
  void AddItem(const AnsiString& callText, TktxCustomMemoView* memo, TktxBand* defaultBand);

  TktxReport* FReport;
  std::vector<std::unique_ptr<TktxAggregateItem>> FItems;
};

// The kind of an aggregate function name (SUM, AVG, MIN, MAX; anything
// else counts).
TktxAggregateKind AggregateKindOf(const AnsiString& upperName);
// The first three comma-separated arguments of the call whose "(" is at
// position open (0-based), trimmed; quotes and nested parentheses respected.
std::vector<AnsiString> SplitAggregateArguments(const AnsiString& text, size_t open);
