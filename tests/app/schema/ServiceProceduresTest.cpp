// The row moves, the clearing, the constraints a user meets, and the
// identity of a freshly created database.
#include <QDate>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "tests/app/schema/LedgerTest.h"

// Each move exchanges two neighbours: re-reading each key shows the other
// row, and the list shows them in the other order.
TEST_F(LedgerTest, RowMovesExchangeTheTwoRows) {
  // The fixture's two OSSDS rows lie in quarters 1 and 3, and its TORGS rows in 2 and 4. Each
  // table gets a second row in the earlier quarter, so that there are two neighbours to exchange
  // within one quarter.
  Exec(
      "insert into OSSDS (NMR, NMG, KVA, DAT, DOK, OPS) values (4003, 1002, '1', '2024-03-25', "
      "'103', 1)");
  Exec(
      "insert into TORGS (NMR, NMG, KVA, DAT, DOK, UPL) values (5003, 1002, '2', '2024-04-25', "
      "'203', 1)");
  struct TCase {
    const char* Procedure;
    Integer Key1, Key2;
    const char* Ref;  // reads one row by key: %d
    const char* List;
    const char* Before;
    const char* After;
  };
  // The lists leave the dividing rows out, by DELIT, DLT or a single quarter, so Before and After
  // show the documents alone. The asset rows are told apart by SUM_KVA.
  const TCase cases[] = {
      {"ORVEK_CHNMR", 2001, 2002, "select DOKU from ORVEK_REF(%d)",
       "select DOKU from ORVEK_SEL(1002, null, null, null, null, null) where KV = '1'", "1,2,3",
       "2,1,3"},
      {"OSNMA_CHNMR", 3001, 3002, "select SUM_KVA from OSNMA_REF(%d)",
       "select SUM_KVA from OSNMA_SEL(1002) where DELIT = ''", "30000,3000,22500",
       "3000,30000,22500"},
      {"OSSDS_CHN", 4001, 4003, "select DOK from OSSDS_REF(%d)",
       "select DOK from OSSDS_SEL(1002) where DLT = ''", "101,103,102", "103,101,102"},
      {"TORGS_NMR", 5001, 5003, "select DOK from TORGS_REF(%d)",
       "select DOK from TORGS_SEL(1002) where DLT = ''", "201,203,202", "203,201,202"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Procedure);
    // Both rows are read before the move, as they are expected crosswise after it: in the first
    // case key 2001 gives "1" and 2002 gives "2", and afterwards 2001 gives "2" and 2002 gives
    // "1".
    AnsiString first = List(Format(c.Ref, {c.Key1})), second = List(Format(c.Ref, {c.Key2}));
    EXPECT_EQ(List(c.List), c.Before);
    RunProcedure(c.Procedure, {{"NMR1_", c.Key1}, {"NMR2_", c.Key2}});
    EXPECT_EQ(List(Format(c.Ref, {c.Key1})), second);
    EXPECT_EQ(List(Format(c.Ref, {c.Key2})), first);
    EXPECT_EQ(List(c.List), c.After);
  }
}

TEST_F(LedgerTest, RowMoveWithAMissingNeighbourChangesNothing) {
  // The neighbour is once a key that no row has and once NULL. Either way entry 2001 has to
  // remain, neither lost nor doubled under the keys looked up below.
  RunProcedure("ORVEK_CHNMR", {{"NMR1_", 2001}, {"NMR2_", 99999}});
  RunProcedure("ORVEK_CHNMR", {{"NMR1_", 2001}, {"NMR2_", Null()}});
  EXPECT_EQ(List("select DOKU from ORVEK where NMR in (2001, -2001, 99999, -99999)"), "1");
}

TEST_F(LedgerTest, ClearingDocumentsKeepsReferenceBooksAndAllClearsThemToo) {
  // Counts written one after another, with "/" between the groups. "133222/332/31" reads as 13
  // entries, 3 assets and 2 rows each in OSSDS, TORGS and the buffer; then 3 clients, 3 operations
  // and 2 grounds; then 3 years and 1 organisation row.
  const char* counts =
      "select (select count(*) from ORVEK) || (select count(*) from OSNMA) || "
      "(select count(*) from OSSDS) || (select count(*) from TORGS) || "
      "(select count(*) from BUF_ORVEK) || '/' || (select count(*) from S_KLIEN) || "
      "(select count(*) from S_OPERA) || (select count(*) from S_OSNOV) || '/' || "
      "(select count(*) from S_GOD) || (select count(*) from S_OFFIC) from RDB$DATABASE";
  EXPECT_EQ(List(counts), "133222/332/31");
  // A value the procedure does not know clears nothing.
  RunProcedure("ZZ_CLEAR", {{"T_", "XYZ"}});
  EXPECT_EQ(List(counts), "133222/332/31");
  RunProcedure("ZZ_CLEAR", {{"T_", "DOC"}});
  EXPECT_EQ(List(counts), "00000/332/31");
  // An entry that names a client makes the next step harder: FK_ORVEK_KLIEN refuses to delete a
  // client in use, so "ALL" has to remove the entries before the reference books. Years and the
  // organisation row stay in both modes.
  Exec(
      "insert into ORVEK (NMR, GOD_NMR, KV, OPER, KLIEN, SUMMA) "
      "values (1, 1002, '1', 'd', 'БЕТА', 1)"_a);
  RunProcedure("ZZ_CLEAR", {{"T_", "ALL"}});
  EXPECT_EQ(List(counts), "00000/000/31");
}

TEST_F(LedgerTest, ConstraintsRefuseWhatWouldBreakTheBook) {
  const std::pair<AnsiString, const char*> cases[] = {
      {"insert into S_KLIEN (NMR, KLIEN) values (9001, 'БЕТА')"_a, "UNQ$S_KLIEN_KLIEN"},
      {"insert into S_OPERA (NMR, OPERA) values (9002, 'АРЕНДА')"_a, "UNQ$S_OPERA_OPERA"},
      {"delete from S_KLIEN where KLIEN = 'АЛЬФА'"_a, "FK_ORVEK_KLIEN"},
      {"delete from S_OPERA where OPERA = 'ЗАКУПКА'"_a, "FK_ORVEK_OPERA"},
      {"delete from S_GOD where NMR = 1001", "FK_ORVEK_GOD"},
      {"insert into ORVEK (NMR, GOD_NMR, KLIEN) values (9003, 1002, 'НЕТ ТАКОГО')"_a,
       "FK_ORVEK_KLIEN"},
      {"insert into ORVEK (NMR, GOD_NMR) values (2001, 1002)", "PK_ORVEK"},
  };
  // ErrorOf gives "" for a statement that runs, and no constraint name is found in that, so a
  // statement wrongly accepted fails here as well.
  for (const auto& [sql, constraint] : cases)
    EXPECT_NE(ErrorOf(sql).find(constraint), AnsiString::npos) << sql;
  // The refused statements left the fixture as it was.
  EXPECT_EQ(List("select count(*) from S_KLIEN"), "3");
  EXPECT_EQ(List("select count(*) from ORVEK"), "13");
}

TEST_F(LedgerTest, ClientCodesFollowTheReferenceBookAndEmptyMeansNone) {
  // Three entries use this client. The new code has to reach them through the foreign key, and a
  // single distinct value shows that all three followed.
  Exec("update S_KLIEN set KLIEN = 'АЛЬФА-2' where NMR = 1101"_a);
  EXPECT_EQ(List("select distinct KLIEN from ORVEK where NMR in (2001, 2004, 2006)"), "АЛЬФА-2"_a);
  // Empty codes have to be stored as NULL, which a foreign key does not check; an empty string
  // would be looked up in the reference books. NU and STS are not given, so the expected "[]0"
  // shows their defaults.
  Exec(
      "insert into ORVEK (NMR, GOD_NMR, KV, OPER, KLIEN, OPERA, SUMMA) "
      "values (9004, 1002, '1', 'd', '', '', 1)");
  EXPECT_EQ(List("select coalesce(KLIEN, 'null') || coalesce(OPERA, 'null') || '[' || NU || "
                 "']' || STS from ORVEK where NMR = 9004"),
            "nullnull[]0");
  // A client that no entry uses can be deleted, unlike АЛЬФА in the constraints test.
  Exec("insert into S_KLIEN (NMR, KLIEN) values (9005, 'НОВЫЙ')"_a);
  EXPECT_EQ(ErrorOf("delete from S_KLIEN where NMR = 9005"), "");
}

// Works on a database of its own and not on the shared ledger, because it commits and creates over
// the file.
TEST(CreatedDatabase, PassesTheIdentityCheckAndOpensIntoTheCurrentYear) {
  // The year read before and after making the file: the same but across New
  // Year's midnight.
  const int yearBefore = QDate::currentDate().year();
  LedgerDatabase fresh(LedgerDatabase::TContent::Empty);
  const int yearAfter = QDate::currentDate().year();
  auto identity = fresh.Query("select PROGR, VER from S_OFFIC", fresh.ReadTransaction());
  identity->ExecQuery();
  EXPECT_EQ(identity->FieldByName("PROGR")->AsString(), "orvek");
  EXPECT_EQ(identity->FieldByName("VER")->AsDateTime(), EncodeDate(2024, 1, 24));
  EXPECT_EQ(identity->Next(), nullptr) << "one organisation row";

  auto year = fresh.Query("select first 1 NMR, GOD, NAMEV from S_GOD where STS='*'",
                          fresh.ReadTransaction());
  year->ExecQuery();
  ASSERT_FALSE(year->Eof());
  const Integer opened = year->FieldByName("GOD")->AsInteger();
  EXPECT_TRUE(opened == yearBefore || opened == yearAfter) << opened;
  EXPECT_EQ(year->FieldByName("NAMEV")->AsString(), "Книга "_a + IntToStr(opened));
  Integer yearKey = year->FieldByName("NMR")->AsInteger();
  auto newId = fresh.Query("select gen_id(entity_id,1) from rdb$database");
  newId->ExecQuery();
  // The generator has to stand past the key of the year row already made, or a later row could be
  // given a key in use.
  EXPECT_GT(newId->Fields(0)->AsInteger(), yearKey);

  // Creating over an existing file leaves it as it is.
  fresh.Query("insert into S_KLIEN (NMR, KLIEN) values (100, 'ОСТАЁТСЯ')"_a)->ExecQuery();
  // Committed before disconnecting, since an open transaction would be rolled back and the row
  // could not prove that the file was kept.
  fresh.WriteTransaction()->Commit();
  fresh.Disconnect();
  LedgerDatabase::CreateFile(fresh.FileName());
  fresh.Connect();
  Variant kept;
  // A file created anew would not hold this client, so reading its code back shows that CreateFile
  // left the existing one alone.
  fresh.Database()->QueryValue("select KLIEN from S_KLIEN", 0, fresh.ReadTransaction(), false,
                               kept);
  EXPECT_EQ(static_cast<AnsiString>(kept), "ОСТАЁТСЯ"_a);
}
