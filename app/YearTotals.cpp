#include "app/YearTotals.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "app/QZUtils.h"

namespace {

// Amounts are money with two decimals read as floats: every sum and
// difference is taken to whole kopecks, so that a year whose income equals
// its expenses has a base of nothing rather than a loss of a fraction of one
// (and a nothing that is no negative zero).
double Kopecks(double amount) {
  return std::round(amount * 100) / 100 + 0.0;
}

// Lines 160..250 when the year ends with a tax base: the loss still open
// after this year (R) spread over the stored lines in order.
void DistributeOpenLoss(const TYearTotalsInput& input, double open, TYearTotals& totals) {
  for (int k = 0; k < kLossLines; ++k) {
    const TLossLine& stored = input.Stored[k];
    if (stored.Amount >= open || k == kLossLines - 1) {
      totals.Carried[k] = TLossLine{stored.Year, std::min(stored.Amount, open)};
      return;
    }
    totals.Carried[k] = stored;
    open = Kopecks(open - stored.Amount);
  }
}

}  // namespace

std::array<TLossSlot, kLossLines> LossSlots(
    const std::array<std::optional<TLossLine>, kLossLines>& lines) {
  std::vector<std::pair<AnsiString, AnsiString>> entries;
  for (const std::optional<TLossLine>& line : lines) {
    if (!line || line->Amount == 0)
      continue;
    AnsiString amount = AmountOrDash(line->Amount);
    auto same = std::find_if(entries.begin(), entries.end(),
                             [&](const auto& entry) { return entry.first == line->Year; });
    if (same != entries.end())
      same->second = amount;
    else
      entries.emplace_back(line->Year, amount);
  }
  std::array<TLossSlot, kLossLines> lineSlots;
  for (size_t i = 0; i < lineSlots.size(); ++i)
    lineSlots[i] = i < entries.size()
                       ? TLossSlot{" за "_a + entries[i].first + " год"_a, entries[i].second}
                       : TLossSlot{" за 20__ год"_a, AmountOrDash(0)};
  return lineSlots;
}

TYearTotals ComputeYearTotals(const TYearTotalsInput& input) {
  TYearTotals totals;
  double stored = 0;
  for (const TLossLine& line : input.Stored)
    stored += line.Amount;
  stored = Kopecks(stored);
  totals.S010 = AmountOrDash(stored);

  double base = Kopecks(input.Income - input.Expenses - input.SRAZN);
  if (base >= 0) {
    double reducing = std::min(stored, base);
    totals.S120 = AmountOrDash(base);
    totals.S130 = AmountOrDash(reducing);
    totals.S140 = AmountOrDash(0);
    const double open = Kopecks(stored - reducing);
    totals.S150 = AmountOrDash(open);
    DistributeOpenLoss(input, open, totals);
  } else {
    totals.S120 = AmountOrDash(0);
    totals.S130 = AmountOrDash(0);
    totals.S140 = AmountOrDash(-base);
    totals.S150 = AmountOrDash(Kopecks(stored - base));
    totals.Carried[0] = TLossLine{input.CurrentYear, -base};
    for (int k = 1; k < kLossLines; ++k)
      totals.Carried[k] = input.Stored[k - 1];
  }

  std::array<std::optional<TLossLine>, kLossLines> storedLines;
  std::copy(input.Stored.begin(), input.Stored.end(), storedLines.begin());
  totals.StoredSlots = LossSlots(storedLines);
  totals.CarriedSlots = LossSlots(totals.Carried);
  return totals;
}
