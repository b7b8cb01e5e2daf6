// Statements against a real embedded database.
#include <cstring>

#include "db/client/TRMBlobStream.h"
#include "db/client/pTRMQuery.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FloatFormat.h"
#include "tests/db/client/StatementFixture.h"

namespace {

// Each call executes the statement again with the parameter values set at that moment, so a test
// can change a parameter and call it again on the same query. The rows are read to the end, and
// the values keep the order in which the server returned them.
std::vector<Integer> Column(TTRMQuery& query, const AnsiString& name) {
  std::vector<Integer> values;
  for (query.ExecQuery(); !query.Eof(); query.Next())
    values.push_back(query.FieldByName(name)->AsInteger());
  return values;
}

}  // namespace

TEST_F(StatementTest, SelectInsertUpdateDeleteWithNamedParameters) {
  auto insert = Query("insert into CLIENT (NMR, NAME) values (:NMR, :NAME)");
  const char* names[] = {"Иванов", "Петров", "Сидоров", "Smith"};
  // One query object serves all four rows: only the parameter values change between executions.
  for (Integer i = 0; i < 4; ++i) {
    insert->ParamByName("NMR")->SetAsInteger(i + 1);
    insert->ParamByName("NAME")->SetAsVariant(Variant(Utf8ToAnsi(names[i])));
    insert->ExecQuery();
    EXPECT_EQ(insert->RowsAffected(), 1);
  }
  EXPECT_EQ(insert->StatementType(), SQLInsert);

  auto select = Query("select NMR, NAME from CLIENT where NMR >= :FROM order by NMR");
  select->ParamByName("FROM")->SetAsInteger(2);
  select->ExecQuery();
  // ExecQuery already fetches the first row, and RecordCount counts the rows fetched so far, not
  // the size of the result. It is 1 here and reaches 3 once clients 2, 3 and 4 have been read.
  EXPECT_EQ(select->RecordCount(), 1);
  EXPECT_FALSE(select->Eof());
  EXPECT_EQ(select->FieldByName("NAME")->AsString(), "Петров"_a);
  EXPECT_EQ(select->Next(), select->Current());
  EXPECT_EQ(select->Next(), select->Current());
  // Past the last row Next returns null, and calling it again does the same instead of raising an
  // error.
  EXPECT_EQ(select->Next(), nullptr);
  EXPECT_TRUE(select->Eof());
  EXPECT_EQ(select->Next(), nullptr);
  EXPECT_EQ(select->RecordCount(), 3);
  EXPECT_EQ(select->RowsAffected(), 3);
  EXPECT_NE(select->Plan().find("CLIENT"), AnsiString::npos);

  // Clients 2 to 4 get a trailing "!", which is what the delete below matches, so both report
  // three rows and only client 1 is left.
  auto update = Query("update CLIENT set NAME = NAME || '!' where NMR > :N");
  update->ParamByName("N")->SetAsInteger(1);
  update->ExecQuery();
  EXPECT_EQ(update->RowsAffected(), 3);
  EXPECT_EQ(update->ModifiedTable(), "CLIENT");

  auto remove = Query("delete from CLIENT where NAME like :P");
  remove->ParamByName("P")->SetAsString("%!");
  remove->ExecQuery();
  EXPECT_EQ(remove->RowsAffected(), 3);
  EXPECT_EQ(static_cast<Integer>(Value("select count(*) from CLIENT")), 1);

  auto empty = Query("select NMR from CLIENT where NMR > 100");
  empty->ExecQuery();
  EXPECT_TRUE(empty->Eof());
  // The fields exist even without a row, and read as NULL.
  EXPECT_TRUE(empty->FieldByName("NMR")->IsNull());
}

TEST_F(StatementTest, EveryColumnTypeRoundTrips) {
  auto insert = Query(
      "insert into ALLTYPES (NMR, I, S, B, M, D, DT, TS, V, C, T, BIN) "
      "values (:NMR, :I, :S, :B, :M, :D, :DT, :TS, :V, :C, :T, :BIN)");
  TDateTime day = EncodeDate(2024, 1, 24);
  TDateTime moment = EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 58, 987);
  AnsiString russian = "Съешь же ещё этих мягких французских булок, да выпей чаю. Ёё"_a;
  AnsiString binary;
  // All 256 byte values, so zero bytes and bytes that are no text must survive the way to the blob
  // and back.
  for (Integer i = 0; i < 256; ++i)
    binary += static_cast<char>(i);

  insert->ParamByName("NMR")->SetAsInteger(1);
  insert->ParamByName("I")->SetAsInteger(-2147483647);
  insert->ParamByName("S")->SetAsSmallint(-32768);
  insert->ParamByName("B")->SetAsInt64(9223372036854775807LL);
  // StrToBcd is given the program's own decimal separator, so the text is built with it rather
  // than with a fixed point or comma.
  insert->ParamByName("M")->SetAsBCD(
      StrToBcd(AnsiString("-1234567890123") + FormatSettings.DecimalSeparator + "45"));
  insert->ParamByName("D")->SetAsDouble(3.14159265358979);
  insert->ParamByName("DT")->SetAsVariant(VarFromDateTime(day));
  insert->ParamByName("TS")->SetAsDateTime(moment);
  insert->ParamByName("V")->SetAsString(russian.substr(0, 40));
  insert->ParamByName("C")->SetAsString("Ёлка"_a);
  insert->ParamByName("T")->SetAsString(russian);
  TStringStream bytes(binary);
  insert->ParamByName("BIN")->LoadFromStream(&bytes);
  insert->ExecQuery();

  // NULLs of every type, through variants.
  insert->ParamByName("NMR")->SetAsInteger(2);
  for (const char* name : {"I", "S", "B", "M", "D", "DT", "TS", "V", "C", "T", "BIN"})
    insert->ParamByName(name)->SetAsVariant(Null());
  insert->ExecQuery();

  // The order matters: row 1 holds the values and row 2 the NULLs, and the checks below walk them
  // in that sequence.
  auto select = Query("select * from ALLTYPES order by NMR");
  select->ExecQuery();
  EXPECT_EQ(select->FieldByName("I")->AsInteger(), -2147483647);
  EXPECT_EQ(select->FieldByName("S")->AsInteger(), -32768);
  EXPECT_EQ(select->FieldByName("B")->AsInt64(), 9223372036854775807LL);
  TTRMXSQLVAR* money = select->FieldByName("M");
  EXPECT_EQ(money->Scale(), -2);
  TBcd bcd = money->AsBCD();
  EXPECT_EQ(BcdScale(bcd), 2);
  EXPECT_EQ(BcdToStr(bcd), AnsiString("-1234567890123") + FormatSettings.DecimalSeparator + "45");
  EXPECT_EQ(select->FieldByName("D")->AsDouble(), 3.14159265358979);
  EXPECT_EQ(select->FieldByName("DT")->AsDateTime(), day);
  EXPECT_EQ(VarType(select->FieldByName("DT")->AsVariant()), varDate);
  // The tolerance of 1e-9 days is about 0.09 milliseconds, so a value off by a whole millisecond
  // fails.
  EXPECT_NEAR(select->FieldByName("TS")->AsDateTime(), moment, 1e-9);
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", select->FieldByName("TS")->AsDateTime()),
            "1999-12-31 23:59:58.987");
  EXPECT_EQ(select->FieldByName("V")->AsString(), russian.substr(0, 40));
  // Four letters and six blanks: a CHAR(10) value comes back padded to its full length unless
  // trimming is asked for.
  EXPECT_EQ(select->FieldByName("C")->AsString(), "Ёлка      "_a);
  EXPECT_EQ(select->FieldByName("T")->AsString(), russian);
  EXPECT_EQ(select->FieldByName("BIN")->AsString(), binary);

  select->Next();
  // Starts at 1 to pass over NMR, which is 2 in this row. Because of "select *", columns that the
  // insert does not name, such as F, are checked for NULL as well.
  for (Integer i = 1; i < select->FieldCount(); ++i) {
    EXPECT_TRUE(select->Fields(i)->IsNull()) << select->Fields(i)->Name();
    EXPECT_TRUE(VarIsNull(select->Fields(i)->AsVariant()));
  }

  // Trimmed CHAR values on request.
  select->Options.Include(qoTrimCharFields);
  // Executing again goes back to the first row, the one with the text, after the loop above left
  // the query on the row of NULLs.
  select->ExecQuery();
  EXPECT_EQ(select->FieldByName("C")->AsString(), "Ёлка"_a);
}

// What the server holds, as isql-fb shows it: a single-precision value by
// its shortest text, times to a ten-thousandth of a second.
TEST_F(StatementTest, FloatsAndTimesReadAsTheServerHoldsThem) {
  auto select = Query(
      "select cast(0.1 as float), cast(-2.675 as float), cast(1e-7 as float),"
      " cast(16777216 as float), cast('2024-03-15 10:20:30.4567' as timestamp),"
      " cast('1850-01-02 12:00:00.0001' as timestamp), cast('10:20:30.4567' as time)"
      " from rdb$database");
  select->ExecQuery();
  // Plain widening of the single-precision 0.1 would give about 0.10000000149, which is not equal
  // to the double 0.1. The exact comparisons therefore hold only if the value is read by way of
  // its shortest text.
  const double floats[] = {0.1, -2.675, 1e-7, 16777216};
  for (Integer i = 0; i < 4; ++i) {
    EXPECT_EQ(select->Fields(i)->AsDouble(), floats[i]) << i;
    EXPECT_EQ(select->Fields(i)->AsString(), FloatToStr(floats[i])) << i;
    EXPECT_EQ(static_cast<double>(select->Fields(i)->AsVariant()), floats[i]) << i;
  }
  const double unit = 1.0 / 864000000;  // a ten-thousandth of a second in days
  // EncodeTime takes whole milliseconds, so .4567 seconds is built as 456 milliseconds plus 7
  // units of a ten-thousandth. The checks allow a tenth of a unit, which a value cut to
  // milliseconds would miss.
  const TDateTime stamp = EncodeDate(2024, 3, 15) + EncodeTime(10, 20, 30, 456) + 7 * unit;
  EXPECT_NEAR(select->Fields(4)->AsDateTime(), stamp, unit / 10);
  EXPECT_NEAR(static_cast<double>(select->Fields(4)->AsVariant()), stamp, unit / 10);
  // Before 30 December 1899 the time of day counts away from zero.
  EXPECT_NEAR(select->Fields(5)->AsDateTime(), EncodeDate(1850, 1, 2) - 0.5 - unit, unit / 10);
  EXPECT_NEAR(select->Fields(6)->AsDateTime(), EncodeTime(10, 20, 30, 456) + 7 * unit, unit / 10);
}

// Set by the program, as a date-time or through a variant.
TEST_F(StatementTest, TimeParametersKeepPartsOfAMillisecond) {
  // The server turns the values into text itself, so the checks see what arrived there and not
  // what the client would read back. The lengths just fit: "2024-03-15 10:20:30.4567" has 24
  // characters and "23:59:59.9999" has 13.
  auto select = Query(
      "select cast(cast(:TS as timestamp) as varchar(24)), cast(cast(:TM as time) as varchar(13)),"
      " cast(cast(:V as timestamp) as varchar(24)) from rdb$database");
  select->Prepare();
  const double unit = 1.0 / 864000000;  // a ten-thousandth of a second in days
  select->ParamByName("TS")->SetAsDateTime(EncodeDate(2024, 3, 15) + EncodeTime(10, 20, 30, 456) +
                                           7 * unit);
  // One unit before the end of the day, 23:59:59.9999, is the last time the server can hold;
  // rounding up would leave the range of a time.
  select->ParamByName("TM")->SetAsTime(1 - unit);
  // Dates before the zero day are negative whole numbers and the time is taken away from them, so
  // noon and one unit is the date minus 0.5 minus the unit.
  select->ParamByName("V")->SetAsVariant(VarFromDateTime(EncodeDate(1850, 1, 2) - 0.5 - unit));
  select->ExecQuery();
  EXPECT_EQ(select->Fields(0)->AsString(), "2024-03-15 10:20:30.4567");
  EXPECT_EQ(select->Fields(1)->AsString(), "23:59:59.9999");
  EXPECT_EQ(select->Fields(2)->AsString(), "1850-01-02 12:00:00.0001");
}

TEST_F(StatementTest, ParametersTakeTheServersTypes) {
  Exec("insert into ALLTYPES (NMR, DT, M, D) values (1, '2024-01-24', 10.5, 1.5)");
  auto select = Query("select NMR from ALLTYPES where DT = :DT and M = :M and D = :D");
  // Once prepared, text and numbers are converted for the server's types.
  select->Prepare();
  // The texts differ in form from the stored literals, 24.01.2024 against 2024-01-24 and 10,50
  // against 10.5, so the row is found only if they are converted by the type of each column.
  select->ParamByName("DT")->SetAsString("24.01.2024");
  select->ParamByName("M")->SetAsString("10,50");
  select->ParamByName("D")->SetAsVariant(Variant(1.5));
  EXPECT_EQ(Column(*select, "NMR"), std::vector<Integer>{1});
  // A number on a date parameter is a day count.
  select->ParamByName("DT")->SetAsVariant(Variant(static_cast<Integer>(EncodeDate(2024, 1, 24))));
  EXPECT_EQ(Column(*select, "NMR"), std::vector<Integer>{1});
  // An empty text on a date parameter is NULL.
  select->ParamByName("DT")->SetAsString("");
  EXPECT_TRUE(select->ParamByName("DT")->IsNull());
}

// A bookkeeper types "0,01": the text reaches a numeric parameter before
// the statement is prepared, or after a run in which the parameter was NULL
// (and the comparison was rewritten to IS NULL).
TEST_F(StatementTest, DecimalCommaTextReachesANumericParameter) {
  // The three inserts share one statement and leave 0.01 in row 1, NULL in row 2 and 12.5 in row
  // 3. The NULL in between checks that the parameter takes a decimal text again after it.
  auto insert = Query("insert into ENTRY (NMR, SUMMA) values (:NMR, :SUMMA)");
  insert->ParamByName("NMR")->SetAsInteger(1);
  insert->ParamByName("SUMMA")->SetAsString("0,01");
  insert->ExecQuery();
  insert->ParamByName("NMR")->SetAsInteger(2);
  insert->ParamByName("SUMMA")->SetAsVariant(Null());
  insert->ExecQuery();
  insert->ParamByName("NMR")->SetAsInteger(3);
  insert->ParamByName("SUMMA")->SetAsString("12,5");
  insert->ExecQuery();

  // The same statement goes from a number to NULL and back to a number, so the comparison has to
  // change its form twice. "12,50" must equal the stored 12.5 as a number, not as text.
  auto select = Query("select NMR from ENTRY where SUMMA = :SUMMA");
  select->ParamByName("SUMMA")->SetAsString("12,50");
  EXPECT_EQ(Column(*select, "NMR"), std::vector<Integer>{3});
  select->ParamByName("SUMMA")->SetAsVariant(Null());
  EXPECT_EQ(Column(*select, "NMR"), std::vector<Integer>{2});
  select->ParamByName("SUMMA")->SetAsString("0,01");
  EXPECT_EQ(Column(*select, "NMR"), std::vector<Integer>{1});

  // The first run with the parameter NULL: the texts that follow still
  // reach the numeric column, through either setter.
  for (bool variant : {false, true}) {
    SCOPED_TRACE(variant ? "SetAsVariant" : "SetAsString");
    auto afterNull = Query("select NMR from ENTRY where SUMMA = :S");
    // NULL comes before any number here, so the query has not yet compared SUMMA with a value when
    // the first text is set. Each setter gets a fresh query, or the second pass would profit from
    // the first.
    afterNull->ParamByName("S")->SetAsVariant(Null());
    EXPECT_EQ(Column(*afterNull, "NMR"), std::vector<Integer>{2});
    for (const char* text : {"0,01", "12,5"}) {
      if (variant)
        afterNull->ParamByName("S")->SetAsVariant(Variant(AnsiString(text)));
      else
        afterNull->ParamByName("S")->SetAsString(text);
      // "0,01" is in row 1 and "12,5" in row 3; the first character is enough to tell which row to
      // expect.
      EXPECT_EQ(Column(*afterNull, "NMR"), std::vector<Integer>{text[0] == '0' ? 1 : 3}) << text;
    }
  }
}

TEST_F(StatementTest, NullComparisonsFindNullRows) {
  Exec("insert into ALLTYPES (NMR, I) values (1, NULL)");
  Exec("insert into ALLTYPES (NMR, I) values (2, 7)");
  auto select = Query("select NMR from ALLTYPES where I = :I");
  select->ParamByName("I")->SetAsVariant(Null());
  EXPECT_EQ(Column(*select, "NMR"), std::vector<Integer>{1});
  // In SQL "I = NULL" is true for no row, so the text sent to the server must differ from the one
  // the program wrote. Setting a value again has to bring the comparison back.
  EXPECT_NE(select->ServerText().find("IS NULL"), AnsiString::npos);
  select->ParamByName("I")->SetAsInteger(7);
  EXPECT_EQ(Column(*select, "NMR"), std::vector<Integer>{2});
  EXPECT_EQ(select->ServerText().find("IS NULL"), AnsiString::npos);

  // The reverse comparison with NULL finds the rows that hold a value: row 2 with its 7, not row
  // 1.
  auto other = Query("select NMR from ALLTYPES where I <> :I");
  other->ParamByName("I")->Clear();
  EXPECT_EQ(Column(*other, "NMR"), std::vector<Integer>{2});
}

TEST_F(StatementTest, MacrosAndConditions) {
  // The names run against the numbers, N3, N2, N1 for clients 1, 2, 3, so ordering by NAME gives
  // the reverse of ordering by NMR.
  for (Integer i = 1; i <= 3; ++i)
    Exec("insert into CLIENT (NMR, NAME) values (" + IntToStr(i) + ", 'N" + IntToStr(4 - i) + "')");
  // ORD is a macro whose value becomes part of the statement's text, and the NMR behind the
  // percent sign is used while none is set. It is set through ParamByName like a parameter, and
  // LOW must keep its value when the text changes.
  auto select = Query("select NMR from CLIENT where NMR > :LOW order by @@ORD%NMR@");
  select->ParamByName("LOW")->SetAsInteger(0);
  EXPECT_EQ(Column(*select, "NMR"), (std::vector<Integer>{1, 2, 3}));
  select->ParamByName("ORD")->SetAsString("NAME");
  EXPECT_EQ(Column(*select, "NMR"), (std::vector<Integer>{3, 2, 1}));
  EXPECT_EQ(select->ParamByName("LOW")->AsInteger(), 0);

  auto conditioned = Query("select NMR from CLIENT where NMR > :LOW order by NMR");
  conditioned->ParamByName("LOW")->SetAsInteger(0);
  conditioned->Conditions()->AddCondition("big", "NMR >= 2", true);
  conditioned->Conditions()->AddCondition("small", "NMR < 3", true);
  // Both conditions join the existing where clause: above 0, at least 2 and below 3 leaves only
  // client 2.
  conditioned->Conditions()->Apply();
  EXPECT_EQ(conditioned->ParamByName("LOW")->AsInteger(), 0);
  EXPECT_EQ(Column(*conditioned, "NMR"), std::vector<Integer>{2});
  // The query is closed before its text changes, since changing the text of an open query raises
  // client error 28.
  conditioned->Close();
  conditioned->Conditions()->CancelApply();
  EXPECT_EQ(Column(*conditioned, "NMR"), (std::vector<Integer>{1, 2, 3}));
  conditioned->Close();
  conditioned->Conditions()->Apply();
  // The order clause is changed while the conditions are applied and must not remove them, so
  // client 2 is still the only row.
  conditioned->SetOrderClause("NMR desc");
  EXPECT_EQ(Column(*conditioned, "NMR"), std::vector<Integer>{2});
}

// A new text starts from the one the conditions were applied to: an edit
// neither keeps an applied condition nor brings one back later.
TEST_F(StatementTest, ChangingTheTextPutsBackTheTextOfAppliedConditions) {
  for (Integer i = 1; i <= 3; ++i)
    Exec("insert into CLIENT (NMR, NAME) values (" + IntToStr(i) + ", 'N" + IntToStr(i) + "')");
  auto select = Query("select NMR from CLIENT where NMR > :LOW");
  select->ParamByName("LOW")->SetAsInteger(0);
  select->Conditions()->AddCondition("big", "NMR >= 2", true);
  select->Conditions()->Apply();
  EXPECT_EQ(Column(*select, "NMR"), (std::vector<Integer>{2, 3}));
  select->Close();

  // Editing the lines directly counts as a new text too: the condition is gone from it and client
  // 1 appears again in the result.
  select->SQL()->Add("order by NMR desc");
  EXPECT_FALSE(select->Conditions()->Applied());
  EXPECT_EQ(select->SQL()->Text(),
            "select NMR from CLIENT where NMR > :LOW\r\norder by NMR desc\r\n");
  EXPECT_EQ(Column(*select, "NMR"), (std::vector<Integer>{3, 2, 1}));
  select->Close();

  // Applies the condition once more so that there is an older text to fall back to. The later
  // SetOrderClause must work on the new text with HIGH, giving 2, 1, and not on the one put aside
  // by Apply.
  select->Conditions()->Apply();
  select->SetSQLText("select NMR from CLIENT where NMR < :HIGH");
  select->ParamByName("HIGH")->SetAsInteger(3);
  select->SetOrderClause("NMR desc");
  EXPECT_FALSE(select->Conditions()->Applied());
  EXPECT_EQ(Column(*select, "NMR"), (std::vector<Integer>{2, 1}));
}

// A kept value goes to every parameter of its name in the new text, as
// setting one of them sets them all.
TEST_F(StatementTest, EverySameNamedParameterKeepsTheValueOverATextChange) {
  for (Integer i = 1; i <= 3; ++i)
    Exec("insert into CLIENT (NMR, NAME) values (" + IntToStr(i) + ", 'N" + IntToStr(i) + "')");
  auto select = Query("select NMR from CLIENT where NMR = :ID");
  select->ParamByName("ID")->SetAsInteger(1);
  select->SetSQLText("select NMR from CLIENT where NMR - 1 = :ID or NMR = :ID order by NMR");
  // Each occurrence of a name has its own entry in Params, so the value kept from the old text has
  // to be copied to both. With ID = 1 the first comparison finds client 2 and the second client 1;
  // a missed copy would lose a row.
  ASSERT_EQ(select->Params()->Count(), 2);
  for (Integer i = 0; i < 2; ++i) {
    EXPECT_FALSE(select->Params()->Vars(i)->IsNull()) << i;
    EXPECT_EQ(select->Params()->Vars(i)->AsInteger(), 1) << i;
  }
  EXPECT_EQ(Column(*select, "NMR"), (std::vector<Integer>{1, 2}));
}

TEST_F(StatementTest, StoredProcedures) {
  TpTRMStoredProc sp;
  sp.SetName("sp");
  sp.SetTransaction(tr.get());
  sp.SetStoredProcName("ADD_CLIENT");
  sp.SetDatabase(db.get());
  // The text is generated from the procedure's definition once name and database are both known,
  // here with the name set first. Only the input parameter appears in it; the output NEW_NMR is
  // read through ParamByName after the execution.
  EXPECT_EQ(TrimRight(sp.SQL()->Text()), "EXECUTE PROCEDURE ADD_CLIENT (?NAME)");
  sp.ParamByName("NAME")->SetAsVariant(Variant("Кузнецов"_a));
  sp.ExecuteProcedure();
  EXPECT_EQ(sp.StatementType(), SQLExecProcedure);
  EXPECT_EQ(sp.RecordCount(), 0);
  Integer id = sp.ParamByName("NEW_NMR")->AsInteger();
  EXPECT_GT(id, 0);
  EXPECT_EQ(static_cast<AnsiString>(Value("select NAME from CLIENT where NMR = " + IntToStr(id))),
            "Кузнецов"_a);
  EXPECT_EQ(Raised<ETRMClientError>([&] { sp.ParamByName("MISSING"); }).SQLCode, 41);

  TpTRMQuery select;
  select.SetDatabase(db.get());
  select.SetTransaction(tr.get());
  select.SetSQLText("select * from CLIENT_SEL(:FROM_NMR)");
  select.ParamByName("FROM_NMR")->SetAsInteger(0);
  select.ExecuteProcedure();  // not an EXECUTE statement: nothing happens
  EXPECT_FALSE(select.Open());
  EXPECT_EQ(Column(select, "NMR").size(), 1u);
  select.Close();

  // Leading blanks and lower case must not keep the statement from being recognised as an EXECUTE,
  // so this time the call runs and adds the second client.
  select.SetSQLText("  execute procedure ADD_CLIENT 'Орлов'");
  select.ExecuteProcedure();
  EXPECT_EQ(static_cast<Integer>(Value("select count(*) from CLIENT")), 2);
}

TEST_F(StatementTest, ServerErrorsReachTheHandler) {
  auto bad = Query("select * form CLIENT");
  TTRMQuery* raiser = nullptr;
  AnsiString seenText;
  // The handler captures local variables by reference, so it has to be removed before the test
  // ends. It receives the object that raised the error, from which it can read the failing text.
  SetStatusErrorHandler([&](TObject* r, ETRMInterBaseError&, bool&) {
    raiser = dynamic_cast<TTRMQuery*>(r);
    if (raiser)
      seenText = raiser->SQL()->Text();
  });
  TRaised error = Raised<ETRMInterBaseError>([&] { bad->ExecQuery(); });
  SetStatusErrorHandler(nullptr);
  EXPECT_EQ(error.SQLCode, -104);
  EXPECT_EQ(raiser, bad.get());
  EXPECT_NE(seenText.find("form CLIENT"), AnsiString::npos);
  EXPECT_FALSE(bad->Prepared());

  Exec("insert into CLIENT (NMR, NAME) values (1, 'A')");
  TRaised unique =
      Raised<ETRMInterBaseError>([&] { Exec("insert into CLIENT (NMR, NAME) values (2, 'A')"); });
  EXPECT_EQ(unique.IBErrorCode, 335544665);  // unique key violation
  EXPECT_NE(unique.Message.find("UNQ$CLIENT"), AnsiString::npos) << unique.Message;
  TRaised foreign =
      Raised<ETRMInterBaseError>([&] { Exec("insert into ENTRY (NMR, CLIENT) values (1, 99)"); });
  EXPECT_EQ(foreign.IBErrorCode, 335544466);
  EXPECT_NE(foreign.Message.find("FK_ENTRY_CLIENT"), AnsiString::npos) << foreign.Message;

  // A text too long for its column, and a text that is no number.
  auto insert = Query("insert into CLIENT (NMR, NAME) values (:NMR, :NAME)");
  insert->ParamByName("NMR")->SetAsInteger(3);
  insert->ParamByName("NAME")->SetAsString(AnsiString(41, 'x'));
  EXPECT_EQ(Raised<ETRMInterBaseError>([&] { insert->ExecQuery(); }).SQLCode, -303);
  insert->ParamByName("NMR")->SetAsString("abc");
  insert->ParamByName("NAME")->SetAsString("x");
  // Both bad values give SQLCODE -303, so only the message tells the failed conversion of "abc"
  // from the text that was too long.
  TRaised conversion = Raised<ETRMInterBaseError>([&] { insert->ExecQuery(); });
  EXPECT_EQ(conversion.SQLCode, -303);
  EXPECT_NE(conversion.Message.find("Conversion error"), AnsiString::npos) << conversion.Message;
}

TEST_F(StatementTest, AnErrorOnARowInTheMiddleIsTheServersOwn) {
  for (Integer i = 1; i <= 5; ++i)
    Exec(Format("insert into CLIENT (NMR, NAME) values (%d, 'n%d')", {i, i}));
  // The divisor is 0 for client 3 only. ExecQuery fetches client 1, the first Next client 2, and
  // the second Next runs into the error, which closes the query with two rows counted.
  auto select = Query("select NMR, 100 / (NMR - 3) from CLIENT order by NMR");
  Integer handled = 0;
  SetStatusErrorHandler([&](TObject*, ETRMInterBaseError& e, bool&) { handled = e.IBErrorCode; });
  select->ExecQuery();
  select->Next();
  TRaised error = Raised<ETRMInterBaseError>([&] { select->Next(); });
  SetStatusErrorHandler(nullptr);
  // An arithmetic exception (335544321) whose detail is the integer divide.
  EXPECT_EQ(error.SQLCode, -802);
  EXPECT_EQ(error.IBErrorCode, 335544321);
  EXPECT_EQ(handled, 335544321);
  EXPECT_NE(error.Message.find("Integer divide by zero"), AnsiString::npos) << error.Message;
  EXPECT_FALSE(select->Open());
  EXPECT_EQ(select->RecordCount(), 2);
}

TEST_F(StatementTest, StatementStatesAndClientErrors) {
  auto query = Query("select NMR, NAME, 1 from CLIENT");
  EXPECT_EQ(Raised<ETRMClientError>([&] { query->Fields(5); }).Message,
            "Field \"Field No: 5\" not found.");
  query->ExecQuery();
  EXPECT_EQ(query->FieldCount(), 3);
  // The third column is a bare literal without a name of its own in the statement.
  EXPECT_EQ(query->Fields(2)->Name(), "CONSTANT");
  EXPECT_EQ(Raised<ETRMClientError>([&] { query->Fields(5); }).SQLCode, 41);
  EXPECT_EQ(
      Raised<ETRMClientError>([&] { query->SetSQLText("select 1 from RDB$DATABASE"); }).SQLCode,
      28);
  query->Close();
  EXPECT_TRUE(query->Eof());
  // A closed query refuses Next with an error, whereas an open one that has reached its end just
  // returns null.
  EXPECT_EQ(Raised<ETRMClientError>([&] { query->Next(); }).SQLCode, 29);

  auto empty = Query("  ");
  EXPECT_EQ(Raised<ETRMClientError>([&] { empty->ExecQuery(); }).Message,
            "Can't Prepare , because  query is empty");

  auto commit = Query("commit");
  commit->Prepare();
  EXPECT_EQ(commit->StatementType(), SQLCommit);
  // Executed as a statement, the commit ends the transaction the query belongs to, so a new one is
  // started before the test goes on.
  commit->ExecQuery();
  EXPECT_FALSE(tr->Active());
  tr->StartTransaction();

  // A handle freed after each execution is prepared again next time.
  auto insert = Query("insert into CLIENT (NMR, NAME) values (:NMR, 'x' || :NMR)");
  insert->Options.Include(qoFreeHandleAfterExecute);
  insert->ParamByName("NMR")->SetAsInteger(1);
  insert->ExecQuery();
  EXPECT_FALSE(insert->Prepared());
  insert->ParamByName("NMR")->SetAsInteger(2);
  insert->ExecQuery();
  EXPECT_EQ(static_cast<Integer>(Value("select count(*) from CLIENT")), 2);

  // Aliases of result columns, and the cursor of a select for update.
  auto aliased = Query("select c.NMR, e.SUMMA from CLIENT c left join ENTRY e on e.CLIENT = c.NMR");
  // Preparing is enough for names, aliases and origins: no row has been fetched when they are
  // read.
  aliased->Prepare();
  EXPECT_EQ(aliased->TableAliasForField("NMR"), "C");
  EXPECT_EQ(aliased->TableAliasForField("SUMMA"), "E");
  // Table and column names are compared with case, as the server reports them, so the lower-case
  // pair finds nothing.
  EXPECT_EQ(aliased->FindFieldByOrigin("client", "nmr"), nullptr);
  EXPECT_EQ(aliased->FindFieldByOrigin("CLIENT", "NMR"), aliased->Fields(0));
  auto forUpdate = Query("select NMR from CLIENT for update");
  forUpdate->Prepare();
  EXPECT_EQ(forUpdate->StatementType(), SQLSelectForUpdate);
  EXPECT_EQ(forUpdate->CursorName().size(), 10u);

  // A hard commit closes open cursors of the transaction.
  auto select = Query("select NMR from CLIENT");
  select->ExecQuery();
  EXPECT_TRUE(select->Open());
  tr->Commit();
  EXPECT_FALSE(select->Open());
  tr->StartTransaction();
}

TEST_F(StatementTest, ExecuteErrorHandlerRetriesOrAborts) {
  TpTRMQuery query;
  query.SetDatabase(db.get());
  query.SetTransaction(tr.get());
  // Client 5 does not exist yet, so the foreign key rejects the first attempt. The handler adds
  // the client and asks for a retry, which succeeds, hence exactly one call.
  query.SetSQLText("insert into ENTRY (NMR, CLIENT) values (1, 5)");
  Integer calls = 0;
  query.OnExecuteError = [&](TpTRMQuery*, ETRMError&, TDataAction& action) {
    ++calls;
    Exec("insert into CLIENT (NMR, NAME) values (5, 'five')");
    action = daRetry;
  };
  query.ExecQuery();
  EXPECT_EQ(calls, 1);
  query.OnExecuteError = [&](TpTRMQuery*, ETRMError&, TDataAction& action) { action = daAbort; };
  // The repeated insert fails once more, now that entry 1 is already there. With daAbort the
  // caller gets EAbort in place of the server's error.
  EXPECT_THROW(query.ExecQuery(), EAbort);
}

TEST_F(StatementTest, FiveMegabyteBlobRoundTrips) {
  std::string big(5 * 1024 * 1024, '\0');
  for (size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<char>((i * 7919) >> 3);

  // Written through a parameter...
  auto insert = Query("insert into ALLTYPES (NMR, BIN) values (1, :BIN)");
  TStringStream source(big);
  insert->ParamByName("BIN")->LoadFromStream(&source);
  insert->ExecQuery();

  // ...and read whole through a blob stream.
  auto select = Query("select BIN from ALLTYPES where NMR = 1");
  select->ExecQuery();
  TTRMBlobStream stream;
  stream.SetDatabase(db.get());
  stream.SetTransaction(tr.get());
  stream.SetBlobID(select->Fields(0)->AsQuad());
  EXPECT_EQ(stream.Size(), static_cast<Int64>(big.size()));
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both five-megabyte values on a
  // mismatch.
  EXPECT_TRUE(stream.ReadAll() == big);
  // The size divided by 65535 and rounded up: 80 full segments hold 5242800 bytes and the
  // remaining 80 bytes take one more, so 81.
  EXPECT_EQ(stream.SegmentCount(), static_cast<Integer>((big.size() + 65534) / 65535));

  // A stream written and finalised gives a new blob id for the row.
  TTRMBlobStream writer;
  writer.SetDatabase(db.get());
  writer.SetTransaction(tr.get());
  writer.SetMode(bmWrite);
  // Leaves out the first byte, so the new value differs from the stored one and the last check
  // cannot pass on the old blob.
  writer.WriteBuffer(big.data() + 1, static_cast<LongInt>(big.size() - 1));
  // The stream has to be finalised before its id is handed to the parameter.
  writer.Finalize(false, false);
  auto update = Query("update ALLTYPES set BIN = :BIN where NMR = 1");
  update->ParamByName("BIN")->SetAsQuad(writer.BlobID());
  update->ExecQuery();
  select->ExecQuery();
  EXPECT_TRUE(select->Fields(0)->AsString() == big.substr(1));
}

TEST_F(StatementTest, BlobStreamEditsAndFilters) {
  TTRMBlobStream fresh;
  fresh.SetMode(bmReadWrite);
  EXPECT_EQ(fresh.Size(), 0);  // a new value never asks the server

  std::string hundred(100, 'a');
  TTRMBlobStream writer;
  writer.SetDatabase(db.get());
  writer.SetTransaction(tr.get());
  writer.SetMode(bmWrite);
  writer.WriteBuffer(hundred.data(), 100);
  writer.Finalize(false, false);

  TTRMBlobStream edit;
  edit.SetDatabase(db.get());
  edit.SetTransaction(tr.get());
  edit.SetMode(bmReadWrite);
  edit.SetBlobID(writer.BlobID());
  EXPECT_EQ(edit.Seek(0, soFromEnd), 100);
  char buffer[10];
  EXPECT_EQ(edit.Read(buffer, 10), 0);
  edit.Seek(0, soFromBeginning);
  // The first write after going back to the start begins a new value instead of overwriting part
  // of the old one: the size becomes 10, not 100. The old value stays reachable through
  // SeekOldValue, and Cancel returns to it.
  edit.WriteBuffer("0123456789", 10);
  EXPECT_EQ(edit.Size(), 10);
  EXPECT_EQ(edit.SeekOldValue(0, soFromEnd), 100);
  edit.Cancel();
  EXPECT_EQ(edit.Size(), 100);
  EXPECT_EQ(Raised<ETRMClientError>([&] { writer.Read(buffer, 1); }).SQLCode, 35);
  // No mode is set on this stream, and it reads by default, so writing is refused with error 36 as
  // reading from the write stream was with 35.
  TTRMBlobStream reader;
  reader.SetDatabase(db.get());
  reader.SetTransaction(tr.get());
  EXPECT_EQ(Raised<ETRMClientError>([&] { reader.Write(buffer, 1); }).SQLCode, 36);

  // Blobs of a filtered subtype are stored encoded and read back decoded.
  auto flip = [](std::vector<char>& bytes) {
    for (char& c : bytes)
      c = static_cast<char>(c ^ 0x5A);
  };
  RegisterBlobFilter(db.get(), -1, flip, flip);
  auto insert = Query("insert into ALLTYPES (NMR, F) values (1, :F)");
  insert->ParamByName("F")->SetAsString("filtered text");
  insert->ExecQuery();
  auto select = Query("select F from ALLTYPES");
  select->ExecQuery();
  EXPECT_EQ(select->Fields(0)->SQLSubtype(), static_cast<Word>(-1));
  TTRMBlobStream raw;
  raw.SetDatabase(db.get());
  raw.SetTransaction(tr.get());
  raw.SetSubType(-1);
  // With the filter skipped the stream returns the stored bytes, which shows that the text was
  // really encoded. The next stream reads the same blob id with the filter in place.
  raw.SetSkipFilter(true);
  raw.SetBlobID(select->Fields(0)->AsQuad());
  EXPECT_NE(raw.ReadAll(), "filtered text");
  TTRMBlobStream decoded;
  decoded.SetDatabase(db.get());
  decoded.SetTransaction(tr.get());
  decoded.SetSubType(-1);
  decoded.SetBlobID(select->Fields(0)->AsQuad());
  EXPECT_EQ(decoded.ReadAll(), "filtered text");
}

TEST_F(StatementTest, DefinitionsAndBlocks) {
  // Definitions run immediately; the colon inside is no parameter.
  Exec("create procedure TWICE (A integer) returns (R integer) as begin R = :A * 2; suspend; end");
  // Other statements can use the new procedure once its definition is committed, so the
  // transaction is ended and started anew.
  tr->Commit();
  tr->StartTransaction();
  auto twice = Query("select R from TWICE(:A)");
  twice->ParamByName("A")->SetAsInteger(21);
  EXPECT_EQ(Column(*twice, "R"), std::vector<Integer>{42});
  twice->Close();

  auto block = Query(
      "EXECUTE BLOCK (X INTEGER = :X) RETURNS (Y INTEGER) AS DECLARE V INTEGER; "
      "BEGIN V = :X; Y = V + 1; SUSPEND; END");
  // Only the :X in the block's header is a parameter. The one after AS refers to the block's own
  // variable and has to reach the server untouched.
  EXPECT_EQ(block->Params()->Count(), 1);
  block->ParamByName("X")->SetAsInteger(9);
  EXPECT_EQ(Column(*block, "Y"), std::vector<Integer>{10});
  block->Close();
  Exec("drop procedure TWICE");
}

TEST_F(StatementTest, TextOverAUnicodeConnection) {
  // The character set is fixed when the connection opens, so the transaction is ended and
  // destroyed first, the database closed and opened with the new login, and a new transaction
  // attached.
  tr->Commit();
  tr.reset();
  db->Close();
  SetTestLogin(*db, kTestPassword, "UTF8");
  db->Open();
  tr = std::make_unique<TTRMTransaction>();
  tr->SetDefaultDatabase(db.get());
  tr->StartTransaction();
  // Stops here if the connection is not Unicode, since the checks below would then say nothing
  // about the conversion to UTF-8.
  ASSERT_TRUE(db->IsUnicodeCharset());

  AnsiString russian = "Щука, ёж и «ель»"_a;
  auto insert = Query("insert into ALLTYPES (NMR, V, C, T) values (:NMR, :V, :C, :T)");
  insert->ParamByName("NMR")->SetAsInteger(1);
  insert->ParamByName("V")->SetAsString(russian);
  insert->ParamByName("C")->SetAsWideString(u"Ёлка");
  insert->ParamByName("T")->SetAsString(russian);
  insert->ExecQuery();
  insert->ParamByName("NMR")->SetAsInteger(2);  // values set once prepared
  insert->ParamByName("V")->SetAsWideString(u"Ж");
  insert->ExecQuery();

  auto select = Query("select V, C, T from ALLTYPES where V = :V");
  // The text is also used for a comparison on the server, so a wrongly encoded parameter would
  // find no row, even if reading and writing made the same mistake elsewhere.
  select->ParamByName("V")->SetAsString(russian);
  select->Options.Include(qoTrimCharFields);
  select->ExecQuery();
  ASSERT_FALSE(select->Eof());
  EXPECT_EQ(select->FieldByName("V")->AsString(), russian);
  EXPECT_EQ(select->FieldByName("V")->AsWideString(), AnsiToWide(russian));
  EXPECT_EQ(select->FieldByName("C")->AsString(), "Ёлка"_a);
  EXPECT_EQ(select->FieldByName("T")->AsString(), russian);
  select->Close();
  EXPECT_EQ(static_cast<AnsiString>(Value("select V from ALLTYPES where NMR = 2")), "Ж"_a);
}
