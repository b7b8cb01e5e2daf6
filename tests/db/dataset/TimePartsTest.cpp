// The server keeps times to a ten-thousandth of a second. A posted record
// writes every column back, so a time it read must reach the server as it
// was, and a time the program set must keep its parts of a millisecond.
// isql-fb shows what the server holds.
#include <regex>
#include <string>

#include "platform/runtime/DateTime.h"
#include "tests/db/dataset/DataSetFixture.h"
#include "tests/db/dataset/PostingDataSet.h"

class TimePartsTest : public DataSetTest {
 protected:
  void SetUp() override {
    DataSetTest::SetUp();
    Exec("delete from ALLTYPES");
    Exec(
        "insert into ALLTYPES (NMR, I, TS, TM) values"
        " (1, 0, '2024-01-24 10:15:30.1234', '10:15:30.1234')");
    Exec(
        "insert into ALLTYPES (NMR, I, TS, TM) values"
        " (2, 0, '1850-01-02 12:00:00.0001', '23:59:59.9999')");
    Exec(
        "insert into ALLTYPES (NMR, I, TS, TM) values"
        " (3, 0, '2024-01-24 23:59:59.9999', '00:00:00.0001')");
    tr->Commit();
    tr->StartTransaction();
    ds = std::make_unique<TPostingDataSet>();
    ds->SetDatabase(db.get());
    ds->SetTransaction(tr.get());
    // The old values find the row only when they reach the server exactly.
    ds->UpdateSQL()->SetText(
        "update ALLTYPES set I = :I, TS = :TS, TM = :TM"
        " where NMR = :OLD_NMR and TS = :OLD_TS and TM = :OLD_TM");
    ds->RefreshSQL()->SetText("select NMR, I, TS, TM from ALLTYPES where NMR = :NMR");
    OpenWith("select NMR, I, TS, TM from ALLTYPES order by NMR");
  }

  // The rows as isql-fb lists them, one line each, blanks collapsed.
  std::string Stored() {
    ds->Close();
    tr->Commit();
    db->Close();
    bool ok = false;
    const std::string out = TestDatabase::RunIsql(
        "connect '" + file + "' user '" + kTestUser + "' password '" + kTestPassword +
            "';\nset heading off;\nselect NMR, I, TS, TM from ALLTYPES order by NMR;\n",
        &ok);
    EXPECT_TRUE(ok) << out;
    std::string rows = std::regex_replace(out, std::regex("[ \t]+"), " ");
    rows = std::regex_replace(rows, std::regex(" ?\n+ ?"), "\n");
    return std::regex_replace(rows, std::regex("^\n|\n$"), "");
  }
};

// Times read as the server holds them, and a timestamp just before midnight
// shows its own day.
TEST_F(TimePartsTest, TimesReadWithTheirPartsOfAMillisecond) {
  Exec("update ALLTYPES set TS = '2024-06-30 23:59:59.9996', TM = '12:34:56.7891' where NMR = 1");
  tr->Commit();
  tr->StartTransaction();
  OpenWith("select NMR, I, TS, TM from ALLTYPES order by NMR");
  const TDateTime unit = 1.0 / 864000000;
  EXPECT_NEAR(ds->FieldByName("TM")->AsDateTime(), EncodeTime(12, 34, 56, 789) + unit, unit / 10);
  EXPECT_NEAR(ds->FieldByName("TS")->AsDateTime(), EncodeDate(2024, 7, 1) - 4 * unit, unit / 10);
  EXPECT_EQ(ds->FieldByName("TS")->AsString().substr(0, 10), "30.06.2024");
  ds->Next();
  EXPECT_NEAR(ds->FieldByName("TM")->AsDateTime(), 1 - unit, unit / 10);
  // Found by the time it holds, to the ten-thousandth.
  EXPECT_TRUE(ds->Locate("TM", VarFromDateTime(EncodeTime(12, 34, 56, 789) + unit), {}));
  EXPECT_EQ(ds->FieldByName("NMR")->AsInteger(), 1);
  EXPECT_FALSE(ds->Locate("TM", VarFromDateTime(EncodeTime(12, 34, 56, 789)), {}));
}

// The first record is posted twice: the second time as re-read after the
// first post.
TEST_F(TimePartsTest, EditingAnotherColumnWritesTheTimesBackAsRead) {
  for (Integer n = 0; n <= 3; ++n) {
    ds->Edit();
    ds->FieldByName("I")->SetAsInteger(n * 10);
    ds->Post();
    if (n > 0)
      ds->Next();
  }
  EXPECT_EQ(Stored(),
            "1 10 2024-01-24 10:15:30.1234 10:15:30.1234\n"
            "2 20 1850-01-02 12:00:00.0001 23:59:59.9999\n"
            "3 30 2024-01-24 23:59:59.9999 00:00:00.0001");
}

TEST_F(TimePartsTest, TimesTheProgramSetsAreWrittenAsSet) {
  const TDateTime unit = 1.0 / 864000000;  // a ten-thousandth of a second
  ds->Edit();
  ds->FieldByName("TS")->SetAsDateTime(EncodeDate(2024, 2, 1) + EncodeTime(8, 30, 0, 123) +
                                       7 * unit);
  ds->FieldByName("TM")->SetAsDateTime(EncodeTime(11, 0, 0, 500) + 3 * unit);
  ds->Post();
  ds->Next();
  // Just before midnight of a day before 30.12.1899.
  ds->Edit();
  ds->FieldByName("TS")->SetAsDateTime(EncodeDate(1850, 1, 2) - (1 - unit));
  ds->Post();
  EXPECT_EQ(Stored(),
            "1 0 2024-02-01 08:30:00.1237 11:00:00.5003\n"
            "2 0 1850-01-02 23:59:59.9999 23:59:59.9999\n"
            "3 0 2024-01-24 23:59:59.9999 00:00:00.0001");
}
