// The selecting and refreshing procedures on the fixture ledger: book order,
// the dividing rows between quarters, the book filter, the reference books'
// sides and alphabet order, and the totals of the filtered book.

#include "platform/runtime/DateTime.h"
#include "tests/app/schema/LedgerTest.h"

namespace {

// Runs the selecting, refreshing and summing procedures on the fixture ledger and compares what
// they return with literals written in the tests. Most tests hand finished SQL to List and compare
// one joined string. The two that vary the book filter fill a TFilter per case, and SetFilter
// binds it to the six parameters that ORVEK_SEL and ORVEK_SUM share. The expected keys and sums
// are those of the fixture, so a change of its rows has to be followed here.
Variant Date(Word year, Word month, Word day) {
  return VarFromDateTime(EncodeDate(year, month, day));
}

// The book filter: a Null value does not filter.
struct TFilter {
  // A key of S_GOD, not a calendar year: in the fixture 1001 is 2023 and 1002 is 2024.
  Integer Year = 1002;
  Variant DF = Null(), DT = Null(), KLIEN = Null(), OPERA = Null(), STS = Null();
};

// Sets all six parameters on each call, Null ones included, so a query used for several cases
// keeps nothing of the case before.
void SetFilter(TTRMQuery& query, const TFilter& filter) {
  query.ParamByName("GOD_NMR_")->SetAsInteger(filter.Year);
  query.ParamByName("DF_")->SetAsVariant(filter.DF);
  query.ParamByName("DT_")->SetAsVariant(filter.DT);
  query.ParamByName("KLIEN_")->SetAsVariant(filter.KLIEN);
  query.ParamByName("OPERA_")->SetAsVariant(filter.OPERA);
  query.ParamByName("STS_")->SetAsVariant(filter.STS);
}

TFilter Year(Integer year) {
  TFilter filter;
  filter.Year = year;
  return filter;
}

}  // namespace

// Rows as entry keys, a dividing row as "*" and the quarter it opens.
TEST_F(LedgerTest, BookListKeepsBookOrderWithADividingRowBetweenQuarters) {
  struct TCase {
    const char* Title;
    TFilter Filter;
    const char* Rows;
  };
  TFilter client, operation, marked, dates, fromDate, nobody;
  client.KLIEN = "ЁЛКА"_a;
  operation.OPERA = "АРЕНДА"_a;
  marked.STS = 1;
  dates.DF = Date(2024, 3, 1);
  dates.DT = Date(2024, 7, 31);
  fromDate.DF = Date(2024, 11, 5);
  nobody.KLIEN = "НЕТ ТАКОГО"_a;
  // A dividing row stands only between two returned rows of different quarters. The client case
  // has 2003 in quarter 1 and 2008 in quarter 4, so it gets one "*4" and nothing for the quarters
  // skipped; rows of a single quarter, as in "from a date on", get none. Both ends of the filter
  // are optional: that case sets DF alone.
  const TCase cases[] = {
      {"whole year", {}, "2001,2002,2003,*2,2004,2005,*3,2006,2007,*4,2008,2009"},
      {"other year", Year(1001), "2101,*2,2102,*3,2103,*4,2104"},
      {"client", client, "2003,*4,2008"},
      {"operation", operation, "2005,*4,2009"},
      {"marked", marked, "2002"},
      {"date range", dates, "2003,*2,2004,2005,*3,2006"},
      {"from a date on", fromDate, "2008,2009"},
      {"nothing matches", nobody, ""},
      {"no such year", Year(999), ""},
  };
  auto query = ledger->Query(
      "select iif(DELIT = '*', '*' || KV, NMR) from ORVEK_SEL(:GOD_NMR_, :DF_, :DT_, :KLIEN_, "
      ":OPERA_, :STS_)");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Title);
    SetFilter(*query, c.Filter);
    // List takes finished SQL only, so the rows of this parameterised query are joined by hand in
    // the same form.
    AnsiString rows;
    for (query->ExecQuery(); !query->Eof(); query->Next())
      rows += (rows.empty() ? "" : ",") + query->Fields(0)->AsString();
    // The same query runs again for the next case, so its cursor is ended first.
    query->Close();
    EXPECT_EQ(rows, c.Rows);
  }
}

TEST_F(LedgerTest, DividingRowsCarryNoDocumentAndDistinctKeys) {
  // The coalesce reaches its final '-' only when all eight document columns are NULL. The keys
  // count down from -1, so they differ from each other and from the positive keys of the entries.
  EXPECT_EQ(List("select NMR || ':' || GOD_NMR || ':' || STS || ':' || "
                 "coalesce(OPER, KLIEN, OPERA, DATA, DOKU, SUMMA, OSNOV, NU, '-') "
                 "from ORVEK_SEL(1002, null, null, null, null, null) where DELIT = '*'"),
            "-1:1002:0:-,-2:1002:0:-,-3:1002:0:-");
  // Nine entries and three dividing rows make up the twelve rows of the whole year. An entry's
  // DELIT has to be an empty string: a NULL would fail the comparison and lower the count.
  EXPECT_EQ(List("select count(*) from ORVEK_SEL(1002, null, null, null, null, null) "
                 "where DELIT = ''"),
            "9");
}

TEST_F(LedgerTest, SectionListsDivideQuartersLikeTheBook) {
  const std::pair<const char*, const char*> cases[] = {
      {"select iif(DELIT = '*', '*' || KV, NMR) from OSNMA_SEL(1002)", "3001,3002,*3,3003"},
      {"select iif(DLT = '*', '*' || KVA, NMR) from OSSDS_SEL(1002)", "4001,*3,4002"},
      {"select iif(DLT = '*', '*' || KVA, NMR) from TORGS_SEL(1002)", "5001,*4,5002"},
      {"select NMR from OSNMA_SEL(1001)", ""},
      {"select NMR from BUF_ORVEK_SEL", "6001,6002"},
  };
  for (const auto& [sql, rows] : cases)
    EXPECT_EQ(List(sql), rows) << sql;
}

TEST_F(LedgerTest, RefreshingProceduresReadOneRowByKey) {
  // Values are run together to check several columns at once: "420000.00" is document 4 with the
  // sum 20000.00. In SQL a NULL part makes the whole concatenation NULL, which List shows as "",
  // so "102[]" also proves that DLT is empty and not NULL.
  const std::pair<const char*, AnsiString> cases[] = {
      {"select DOKU || SUMMA from ORVEK_REF(2004)", "420000.00"},
      {"select NAMEP from OSNMA_REF(3003)", "Автомобиль"_a},
      {"select DOK || '[' || DLT || ']' from OSSDS_REF(4002)", "102[]"},
      {"select DOK || '[' || DLT || ']' from TORGS_REF(5002)", "202[]"},
      {"select GOD || cast(SLD as numeric(15, 2)) from S_GOD_REF(1001)", "20231500.00"},
      {"select KLIEN from S_KLIEN_REF(1102)", "БЕТА"_a},
      {"select OPERA from S_OPERA_REF(1203)", "АРЕНДА"_a},
      {"select OSNOV from S_OSNOV_REF(1302)", "СЧЕТ"_a},
      {"select DOKU from BUF_ORVEK_REF(6002)", "302"},
      {"select PROGR || L_STR || L_TIT from S_OFFIC_REF", "orvek++"},
      {"select DOKU from ORVEK_REF(99999)", ""},
  };
  for (const auto& [sql, row] : cases)
    EXPECT_EQ(List(sql), row) << sql;
}

TEST_F(LedgerTest, ReferenceBooksGiveTheAskedSideInAlphabetOrder) {
  // These two put a neighbour on each side of ЁЛКА. By character code Ё would sort before А, and
  // taken as equal to Е it would put ЁЛКА before ЕЛЬ; the expected order has it as a letter of its
  // own between Е and Ж.
  Exec("insert into S_KLIEN (NMR, KLIEN, NAMEP, STS) values (1104, 'ЖУК', 'ИП Жуков', '-')"_a);
  Exec("insert into S_KLIEN (NMR, KLIEN, NAMEP, STS) values (1105, 'ЕЛЬ', 'ООО \"Ель\"', '+')"_a);
  // A null side asks for the whole book. ЁЛКА is expected under both '+' and '-', so the sides may
  // overlap.
  const std::pair<const char*, AnsiString> cases[] = {
      {"select KLIEN from S_KLIEN_SEL(null)", "АЛЬФА,БЕТА,ЕЛЬ,ЁЛКА,ЖУК"_a},
      {"select KLIEN from S_KLIEN_SEL('+')", "АЛЬФА,ЕЛЬ,ЁЛКА"_a},
      {"select KLIEN from S_KLIEN_SEL('-')", "БЕТА,ЁЛКА,ЖУК"_a},
      {"select OPERA from S_OPERA_SEL('+')", "ПРОДАЖА"_a},
      {"select OPERA from S_OPERA_SEL('-')", "АРЕНДА,ЗАКУПКА"_a},
      {"select OSNOV from S_OSNOV_SEL('-')", "ДОГОВОР"_a},
      {"select OSNOV from S_OSNOV_SEL(null)", "ДОГОВОР,СЧЕТ"_a},
  };
  for (const auto& [sql, rows] : cases)
    EXPECT_EQ(List(sql), rows) << sql;
}

TEST_F(LedgerTest, YearsListOldestFirstWithOneCurrent) {
  // The year the new database opened into (its own test checks it is the
  // year of the clock): read back, as the file may have been made last year.
  const AnsiString opened = List("select GOD from S_GOD where NMR not in (1001, 1002)");
  EXPECT_EQ(List("select GOD from S_GOD_SEL"), "2023,2024," + opened);
  EXPECT_EQ(List("select NMR from S_GOD_SEL where STS = '*'"), "1002");
}

TEST_F(LedgerTest, TotalsFollowTheBookFilterAndGiveTheBalanceBefore) {
  struct TCase {
    const char* Title;
    TFilter Filter;
    double SumD, SumK, Sld;
  };
  TFilter fromApril, secondQuarter, client, marked, nobody = Year(1001);
  fromApril.DF = Date(2024, 4, 1);
  secondQuarter.DF = Date(2024, 4, 1);
  secondQuarter.DT = Date(2024, 6, 30);
  client.KLIEN = "БЕТА"_a;
  marked.STS = 1;
  nobody.KLIEN = "НЕТ ТАКОГО"_a;
  // The balance is the year's opening one plus the entries before DF. From April: 2500 + 10000 -
  // 4000.50 + 2500.25 = 10999.75, and a later DT does not alter it. Without DF it stays at the
  // opening 2500 even when a client or mark narrows the sums; year 1001 opens with 1500.
  const TCase cases[] = {
      {"whole year", {}, 102500.25, 32000.50, 2500},
      {"from April", fromApril, 90000, 28000, 10999.75},
      {"second quarter", secondQuarter, 20000, 7000, 10999.75},
      {"client", client, 0, 32000.50, 2500},
      {"marked", marked, 0, 4000.50, 2500},
      {"nothing matches", nobody, 0, 0, 1500},
      {"no such year", Year(999), 0, 0, 0},
  };
  auto sum = ledger->StoredProc("ORVEK_SUM");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Title);
    SetFilter(*sum, c.Filter);
    sum->ExecuteProcedure();
    // In SQL a sum over no rows is NULL, and the last two cases match none, so the procedure
    // itself has to turn it into zero.
    for (const char* name : {"SUM_D", "SUM_K", "SLD"})
      EXPECT_FALSE(sum->FieldByName(name)->IsNull()) << name;
    EXPECT_DOUBLE_EQ(sum->FieldByName("SUM_D")->AsDouble(), c.SumD);
    EXPECT_DOUBLE_EQ(sum->FieldByName("SUM_K")->AsDouble(), c.SumK);
    EXPECT_DOUBLE_EQ(sum->FieldByName("SLD")->AsDouble(), c.Sld);
    sum->Close();
  }
}
