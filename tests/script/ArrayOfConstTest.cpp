// Script values handed to host routines that take an open array of values
// (Format), and such arrays handed back to scripts.
#include <gtest/gtest.h>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/SysUtils.h"
#include "script/ArrayOfConst.h"
#include "script/Items.h"

namespace {

// A record as "kind:value".
AnsiString Describe(const TVarRec& record) {
  // Int64 and Boolean records are read through AsInteger too, so the prefix is what tells the
  // kinds apart in a failed comparison.
  switch (record.Kind()) {
    case TVarRec::vtInteger:
      return "int:" + IntToStr(record.AsInteger());
    case TVarRec::vtInt64:
      return "int64:" + IntToStr(record.AsInteger());
    case TVarRec::vtExtended:
      return "float:" + FloatToStr(record.AsExtended());
    case TVarRec::vtBoolean:
      return record.AsInteger() ? "bool:True" : "bool:False";
    case TVarRec::vtString:
      return "text:" + record.AsString();
    default:
      return "other";
  }
}

TEST(ArrayOfConst, EachElementBecomesTheRecordOfItsKind) {
  const AnsiString longText(300, 'x');
  // The value decides the integer kind: 4000000000 is above 2147483647 and so needs an int64
  // record. Currency and dates arrive as floats, 1 March 2024 being day 45352. Text is cut to 255
  // bytes, and both Null and an unassigned value count as integer 0.
  const std::pair<Variant, AnsiString> cases[] = {
      {Variant(7), "int:7"},
      {Variant(static_cast<Byte>(200)), "int:200"},
      {Variant(static_cast<SmallInt>(-5)), "int:-5"},
      {Variant(static_cast<ShortInt>(-8)), "int:-8"},
      // An unsigned 32-bit value keeps its value.
      {Variant(static_cast<LongWord>(4000000000u)), "int64:4000000000"},
      {Variant(5000000000000LL), "int64:5000000000000"},
      {Variant(1.5), "float:1,5"},
      {Variant(Currency(2.25)), "float:2,25"},
      {VarFromDateTime(EncodeDate(2024, 3, 1)), "float:45352"},
      {Variant("Доход"_a), "text:" + "Доход"_a},
      {Variant(u"Расход"), "text:" + "Расход"_a},
      {Variant(longText), "text:" + longText.substr(0, 255)},
      {Variant(true), "bool:True"},
      {Null(), "int:0"},
      {Variant(), "int:0"},
  };
  std::vector<Variant> elements;
  for (const auto& [element, expected] : cases)
    elements.push_back(element);
  const std::vector<TVarRec> records = mvVariantToVarRecs(VarArrayOf(elements));
  // Stops here on a mismatch, because the loop uses the record index to read cases as well.
  ASSERT_EQ(records.size(), std::size(cases));
  for (std::size_t i = 0; i < records.size(); ++i)
    EXPECT_EQ(Describe(records[i]), cases[i].second) << i;
}

TEST(ArrayOfConst, AnyLowBoundAndOnlyArrays) {
  // Bounds 1 to 2 must land in records 0 and 1. Further down, bounds 0 to -1 describe an array
  // with no elements, which gives no records, while a plain number is refused with an exception.
  Variant values = VarArrayCreate({1, 2}, varVariant);
  VarArrayPut(values, "а"_a, {1});
  VarArrayPut(values, 2, {2});
  const std::vector<TVarRec> records = mvVariantToVarRecs(values);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(Format("%s-%d", records.data(), 2, FormatSettings), "а-2"_a);
  EXPECT_TRUE(mvVariantToVarRecs(VarArrayCreate({0, -1}, varVariant)).empty());
  EXPECT_THROW(mvVariantToVarRecs(5), EVariantNotAnArrayError);
}

TEST(ArrayOfConst, RecordsBecomeScriptValues) {
  TObject object;
  // The 1 is widened before the shift, as moving a 32-bit value by 40 bits is undefined. Indexing
  // the text yields a single character, which is expected back as a string of one letter.
  const TVarRec records[] = {
      TVarRec(42),        TVarRec(static_cast<Int64>(1) << 40),
      TVarRec(true),      TVarRec("Ж"_a[0]),
      TVarRec(2.5),       TVarRec(Currency(1.25)),
      TVarRec("Сумма"_a), TVarRec(u"Итог"),
      TVarRec(&object),   TVarRec(nullptr),
  };
  // Types need not survive the trip: Currency comes back as a double and a null pointer as integer
  // 0. That is why the loop compares the type separately from the value.
  const std::pair<TVarType, Variant> expected[] = {
      {varInteger, 42},
      {varInt64, static_cast<long long>(1) << 40},
      {varBoolean, true},
      {varString, "Ж"_a},
      {varDouble, 2.5},
      {varDouble, 1.25},
      {varString, "Сумма"_a},
      {varString, "Итог"_a},
      {VarType(mvObjectToVariant(&object)), mvObjectToVariant(&object)},
      {varInteger, 0},
  };
  for (std::size_t i = 0; i < std::size(records); ++i) {
    const Variant value = mvVarRecToVariant(records[i]);
    EXPECT_EQ(VarType(value), expected[i].first) << i;
    EXPECT_TRUE(VarSameValue(value, expected[i].second)) << i;
  }
  EXPECT_EQ(mvVariantToObject(mvVarRecToVariant(TVarRec(&object))), &object);
  // The object lives on the stack, so it is forgotten before the test returns and its address
  // stops being valid. This has to follow the last conversion that uses it.
  mvForgetObject(&object);
}

}  // namespace
