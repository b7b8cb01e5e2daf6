// The report procedures: the rows of one quarter (or half-year) counted in
// the tax base, numbered over the whole year.
#include "platform/runtime/DateTime.h"
#include "platform/runtime/SysUtils.h"
#include "tests/app/schema/LedgerTest.h"
#include "tests/report/output/CommandOutput.h"

// Book rows as OPER and running number; "o" is the quarter's asset expense.
TEST_F(LedgerTest, ReportRowsFollowTheBookKindAndPeriodWithRunningNumbers) {
  const std::pair<const char*, AnsiString> cases[] = {
      {"select OPER || PP from PR_ORVEK('R', 1002, '1')", "d1,k2,d3,o4"},
      {"select OPER || PP from PR_ORVEK('R', 1002, '2')", "d5"},
      {"select OPER || PP from PR_ORVEK('R', 1002, '3')", "d6,k7,o8"},
      {"select OPER || PP from PR_ORVEK('R', 1002, '4')", "d9,k10"},
      {"select OPER || PP from PR_ORVEK('R', 1001, '4')", "k4"},
      {"select OPER || PP from PR_ORVEK('D', 1002, '1')", "d1,d2"},
      {"select OPER || PP from PR_ORVEK('D', 1002, '2')", "d3"},
      {"select OPER || PP from PR_ORVEK('D', 1002, '4')", "d5"},
      // Half-years: the quarters' entries, then the assets kept by half-year.
      {"select OPER || PP from PR_ORVEK('E', 1002, '1')", "d1,k2,d3,d4,o5"},
      {"select OPER || PP from PR_ORVEK('E', 1002, '2')", "d6,k7,d8,k9"},
      {"select OPER || PP from PR_ORVEK('R', 999, '1')", ""},
      {"select DOKU from PR_ORVEK_P(1002)", "1,3,4,6,8"},
      {"select DOKU from PR_ORVEK_P(1001)", "11,13"},
      {"select NAMEP || PP from PR_OSNMA(1002, '1')", "Станок токарный1,Программа учёта2"_a},
      {"select NAMEP || PP from PR_OSNMA(1002, '2')", ""},
      {"select NAMEP || PP from PR_OSNMA(1002, '3')", "Автомобиль3"_a},
      {"select NMR || ':' || NPP from PR_OSSDS(1002, '1')", "4001:1"},
      {"select NMR || ':' || NPP from PR_OSSDS(1002, '2')", ""},
      {"select NMR || ':' || NPP from PR_OSSDS(1002, '3')", "4002:2"},
      {"select NMR || ':' || NPP from PR_TORGS(1002, '2')", "5001:1"},
      {"select NMR || ':' || NPP from PR_TORGS(1002, '4')", "5002:2"},
  };
  for (const auto& [sql, rows] : cases)
    EXPECT_EQ(List(sql), rows) << sql;
}

TEST_F(LedgerTest, ReportRowsLeaveOutWhatTheTaxBaseDoesNotCount) {
  Exec("update OSNMA set NU = '*' where NMR = 3001");
  Exec("update OSSDS set NU = '*' where NMR = 4001");
  Exec("update TORGS set NU = '*' where NMR = 5001");
  Exec("update ORVEK set NU = '*' where NMR = 2001");
  const std::pair<const char*, const char*> cases[] = {
      {"select OPER || PP || ':' || SUMMA from PR_ORVEK('R', 1002, '1')",
       "k1:4000.50,d2:2500.25,o3:3000.00"},
      {"select PP from PR_OSNMA(1002, '3')", "2"},
      {"select NPP from PR_OSSDS(1002, '3')", "1"},
      {"select NPP from PR_TORGS(1002, '4')", "1"},
      {"select DOKU from PR_ORVEK_P(1002)", "3,4,6,8"},
  };
  for (const auto& [sql, rows] : cases)
    EXPECT_EQ(List(sql), rows) << sql;
}

TEST_F(LedgerTest, BookReportRowsCarryNamesAndTheAssetRowItsQuarterEnd) {
  auto report = ledger->Query("select * from PR_ORVEK('R', 1002, '1')");
  report->ExecQuery();
  EXPECT_EQ(report->FieldByName("KLIEN_NAMEP")->AsString(), "ООО \"Альфа\""_a);
  EXPECT_EQ(report->FieldByName("OPERA_NAMEP")->AsString(), "Выручка от продажи"_a);
  EXPECT_EQ(report->FieldByName("DATA")->AsDateTime(), EncodeDate(2024, 1, 15));
  while (report->FieldByName("OPER")->AsString() != "o")
    ASSERT_NE(report->Next(), nullptr);
  EXPECT_DOUBLE_EQ(report->FieldByName("SUMMA")->AsDouble(), 33000);
  EXPECT_EQ(report->FieldByName("DATA")->AsDateTime(), EncodeDate(2024, 3, 31));
  EXPECT_TRUE(report->FieldByName("KLIEN_NAMEP")->IsNull());
}

// The names of a row's client and operation, whatever came before it: codes
// repeating and alternating, NULL codes (no name) before and after a code,
// and a name changed between two runs.
TEST_F(LedgerTest, BookReportRowsNameTheirOwnClientAndOperation) {
  const struct {
    int Nmr;
    const char* Date;
    AnsiString Klien;
    AnsiString Opera;
  } added[] = {
      {2011, "2024-01-01", "null", "'ПРОДАЖА'"_a},
      {2012, "2024-01-16", "null", "null"},
      {2013, "2024-01-17", "null", "null"},
      {2014, "2024-01-18", "'БЕТА'"_a, "null"},
      {2015, "2024-01-19", "'БЕТА'"_a, "'ЗАКУПКА'"_a},
      {2016, "2024-01-20", "'АЛЬФА'"_a, "'ЗАКУПКА'"_a},
      {2017, "2024-01-21", "'БЕТА'"_a, "'ЗАКУПКА'"_a},
  };
  for (const auto& row : added)
    Exec(
        "insert into ORVEK (NMR, GOD_NMR, KV, OPER, KLIEN, OPERA, DATA, DOKU, SUMMA, NU) "
        "values (" +
        IntToStr(row.Nmr) + ", 1002, '1', 'd', " + row.Klien + ", " + row.Opera + ", '" + row.Date +
        "', '" + IntToStr(row.Nmr) + "', 1, '')");
  const AnsiString names = "coalesce(KLIEN_NAMEP, '-') || '/' || coalesce(OPERA_NAMEP, '-')";
  const AnsiString quarter =
      "-/Выручка от продажи,"
      "ООО \"Альфа\"/Выручка от продажи,"
      "ИП Бетов Б.Б./Оплата товаров,"
      "-/-,"
      "-/-,"
      "ИП Бетов Б.Б./-,"
      "ИП Бетов Б.Б./Оплата товаров,"
      "ООО \"Альфа\"/Оплата товаров,"
      "ИП Бетов Б.Б./Оплата товаров,"
      "АО \"Ёлка\"/Выручка от продажи,"
      "-/-"_a;
  EXPECT_EQ(List("select " + names + " from PR_ORVEK('R', 1002, '1')"), quarter);

  Exec("update S_KLIEN set NAMEP = 'ООО \"Альфа-Плюс\"' where KLIEN = 'АЛЬФА'"_a);
  Exec("update S_OPERA set NAMEP = 'Оплата поставщику' where OPERA = 'ЗАКУПКА'"_a);
  const AnsiString renamed = StringReplace(
      StringReplace(quarter, "ООО \"Альфа\""_a, "ООО \"Альфа-Плюс\""_a, {rfReplaceAll}),
      "Оплата товаров"_a, "Оплата поставщику"_a, {rfReplaceAll});
  EXPECT_EQ(List("select " + names + " from PR_ORVEK('R', 1002, '1')"), renamed);
  // The patent book: the income of the year, the quarter's rows first.
  EXPECT_EQ(List("select " + names + " from PR_ORVEK_P(1002)"),
            "-/Выручка от продажи,"
            "ООО \"Альфа-Плюс\"/Выручка от продажи,"
            "-/-,"
            "-/-,"
            "ИП Бетов Б.Б./-,"
            "ИП Бетов Б.Б./Оплата поставщику,"
            "ООО \"Альфа-Плюс\"/Оплата поставщику,"
            "ИП Бетов Б.Б./Оплата поставщику,"
            "АО \"Ёлка\"/Выручка от продажи,"
            "ООО \"Альфа-Плюс\"/Выручка от продажи,"
            "ООО \"Альфа-Плюс\"/Выручка от продажи,"
            "АО \"Ёлка\"/Выручка от продажи"_a);
}

// More clients and operations than the procedure keeps named at once, in
// orders that wrap its slots (a code named long ago, one just replaced, NULL
// codes after every slot holds a code): each row's names are those a join of
// the reference books gives.
TEST_F(LedgerTest, BookReportNamesMatchAJoinOverManyCodes) {
  for (int i = 1; i <= 6; ++i) {
    const AnsiString n = IntToStr(i);
    Exec("insert into S_KLIEN (NMR, KLIEN, NAMEP) values (" + IntToStr(9100 + i) + ", '"_a + "К"_a +
         n + "', '" + "Клиент "_a + n + "')");
    Exec("insert into S_OPERA (NMR, OPERA, NAMEP) values (" + IntToStr(9200 + i) + ", '"_a + "О"_a +
         n + "', '" + "Операция "_a + n + "')");
  }
  // Client and operation codes of the rows, in date order ("-" is NULL).
  const char* const klien[] = {"1", "2", "3", "4", "5", "1", "6", "2", "-", "3", "6", "5",
                               "-", "4", "1", "1", "6", "2", "2", "3", "4", "5", "6", "-"};
  const char* const opera[] = {"6", "5", "4", "3", "2", "1", "6", "-", "1", "5", "2", "4",
                               "4", "3", "6", "2", "1", "-", "5", "1", "4", "3", "2", "1"};
  auto code = [](const AnsiString& prefix, const char* c) -> AnsiString {
    return std::string_view(c) == "-" ? AnsiString("null") : "'" + prefix + c + "'";
  };
  for (int i = 0; i < 24; ++i)
    Exec(
        "insert into ORVEK (NMR, GOD_NMR, KV, OPER, KLIEN, OPERA, DATA, DOKU, SUMMA, NU) "
        "values (" +
        IntToStr(2600 + i) + ", 1002, '1', 'k', " + code("К"_a, klien[i]) + ", " +
        code("О"_a, opera[i]) + ", '2024-02-" + IntToStr(1 + i) + "', '" + IntToStr(2600 + i) +
        "', 1, '')");
  const AnsiString names = "coalesce(KLIEN_NAMEP, '-') || '/' || coalesce(OPERA_NAMEP, '-')";
  const AnsiString model = List(
      "select coalesce(K.NAMEP, '-') || '/' || coalesce(O.NAMEP, '-') from ORVEK E "
      "left join S_KLIEN K on K.KLIEN = E.KLIEN left join S_OPERA O on O.OPERA = E.OPERA "
      "where E.GOD_NMR = 1002 and E.KV = '1' and E.NU is distinct from '*' "
      "and E.OPER in ('d', 'k') order by E.DATA, E.NMR");
  EXPECT_EQ(List("select " + names + " from PR_ORVEK('R', 1002, '1') where OPER <> 'o'"), model);
  EXPECT_NE(model.find("Клиент 6/Операция 6"_a), AnsiString::npos);
}

// The agricultural tax keeps its assets by half-year: KV "2" is the second
// half-year, whose row closes that half-year on its last day.
TEST_F(LedgerTest, AgriculturalBookTakesTheAssetsOfEachHalfYear) {
  Exec("update OSNMA set KV = '2' where NMR = 3003");
  EXPECT_EQ(List("select OPER || PP || ':' || SUMMA from PR_ORVEK('E', 1002, '1')"),
            "d1:10000.00,k2:4000.50,d3:2500.25,d4:20000.00,o5:33000.00");
  EXPECT_EQ(List("select OPER || PP || ':' || SUMMA from PR_ORVEK('E', 1002, '2')"),
            "d6:30000.00,k7:12000.00,d8:40000.00,k9:9000.00,o10:22500.00");
  EXPECT_EQ(List("select cast(DATA as varchar(10)) from PR_ORVEK('E', 1002, '1') where OPER = 'o'"),
            "2024-06-30");
  EXPECT_EQ(List("select cast(DATA as varchar(10)) from PR_ORVEK('E', 1002, '2') where OPER = 'o'"),
            "2024-12-31");
  // The quarterly book still takes it in its own quarter.
  EXPECT_EQ(List("select OPER || PP from PR_ORVEK('R', 1002, '2')"), "d5,o6");
}

// The patent book holds the income of the patent's term, both ends
// included; an end not given leaves that side open.
TEST_F(LedgerTest, PatentBookTakesTheIncomeOfThePatentsTerm) {
  const struct {
    const char* From;
    const char* To;
    const char* Documents;
  } cases[] = {
      {"'2024-03-01'", "'2024-08-31'", "3,4,6"},
      {"'2024-03-20'", "null", "3,4,6,8"},
      {"null", "'2024-04-02'", "1,3,4"},
      {"null", "null", "1,3,4,6,8"},
  };
  for (const auto& c : cases) {
    Exec("update S_GOD set DAT_F = "_a + c.From + ", DAT_T = " + c.To + " where NMR = 1002");
    EXPECT_EQ(List("select DOKU from PR_ORVEK_P(1002)"), c.Documents) << c.From << " " << c.To;
  }
}

// A database made before a procedure changed takes the procedures of the
// schema script through scripts/update-db.sh and keeps its data: here one
// that lacks the patent book's procedure.
TEST_F(LedgerTest, ExistingDatabaseTakesTheProceduresOfTheScript) {
  Exec("drop procedure PR_ORVEK_P");
  ledger->WriteTransaction()->Commit();
  ledger->Disconnect();
  const TCommandOutput update =
      RunCommand("bash '" ORVEK_SOURCE_DIR "/scripts/update-db.sh' '" + ledger->FileName() + "'");
  ledger->Connect();
  ASSERT_EQ(0, update.Status) << update.Text;
  EXPECT_EQ(List("select DOKU from PR_ORVEK_P(1002)"), "1,3,4,6,8");
  EXPECT_EQ(List("select count(*) from ORVEK"), "13");
}
