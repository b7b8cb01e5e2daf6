/*
 * Checks the Variant helpers through their results: ordering of mixed types, equality of array
 * prefixes, walks over multidimensional arrays, and reading and writing single elements. The index
 * tests depend on call order, since ResetArrayIndices sets a current index vector that
 * NextArrayIndex advances and CurrentArrayIndices exposes without naming an array. The remaining
 * tests build their own values and need no database.
 */
#include "db/client/VariantRoutines.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// The left operand picks the comparison, so swapping operands may change more than the sign: 2
// against "10" compares numbers, while "10" against 9 compares text. Null on the right of 7 gives
// 0, yet Null on the left of 1 gives -1. Doubles compare with a tolerance: a difference of 1e-12
// counts as equal, 1e-9 does not.
TEST(VariantRoutines, CompareByFirstOperandType) {
  struct Case {
    Variant A;
    Variant B;
    Integer Expected;
  };
  const Case cases[] = {
      {Variant(1), Variant(1.0), 0},
      {Variant(2), Variant("10"), -1},
      {Variant("b"), Variant("a"), 1},
      {Variant(5), Variant(5.0f), 0},
      {Variant(Currency(1.5)), Variant(1), 1},
      {Variant(1.0), Variant(1.0 + 1e-12), 0},
      {Variant(1.0), Variant(1.0 + 1e-9), -1},
      {Variant(LongWord(4000000000u)), Variant(-1), 1},
      {Variant(-1), Variant(LongWord(4000000000u)), -1},
      {Variant(3), Variant(Currency(3)), 0},
      {Variant(3.5), Variant(Currency(3)), 1},
      {Variant(7), Null(), 0},
      {Variant("10"), Variant(9), -1},  // text against text: "10" < "9"
      {Variant(u"b"), Variant("a"), 1},
      {Variant("a"), Variant(u"b"), -1},
      {Null(), Variant(1), -1},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(CompareVariantValues(cases[i].A, cases[i].B), cases[i].Expected) << "case " << i;
  // The integer on the left forces "x" to become a number, and that conversion throws.
  EXPECT_THROW(CompareVariantValues(Variant(1), Variant("x")), EConvertError);
}

TEST(VariantRoutines, ArraysEqual) {
  // The last argument is the highest index compared, and Null matches Unassigned there.
  EXPECT_TRUE(VariantArraysEqual(VarArrayOf({1, Null()}), VarArrayOf({1, Unassigned()}), 1));
  EXPECT_FALSE(VariantArraysEqual(VarArrayOf({1, Null()}), VarArrayOf({1, 0}), 1));
  EXPECT_FALSE(VariantArraysEqual(VarArrayOf({1, "a"}), VarArrayOf({1, "b"}), 1));
  // With 0 only the first elements count, so "a" against "b" at index 1 goes unnoticed.
  EXPECT_TRUE(VariantArraysEqual(VarArrayOf({1, "a"}), VarArrayOf({1, "b"}), 0));
  // Identical arrays still fail when they do not reach the requested index.
  EXPECT_FALSE(VariantArraysEqual(VarArrayOf({1}), VarArrayOf({1}), 1));
  EXPECT_FALSE(VariantArraysEqual(Variant(1), Variant(1), 0));
}

TEST(VariantRoutines, WalkVisitsInOdometerOrder) {
  Variant array;
  // Bounds come as low and high pairs, so this is 2 rows by 3 columns.
  VarArrayCreateFromBounds({0, 1, 0, 2}, varInteger, array);
  std::vector<std::pair<Integer, Integer>> visited;
  const bool completed = ForEachArrayElement(
      array, [&](const Variant&, const TArrayIndices& indices, bool&, Integer highDim) {
        EXPECT_EQ(highDim, 1);
        visited.emplace_back(indices[0], indices[1]);
      });
  EXPECT_TRUE(completed);
  const std::vector<std::pair<Integer, Integer>> expected = {{0, 0}, {0, 1}, {0, 2},
                                                             {1, 0}, {1, 1}, {1, 2}};
  EXPECT_EQ(visited, expected);

  // Each element becomes 10 * row + column; the walk stops when told to.
  EXPECT_TRUE(MapArrayElements(array, [](const Variant&, const TArrayIndices& i, bool&, Integer) {
    return Variant(10 * i[0] + i[1]);
  }));
  EXPECT_EQ(static_cast<Integer>(VarArrayGet(array, {1, 2})), 12);
  Integer calls = 0;
  // The second call sets go to false because 2 < 2 fails, which ends the walk and makes it return
  // false.
  EXPECT_FALSE(ForEachArrayElement(
      array, [&](const Variant&, const TArrayIndices&, bool& go, Integer) { go = ++calls < 2; }));
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(ForEachArrayElement(Variant(1), [](auto&&...) {}));
  EXPECT_FALSE(ForEachArrayElement(array, nullptr));
}

TEST(VariantRoutines, IndexVectorWithLowBounds) {
  const Variant array = VarArrayCreate({1, 2, -1, 0}, varVariant);
  ResetArrayIndices(array);
  EXPECT_EQ(CurrentArrayIndices()[0], 1);
  EXPECT_EQ(CurrentArrayIndices()[1], -1);
  // The array has two dimensions; the entry after them reads 0.
  EXPECT_EQ(CurrentArrayIndices()[2], 0);
  ASSERT_TRUE(NextArrayIndex(array));
  EXPECT_EQ(CurrentArrayIndices()[1], 0);
  ASSERT_TRUE(NextArrayIndex(array));
  // The second index was at its high bound 0, so it returns to -1 and the first moves from 1 to 2.
  EXPECT_EQ(CurrentArrayIndices()[0], 2);
  EXPECT_EQ(CurrentArrayIndices()[1], -1);
  EXPECT_TRUE(NextArrayIndex(array));
  // The four elements are used up, so there is no next index.
  EXPECT_FALSE(NextArrayIndex(array));
}

TEST(VariantRoutines, ElementAccess) {
  Variant array;
  VarArrayCreateFromBounds({0, 1}, varVariant, array);
  EXPECT_EQ(VarType(array), varVariant | varArray);
  VarArrayPutAt(array, Variant("text"), {1});
  Variant element;
  VarArrayGetAt(element, array, {1});
  EXPECT_EQ(VarType(element), varOleStr);
  EXPECT_EQ(VarToStr(element), "text");
  EXPECT_THROW(VarArrayGetAt(element, array, {2}), EVariantError);
  EXPECT_THROW(VarArrayGetAt(element, array, {0, 0}), EVariantError);
  EXPECT_THROW(VarArrayGetAt(element, Variant(1), {0}), EVariantError);

  Variant numbers;
  VarArrayCreateFromBounds({0, 0}, varInteger, numbers);
  // The array's element type wins over the value's: the text is stored as an integer.
  VarArrayPutAt(numbers, Variant("42"), {0});
  VarArrayGetAt(element, numbers, {0});
  EXPECT_EQ(VarType(element), varInteger);
  EXPECT_EQ(static_cast<Integer>(element), 42);
  EXPECT_THROW(VarArrayCreateFromBounds({}, varInteger, numbers), EVariantError);

  Variant value = 5;
  EXPECT_EQ(*static_cast<Integer*>(VariantPayloadAddress(value)), 5);
  // The payload address is looked up through the reference, so value must outlive it.
  Variant reference = Variant::MakeByRef(varVariant, &value);
  EXPECT_EQ(VariantPayloadAddress(reference), VariantPayloadAddress(value));
  Variant nothing;
  EXPECT_EQ(VariantPayloadAddress(nothing), nullptr);
}

}  // namespace
