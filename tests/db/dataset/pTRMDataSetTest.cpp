// The extended dataset over real embedded databases: the generated
// statements' exact texts, default key fields, new-record defaults and
// generator keys, field formats, record copying, parameters, container
// events, visible record numbers, and the ledger's datasets opened and
// posted the way the program's data module does it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "db/client/StrUtil.h"
#include "db/client/TRMErrors.h"
#include "db/client/pTRMDatabase.h"
#include "db/dataset/DataSetProps.h"
#include "db/dataset/TRMFields.h"
#include "db/dataset/TableInfo.h"
#include "db/dataset/pTRMDataSet.h"
#include "platform/runtime/DateTime.h"
#include "tests/support/ConnectedFixture.h"
#include "tests/support/LedgerDatabase.h"

namespace {

// T2 has a key of two columns, and its columns "Name" and NAME differ just in case. NOPK has no
// key. In CODES two columns share the default '', but just one of them may be null. The generator
// stands at 100, above the five keys of T, so a key taken from it can be told from an existing
// one.
const char* kExtSchema =
    "create table T (ID integer not null primary key, NAME varchar(20), SUMMA numeric(15,2));\n"
    "create table T2 (A integer not null, B integer not null, \"Name\" varchar(10),\n"
    "  NAME varchar(10), BL blob sub_type 0, primary key (A, B));\n"
    "create table NOPK (X integer, Y varchar(5), BL blob sub_type 0);\n"
    "create table DEFS (ID integer not null primary key, S varchar(10) default '',\n"
    "  T varchar(10) default 'abc', N integer default 7, D date default current_date,\n"
    "  U varchar(31) default user, Z varchar(5), Q varchar(10) default 'It''s');\n"
    "create table MEMO (ID integer not null primary key, M blob sub_type text);\n"
    "create table CODES (ID integer not null primary key, CODE varchar(10) default '' not null,\n"
    "  NOTE varchar(10) default '');\n"
    "insert into MEMO values (1, 'memo');\n"
    "create table NOTE (ID integer not null primary key, N integer, M blob sub_type text);\n"
    "insert into NOTE values (1, 1, null);\n"
    "create generator G_T;\n"
    "set generator G_T to 100;\n"
    "insert into T values (1, 'One', 1.5);\n"
    "insert into T values (2, 'Two', 2.5);\n"
    "insert into T values (3, 'Three', 3.5);\n"
    "insert into T values (4, 'Four', 4.5);\n"
    "insert into T values (5, 'Five', 5.5);\n";

// One database file serves the whole suite, but TearDown rolls back the fixture's transaction, so
// its posts do not reach the next test. The tests that do commit keep to MEMO and NOTE, which no
// other test reads.
class ExtDataSetTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    files = new TestDatabase;
    file = files->Create("ext.fdb", kExtSchema);
  }
  static void TearDownTestSuite() {
    delete files;
    files = nullptr;
  }

  void SetUp() override {
    db = std::make_unique<TpTRMDatabase>();
    db->SetName("db");
    OpenTestConnection(*db, file);
    tr = std::make_unique<TTRMTransaction>();
    tr->SetDefaultDatabase(db.get());
    tr->StartTransaction();
    ds = std::make_unique<TpTRMDataSet>();
    // The name goes into error texts that the tests compare in full, such as: Parameter "NOPE"
    // does not exist in ds.
    ds->SetName("ds");
    ds->SetDatabase(db.get());
    ds->SetTransaction(tr.get());
  }

  // The clock source is shared beyond the test, so it is put back. The dataset goes before the
  // transaction, and the transaction before the connection, because each was given a pointer to
  // what follows it. The transaction is rolled back just if a test has left it running.
  void TearDown() override {
    SetNowSource(nullptr);
    ds.reset();
    if (tr->Active())
      tr->RollBack();
    tr.reset();
    db.reset();
    TableInfoCollect().Clear();
  }

  void OpenWith(const AnsiString& sql) {
    ds->SelectSQL()->SetText(sql);
    ds->Open();
  }

  // The table and the key fields come from AutoUpdateOptions and the columns from the dataset's
  // fields, so a test sets the options and opens the dataset before it calls this. The text is
  // returned and not stored in the dataset's own statements by this helper.
  AnsiString Generate(TModifyKind kind, TSetReturningFields returning = {},
                      TBlobColumns blobColumns = bcAllColumns) {
    AnsiString sql;
    ds->GenerateUpdateSQL(ds->AutoUpdateOptions()->UpdateTableName(),
                          ds->AutoUpdateOptions()->KeyFields(), sql, returning, blobColumns, kind);
    return sql;
  }

  static TestDatabase* files;
  static std::string file;
  std::unique_ptr<TpTRMDatabase> db;
  std::unique_ptr<TTRMTransaction> tr;
  std::unique_ptr<TpTRMDataSet> ds;
};

TestDatabase* ExtDataSetTest::files = nullptr;
std::string ExtDataSetTest::file;

}  // namespace

TEST_F(ExtDataSetTest, GeneratedStatementsHaveTheirExactLayout) {
  OpenWith("select ID, NAME, SUMMA from T order by NAME");
  ds->AutoUpdateOptions()->SetUpdateTableName("T");
  ds->AutoUpdateOptions()->SetKeyFields("ID");
  // New values are named ?NEW_ and the key condition uses ?OLD_, so the row is still found when
  // the edit changes the key itself. Lines are joined by \r\n, and each column is indented by five
  // blanks.
  EXPECT_EQ(Generate(mkModify),
            "Update T T Set\r\n     ID=?NEW_ID,\r\n     NAME=?NEW_NAME,\r\n     SUMMA=?NEW_SUMMA"
            "\r\nwhere T.ID=?OLD_ID");
  EXPECT_EQ(Generate(mkInsert),
            "Insert into T(\r\n     ID,\r\n     NAME,\r\n     SUMMA\r\n)\r\n"
            "values (\r\n     ?NEW_ID,\r\n     ?NEW_NAME,\r\n     ?NEW_SUMMA\r\n)");
  EXPECT_EQ(Generate(mkDelete), "Delete from T T\r\nwhere T.ID=?OLD_ID");
  AnsiString refresh = Generate(mkRefresh);
  // The refresh statement is the select with the key condition added and the ordering removed.
  EXPECT_NE(refresh.find("T.ID=?OLD_ID"), AnsiString::npos) << refresh;
  EXPECT_EQ(refresh.find("order by"), AnsiString::npos) << refresh;
  // A search with rfind from position 0 can match just at the start, so this checks how the
  // statement begins.
  EXPECT_EQ(refresh.rfind("select ID, NAME, SUMMA from T", 0), 0u) << refresh;
  // Returning lists: the key columns alone, or every written column.
  EXPECT_EQ(Generate(mkModify, {rfKeyFields}).substr(Generate(mkModify).size()),
            "\r\nRETURNING ID");
  // Cutting off as many characters as the plain statement has leaves just the added list. When
  // rfAll and rfKeyFields are given together, the full list wins.
  EXPECT_EQ(Generate(mkInsert, {rfAll, rfKeyFields}).substr(Generate(mkInsert).size()),
            "\r\nRETURNING ID,NAME,SUMMA");
}

// A changed memo posted under AutoCommit and read back by the refresh: with a
// write transaction of its own (as the program sets its datasets up) and with
// the read transaction doing both.
TEST_F(ExtDataSetTest, ChangedMemoIsPostedOnceAndReadBack) {
  // Read committed, as the program's read and write transactions are.
  TpTRMTransaction reader, writer;
  reader.SetDefaultDatabase(db.get());
  writer.SetDefaultDatabase(db.get());
  reader.StartTransaction();
  ds->SetTransaction(&reader);
  // Reads the memo in a transaction started for this one call, so it shows what has been committed
  // and not what the writing transaction still holds.
  auto serverText = [&] {
    TTRMTransaction other;
    other.SetDefaultDatabase(db.get());
    other.StartTransaction();
    TTRMQuery query;
    query.SetDatabase(db.get());
    query.SetTransaction(&other);
    query.SetSQLText("select M from MEMO where ID = 1");
    query.ExecQuery();
    AnsiString text = query.Fields(0)->AsString();
    query.Close();
    other.Commit();
    return text;
  };
  for (TTRMTransaction* update : {&writer, &reader}) {
    SCOPED_TRACE(update == &reader ? "one transaction" : "separate write transaction");
    ds->Close();
    ds->SetUpdateTransaction(update);
    ds->AutoCommit = true;
    ds->UpdateSQL()->SetText("update MEMO set M = :M where ID = :ID");
    ds->RefreshSQL()->SetText("select ID, M from MEMO where ID = :ID");
    OpenWith("select ID, M from MEMO");
    // The second edit starts from the record as it was re-read after the first post, so a memo
    // left stale by that refresh would show here.
    for (const AnsiString& text : {"первая правка"_a, "вторая правка"_a}) {
      ds->Edit();
      ds->FieldByName("M")->SetAsString(text);
      ASSERT_NO_THROW(ds->Post());
      EXPECT_EQ(ds->State(), dsBrowse);
      EXPECT_EQ(ds->FieldByName("M")->AsString(), text);
      // The check before this one looks at the dataset's own copy and this one at the database, so
      // a post that reached just one of them is noticed.
      EXPECT_EQ(serverText(), text);
    }
  }
}

// A long memo survives posts of the row's other fields through generated
// statements, with AutoCommit on a write transaction of its own and a read
// transaction that is read committed (as the program's) or a snapshot (the
// default parameters): seen from a second connection and in the field after
// the post and, where the read transaction can see the commit, after a
// refresh. Cancel restores it, and clearing it stores NULL.
TEST_F(ExtDataSetTest, LongMemoSurvivesPostsOfOtherFields) {
  TpTRMDatabase other;
  OpenTestConnection(other, file);
  auto serverMemo = [&] {
    TTRMTransaction otherTr;
    otherTr.SetDefaultDatabase(&other);
    otherTr.StartTransaction();
    TTRMQuery query;
    query.SetDatabase(&other);
    query.SetTransaction(&otherTr);
    query.SetSQLText("select M from NOTE where ID = 1");
    query.ExecQuery();
    // Null gets a text of its own, so that a cleared memo cannot pass for an empty one.
    AnsiString text =
        query.Fields(0)->IsNull() ? AnsiString("<null>") : query.Fields(0)->AsString();
    query.Close();
    otherTr.Commit();
    return text;
  };
  // Compared by equality: a failure prints the lengths, not 70,000 characters.
  auto memo = [&] { return ds->FieldByName("M")->AsString(); };
  AnsiString text;
  // Each line carries the length reached so far, so a lost, doubled or misplaced piece changes the
  // text. The total passes 65,535 bytes, the largest single blob segment, so the memo cannot
  // travel in one piece.
  while (text.size() < 70000)
    text += "Длинное примечание к записи книги, строка "_a + IntToStr(Integer(text.size())) + ". ";

  for (bool readCommitted : {true, false}) {
    SCOPED_TRACE(readCommitted ? "read committed" : "snapshot");
    std::unique_ptr<TTRMTransaction> reader, writer;
    if (readCommitted) {
      reader = std::make_unique<TpTRMTransaction>();
      writer = std::make_unique<TpTRMTransaction>();
    } else {
      reader = std::make_unique<TTRMTransaction>();
      writer = std::make_unique<TTRMTransaction>();
    }
    reader->SetDefaultDatabase(db.get());
    writer->SetDefaultDatabase(db.get());
    reader->StartTransaction();
    // The fixture's dataset is replaced, because this one points to a reader and a writer that
    // live for just one pass. It is released at the end of the pass, before they go.
    ds = std::make_unique<TpTRMDataSet>();
    ds->SetName("ds");
    ds->SetDatabase(db.get());
    ds->SetTransaction(reader.get());
    ds->SetUpdateTransaction(writer.get());
    ds->AutoCommit = true;
    TAutoUpdateOptions* options = ds->AutoUpdateOptions();
    // No modifying statements are written by hand here; with these options the dataset builds them
    // for the table and key named below.
    options->AutoReWriteSqls = true;
    options->CanChangeSQLs = true;
    options->SetUpdateTableName("NOTE");
    options->SetKeyFields("ID");
    OpenWith("select ID, N, M from NOTE");

    ds->Edit();
    ds->FieldByName("M")->SetAsString(text);
    ds->Post();
    ASSERT_TRUE(serverMemo() == text) << serverMemo().size();
    EXPECT_TRUE(memo() == text) << memo().size();

    // The row begins with N = 1 and each pass ends by writing 1 again, so 2 and 3 are real changes
    // in both passes.
    for (Integer n = 2; n <= 3; ++n) {
      SCOPED_TRACE(n);
      ds->Edit();
      ds->FieldByName("N")->SetAsInteger(n);
      ASSERT_NO_THROW(ds->Post());
      EXPECT_EQ(ds->FieldByName("N")->AsInteger(), n);
      EXPECT_TRUE(memo() == text) << memo().size();
      EXPECT_TRUE(serverMemo() == text) << serverMemo().size();
      // A snapshot does not see commits made after it began, so a refresh there would bring back
      // the older row. The refresh is therefore tried just under read committed.
      if (readCommitted) {
        ASSERT_NO_THROW(ds->Refresh());
        EXPECT_EQ(ds->FieldByName("N")->AsInteger(), n);
        EXPECT_TRUE(memo() == text) << memo().size();
      }
    }

    // A cancelled change must leave both the field and the stored memo as they were.
    ds->Edit();
    ds->FieldByName("M")->SetAsString("другое"_a);
    ds->Cancel();
    EXPECT_TRUE(memo() == text) << memo().size();
    EXPECT_TRUE(serverMemo() == text) << serverMemo().size();

    ds->Edit();
    ds->FieldByName("M")->Clear();
    ASSERT_NO_THROW(ds->Post());
    EXPECT_TRUE(ds->FieldByName("M")->IsNull());
    EXPECT_EQ(serverMemo(), "<null>");
    // A later post of another field must not bring the cleared memo back.
    ds->Edit();
    ds->FieldByName("N")->SetAsInteger(1);
    ASSERT_NO_THROW(ds->Post());
    EXPECT_EQ(serverMemo(), "<null>");
    ds.reset();
    if (reader->Active())
      reader->Commit();
  }
}

TEST_F(ExtDataSetTest, KeyConditionAndColumnNamesFollowFieldsAndIdentifierRule) {
  struct TCase {
    const char* Select;
    const char* Table;
    const char* Keys;
    TModifyKind Kind;
    const char* Expected;
  };
  const TCase cases[] = {
      // Key fields are walked from the last to the first.
      {"select A, B, NAME from T2", "T2", "A;B", mkDelete,
       "Delete from T2 T2\r\nwhere T2.B=?OLD_B and T2.A=?OLD_A"},
      // The field's name, not the column's, names the parameters.
      {"select ID as MY_ID, NAME from T", "T", "MY_ID", mkModify,
       "Update T T Set\r\n     ID=?NEW_MY_ID,\r\n     NAME=?NEW_NAME\r\nwhere T.ID=?OLD_MY_ID"},
      // A mixed-case column is quoted, and so is its parameter.
      {"select A, B, \"Name\" from T2", "T2", "A;B", mkModify,
       "Update T2 T2 Set\r\n     A=?NEW_A,\r\n     B=?NEW_B,\r\n     \"Name\"=?\"NEW_Name\""
       "\r\nwhere T2.B=?OLD_B and T2.A=?OLD_A"},
      // An upper-case column stands bare.
      {"select A, B, NAME from T2", "T2", "A;B", mkInsert,
       "Insert into T2(\r\n     A,\r\n     B,\r\n     NAME\r\n)\r\nvalues (\r\n     ?NEW_A,"
       "\r\n     ?NEW_B,\r\n     ?NEW_NAME\r\n)"},
      // Unknown key fields leave no text.
      {"select ID, NAME from T", "T", "NOTHERE", mkDelete, ""},
      // Blob columns stay out of key conditions and, without blob columns, out of the list.
      {"select X, Y, BL from NOPK", "NOPK", "X;BL", mkDelete,
       "Delete from NOPK NOPK\r\nwhere NOPK.X=?OLD_X"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Select);
    // The dataset is closed first, because each case brings its own select, and the fields it
    // yields are what the statements are built from.
    ds->Close();
    ds->AutoUpdateOptions()->SetUpdateTableName(c.Table);
    ds->AutoUpdateOptions()->SetKeyFields(c.Keys);
    OpenWith(c.Select);
    EXPECT_EQ(Generate(c.Kind), c.Expected);
  }
  // Only blob columns, and no blob columns.
  EXPECT_EQ(Generate(mkModify, {}, bcOnlyBlobColumns),
            "Update NOPK NOPK Set\r\n     BL=?NEW_BL\r\nwhere NOPK.X=?OLD_X");
  // The dataset is still the one of the last case, over NOPK with the key fields X;BL, so BL is
  // the column that drops out.
  EXPECT_EQ(Generate(mkInsert, {}, bcNoBlobColumns),
            "Insert into NOPK(\r\n     X,\r\n     Y\r\n)\r\nvalues (\r\n     ?NEW_X,\r\n     "
            "?NEW_Y\r\n)");
}

TEST_F(ExtDataSetTest, KeyFieldsOutsideTheTableAreAnError) {
  OpenWith("select T.ID, T.NAME, N.X from T join NOPK N on N.X = T.ID");
  ds->AutoUpdateOptions()->SetUpdateTableName("T");
  // X is a field of this dataset but belongs to NOPK, so no key field is left for T. That is an
  // error, unlike the name NOTHERE in the test above, which no field has and which gives an empty
  // statement.
  ds->AutoUpdateOptions()->SetKeyFields("X");
  try {
    Generate(mkModify);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              "ds: unable to generate UpdateSQL because fields for \"T\" do not exist in dataset.");
  }
}

TEST_F(ExtDataSetTest, BlankKeyFieldsComeFromThePrimaryKeyOrEveryPlainField) {
  OpenWith("select A, B, NAME, BL from T2");
  // T2 has a primary key, which gives A;B. NOPK has none, so its plain fields stand in for a key,
  // and the blob BL is left out: X;Y.
  EXPECT_EQ(ds->DefaultKeyFields("T2"), "A;B");
  ds->Close();
  OpenWith("select X, Y, BL from NOPK");
  EXPECT_EQ(ds->DefaultKeyFields("NOPK"), "X;Y");
  ds->Close();
  // GenerateModifySQLs fills KeyFields and every blank statement.
  ds->AutoUpdateOptions()->SetUpdateTableName("T");
  OpenWith("select ID, NAME from T");
  ds->GenerateModifySQLs();
  EXPECT_EQ(ds->AutoUpdateOptions()->KeyFields(), "ID");
  // The statement is now held in a string list, whose text ends every line with a break. Hence the
  // final \r\n, which the directly generated delete statement does not have.
  EXPECT_EQ(ds->DeleteSQL()->Text(), "Delete from T T\r\nwhere T.ID=?OLD_ID\r\n");
  EXPECT_FALSE(AreAllLinesBlank(ds->UpdateSQL()));
  EXPECT_FALSE(AreAllLinesBlank(ds->InsertSQL()));
  EXPECT_FALSE(AreAllLinesBlank(ds->RefreshSQL()));
}

// The key's fields in key order under the names the select gives them;
// before the fields exist, the select columns' names; nothing without a
// key or when a key column is not selected.
TEST_F(ExtDataSetTest, PrimaryKeyFieldsOfNamesTheFieldsOfTheKey) {
  // The key columns are selected in reverse and under other names. The answer must still follow
  // the key (A, B), which gives KA;KB and not KB;KA.
  ds->SelectSQL()->SetText("select B as KB, NAME, A as KA from T2");
  ds->Prepare();
  EXPECT_EQ(ds->PrimaryKeyFieldsOf("T2"), "KA;KB");
  ds->Open();
  EXPECT_EQ(ds->PrimaryKeyFieldsOf("T2"), "KA;KB");
  EXPECT_EQ(ds->PrimaryKeyFieldsOf("NOPK"), "");
  // T does have a key, but the select does not take it from there, and the answer is as empty as
  // for NOPK, which has none.
  EXPECT_EQ(ds->PrimaryKeyFieldsOf("T"), "");
  ds->Close();
  OpenWith("select A, NAME from T2");
  // B is not selected. Half of a key does not identify a row, so the answer is empty and not A.
  EXPECT_EQ(ds->PrimaryKeyFieldsOf("T2"), "");
}

TEST_F(ExtDataSetTest, OnlyModifiedFieldsGiveNoActionWhenNothingChanged) {
  TAutoUpdateOptions* options = ds->AutoUpdateOptions();
  options->AutoReWriteSqls = true;
  options->CanChangeSQLs = true;
  // With this option the column list depends on what the current edit has changed, so the same
  // call gives different texts as the edit goes on.
  options->SetUpdateOnlyModifiedFields(true);
  options->SetUpdateTableName("T");
  options->SetKeyFields("ID");
  OpenWith("select ID, NAME, SUMMA from T order by ID");
  EXPECT_TRUE(ds->CanEdit());
  ds->Edit();
  // Nothing has been changed yet, and an update without columns would not be valid SQL. The words
  // No Action stand in for the statement, so a caller has to look for them before running the
  // text.
  EXPECT_EQ(Generate(mkModify), "No Action");
  ds->FieldByName("NAME")->SetAsString("Uno");
  EXPECT_EQ(Generate(mkModify), "Update T T Set\r\n     NAME=?NEW_NAME\r\nwhere T.ID=?OLD_ID");
  ds->Cancel();
}

// An empty text is stored as NULL, except in a column that may not be NULL
// and defaults to an empty text.
TEST_F(ExtDataSetTest, EmptyTextStaysInAColumnThatDefaultsToIt) {
  ds->InsertSQL()->SetText("insert into CODES (ID, CODE, NOTE) values (:ID, :CODE, :NOTE)");
  OpenWith("select ID, CODE, NOTE from CODES");
  ds->Append();
  ds->FieldByName("ID")->SetAsInteger(1);
  ds->FieldByName("CODE")->SetAsString("");
  ds->FieldByName("NOTE")->SetAsString("");
  // The difference shows in the fields as soon as the values are set, before the post.
  EXPECT_FALSE(ds->FieldByName("CODE")->IsNull());
  EXPECT_TRUE(ds->FieldByName("NOTE")->IsNull());
  ds->Post();
  ds->Close();
  // The server does the counting, so this shows what was stored and not what the fields held.
  OpenWith("select count(*) from CODES where CODE = '' and NOTE is null");
  EXPECT_EQ(ds->Fields()->Fields(0)->AsInteger(), 1);
}

TEST_F(ExtDataSetTest, NewRecordTakesTheColumnDefaults) {
  // A moment of the program's clock just before midnight.
  SetNowSource([] { return EncodeDate(2024, 3, 5) + EncodeTime(23, 59, 59, 900); });
  // The program's options: empty strings stay empty strings.
  ds->SetPrepareOptions(
      {pfImportDefaultValues, psUseBooleanField, psSQLINT64ToBCD, psGetOrderInfo});
  ds->InsertSQL()->SetText("insert into DEFS (ID) values (:ID)");
  OpenWith("select * from DEFS");
  // The field's expression keeps the quotes of the SQL literal. They go when the default is
  // applied: 'abc' gives abc, and 'It''s' gives It's.
  EXPECT_EQ(ds->FieldByName("T")->DefaultExpression(), "'abc'");
  ds->Insert();
  // S has the default '' and Z has none, so S must be an empty string while Z below is null.
  EXPECT_FALSE(ds->FieldByName("S")->IsNull());
  EXPECT_EQ(ds->FieldByName("S")->AsString(), "");
  EXPECT_EQ(ds->FieldByName("T")->AsString(), "abc");
  EXPECT_EQ(ds->FieldByName("N")->AsInteger(), 7);
  // The clock stands at 23:59:59.900 on 5 March, so a date that was rounded and not cut would come
  // out as 6 March.
  EXPECT_EQ(ds->FieldByName("D")->AsDateTime(), EncodeDate(2024, 3, 5));
  EXPECT_EQ(ds->FieldByName("U")->AsString(), kTestUser);
  EXPECT_TRUE(ds->FieldByName("Z")->IsNull());
  EXPECT_EQ(ds->FieldByName("Q")->AsString(), "It's");
  EXPECT_TRUE(ds->FieldByName("ID")->IsNull());
  ds->Cancel();
}

TEST_F(ExtDataSetTest, DefaultKeywordsByFieldClass) {
  ds->InsertSQL()->SetText("insert into DEFS (ID) values (:ID)");
  OpenWith("select * from DEFS");
  struct TCase {
    const char* Field;
    const char* Expression;
    Variant Expected;
  };
  // The clock is in the last second of the year, so tomorrow falls in 2025, and a time of day left
  // in a date would break the comparison.
  SetNowSource([] { return EncodeDate(2024, 12, 31) + EncodeTime(23, 59, 59, 900); });
  const TDateTime today = EncodeDate(2024, 12, 31);
  // The cases vary in letter case and quoting. The word tomorrow is in lower case, and
  // CURRENT_DATE is recognised for a date field even inside quotes, while 'x y' is a plain text
  // that just loses its quotes.
  const TCase cases[] = {
      {"D", "TODAY", today},
      {"D", "tomorrow", today + 1},
      {"D", "YESTERDAY", today - 1},
      {"D", "'CURRENT_DATE'", today},
      {"D", "NULL", Null()},
      {"T", "CURRENT_USER", kTestUser},
      {"T", "'x y'", "x y"},
      {"T", "ROLE", ""},
      {"N", "42", 42},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Expression);
    // The expression is changed on the open dataset and takes effect with the next Insert.
    ds->FieldByName(c.Field)->SetDefaultExpression(c.Expression);
    ds->Insert();
    TField* field = ds->FieldByName(c.Field);
    if (VarIsNull(c.Expected))
      EXPECT_TRUE(field->IsNull());
    else if (field->DataType() == ftDate)
      EXPECT_EQ(field->AsDateTime(), static_cast<TDateTime>(c.Expected));
    else
      EXPECT_EQ(field->AsString(), VarToStr(c.Expected));
    ds->Cancel();
  }
  // A handler that applies the default leaves the field to itself.
  ds->OnApplyDefaultValue = [](TDataSet*, TField* field, bool& applied) {
    if (field->FieldName() == "N") {
      field->SetAsInteger(-1);
      applied = true;
    }
  };
  ds->Insert();
  // N still has the expression 42 from the last case, so -1 shows that the handler's value was not
  // overwritten by the default.
  EXPECT_EQ(ds->FieldByName("N")->AsInteger(), -1);
  ds->Cancel();
}

TEST_F(ExtDataSetTest, GeneratorFillsAnEmptyNumericKey) {
  ds->InsertSQL()->SetText("insert into T (ID, NAME) values (:ID, :NAME)");
  TAutoUpdateOptions* options = ds->AutoUpdateOptions();
  options->SetKeyFields("ID");
  // The name is given in lower case and must still find the generator G_T.
  options->GeneratorName = "g_t";
  options->WhenGetGenID = wgOnNewRecord;
  OpenWith("select ID, NAME from T");
  ds->Insert();
  Integer first = ds->FieldByName("ID")->AsInteger();
  // The generator was set to 100, so its next value is 101 or more. An exact number would be
  // fragile, because a rollback does not give generator values back.
  EXPECT_GT(first, 100);
  // A key that holds a value is left alone.
  ds->GenerateKeyValue();
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), first);
  ds->Cancel();
  options->WhenGetGenID = wgBeforePost;
  ds->Insert();
  EXPECT_TRUE(ds->FieldByName("ID")->IsNull());
  // The key column is declared not null, but its value will come just before the post. The field
  // must not demand one from the user until then.
  EXPECT_FALSE(ds->FieldByName("ID")->Required());
  ds->Cancel();
  // A generator that does not exist: the server's error.
  options->GeneratorName = "NO_SUCH_GEN";
  options->WhenGetGenID = wgOnNewRecord;
  EXPECT_THROW(ds->Insert(), ETRMError);
  // The error came from within Insert, so the dataset may or may not have been left in a new
  // record.
  if (ds->State() == dsInsert)
    ds->Cancel();
}

TEST_F(ExtDataSetTest, FormatWithDecimalsAndAutomaticFormats) {
  struct TCase {
    const char* Format;
    Integer Decimals;
    const char* Expected;
  };
  // A format that ends in a point gets one zero for each decimal, so "#,##0." with 2 becomes
  // "#,##0.00". In "0.#" the digit sign after the point is kept and repeated up to three places. A
  // format that already has the right number of decimals is unchanged, and an empty one stays
  // empty.
  for (const TCase& c :
       {TCase{"#,##0.", 2, "#,##0.00"}, TCase{"#,##0.", 3, "#,##0.000"}, TCase{"0.#", 3, "0.###"},
        TCase{"### ### ##0.00", 2, "### ### ##0.00"}, TCase{"", 2, ""}}) {
    SCOPED_TRACE(c.Format);
    EXPECT_EQ(TpTRMDataSet::FormatWithDecimals(c.Format, c.Decimals), c.Expected);
  }
  OpenWith("select ID, SUMMA from T");
  auto* summa = dynamic_cast<TNumericField*>(ds->FieldByName("SUMMA"));
  ASSERT_NE(summa, nullptr);
  // SUMMA is numeric(15,2), and its scale gives both formats two decimals. The edit format leaves
  // out the thousands separator.
  EXPECT_EQ(summa->DisplayFormat(), "#,##0.00");
  EXPECT_EQ(summa->EditFormat(), "0.00");
}

TEST_F(ExtDataSetTest, CopyCurrentRecordCopiesEveryDataFieldIntoANewRow) {
  ds->InsertSQL()->SetText("insert into T (ID, NAME, SUMMA) values (:ID, :NAME, :SUMMA)");
  OpenWith("select ID, NAME, SUMMA from T order by ID");
  ds->Next();
  // The key is named as an exception, so the copy leaves it empty and does not repeat the key of
  // the source row.
  ds->CopyCurrentRecord({AnsiString("ID")});
  EXPECT_EQ(ds->State(), dsInsert);
  EXPECT_TRUE(ds->FieldByName("ID")->IsNull());
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "Two");
  EXPECT_EQ(ds->FieldByName("SUMMA")->AsFloat(), 2.5);
  ds->Cancel();
  // By record number (of the cached records), with the exception given as a field object.
  ds->FetchAll();
  // Record numbers count from 1 in the fetched rows, which are ordered by ID, so 5 is the row
  // named Five. The rows have to be fetched first, since a number outside the cache does nothing.
  ds->CopyRecord(5, {ds->FieldByName("SUMMA")});
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 5);
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "Five");
  EXPECT_TRUE(ds->FieldByName("SUMMA")->IsNull());
  ds->Cancel();
  // Numbers outside the cache do nothing.
  ds->CopyRecord(0);
  ds->CopyRecord(99);
  EXPECT_EQ(ds->State(), dsBrowse);
  TStringList names;
  names.Add("NAME");
  EXPECT_TRUE(ds->FieldInList(ds->FieldByName("NAME"), {&names}));
  // A list item may be a string list, a position or a name. Positions count from 0, so 2 means
  // SUMMA, the third field. Names are compared with their case, so "id" does not match ID.
  EXPECT_TRUE(ds->FieldInList(ds->FieldByName("SUMMA"), {Integer(2)}));
  EXPECT_FALSE(ds->FieldInList(ds->FieldByName("ID"), {AnsiString("id")}));
}

// With AutoParamsToFields the select's parameters compared with columns
// become links of the fields, and a new record takes their values.
TEST_F(ExtDataSetTest, ParametersComparedWithColumnsLinkToFields) {
  TAutoUpdateOptions* options = ds->AutoUpdateOptions();
  options->AutoParamsToFields = true;
  // NAME is given a link beforehand to see that it is replaced and not doubled: the list must end
  // with three links, and NAME must lead to NM.
  options->ParamsToFieldsLinks()->SetText("NAME=OLD");
  ds->InsertSQL()->SetText("insert into T (ID, NAME, SUMMA) values (:ID, :NAME, :SUMMA)");
  // The conditions mix an alias, a lower-case column and both ways of marking a parameter. The
  // column x.summa has to lead to the field S, the name under which the select returns SUMMA.
  ds->SelectSQL()->SetText(
      "select ID, NAME, SUMMA as S from T x where x.summa >= ?LOW and NAME = :NM\n"
      "  and ID > :FROM_ID");
  ds->Prepare();
  ds->ParamByName("LOW")->SetAsInteger(0);
  ds->ParamByName("NM")->SetAsString("Two");
  ds->ParamByName("FROM_ID")->SetAsInteger(1);
  ds->Open();
  TStrings* links = options->ParamsToFieldsLinks();
  EXPECT_EQ(links->Values("S"), "LOW") << links->Text();
  EXPECT_EQ(links->Values("NAME"), "NM");
  EXPECT_EQ(links->Values("ID"), "FROM_ID");
  EXPECT_EQ(links->Count(), 3);

  ds->Insert();
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "Two");
  // The value 0 comes from LOW although the condition is >= and not =; the kind of comparison does
  // not matter for a link.
  EXPECT_EQ(ds->FieldByName("S")->AsInteger(), 0);
  ds->Cancel();

  // Filled once: a reopen with the same parameters leaves edited links alone.
  links->SetValues("ID", "");
  ds->Close();
  ds->Open();
  EXPECT_EQ(links->Values("ID"), "");
}

TEST_F(ExtDataSetTest, ParamByNameFindsSelectParameters) {
  OpenWith("select ID, NAME from T where ID >= :FROM_ID");
  EXPECT_NE(ds->ParamByName("FROM_ID"), nullptr);
  // FindParam answers null for an unknown name, whereas ParamByName throws an error that names
  // both the parameter and the dataset.
  EXPECT_EQ(ds->FindParam("NOPE"), nullptr);
  try {
    ds->ParamByName("NOPE");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Parameter \"NOPE\" does not exist in ds");
  }
  // Field numbers count from 1, so 2 is NAME, the second column.
  EXPECT_EQ(ds->FieldByFieldNo(2), ds->FieldByName("NAME"));
}

TEST_F(ExtDataSetTest, ContainersHearEventsAroundTheDatasetsOwn) {
  TDataSetsContainer container;
  std::vector<AnsiString> heard;
  container.OnDataSetEvent = [&](TDataSet*, TKindDataSetEvent event) {
    if (event == deBeforePost)
      heard.push_back("container BeforePost");
    if (event == deBeforeCancel)
      heard.push_back("container BeforeCancel");
  };
  ds->SetContainer(&container);
  ds->BeforePost = [&](TDataSet*) { heard.push_back("BeforePost"); };
  ds->BeforeCancel = [&](TDataSet*) { heard.push_back("BeforeCancel"); };
  ds->UpdateSQL()->SetText("update T set NAME = :NAME where ID = :OLD_ID");
  OpenWith("select ID, NAME from T order by ID");
  ds->Edit();
  ds->Cancel();
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("Uno");
  ds->Post();
  // The order differs between the two events: at a cancel the container hears after the dataset's
  // own handler, at a post before it.
  EXPECT_EQ(heard, (std::vector<AnsiString>{"BeforeCancel", "container BeforeCancel",
                                            "container BeforePost", "BeforePost"}));
  EXPECT_EQ(container.DataSets().size(), 1u);
  // The dataset lives until TearDown but the container just until the end of this test, so the two
  // are parted here. The container's list must lose the dataset at the same time.
  ds->SetContainer(nullptr);
  EXPECT_TRUE(container.DataSets().empty());
}

TEST_F(ExtDataSetTest, VisibleRecordNumbersSkipFilteredRecords) {
  ds->SetOptions(ds->Options() + TpTRMDsOptions{poVisibleRecno});
  ds->SetOnFilterRecord([](TDataSet* dataSet, bool& accept) {
    Integer id = dataSet->FieldByName("ID")->AsInteger();
    // Records 1, 3 and 5 remain visible.
    accept = id != 2 && id != 4;
  });
  ds->SetFiltered(true);
  OpenWith("select ID, NAME from T order by ID");
  ds->Last();
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 5);
  // ID 5 is the fifth record read but the third visible one. In the same way, setting the number 2
  // below leads to ID 3 and not to the hidden ID 2.
  EXPECT_EQ(ds->RecNo(), 3);
  EXPECT_EQ(ds->RecordCount(), 3);
  ds->SetRecNo(2);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 3);
}

TEST_F(ExtDataSetTest, DataSetIdCannotChangeWhileOpen) {
  OpenWith("select ID from T");
  try {
    ds->SetDataSet_ID(7);
    FAIL() << "no error";
  } catch (const ETRMError& e) {
    // The two blanks after "Can't" and after "DataSetID" belong to the message and are compared
    // with it.
    EXPECT_EQ(e.Message(), "Can't  change DataSetID  because ds dataset open.");
  }
  ds->Close();
  ds->SetDataSet_ID(7);
  // Setting the number also turns on this prepare option, which the test has not set itself.
  EXPECT_TRUE(ds->PrepareOptions().Contains(psApplyRepositary));
}

// --- The ledger's datasets
// ------------------------------------------------------------------------

namespace {

const TpPrepareOptions kProgramPrepareOptions{pfImportDefaultValues, psUseBooleanField,
                                              psSQLINT64ToBCD, psGetOrderInfo};

// One ledger database is made for the suite, and each test connects to it and disconnects again.
// What a test commits stays in the ledger, so a test that adds rows has to remove them.
class LedgerDataSetTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ledger = new LedgerDatabase; }
  static void TearDownTestSuite() {
    delete ledger;
    ledger = nullptr;
  }
  void SetUp() override { ledger->Connect(); }
  void TearDown() override {
    ledger->Disconnect();
    TableInfoCollect().Clear();
  }

  // A dataset set up as the program's data module sets its datasets up.
  std::unique_ptr<TpTRMDataSet> MakeDataSet(const AnsiString& select) {
    // Reading and writing go through separate transactions of the ledger. The caller adds the
    // modifying statements it needs and opens the dataset. The dataset uses the ledger's
    // connection, so it has to be gone before TearDown disconnects; the tests see to that by
    // keeping it in a local variable.
    auto ds = std::make_unique<TpTRMDataSet>();
    ds->SetName("q");
    ds->SetDatabase(ledger->Database());
    ds->SetTransaction(ledger->ReadTransaction());
    ds->SetUpdateTransaction(ledger->WriteTransaction());
    ds->SetPrepareOptions(kProgramPrepareOptions);
    ds->SelectSQL()->SetText(select);
    return ds;
  }

  static LedgerDatabase* ledger;
};

LedgerDatabase* LedgerDataSetTest::ledger = nullptr;

}  // namespace

TEST_F(LedgerDataSetTest, ProgramPrepareOptionsOpenTheLedgerDatasets) {
  struct TCase {
    const char* Select;
    Integer MinRows;
  };
  const TCase cases[] = {
      {"select * from ORVEK_SEL(1002, null, null, null, null, null)", 9},
      {"select * from S_KLIEN_SEL(:STS_)", 3},
      {"select * from S_OPERA_SEL(null)", 3},
      {"select * from S_OSNOV_SEL(null)", 2},
      {"select * from S_GOD_SEL", 2},
      {"select * from OSNMA_SEL(1002)", 1},
      {"select * from BUF_ORVEK_SEL", 2},
      {"select * from S_OFFIC", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Select);
    auto ds = MakeDataSet(c.Select);
    ASSERT_NO_THROW(ds->Open());
    ds->FetchAll();
    // Just a lower bound is checked, because the tests share one ledger and the other one writes
    // to it.
    EXPECT_GE(ds->RecordCount(), c.MinRows);
  }
}

TEST_F(LedgerDataSetTest, ReferenceBookInsertsEditsAndDeletesThroughItsStatements) {
  auto ds = MakeDataSet("select * from S_KLIEN_SEL(:STS_)");
  ds->InsertSQL()->SetText(
      " insert into S_KLIEN (   NMR, KLIEN, NAMEP, STS) values (   :NMR, :KLIEN, :NAMEP, :STS)");
  ds->UpdateSQL()->SetText(
      " update S_KLIEN   set KLIEN = :KLIEN, NAMEP = :NAMEP,       STS = :STS  where (NMR = :NMR)");
  ds->DeleteSQL()->SetText(" delete from S_KLIEN  where (NMR = :NMR)");
  // After a post the row is read back through a procedure that takes its key, so NMR must be known
  // by then.
  ds->RefreshSQL()->SetText("select * from S_KLIEN_REF(:NMR)");
  ds->AutoCommit = true;
  TAutoUpdateOptions* options = ds->AutoUpdateOptions();
  options->SetKeyFields("NMR");
  options->GeneratorName = "entity_id";
  // The key is drawn when the record is created, because the insert statement sends :NMR and the
  // test reads it before the post.
  options->WhenGetGenID = wgOnNewRecord;
  ds->Open();

  // A second connection sees what was committed.
  TpTRMDatabase other;
  // The login settings are copied from the ledger's connection; the dialect and the database name
  // are set separately, and all of it before Open.
  other.DBParams()->Assign(ledger->Database()->DBParams());
  other.SetSQLDialect(3);
  other.SetDBName(ledger->Database()->DBName());
  other.Open();
  TTRMTransaction otherTr;
  otherTr.SetDefaultDatabase(&other);
  // Each call starts and ends its own transaction. With the default parameters that is a snapshot,
  // so one kept open would go on showing the rows as they were before the dataset's later commits.
  auto seen = [&](const AnsiString& where) {
    otherTr.StartTransaction();
    TTRMQuery query;
    query.SetDatabase(&other);
    query.SetTransaction(&otherTr);
    query.SetSQLText("select NAMEP from S_KLIEN where " + where);
    query.ExecQuery();
    // A missing row gets a text of its own, so that it cannot be mistaken for a row with an empty
    // name.
    AnsiString name = query.Eof() ? AnsiString("<none>") : query.Fields(0)->AsString();
    query.Close();
    otherTr.Commit();
    return name;
  };

  ds->Insert();
  Integer nmr = ds->FieldByName("NMR")->AsInteger();
  EXPECT_GT(nmr, 10000);
  ds->FieldByName("KLIEN")->SetAsString("NEWCLIENT");
  ds->FieldByName("NAMEP")->SetAsString("Новый клиент"_a);
  ds->Post();
  EXPECT_EQ(seen("NMR = " + IntToStr(nmr)), "Новый клиент"_a);
  EXPECT_EQ(ds->FieldByName("KLIEN")->AsString(), "NEWCLIENT");

  ds->Edit();
  ds->FieldByName("NAMEP")->SetAsString("Changed");
  ds->Post();
  EXPECT_EQ(seen("NMR = " + IntToStr(nmr)), "Changed");

  // The delete is committed at once under AutoCommit, as the second connection shows. It also
  // removes the row this test added, so the book is left with the rows it had.
  ds->Delete();
  EXPECT_EQ(seen("NMR = " + IntToStr(nmr)), "<none>");
}
