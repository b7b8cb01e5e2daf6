// Filter texts on the people table: the rows each keeps, and the message of
// every faulty text.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "db/dataset/pTRMDataSet.h"
#include "platform/data/FieldTypes.h"
#include "tests/db/dataset/PeopleFixture.h"

namespace {

// The people with a Boolean: whether the person is 30 or older, unknown
// where the city is.
const char* kFilterSelect =
    "select NMR, NAME, CITY, AGE, RATE, BORN, SUMMA, STAMP, CODE,\n"
    "  case when CITY is null then null when AGE >= 30 then 1 else 0 end ADULT\n"
    "from PEOPLE order by NMR";

// Adds to the people fixture a second dataset with persistent fields, among them kinds that the
// select alone would not give. The dataset of the base fixture serves as the source of the lookup
// field.
class FilterExpressionTest : public PeopleTest {
 protected:
  void SetUp() override {
    PeopleTest::SetUp();
    people = std::make_unique<TpTRMDataSet>();
    Attach(people.get());
    people->SelectSQL()->SetText(kFilterSelect);
    // Preparing fills the field definitions without opening, so the persistent fields can be made
    // from them first. ADULT is skipped because its column is an integer and it gets a Boolean
    // field by hand below.
    people->Prepare();
    for (Integer i = 0; i < people->FieldDefs()->Count(); ++i)
      if (people->FieldDefs()->Items(i)->Name() != "ADULT")
        people->FieldDefs()->Items(i)->CreateField(people.get());
    // An integer column read as a Boolean through its persistent field.
    auto* adult = new TBooleanField(people.get());
    adult->SetFieldName("ADULT");
    adult->SetDataSet(people.get());
    people->FieldDefs()->Clear();
    // RAW is not a column of the select. It gives the faulty texts a field of a type for which a
    // string constant is refused.
    auto* raw = new TVarBytesField(people.get());
    raw->SetFieldName("RAW");
    raw->SetFieldKind(fkCalculated);
    raw->SetDataSet(people.get());
    // LOOK shows the NAME of the person with the same NMR in the other dataset, which is opened
    // before it is handed over. A filter text that uses such a field is refused.
    auto* look = new TStringField(people.get());
    look->SetFieldName("LOOK");
    look->SetFieldKind(fkLookup);
    OpenWith(kPeopleSelect);
    look->SetKeyFields("NMR");
    look->SetLookupDataSet(ds.get());
    look->SetLookupKeyFields("NMR");
    look->SetLookupResultField("NAME");
    look->SetDataSet(people.get());
    // Opened last, when the whole set of persistent fields is in place.
    people->Open();
  }
  void TearDown() override {
    // This dataset goes before the base fixture is torn down, since its lookup field points to the
    // dataset there.
    people.reset();
    PeopleTest::TearDown();
  }

  // Filtering is switched off first, so that the open dataset is not filtered by the new options
  // together with the old text. The result is a set of NMR values: it tells which rows stay, not
  // their order. A faulty text raises out of the call.
  std::set<Integer> Kept(const AnsiString& filter, TFilterOptions options = {}) {
    people->SetFiltered(false);
    people->SetFilterOptions(options);
    people->SetFilter(filter);
    people->SetFiltered(true);
    std::set<Integer> kept;
    for (people->First(); !people->Eof(); people->Next())
      kept.insert(people->FieldByName("NMR")->AsInteger());
    return kept;
  }

  std::unique_ptr<TpTRMDataSet> people;
};

constexpr auto CI = TFilterOption::foCaseInsensitive;
constexpr auto NoPartial = TFilterOption::foNoPartialCompare;

TEST_F(FilterExpressionTest, ExpressionsKeepTheirRows) {
  struct Case {
    const char* Filter;
    TFilterOptions Options;
    std::set<Integer> Kept;
  };
  // The expected numbers are NMR values. A comma inside a number is the decimal sign, so 100,5 is
  // one constant. The row with a null SUMMA passes <> 100,5, and row 3 passes ADULT although its
  // value is null, but not NOT ADULT. Division keeps its fraction: (NMR + 1) / 2 gives 2 for row 3
  // and 2.5 for row 4, which is left out. A star at the end of a string asks for a partial match
  // unless foNoPartialCompare makes it an ordinary character.
  const Case cases[] = {
      {"NAME = 'Иванов*'", {}, {1, 5}},
      {"NAME = 'Иванов*'", {NoPartial}, {}},
      {"NAME = '*'", {}, {}},
      {"NAME = 'ПЕТРОВ'", {}, {}},
      {"NAME = 'ПЕТРОВ'", {CI}, {2}},
      {"NAME = 'ёжиков'", {CI}, {4}},
      {"NAME LIKE 'Ив%'", {}, {1, 5}},
      {"NAME LIKE 'ив%'", {CI}, {1, 5}},
      {"UPPER(NAME) = 'ПЕТРОВ'", {}, {2}},
      {"LOWER(NAME) LIKE '%ов'", {}, {1, 2, 3, 4, 6, 7, 8}},
      // Lower-case letters have higher codes than every upper-case one.
      {"NAME > 'а'", {}, {2}},
      {"[NAME] = 'Жуков'", {}, {7}},
      {"NAME = 'Д'Артаньян'", {}, {}},
      {"NAME = 'Д''Артаньян' OR NMR = 1", {}, {1}},
      {"/* один */ NMR = 2", {}, {2}},
      // A Null is lower than every value, = NULL is IS NULL.
      {"SUMMA < 30", {}, {3, 6, 7}},
      {"SUMMA = NULL", {}, {3}},
      {"SUMMA <> 100,5", {}, {2, 3, 4, 5, 6, 7, 8}},
      {"CITY IS NULL", {}, {3}},
      {"CITY IS NOT NULL AND AGE = 25", {}, {2, 6}},
      {"NOT (CITY = 'Уфа')", {}, {1, 2, 3, 4, 5, 6}},
      {"50 < SUMMA", {}, {1, 2, 4, 5}},
      {"RATE >= 0,75", {}, {8}},
      {"NMR IN (1, 3, 5)", {}, {1, 3, 5}},
      {"CITY IN ('Уфа', 'Тверь')", {}, {2, 6, 7, 8}},
      {"NMR IN (7)", {}, {7}},
      {"BORN >= '01.01.1990' AND AGE < 31", {}, {1, 4, 5}},
      {"YEAR(BORN) = 1976 OR MONTH(BORN) = 11", {}, {4, 8}},
      {"DAY(STAMP) = 1 AND HOUR(STAMP) = 9 AND MINUTE(STAMP) = 15", {}, {4}},
      {"SUBSTRING(CODE, 1, 1) = 'C'", {}, {3}},
      {"SUBSTRING(CODE, '1,1') = 'C'", {}, {3}},
      {"TRIM(CODE) + '!' = 'A1!'", {}, {1}},
      {"(NMR + 1) / 2 = 2", {}, {3}},
      {"AGE * 2 - 5 > 64", {}, {3, 7, 8}},
      {"BORN - 1 < '01.01.1971'", {}, {6}},
      {"DATE('dd.mm.yyyy', '05.01.1990') = BORN", {}, {1}},
      {"GETDATE() > '01.01.2000'", {}, {1, 2, 3, 4, 5, 6, 7, 8}},
      // A Boolean alone keeps every record where it is not False, NULL too.
      {"ADULT", {}, {1, 3, 4, 7, 8}},
      {"NOT ADULT", {}, {2, 5, 6}},
      {"ADULT AND AGE > 30", {}, {3, 7, 8}},
      {"ADULT OR CITY = 'Казань'", {}, {1, 3, 4, 5, 7, 8}},
      {"ADULT = True", {}, {1, 4, 7, 8}},
      {"ADULT = False", {}, {2, 5, 6}},
      {"ADULT <> True", {}, {2, 3, 5, 6}},
      {"ADULT = NULL", {}, {3}},
      {"ADULT IS NOT NULL AND NOT ADULT", {}, {2, 5, 6}},
  };
  // The texts are converted because the filter takes an AnsiString, while a failure prints the
  // text as it is written above.
  for (const Case& c : cases)
    EXPECT_EQ(Kept(Utf8ToAnsi(c.Filter), c.Options), c.Kept) << c.Filter;
}

TEST_F(FilterExpressionTest, FaultyTextsGiveTheirMessages) {
  struct Case {
    const char* Filter;
    const char* Message;
  };
  // A syntax message names the token met in place of the expected one, or 'nothing' when the text
  // has ended: 'NMR = )' reports the bracket, 'NMR =' the end. The last rows are well formed and
  // fail on the field they name.
  const Case cases[] = {
      {"\"NAME\" = 'x'", "Invalid filter expression character: '\"'"},
      {"NMR = 1 /* без конца", "Invalid filter expression character: '/'"},
      {"NAME = 'abc", "Unterminated string constant"},
      {"[NAME = 'x'", "Unterminated field name"},
      {"CITY IS 5", "Invalid use of keyword"},
      {"NMR = )", "Expression expected but ) found"},
      {"NMR =", "Expression expected but nothing found"},
      {"NMR IN 1", "'(' expected but 1 found"},
      {"(NMR = 1", "')' expected but nothing found"},
      {"NMR IN (1", "')' expected but nothing found"},
      {"NMR IN (1 2)", "')' or ',' expected but 2 found"},
      {"NMR IN ()", "IN predicate list may not be empty"},
      {"NMR = 1 2", "Filter expression incorrectly terminated"},
      {"SUM(SUMMA) > 0", "Aggregate expressions not allowed in filters"},
      {"SUM(SUMMA) > NMR", "Operation cannot mix aggregate value with record-varying value"},
      {"NAME - 1 = 0", "Type mismatch in expression"},
      {"UPPER() = 'A'", "Type mismatch in expression"},
      {"NAME", "Incorrectly formed filter expression"},
      {"NAME LIKE NULL", "NULL only allowed with '=' and '<>'"},
      {"AGE = 70000", "Constant out of range"},
      {"RAW = 'x'", "Constant is not correct type x"},
      {"NOSUCH = 1", "Field 'NOSUCH' not found"},
      {"LOOK = 'x'", "Field 'LOOK' cannot be used in a filter expression"},
  };
  for (const Case& c : cases) {
    people->SetFilter("");
    try {
      // Filtering is not switched on in this test, so the error has to come from setting the text,
      // before a record is looked at.
      people->SetFilter(Utf8ToAnsi(c.Filter));
      ADD_FAILURE() << c.Filter << " was accepted";
    } catch (const EDatabaseError& e) {
      // The message is compared whole, with the line that introduces it, so a change in either
      // part is noticed.
      EXPECT_EQ(e.Message(), AnsiString("Can't parse Filter for: \r\n") + c.Message) << c.Filter;
    }
  }
}

TEST_F(FilterExpressionTest, TimeAndTimeStampConstantsFailWhenEvaluated) {
  EXPECT_THROW(Kept("TIME(STAMP) = 0"), EDatabaseError);
}

TEST_F(FilterExpressionTest, HostileTextsAreRefusedWithoutCrashing) {
  // Parsing that went one call deeper for each bracket could run out of stack here; the text has
  // to end in an ordinary EDatabaseError.
  AnsiString nested = AnsiString(100000, '(') + "NMR = 1" + AnsiString(100000, ')');
  EXPECT_THROW(people->SetFilter(nested), EDatabaseError);
  AnsiString chain = "NMR = 1";
  // Each round adds 11 characters, which makes about 90,900 comparisons joined by OR without a
  // single bracket, so a limit on brackets alone would not catch it.
  while (chain.size() < 1000000)
    chain += " OR NMR = 1";
  EXPECT_THROW(people->SetFilter(chain), EDatabaseError);
  // Length by itself is no error: a constant of a million characters is accepted and simply equals
  // no name.
  AnsiString longString = "NAME = '" + AnsiString(1000000, 'x') + "'";
  EXPECT_EQ(Kept(longString), std::set<Integer>{});
}

TEST_F(FilterExpressionTest, HandlerRunsAfterTheExpressionOnItsSurvivors) {
  std::vector<Integer> seen;
  people->SetOnFilterRecord([&seen](TDataSet* dataSet, bool& accept) {
    seen.push_back(dataSet->FieldByName("NMR")->AsInteger());
    accept = dataSet->FieldByName("NMR")->AsInteger() != 7;
  });
  // The expression leaves rows 7 and 8, and the handler then turns 7 down. The numbers it saw are
  // checked for membership and not as a list, so it may be asked about a record more than once.
  EXPECT_EQ(Kept("CITY = 'Уфа*'"_a), (std::set<Integer>{8}));
  for (Integer nmr : seen)
    EXPECT_TRUE(nmr == 7 || nmr == 8) << nmr;
}

// A constant LIKE a field takes the field's value as the pattern.
TEST_F(FilterExpressionTest, ConstantLikeFieldTakesTheFieldAsPattern) {
  TpTRMDataSet patterns;
  Attach(&patterns);
  // PAT is the first two letters of the name and a percent sign: 'Иванов' gives 'Ив%', which
  // matches 'Ивановы'. Rows 1 and 5 are the ones whose names begin so.
  OpenWith(&patterns, "select NMR, substring(NAME from 1 for 2) || '%' PAT from PEOPLE");
  patterns.SetFilter("'Ивановы' LIKE PAT"_a);
  patterns.SetFiltered(true);
  std::set<Integer> kept;
  for (patterns.First(); !patterns.Eof(); patterns.Next())
    kept.insert(patterns.FieldByName("NMR")->AsInteger());
  EXPECT_EQ(kept, (std::set<Integer>{1, 5}));
}

// DATE of a null value is Null, as the other functions of a Null are.
TEST_F(FilterExpressionTest, DateOfANullValueIsNull) {
  // DATE drops the time of day, so the stamp of person 1 equals the bare date. Person 3 has no
  // stamp: the comparison passes over that row without an error, and IS NULL finds it.
  EXPECT_EQ(Kept("DATE(STAMP) = '01.01.2024'"), std::set<Integer>{1});
  EXPECT_EQ(Kept("DATE(STAMP) IS NULL"), std::set<Integer>{3});
}

}  // namespace
