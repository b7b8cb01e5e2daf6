/*
 * Computes the totals printed in report footers. A page's bands are walked down to their text
 * objects, whose expressions are parsed, and an aggregate call found there becomes an item tied to
 * the data band that feeds it and the host band that holds it. After that the list routes by band
 * pointer: AddValue feeds by data band, ResetForBand clears by host band, and Find looks an item
 * up by host, function, expression and flags. Collecting has to come before the first row, since
 * rows are not stored and a later item would miss them.
 */
#include "report/engine/ktxAggregate.h"

#include <algorithm>
#include <cstring>

#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxUtils.h"

namespace {

// A variable's value parsed in place of its name goes at most this deep,
// so that variables naming each other cannot recurse without end.
constexpr Integer kMaxParseDepth = 32;

// Characters the expression scan steps over between words. Digits are listed here but not in
// EndsWord, so the 1 in "Sum1" stays in the word while the one in "1+x" is passed. A zero byte is
// skipped too, because strchr also matches the terminator.
bool IsSkipped(char c) {
  const Byte b = Byte(c);
  return (b >= 1 && b <= 32) || std::strchr("!#$%&*+,-./0123456789=[]^|", c) != nullptr;
}

bool EndsWord(char c) {
  const Byte b = Byte(c);
  return (b >= 1 && b <= 32) || std::strchr("!#$%&(*+,-./=[]^|", c) != nullptr;
}

// The position of the bracket matching the one at open, or the text's end.
// Brackets inside quoted text do not count, as in the arguments' scan.
size_t MatchingBracket(const AnsiString& text, size_t open, char openChar, char closeChar) {
  // Starts at 0 because the loop counts the bracket at open itself. For "(a(b)c)" and open 0 the
  // depth goes 1, 2, 1, 0 and the result is 6.
  Integer depth = 0;
  bool inSingle = false, inDouble = false;
  for (size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'' && !inDouble)
      inSingle = !inSingle;
    else if (c == '"' && !inSingle)
      inDouble = !inDouble;
    else if (inSingle || inDouble)
      continue;
    else if (c == openChar)
      ++depth;
    else if (c == closeChar && --depth == 0)
      return i;
  }
  return text.size();
}

// True for a data field written bare or in angle brackets, `ds."field"` or
// `<ds."field">`, of a data set of the report: its value is read, not
// computed, and stays the same within a row.
bool IsDataFieldReference(const AnsiString& expression, const TktxReport* report) {
  AnsiString name = expression;
  if (name.size() >= 2 && name.front() == '<' && name.back() == '>')
    name = name.substr(1, name.size() - 2);
  const size_t dot = name.find(".\"");
  // The shortest match is a."b", where the dot is at 1 and the size is 5, which is dot + 4.
  if (dot == AnsiString::npos || dot == 0 || name.back() != '"' || name.size() < dot + 4)
    return false;
  // No bracket or quote may stand before the dot, and the field's closing quote must be the last
  // character. So a."b" passes, while a."b" + c."d" fails on the quote after b and is evaluated as
  // an expression.
  if (name.find_first_of("<>[]'\"()", 0) < dot || name.find('"', dot + 2) != name.size() - 1)
    return false;
  TktxDataSet* dataSet = nullptr;
  AnsiString field;
  report->GetDataSetAndField(name, dataSet, field);
  return dataSet && !field.empty();
}

bool IsAggregateName(const AnsiString& upper) {
  return upper == "SUM" || upper == "MIN" || upper == "MAX" || upper == "AVG" || upper == "COUNT";
}

}  // namespace

TktxAggregateKind AggregateKindOf(const AnsiString& upperName) {
  if (upperName == "SUM")
    return akSum;
  if (upperName == "AVG")
    return akAvg;
  if (upperName == "MIN")
    return akMin;
  if (upperName == "MAX")
    return akMax;
  // COUNT and unknown names both end here. The parser sends just the five known names, but Find
  // passes on whatever its caller gives.
  return akCount;
}

std::vector<AnsiString> SplitAggregateArguments(const AnsiString& text, size_t open) {
  std::vector<AnsiString> args;
  AnsiString current;
  // Starts at 1 as the opening parenthesis is already behind. In SUM(F(a,b),Band1) the first comma
  // is met at depth 2 and stays in the argument; the second, at depth 1, ends it.
  Integer depth = 1;
  bool inSingle = false, inDouble = false;
  for (size_t i = open + 1; i < text.size() && depth > 0; ++i) {
    const char c = text[i];
    if (c == '\'' && !inDouble)
      inSingle = !inSingle;
    else if (c == '"' && !inSingle)
      inDouble = !inDouble;
    else if (!inSingle && !inDouble) {
      if (c == '(')
        ++depth;
      else if (c == ')' && --depth == 0)
        break;
      else if (c == ',' && depth == 1) {
        args.push_back(Trim(current));
        current.clear();
        continue;
      }
    }
    current += c;
  }
  args.push_back(Trim(current));
  // Callers index 0 to 2 without checking, so missing arguments become empty strings and extra
  // ones are dropped.
  args.resize(3);
  return args;
}

// ---------------------------------------------------------------------------
// TktxAggregateItem

void TktxAggregateItem::Combine(Variant& slot, const Variant& value) const {
  // Null neither spoils a sum nor wins as a minimum. COUNT relies on this as well: AddValue hands
  // it Null and its total stays Null.
  if (VarIsNull(value) || VarIsEmpty(value))
    return;
  // The first real value is taken as it is; starting from 0 would give a wrong MIN for 5 and 7.
  if (VarIsNull(slot) || VarIsEmpty(slot)) {
    slot = value;
    return;
  }
  switch (FunctionKind) {
    case akMin:
      if (value < slot)
        slot = value;
      break;
    case akMax:
      if (value > slot)
        slot = value;
      break;
    default:
      slot = slot + value;
      break;
  }
}

Variant TktxAggregateItem::RowValue(TktxRowFieldValues& rowFields) {
  OwnerReport->CurrentObjectName = TextObjectName;
  // Settled at the first row and kept, so Expression and OwnerReport must be set before that and
  // not changed afterwards.
  if (FExpressionKind == TExpressionKind::Unknown)
    FExpressionKind = IsDataFieldReference(Expression, OwnerReport) ? TExpressionKind::DataField
                                                                    : TExpressionKind::Other;
  // A computed expression is evaluated again even when another item has the same text, because its
  // result may differ from call to call.
  if (FExpressionKind == TExpressionKind::Other)
    return OwnerReport->Calc(Expression);
  // Matching is by exact text, so ds."f" and <ds."f"> are read separately though they name one
  // field.
  for (const auto& [expression, value] : rowFields)
    if (expression == Expression)
      return value;
  Variant value = OwnerReport->Calc(Expression);
  rowFields.emplace_back(Expression, value);
  return value;
}

void TktxAggregateItem::AddValue(TktxRowFieldValues& rowFields) {
  if (DataBand && !DataBand->Visible() && !IncludeHidden)
    return;
  Variant value = Null();
  if (FunctionKind != akCount)
    value = RowValue(rowFields);
  if (VarType(value) == varBoolean && bool(value))
    value = Variant(1);
  // AVG counts the rows that have a value: 10, Null, 20 gives count 2 and total 30, hence 15. The
  // other kinds count Null rows too, which COUNT needs for its result.
  const bool counted = FunctionKind != akAvg || !VarIsNull(value);
  if (VerticalColumn >= 1) {
    if (VerticalColumn > kMaxVerticalColumn)
      throw Exception("Variant array index out of bounds");
    if (ColumnValues.empty()) {
      // One slot more than the highest column, so that the column number is the index; slot 0
      // stays unused.
      ColumnValues.assign(kMaxVerticalColumn + 1, Null());
      ColumnCounts.assign(kMaxVerticalColumn + 1, 0);
    }
    if (counted)
      ++ColumnCounts[size_t(VerticalColumn)];
    Combine(ColumnValues[size_t(VerticalColumn)], value);
  } else if (KeepMode) {
    if (counted)
      ++KeptCount;
    Combine(KeptTotal, value);
  } else {
    // Snapshot for Rollback, one row deep: the next row taken here overwrites it.
    SavedCount = ValueCount;
    SavedTotal = Total;
    if (counted)
      ++ValueCount;
    Combine(Total, value);
  }
}

void TktxAggregateItem::Rollback() {
  ValueCount = SavedCount;
  Total = SavedTotal;
}

void TktxAggregateItem::Reset() {
  if (RunningTotal && ValueCount != 0)
    return;
  // KeepMode and the kept values are left alone, so rows gathered since StartKeep survive this and
  // EndKeep adds them to the fresh total.
  ValueCount = 0;
  Total = Null();
  ColumnValues.clear();
  ColumnCounts.clear();
}

void TktxAggregateItem::StartKeep() {
  // Concerns page footer items alone. A second start is ignored, as starting over would lose the
  // rows gathered since the first.
  if (!FooterOfPage || KeepMode)
    return;
  KeepMode = true;
  KeptCount = 0;
  KeptTotal = Null();
}

void TktxAggregateItem::EndKeep() {
  if (!KeepMode)
    return;
  KeepMode = false;
  // With 50 in Total and rows 5 and 7 kept, a SUM read meanwhile shows 50. If the item was reset
  // in between, this leaves 12, otherwise 62. An empty keep has a Null total, which Combine
  // ignores.
  ValueCount += KeptCount;
  Combine(Total, KeptTotal);
}

Variant TktxAggregateItem::Value() const {
  const bool columns =
      !ColumnValues.empty() && VerticalColumn >= 1 && VerticalColumn <= kMaxVerticalColumn;
  const Variant total = columns ? ColumnValues[size_t(VerticalColumn)] : Total;
  const Integer count = columns ? ColumnCounts[size_t(VerticalColumn)] : ValueCount;
  Variant result;
  switch (FunctionKind) {
    case akAvg:
      // A zero count is caught before the division, and the Null it gives turns into 0 on return.
      result = count == 0 || VarIsNull(total) ? Null() : total / Variant(count);
      break;
    case akCount:
      result = Variant(count);
      break;
    default:
      result = total;
      break;
  }
  return VarIsNull(result) || VarIsEmpty(result) ? Variant(0) : result;
}

// ---------------------------------------------------------------------------
// TktxAggregateList: collecting

void TktxAggregateList::AddPageAggregates(TktxReportPage* page) {
  for (TktxBand* band : page->SubBands)
    AddDataBand(page, band);
  for (TktxBand* band : page->VerticalSubBands)
    AddDataBand(page, band);
  // The page-wide footers take the first band as their default source, so a page without such
  // bands gives them nothing to total. A call that means another band has to name it.
  if (page->SubBands.empty())
    return;
  TktxBand* first = page->SubBands.front();
  ScanBand(page->FindBand(TktxPageFooter::StaticClass()), first);
  ScanBand(page->FindBand(TktxColumnFooter::StaticClass()), first);
  ScanBand(page->FindBand(TktxReportSummary::StaticClass()), first);
}

void TktxAggregateList::AddDataBand(TktxReportPage* page, TktxBand* dataBand) {
  ScanBand(dataBand->Footer, dataBand);
  // Footers of the group's bands total the rows of this data band.
  if (dataBand->Group)
    for (TktxBand* member : dataBand->Group->SubBands)
      ScanBand(member->Footer, dataBand);
  // A vertical band may hold calls in its own text, so it is scanned as well as its footer.
  if (dataBand->Vertical)
    ScanBand(dataBand, dataBand);
  for (TktxBand* detail : dataBand->SubBands)
    AddDataBand(page, detail);
}

// A null band scans nothing, so callers pass Footer and FindBand results unchecked. Texts in child
// bands get the same default data band as the band they hang on.
void TktxAggregateList::ScanBand(TktxBand* band, TktxBand* defaultBand) {
  // The child chain is finite: a band refuses a chain leading back to it.
  for (TktxBand* b = band; b; b = b->Child())
    for (TktxComponent* obj : b->Objects())
      if (auto* memo = dynamic_cast<TktxCustomMemoView*>(obj))
        ScanMemo(memo, defaultBand);
}

void TktxAggregateList::ScanMemo(TktxCustomMemoView* memo, TktxBand* defaultBand) {
  if (!memo->AllowExpressions)
    return;
  const AnsiString text = memo->AnsiText();
  const AnsiString& delimiters = memo->ExpressionDelimiters;
  // "[,]" gives "[" and "]". Without a comma the whole text is the opening mark and the closing
  // one is empty.
  const size_t comma = delimiters.find(',');
  const AnsiString open = delimiters.substr(0, comma);
  const AnsiString close = comma == AnsiString::npos ? AnsiString() : delimiters.substr(comma + 1);
  if (open.empty())
    return;
  Integer position = 1;
  while (position <= Integer(text.size())) {
    while (position <= Integer(text.size()) &&
           text.compare(size_t(position - 1), open.size(), open) != 0)
      ++position;
    if (position > Integer(text.size()))
      break;
    Integer stop = position;
    const AnsiString inner = ExtractBracketed(text, open, close, position, stop);
    if (inner.empty() && stop <= position)
      break;
    if (!inner.empty())
      ParseExpression(inner, memo, defaultBand, 0);
    // Moves on by at least one character whatever stop holds, so the loop ends.
    position = std::max(stop + 1, position + 1);
  }
}

bool TktxAggregateList::ParseNameOnly(const AnsiString& text, TktxCustomMemoView* memo,
                                      TktxBand* defaultBand, Integer depth) {
  // True means the name is known, even when its value is Null or nested too deeply to parse. If
  // the variable Total1 holds SUM(<ds."x">), a text with [Total1] thus yields an item for that
  // SUM.
  if (FReport->Variables.IndexOf(text) >= 0) {
    const Variant value = FReport->Variables.GetVariable(text);
    if (depth < kMaxParseDepth && !VarIsNull(value))
      ParseExpression(VarToStr(value), memo, defaultBand, depth + 1);
    return true;
  }
  TktxDataSet* dataSet = nullptr;
  AnsiString field;
  FReport->GetDataSetAndField(text, dataSet, field);
  return dataSet && !field.empty();
}

void TktxAggregateList::ParseExpression(const AnsiString& text, TktxCustomMemoView* memo,
                                        TktxBand* defaultBand, Integer depth) {
  // The whole text is tried first because a name may contain spaces or signs at which the scan
  // below would cut it.
  if (ParseNameOnly(Trim(text), memo, defaultBand, depth))
    return;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (IsSkipped(c)) {
      ++i;
    } else if (c == '"' || c == '\'') {
      const size_t end = text.find(c, i + 1);
      i = end == AnsiString::npos ? text.size() : end + 1;
    } else if (c == '(' || c == '<') {
      const size_t end = MatchingBracket(text, i, c, c == '(' ? ')' : '>');
      // Depth is passed on unchanged, as the contents are shorter than the text and this recursion
      // ends by itself. Arguments of other functions also get here, which is how the SUM in
      // F(SUM(x)) is found.
      ParseExpression(text.substr(i + 1, end - i - 1), memo, defaultBand, depth);
      i = end + 1;
    } else {
      size_t end = i;
      while (end < text.size() && !EndsWord(text[end]))
        ++end;
      const AnsiString word = text.substr(i, end - i);
      const AnsiString upper = UpperCase(word);
      // The parenthesis must follow the name at once. The call is taken whole, and its arguments
      // are not searched for further aggregates.
      if (IsAggregateName(upper) && end < text.size() && text[end] == '(') {
        const size_t close = MatchingBracket(text, end, '(', ')');
        AddItem(text.substr(i, close - i + 1), memo, defaultBand);
        i = close + 1;
      } else {
        if (depth < kMaxParseDepth)
          ParseNameOnly(word, memo, defaultBand, depth);
        i = end == i ? i + 1 : end;
      }
    }
  }
}

void TktxAggregateList::AddItem(const AnsiString& callText, TktxCustomMemoView* memo,
                                TktxBand* defaultBand) {
  auto item = std::make_unique<TktxAggregateItem>();
  const size_t open = callText.find('(');
  const AnsiString name = UpperCase(Trim(callText.substr(0, open)));
  item->FunctionKind = AggregateKindOf(name);
  const std::vector<AnsiString> args = SplitAggregateArguments(callText, open);
  const bool count = item->FunctionKind == akCount;
  // COUNT has no expression, so its arguments stand one place earlier: SUM(x,Band1,3) and
  // COUNT(Band1,3) both mean Band1 with hidden rows included and a running total, 3 being 1 + 2.
  item->Expression = count ? AnsiString() : args[0];
  const AnsiString bandName = count ? args[0] : args[1];
  const AnsiString flagsText = count ? args[1] : args[2];
  TktxComponent* named = bandName.empty() ? nullptr : FReport->FindObject(bandName);
  const Integer flags = flagsText.empty() ? 0 : StrToInt(flagsText);
  item->IncludeHidden = (flags & 1) != 0;
  item->RunningTotal = (flags & 2) != 0;
  // A name of an object that is no band makes an item that takes no rows.
  item->DataBand = named ? dynamic_cast<TktxBand*>(named) : defaultBand;
  item->OwnerReport = FReport;
  item->HostBand = dynamic_cast<TktxBand*>(memo->Parent());
  // For a text in a vertical band, an OriginBand that is a summary or one of these footers becomes
  // the host, because Find and ResetForBand compare host pointers. With another origin the
  // vertical band stays the host.
  if (item->HostBand && item->HostBand->Vertical) {
    auto* origin = dynamic_cast<TktxBand*>(memo->OriginBand);
    if (origin &&
        (dynamic_cast<TktxReportSummary*>(origin) || dynamic_cast<TktxPageFooter*>(origin) ||
         dynamic_cast<TktxFooter*>(origin) || dynamic_cast<TktxGroupFooter*>(origin)))
      item->HostBand = origin;
  }
  // Has to follow the correction of the host above, since it decides whether StartKeep applies.
  item->FooterOfPage = dynamic_cast<TktxPageFooter*>(item->HostBand) != nullptr;
  item->CallText = Trim(callText);
  item->TextObjectName = memo->Name();
  item->Reset();
  FItems.push_back(std::move(item));
}

// ---------------------------------------------------------------------------
// TktxAggregateList: feeding and reading

void TktxAggregateList::AddValue(TktxBand* band, Integer verticalColumn) {
  // Lives for this one call, so a field read for one row is never reused for the next.
  TktxRowFieldValues rowFields;
  for (auto& item : FItems)
    if (item->DataBand == band) {
      item->VerticalColumn = verticalColumn;
      item->AddValue(rowFields);
    }
}

void TktxAggregateList::RollbackValue(TktxBand* band) {
  for (auto& item : FItems)
    if (item->DataBand == band)
      item->Rollback();
}

void TktxAggregateList::ResetForBand(TktxBand* band) {
  // Chosen by the band that holds the call, not by the one that feeds it, so totals over the same
  // rows in another footer go on.
  for (auto& item : FItems)
    if (item->HostBand == band)
      item->Reset();
}

void TktxAggregateList::StartKeep() {
  for (auto& item : FItems)
    item->StartKeep();
}

void TktxAggregateList::EndKeep() {
  for (auto& item : FItems)
    item->EndKeep();
}

void TktxAggregateList::ResetAll() {
  for (auto& item : FItems) {
    const bool running = item->RunningTotal;
    // Reset would pass over a running total that has values, so the flag is lowered for the call
    // and then put back.
    item->RunningTotal = false;
    item->Reset();
    item->RunningTotal = running;
  }
}

Variant TktxAggregateList::Find(TktxBand* activeBand, Integer verticalColumn,
                                const AnsiString& name, const AnsiString& expression,
                                TktxBand* dataBand, Integer flags) {
  const TktxAggregateKind kind = AggregateKindOf(UpperCase(name));
  const AnsiString trimmed = Trim(expression);
  // The host must be the very same band object, the expression may differ in case, and a null
  // dataBand matches whatever band feeds the item. No match gives Null, while a matching item
  // without rows gives 0.
  for (auto& item : FItems)
    if (item->HostBand == activeBand && item->FunctionKind == kind &&
        AnsiSameText(item->Expression, trimmed) && (!dataBand || item->DataBand == dataBand) &&
        item->IncludeHidden == ((flags & 1) != 0) && item->RunningTotal == ((flags & 2) != 0)) {
      item->VerticalColumn = verticalColumn;
      return item->Value();
    }
  return Null();
}
