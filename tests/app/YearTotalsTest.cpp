// Section III of the book as worked through by hand.
#include <gtest/gtest.h>

#include "app/YearTotals.h"

namespace {

TYearTotalsInput Year(double income, double expenses,
                      std::initializer_list<std::pair<const char*, double>> losses) {
  TYearTotalsInput input;
  input.Income = income;
  input.Expenses = expenses;
  input.CurrentYear = "2024";
  int k = 0;
  for (const auto& [year, amount] : losses)
    input.Stored[k++] = {year, amount};
  return input;
}

const AnsiString kEmptySlot = " за 20__ год"_a;

}  // namespace

// A base of 40 000 takes 40 000 of 60 000 carried in; 20 000 stay open.
TEST(YearTotalsTest, ABaseUsesUpTheOldestLossesFirst) {
  TYearTotals totals = ComputeYearTotals(Year(100000, 60000, {{"2021", 10000}, {"2022", 50000}}));
  EXPECT_EQ(totals.S010, "60000-00 ");
  EXPECT_EQ(totals.S120, "40000-00 ");
  EXPECT_EQ(totals.S130, "40000-00 ");
  EXPECT_EQ(totals.S140, " -     ");
  EXPECT_EQ(totals.S150, "20000-00 ");
  ASSERT_TRUE(totals.Carried[0] && totals.Carried[1]);
  EXPECT_EQ(totals.Carried[0]->Year, "2021");
  EXPECT_EQ(totals.Carried[0]->Amount, 10000);
  EXPECT_EQ(totals.Carried[1]->Year, "2022");
  EXPECT_EQ(totals.Carried[1]->Amount, 10000);
  for (int k = 2; k < kLossLines; ++k)
    EXPECT_FALSE(totals.Carried[k]) << k;
  EXPECT_EQ(totals.CarriedSlots[0].Year, " за 2021 год"_a);
  EXPECT_EQ(totals.CarriedSlots[1].Amount, "10000-00 ");
  for (int k = 2; k < kLossLines; ++k) {
    EXPECT_EQ(totals.CarriedSlots[k].Year, kEmptySlot);
    EXPECT_EQ(totals.CarriedSlots[k].Amount, " -     ");
  }
}

// A loss of this year goes first; the stored lines move down by one and the
// last one drops out.
TEST(YearTotalsTest, ALossOfTheYearIsCarriedFirst) {
  TYearTotalsInput input = Year(50000, 80000, {});
  for (int k = 0; k < kLossLines; ++k)
    input.Stored[k] = {std::to_string(2010 + k), 100.0 * (k + 1)};
  TYearTotals totals = ComputeYearTotals(input);
  EXPECT_EQ(totals.S120, " -     ");
  EXPECT_EQ(totals.S130, " -     ");
  EXPECT_EQ(totals.S140, "30000-00 ");
  EXPECT_EQ(totals.S150, "35500-00 ");
  EXPECT_EQ(totals.Carried[0]->Year, "2024");
  EXPECT_EQ(totals.Carried[0]->Amount, 30000);
  for (int k = 1; k < kLossLines; ++k) {
    EXPECT_EQ(totals.Carried[k]->Year, input.Stored[k - 1].Year);
    EXPECT_EQ(totals.Carried[k]->Amount, input.Stored[k - 1].Amount);
  }
  EXPECT_EQ(totals.CarriedSlots[0].Amount, "30000-00 ");
  EXPECT_EQ(totals.CarriedSlots[9].Year, " за 2018 год"_a);
}

TEST(YearTotalsTest, CertificateAmountReducesTheBase) {
  TYearTotalsInput input = Year(100000, 60000, {{"2021", 5000}});
  input.SRAZN = 38000;
  TYearTotals totals = ComputeYearTotals(input);
  EXPECT_EQ(totals.S120, "2000-00 ");
  EXPECT_EQ(totals.S130, "2000-00 ");
  EXPECT_EQ(totals.S150, "3000-00 ");
  EXPECT_EQ(totals.Carried[0]->Amount, 3000);
}

// The last line takes what is left of its own amount, at most.
TEST(YearTotalsTest, LastLineTakesTheSmallerOfItsAmountAndTheOpenPart) {
  TYearTotalsInput input = Year(0, 0, {});
  for (int k = 0; k < kLossLines; ++k)
    input.Stored[k] = {std::to_string(2000 + k), 10};
  TYearTotals totals = ComputeYearTotals(input);
  EXPECT_EQ(totals.S150, "100-00 ");
  for (int k = 0; k < kLossLines; ++k)
    EXPECT_EQ(totals.Carried[k]->Amount, 10) << k;
}

// Display: lines without an amount are left out; a year met again replaces
// the amount of its first slot.
TEST(YearTotalsTest, SlotsSkipEmptyLinesAndMergeYears) {
  TYearTotals totals = ComputeYearTotals(
      Year(0, 100000, {{"2020", 0}, {"2021", 700}, {"", 0}, {"2021", 900}, {"2019", 50}}));
  EXPECT_EQ(totals.StoredSlots[0].Year, " за 2021 год"_a);
  EXPECT_EQ(totals.StoredSlots[0].Amount, "900-00 ");
  EXPECT_EQ(totals.StoredSlots[1].Year, " за 2019 год"_a);
  EXPECT_EQ(totals.StoredSlots[2].Year, kEmptySlot);
  EXPECT_EQ(totals.S010, "1650-00 ");
}
