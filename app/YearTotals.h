// Section III of the book: the losses of earlier years that reduce the tax
// base, computed from the year's income and expenses and the losses stored
// with the year, and the display texts of its lines.
#pragma once

#include <array>
#include <optional>

#include "platform/runtime/System.h"

// Lines 020 to 110 (and 160 to 250) in steps of 10.
inline constexpr int kLossLines = 10;

struct TLossLine {
  AnsiString Year;
  double Amount = 0;
};

struct TYearTotalsInput {
  double Income = 0;                         // A: income counted in the tax base
  double Expenses = 0;                       // B: expenses and asset expenses counted
  double SRAZN = 0;                          // line 030 of the year's certificate
  std::array<TLossLine, kLossLines> Stored;  // lines 020..110
  AnsiString CurrentYear;                    // four digits
};

// One display slot: " за <year> год" and the amount text.
struct TLossSlot {
  AnsiString Year;
  AnsiString Amount;
};

struct TYearTotals {
  AnsiString S010, S120, S130, S140, S150;
  // Lines 160..250; a line the distribution did not reach stays empty.
  std::array<std::optional<TLossLine>, kLossLines> Carried;
  std::array<TLossSlot, kLossLines> StoredSlots;   // G020_G/S020_G ...
  std::array<TLossSlot, kLossLines> CarriedSlots;  // G160_G/S160_G ...
};

TYearTotals ComputeYearTotals(const TYearTotalsInput& input);

// The display slots of ten lines: the lines with a non-zero amount in line
// order, one per year (a later line of the same year replaces the amount),
// then " за 20__ год" slots.
std::array<TLossSlot, kLossLines> LossSlots(
    const std::array<std::optional<TLossLine>, kLossLines>& lines);
