/*
 * Checks the record sort and the lookup of the fields to sort by. The sort knows its records only
 * through callbacks that read a value by logical position, compare two values and exchange two
 * positions. The test rows supply these over a position map, so sorting rearranges the map while
 * the rows themselves stay put. Results are then read back through the map, and the map itself
 * shows whether a record was lost or repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "db/dataset/LocalSort.h"
#include "platform/data/DataSet.h"
#include "platform/data/FieldTypes.h"
#include "platform/runtime/CodePages.h"

namespace {

// Rows of one or more columns sorted through a position map, as the record
// cache's map is.
struct TRows {
  std::vector<std::vector<Variant>> values;  // physical rows
  std::vector<Integer> map;                  // logical position -> physical row
  // Counts swaps, since two swaps that cancel out would leave no trace in the map.
  Integer exchanges = 0;

  explicit TRows(std::vector<std::vector<Variant>> rows) : values(std::move(rows)) {
    for (Integer i = 0; i < static_cast<Integer>(values.size()); ++i)
      map.push_back(i);
  }

  // The callbacks keep a pointer to this object, so it must stay alive and in place for as long as
  // the returned source is used.
  TRecordSortSource Source(
      std::function<Integer(Integer, const Variant&, const Variant&)> compare) {
    TRecordSortSource source;
    source.RecordCount = static_cast<Integer>(values.size());
    source.ValueOf = [this](Integer position, Integer field) {
      // Goes through the map on each call, so a value read after an exchange is that of the record
      // now at the position.
      return values[map[position]][field];
    };
    source.Compare = std::move(compare);
    source.Exchange = [this](Integer i, Integer j) {
      std::swap(map[i], map[j]);
      ++exchanges;
    };
    return source;
  }

  void Sort(const std::vector<bool>& ascending,
            std::function<Integer(Integer, const Variant&, const Variant&)> compare) {
    // The bounds are inclusive. An empty table gives the range 0 to -1, which the sort must accept
    // as nothing to do.
    QuickSortRecords(Source(std::move(compare)), ascending, 0,
                     static_cast<Integer>(values.size()) - 1);
  }

  std::vector<Variant> Column(Integer field) const {
    std::vector<Variant> result;
    for (Integer physical : map)
      result.push_back(values[physical][field]);
    return result;
  }
};

Integer NumberCompare(Integer, const Variant& a, const Variant& b) {
  // The conversion raises for values that are not numbers, which the test of unreadable values
  // relies on.
  const double x = static_cast<double>(a), y = static_cast<double>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

// The comparison of text values the program assigns to its datasets: the
// runtime's locale-ordered CompareString, case-sensitive.
Integer LocaleTextCompare(Integer, const Variant& a, const Variant& b) {
  const AnsiString x = static_cast<AnsiString>(a), y = static_cast<AnsiString>(b);
  // CompareString returns 1, 2 or 3 for less, equal and greater; subtracting 2 gives the -1, 0 or
  // 1 the sort expects. The length -1 means that the text ends at its NUL.
  return CompareString(LOCALE_USER_DEFAULT, 0, x.c_str(), -1, y.c_str(), -1) - 2;
}

std::vector<std::vector<Variant>> OneColumn(std::initializer_list<Variant> values) {
  std::vector<std::vector<Variant>> rows;
  for (const Variant& v : values)
    rows.push_back({v});
  return rows;
}

}  // namespace

TEST(LocalSort, OrdersNumbersInEitherDirection) {
  struct Case {
    std::vector<Integer> values;
    bool ascending;
    std::vector<Integer> expected;
  };
  // Besides plain orderings, covers repeated values, a single record and no records at all.
  const Case cases[] = {
      {{3, 1, 2}, true, {1, 2, 3}},
      {{3, 1, 2}, false, {3, 2, 1}},
      {{5, -1, 5, 0, 9, 5}, true, {-1, 0, 5, 5, 5, 9}},
      {{1, 2}, false, {2, 1}},
      {{7}, true, {7}},
      {{}, true, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<Variant>> rows;
    for (Integer v : c.values)
      rows.push_back({Variant(v)});
    TRows table(rows);
    table.Sort({c.ascending}, NumberCompare);
    std::vector<Integer> sorted;
    for (const Variant& v : table.Column(0))
      sorted.push_back(static_cast<Integer>(v));
    EXPECT_EQ(sorted, c.expected);
  }
}

TEST(LocalSort, NeverExchangesEqualValues) {
  TRows table(OneColumn({4, 4, 4, 4, 4}));
  table.Sort({true}, NumberCompare);
  EXPECT_EQ(table.exchanges, 0);
  // The map still in its starting order means that equal records keep the order they came in.
  EXPECT_EQ(table.map, (std::vector<Integer>{0, 1, 2, 3, 4}));
}

TEST(LocalSort, RussianTextFollowsTheLocaleCollation) {
  TRows table(OneColumn({"яблоко"_a, "Ёлка"_a, "Жук"_a, "Ель"_a, "ель"_a, "Zebra", "123", "Арбуз"_a,
                         "арбуз"_a, "Ежевика"_a}));
  table.Sort({true}, LocaleTextCompare);
  std::vector<AnsiString> sorted;
  for (const Variant& v : table.Column(0))
    sorted.push_back(static_cast<AnsiString>(v));
  // Digits, Latin, then the Russian alphabet with Ё after Е; lower case
  // first where texts differ only in case. (Byte order would put "Ёлка"
  // before "Арбуз" and capitals before small letters.)
  const std::vector<AnsiString> expected = {"123",   "Zebra", "арбуз"_a, "Арбуз"_a, "Ежевика"_a,
                                            "ель"_a, "Ель"_a, "Ёлка"_a,  "Жук"_a,   "яблоко"_a};
  EXPECT_EQ(sorted, expected);
}

TEST(LocalSort, SeveralFieldsWithTheirOwnDirections) {
  // Sorted by name ascending, then amount descending.
  TRows table({{"Б"_a, 10}, {"А"_a, 1}, {"Б"_a, 30}, {"А"_a, 5}, {"Б"_a, 20}});
  // The comparison is told which field the values come from, so text and numbers each get their
  // own rule. Direction is left to the sort: the amounts 10, 30, 20 of "Б" come out as 30, 20, 10
  // though NumberCompare itself is ascending.
  table.Sort({true, false}, [](Integer field, const Variant& a, const Variant& b) {
    return field == 0 ? LocaleTextCompare(field, a, b) : NumberCompare(field, a, b);
  });
  std::vector<Integer> amounts;
  for (const Variant& v : table.Column(1))
    amounts.push_back(static_cast<Integer>(v));
  EXPECT_EQ(amounts, (std::vector<Integer>{5, 1, 30, 20, 10}));
}

TEST(LocalSort, LargeShuffledInputComesOutSorted) {
  // The fixed seed gives the same input on each run. With 2000 records and only 300 possible
  // values, many repeats are certain.
  std::mt19937 random(42);
  std::vector<std::vector<Variant>> rows;
  for (int i = 0; i < 2000; ++i)
    rows.push_back({Variant(static_cast<Integer>(random() % 300))});
  TRows table(rows);
  table.Sort({true}, NumberCompare);
  const auto column = table.Column(0);
  for (size_t i = 1; i < column.size(); ++i)
    ASSERT_LE(static_cast<Integer>(column[i - 1]), static_cast<Integer>(column[i])) << i;
  // Once sorted, the map must read 0, 1, 2 and so on: each physical row is still there exactly
  // once. Ordered values alone would not show a row that was lost while another was doubled.
  std::vector<Integer> seen = table.map;
  std::sort(seen.begin(), seen.end());
  for (Integer i = 0; i < static_cast<Integer>(seen.size()); ++i)
    ASSERT_EQ(seen[i], i);
}

TEST(LocalSort, UnreadableValuesCountAsEqual) {
  TRows table(OneColumn({3, Null(), 1, "x", 2}));
  // Null and text make the number comparison raise: those records compare
  // as equal, and the sort still ends with every record in place.
  table.Sort({true}, NumberCompare);
  // Only completeness is checked, because no order is defined among values that cannot be
  // compared.
  std::vector<Integer> seen = table.map;
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<Integer>{0, 1, 2, 3, 4}));
}

TEST(LocalSort, ResolvesFieldEntries) {
  TDataSet dataSet;
  auto* id = new TIntegerField(&dataSet);
  id->SetFieldName("ID");
  id->SetDataSet(&dataSet);
  auto* name = new TStringField(&dataSet);
  name->SetFieldName("NAME");
  name->SetDataSet(&dataSet);
  // An entry may be a position counted from 0 or a field name in any case, narrow or wide. The
  // last argument does not choose the field; it is the number shown in the error text.
  EXPECT_EQ(ResolveSortField(&dataSet, 1, 0), name);
  EXPECT_EQ(ResolveSortField(&dataSet, "id", 0), id);
  EXPECT_EQ(ResolveSortField(&dataSet, WideString(u"NAME"), 0), name);
  struct Case {
    Variant entry;
    Integer index;
    const char* text;
  };
  // An unknown name, a position beyond the two fields, a fractional number and a null are all
  // refused. The index differs from case to case to show that the message quotes the one passed
  // in.
  const Case cases[] = {
      {"MISSING", 0, "Can't sort. Invalid parameter: Fields[0]"},
      {5, 2, "Can't sort. Invalid parameter: Fields[2]"},
      {2.5, 1, "Can't sort. Invalid parameter: Fields[1]"},
      {Null(), 3, "Can't sort. Invalid parameter: Fields[3]"},
  };
  for (const Case& c : cases) {
    try {
      ResolveSortField(&dataSet, c.entry, c.index);
      ADD_FAILURE() << c.text;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.text);
    }
  }
}
