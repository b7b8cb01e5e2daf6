// The repository tables on real embedded databases with and without them:
// the existence test, dataset descriptions read, applied and stored
// (upgrading an old table layout), and the user texts of constraints.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "db/client/pTrmErrorHandler.h"
#include "db/dataset/pTRMDataSet.h"
#include "tests/db/dataset/RepositoryFixture.h"

namespace {

// Connect hands out raw database pointers that the fixture's list of connections keeps alive,
// while the two helpers here return objects the test itself owns. Tests declare the transaction
// before the dataset, so the dataset, which holds a plain pointer to it, is destroyed first.
class RepositoriesTest : public RepositoryTest {
 protected:
  // Returns a closed dataset with no SQL yet. An id of 0 stands for a dataset without a stored
  // description; the tests that exchange or look up a description pass a positive one.
  std::unique_ptr<TpTRMDataSet> DataSetOn(TTRMDatabase* db, TTRMTransaction* transaction,
                                          Integer id) {
    auto ds = std::make_unique<TpTRMDataSet>();
    // The name is part of an expected error text, "ds.DataSet_ID should be greater than 0", so
    // changing it breaks the test of refusals.
    ds->SetName("ds");
    ds->SetDatabase(db);
    ds->SetTransaction(transaction);
    ds->SetDataSet_ID(id);
    return ds;
  }

  // The transaction comes back not started. Several tests rely on this and check afterwards that a
  // repository call left it inactive again.
  std::unique_ptr<TTRMTransaction> TransactionOn(TTRMDatabase* db) {
    auto transaction = std::make_unique<TTRMTransaction>();
    transaction->SetDefaultDatabase(db);
    return transaction;
  }
};

TEST_F(RepositoriesTest, ExistenceIsAskedOncePerConnectionAndOnlyForUsedTables) {
  TTRMDatabase* with = Connect(withTables);
  TTRMDatabase* without = Connect(withoutTables);
  with->UseRepositories = {};
  // Not used: False, and nothing is stored that would hide the tables later.
  EXPECT_FALSE(DataSetsInfoTableExists(with));
  // The same connection is asked again after its set of repositories has grown; True here shows
  // that the earlier False was not remembered.
  with->UseRepositories = {urFieldsInfo, urDataSetInfo, urErrorMessagesInfo};
  EXPECT_TRUE(FieldsInfoTableExists(with));
  EXPECT_TRUE(DataSetsInfoTableExists(with));
  EXPECT_TRUE(ErrorMessagesTableExists(with));
  EXPECT_FALSE(FieldsInfoTableExists(without));
  EXPECT_FALSE(DataSetsInfoTableExists(without));
  EXPECT_FALSE(ErrorMessagesTableExists(without));

  // The answer stays with the connection component: a table dropped
  // meanwhile is still reported until the component goes away.
  TTRMDatabase* old = Connect(oldLayout);
  // This first question is what stores True with the component; without it the check after the
  // drop would ask the server and get False.
  EXPECT_TRUE(DataSetsInfoTableExists(old));
  RunCommitted(old, {"drop table TRM$DATASETS_INFO"});
  EXPECT_TRUE(DataSetsInfoTableExists(old));
  // Destroys the connection components, so the pointers with, without and old must not be used
  // below this line.
  connections.clear();
  TTRMDatabase* again = Connect(oldLayout);
  EXPECT_FALSE(DataSetsInfoTableExists(again));
  // Puts the dropped table back, because another test opens the same oldLayout database and needs
  // the table in its old form.
  AnsiString recreate = kOldRepository;
  // Cuts the script at its last semicolon: the terminator belongs to the script and not to a
  // statement that is executed by itself.
  recreate.erase(recreate.find_last_of(';'));
  RunCommitted(again, {recreate});
}

TEST_F(RepositoriesTest, StoredDescriptionReplacesTheDataSetsStatements) {
  TTRMDatabase* db = Connect(withTables);
  // The row names no insert statement, so that column stays null. The CONDITIONS text holds one
  // condition in three parts separated by #$#$: the name ByName, the expression and a 1.
  RunCommitted(db,
               {"insert into TRM$DATASETS_INFO (DS_ID, SELECT_SQL, KEY_FIELD, NAME_GENERATOR, "
                "DESCRIPTION, UPDATE_TABLE_NAME, UPDATE_ONLY_MODIFIED_FIELDS, CONDITIONS) values "
                "(7, 'select ID, NAME from BOOK where ID > 1', 'ID', 'G_BOOK', 'Books', 'BOOK', 1, "
                "'ByName#$#$NAME is not null#$#$1')"});
  auto tr = TransactionOn(db);
  auto ds = DataSetOn(db, tr.get(), 7);
  ds->SelectSQL()->SetText("select * from BOOK");
  ds->InsertSQL()->SetText("insert into BOOK (ID) values (?ID)");
  ds->AutoUpdateOptions()->AutoReWriteSqls = true;
  ds->AutoUpdateOptions()->CanChangeSQLs = true;
  ds->Open();
  ds->FetchAll();

  EXPECT_EQ(ds->SelectSQL()->Text(), "select ID, NAME from BOOK where ID > 1\r\n");
  // An empty stored statement leaves the dataset's own.
  EXPECT_EQ(ds->InsertSQL()->Text(), "insert into BOOK (ID) values (?ID)\r\n");
  // BOOK has two rows, as the unfiltered select further down shows, and one of them has an ID
  // above 1. A count of 1 therefore proves that the stored select was run, not merely copied into
  // the property.
  EXPECT_EQ(ds->RecordCount(), 1);
  EXPECT_EQ(ds->Description, "Books");
  TAutoUpdateOptions* options = ds->AutoUpdateOptions();
  EXPECT_EQ(options->KeyFields(), "ID");
  EXPECT_EQ(options->GeneratorName, "G_BOOK");
  // Nothing in the row states this mode; it follows from the row naming a generator. The later
  // open with an id that has no row turns it to wgNever.
  EXPECT_EQ(options->WhenGetGenID, wgBeforePost);
  EXPECT_EQ(options->UpdateTableName(), "BOOK");
  EXPECT_TRUE(options->UpdateOnlyModifiedFields());
  ASSERT_EQ(ds->Conditions()->Count(), 1);
  EXPECT_NE(ds->Conditions()->FindCondition("ByName"), nullptr);

  // An id without a row keeps the dataset's statements and switches the
  // generator off.
  ds->Close();
  ds->SetDataSet_ID(8);
  // The stored select has replaced the dataset's own text, so it is set again here; otherwise the
  // second open would still return one record.
  ds->SelectSQL()->SetText("select * from BOOK");
  ds->Open();
  ds->FetchAll();
  EXPECT_EQ(ds->SelectSQL()->Text(), "select * from BOOK\r\n");
  EXPECT_EQ(ds->RecordCount(), 2);
  EXPECT_EQ(options->WhenGetGenID, wgNever);
}

// A dataset opened before takes the description of an id set afterwards.
TEST_F(RepositoriesTest, AnIdSetAfterAnOpenTakesItsDescription) {
  TTRMDatabase* db = Connect(withTables);
  RunCommitted(db, {"insert into TRM$DATASETS_INFO (DS_ID, SELECT_SQL) values (31, "
                    "'select ID from BOOK where ID > 1')"});
  auto tr = TransactionOn(db);
  // With id 0 the first open runs the dataset's own select. That leaves a dataset already opened
  // once, the state in which an id set later could be overlooked.
  auto ds = DataSetOn(db, tr.get(), 0);
  ds->SelectSQL()->SetText("select * from BOOK");
  ds->Open();
  ds->Close();
  ds->SetDataSet_ID(31);
  ds->Open();
  ds->FetchAll();
  EXPECT_EQ(ds->SelectSQL()->Text(), "select ID from BOOK where ID > 1\r\n");
  EXPECT_EQ(ds->RecordCount(), 1);
}

// ExchangeRepositoryInfo works in two directions: with nullptr it stores the dataset's statements,
// options and conditions under its id, and with a TpDataSetInfo it fills that object from the
// stored row. The test saves twice, loads once and compares the loaded fields with the dataset.
TEST_F(RepositoriesTest, SavingWritesTheRowAndLoadingReadsItBack) {
  TTRMDatabase* db = Connect(withTables);
  auto tr = TransactionOn(db);
  auto ds = DataSetOn(db, tr.get(), 21);
  // The line break, the quotes and the doubled quote inside them must survive being stored; the
  // comparison of both texts after loading checks this.
  ds->SelectSQL()->SetText("select * from BOOK\r\nwhere NAME <> 'O''Neil'");
  ds->UpdateSQL()->SetText("update BOOK set NAME = ?NAME where ID = ?OLD_ID");
  ds->AutoUpdateOptions()->SetKeyFields("ID");
  ds->AutoUpdateOptions()->GeneratorName = "G_BOOK";
  ds->AutoUpdateOptions()->SetUpdateTableName("BOOK");
  ds->Conditions()->AddCondition("Big", "SUMMA > 15", true);

  ASSERT_TRUE(ds->ExchangeRepositoryInfo(nullptr, "Книга учёта"_a));
  // A second save with an empty description keeps the stored one.
  ASSERT_TRUE(ds->ExchangeRepositoryInfo(nullptr, ""));

  // Belongs to the test and is filled by the call, so the comparisons below look at what was
  // loaded and not at the dataset's own properties.
  TpDataSetInfo info;
  ASSERT_TRUE(ds->ExchangeRepositoryInfo(&info, ""));
  EXPECT_EQ(info.SelectSQL()->Text(), ds->SelectSQL()->Text());
  EXPECT_EQ(info.UpdateSQL()->Text(), ds->UpdateSQL()->Text());
  // The dataset never had an insert statement, and it must come back as no lines at all, not as
  // one empty line.
  EXPECT_EQ(info.InsertSQL()->Count(), 0);
  EXPECT_EQ(info.KeyField, "ID");
  EXPECT_EQ(info.GeneratorName, "G_BOOK");
  EXPECT_EQ(info.Description, "Книга учёта"_a);
  EXPECT_EQ(info.UpdateTableName, "BOOK");
  EXPECT_FALSE(info.UpdateOnlyModifiedFields);
  EXPECT_EQ(info.Conditions, ds->Conditions()->ToText());
  // The version trigger stamped both saves.
  EXPECT_GT(info.Version, 1);
  // The test never started the transaction, so the exchanges must have ended whatever they ran in
  // it.
  EXPECT_FALSE(tr->Active());
}

TEST_F(RepositoriesTest, SavingIntoAnOldLayoutUpgradesTheTableFirst) {
  TTRMDatabase* db = Connect(oldLayout);
  auto tr = TransactionOn(db);
  auto ds = DataSetOn(db, tr.get(), 3);
  ds->SelectSQL()->SetText("select * from BOOK");
  ds->AutoUpdateOptions()->SetUpdateTableName("BOOK");
  // A single call has to do both steps in order: the old table lacks UPDATE_TABLE_NAME, so the row
  // can be stored with "BOOK" only after the columns are added.
  ASSERT_TRUE(ds->ExchangeRepositoryInfo(nullptr, "Old"));

  EXPECT_TRUE(BooleanDomainExists(db));
  EXPECT_EQ(
      static_cast<AnsiString>(QueryCommitted(db,
                                             "select UPDATE_TABLE_NAME from TRM$DATASETS_INFO "
                                             "where DS_ID = 3")),
      "BOOK");
  // The version column and its triggers came with the upgrade.
  EXPECT_GT(static_cast<Integer>(
                QueryCommitted(db, "select TRM$VERSION from TRM$DATASETS_INFO where DS_ID = 3")),
            0);
  TpDataSetInfo info;
  ds->ExchangeRepositoryInfo(&info, "");
  EXPECT_EQ(info.UpdateTableName, "BOOK");
  EXPECT_EQ(info.Description, "Old");
}

TEST_F(RepositoriesTest, AVersionColumnWithoutItsTriggersIsNotLeftBehind) {
  // A trigger of that name on another table stops the upgrade half way.
  TTRMDatabase* db = Connect(files->Create(
      "blocked.fdb", std::string(kBookTable) + kOldRepository +
                         "create table X (B integer);\n"
                         "set term ^;\n"
                         "create trigger TRM$DATASETS_INFO_BU for X before update as begin end^\n"
                         "set term ;^\n"));
  // Trigger names are unique within a Firebird database, so the trigger on X makes creating one of
  // the same name for TRM$DATASETS_INFO fail.
  auto tr = TransactionOn(db);
  auto ds = DataSetOn(db, tr.get(), 4);
  ds->SelectSQL()->SetText("select * from BOOK");
  // The save must still succeed: versioning is an addition, and failing to install it does not
  // stop the description from being stored.
  ASSERT_TRUE(ds->ExchangeRepositoryInfo(nullptr, "Half"));
  // Adds the number of version columns (0 or 1) to the number of triggers on the table. A complete
  // group gives 1 + 2 = 3, an absent one 0, and a column left without its triggers would give 1.
  auto versioning = [&] {
    return static_cast<Integer>(
        QueryCommitted(db,
                       "select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = "
                       "'TRM$DATASETS_INFO' and RDB$FIELD_NAME = 'TRM$VERSION'") +
        QueryCommitted(db,
                       "select count(*) from RDB$TRIGGERS where RDB$RELATION_NAME = "
                       "'TRM$DATASETS_INFO'"));
  };
  EXPECT_EQ(versioning(), 0);
  EXPECT_EQ(
      static_cast<AnsiString>(QueryCommitted(db, "select DESCRIPTION from TRM$DATASETS_INFO")),
      "Half");

  // Once the obstacle is gone, the next upgrade completes the group.
  RunCommitted(db, {"drop trigger TRM$DATASETS_INFO_BU"});
  // The upgrade is called directly here, without a save. It works in the transaction it is given
  // and leaves the commit to the caller.
  UpgradeDataSetsInfoTable(tr.get());
  tr->Commit();
  EXPECT_EQ(versioning(), 3);
}

TEST_F(RepositoriesTest, UpgradesAreRepeatableAndIgnoreWhatExists) {
  TTRMDatabase* db = Connect(withTables);
  auto tr = TransactionOn(db);
  // The call is made twice in a row: the second one meets everything the first has added and must
  // pass without an error.
  UpgradeFieldsInfoTable(tr.get());
  UpgradeFieldsInfoTable(tr.get());
  UpgradeDataSetsInfoTable(tr.get());
  // The upgrades leave the transaction open, so the caller decides when their changes are
  // committed.
  EXPECT_TRUE(tr->Active());
  tr->Commit();
  // The missing field-description triggers were added, the rest kept.
  EXPECT_EQ(
      static_cast<Integer>(QueryCommitted(db,
                                          "select count(*) from RDB$TRIGGERS where "
                                          "RDB$TRIGGER_NAME starting with 'TRM$FIELDS_INFO_B'")),
      2);
  // The insert gives no version, so the positive value read next must have been supplied by the
  // server, through the trigger just added.
  RunCommitted(db, {"insert into TRM$FIELDS_INFO (TABLE_NAME, FIELD_NAME) values ('BOOK', 'ID')"});
  EXPECT_GT(static_cast<Integer>(QueryCommitted(db, "select TRM$VERSION from TRM$FIELDS_INFO")), 0);
}

// Each case meets one obstacle: an id of 0, a repository that is not in use, or a missing table.
// The two checks after the loop cover a dataset with no database and the wording that the
// collection adds to such an error.
TEST_F(RepositoriesTest, ExchangeRefusesWhatCannotWork) {
  struct TCase {
    const std::string* file;
    Integer id;
    bool useDataSets;
    const char* message;
  };
  const TCase cases[] = {
      {&withTables, 0, true, "ds.DataSet_ID should be greater than 0"},
      {&withTables, 5, false,
       "Can't use TRM$DATASETS_INFO.\r\nurDataSetInfo not included into "
       "Database.UseRepositories."},
      {&withoutTables, 5, true, "Table TRM$DATASETS_INFO does not exist."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.message);
    // Every case gets a connection of its own, so excluding urDataSetInfo in the second case does
    // not carry over to the third, which must get past that check to reach the missing table.
    TTRMDatabase* db = Connect(*c.file);
    if (!c.useDataSets)
      db->UseRepositories.Exclude(urDataSetInfo);
    auto tr = TransactionOn(db);
    auto ds = DataSetOn(db, tr.get(), c.id);
    TpDataSetInfo info;
    EXPECT_EQ(Raised<Exception>([&] { ds->ExchangeRepositoryInfo(&info, ""); }).Message, c.message);
  }
  auto ds = std::make_unique<TpTRMDataSet>();
  ds->SetName("ds");
  ds->SetDataSet_ID(5);
  EXPECT_EQ(Raised<Exception>([&] { ds->ExchangeRepositoryInfo(nullptr, ""); }).Message,
            "Database is not assigned");
  TTRMDatabase unnamed;
  ds->SetDatabase(&unnamed);
  // The collection passes the error on with a line of its own in front, naming the id 5, so a user
  // can tell which description was asked for.
  EXPECT_EQ(Raised<Exception>([&] { DataSetInfoCollect().GetDataSetInfo(ds.get()); }).Message,
            "Can't get info for 5\r\nDatabase is not assigned");
  // The database is declared after the dataset and is therefore destroyed before it; detaching it
  // keeps the dataset from holding a pointer to a dead object in its destructor.
  ds->SetDatabase(nullptr);
}

TEST_F(RepositoriesTest, LoadedDescriptionsAreCheckedAgainstTheStoredVersion) {
  TTRMDatabase* db = Connect(withTables);
  RunCommitted(db, {"insert into TRM$DATASETS_INFO (DS_ID, SELECT_SQL) values (30, 'select ID from "
                    "BOOK')"});
  // The version is read back because the server assigns it; the cases below need the exact value
  // and the one just below it.
  const Integer version = static_cast<Integer>(
      QueryCommitted(db, "select TRM$VERSION from TRM$DATASETS_INFO where DS_ID=30"));
  auto tr = TransactionOn(db);
  auto ds = DataSetOn(db, tr.get(), 30);
  // Builds an entry as if it had been loaded from elsewhere: marked unverified, with a given
  // version and a select on NAME. The server's row selects ID, so the text returned tells which
  // source was used.
  auto loaded = [&](Integer storedVersion) {
    auto info = std::make_unique<TpDataSetInfo>();
    info->DBName = db->DBName();
    info->Version = storedVersion;
    info->Unverified = true;
    info->SelectSQL()->SetText("select NAME from BOOK");
    return info;
  };
  // Turns on the comparison with the server for entries that are still marked unverified.
  DataSetInfoCollect().VerifyLoaded = true;

  DataSetInfoCollect().Add("30", loaded(version));
  // The versions are equal, so the held entry is returned with its own text and loses its
  // unverified mark.
  TpDataSetInfo* same = DataSetInfoCollect().GetDataSetInfo(ds.get());
  EXPECT_EQ(same->SelectSQL()->Text(), "select NAME from BOOK\r\n");
  EXPECT_FALSE(same->Unverified);

  // Empties the collection for the second case. The entry behind the pointer same goes with it, so
  // that pointer must not be used from here on.
  DataSetInfoCollect().Clear();
  // One below the stored version makes the entry outdated, and the lookup must replace it with the
  // server's row.
  DataSetInfoCollect().Add("30", loaded(version - 1));
  TpDataSetInfo* reread = DataSetInfoCollect().GetDataSetInfo(ds.get());
  EXPECT_EQ(reread->SelectSQL()->Text(), "select ID from BOOK\r\n");
  // The outdated entry was replaced and not kept beside the new one.
  EXPECT_EQ(DataSetInfoCollect().Count(), 1);

  // The dataset is the only one that asked for this description, and forgetting it removes the
  // entry.
  DataSetInfoCollect().ForgetDataSet(ds.get());
  EXPECT_EQ(DataSetInfoCollect().Count(), 0);
}

TEST_F(RepositoriesTest, ConstraintTextsAreAskedOncePerProcess) {
  TTRMDatabase* db = Connect(withTables);
  RunCommitted(db, {"insert into TRM$ERROR_MESSAGES (CONSTRAINT_NAME, MESSAGE_STRING) values "
                    "('CHK_SUMMA', 'Сумма не может быть отрицательной')"_a});
  auto tr = TransactionOn(db);
  AnsiString message;
  ErrorMessagesCollect().GetErrorMessage(tr.get(), "CHK_SUMMA", message);
  EXPECT_EQ(message, "Сумма не может быть отрицательной"_a);
  // The first lookup also settles the check of versions, which is why the later lookups do not
  // notice the update.
  EXPECT_TRUE(ErrorMessagesCollect().Validated());
  // This constraint has no row yet. The empty answer is remembered like a real text, so the row
  // inserted below does not show up either.
  ErrorMessagesCollect().GetErrorMessage(tr.get(), "PK_BOOK", message);
  EXPECT_EQ(message, "");

  // Both answers are cached: rows changed on the server are not seen.
  RunCommitted(db, {"update TRM$ERROR_MESSAGES set MESSAGE_STRING = 'changed'",
                    "insert into TRM$ERROR_MESSAGES (CONSTRAINT_NAME, MESSAGE_STRING) values "
                    "('PK_BOOK', 'Такая запись уже есть')"_a});
  ErrorMessagesCollect().GetErrorMessage(tr.get(), "CHK_SUMMA", message);
  EXPECT_EQ(message, "Сумма не может быть отрицательной"_a);
  ErrorMessagesCollect().GetErrorMessage(tr.get(), "PK_BOOK", message);
  EXPECT_EQ(message, "");
  EXPECT_FALSE(tr->Active());
}

// With the options that ask for them, a violated constraint's user text
// replaces the server's message; the transaction stays usable.
TEST_F(RepositoriesTest, TheErrorHandlerShowsTheTextsOfViolatedConstraints) {
  TTRMDatabase* db = Connect(withTables);
  // Starts from an empty table, so the answers can only come from the two rows inserted here.
  RunCommitted(db, {"delete from TRM$ERROR_MESSAGES",
                    "insert into TRM$ERROR_MESSAGES (CONSTRAINT_NAME, MESSAGE_STRING) values "
                    "('CHK_SUMMA', 'Сумма не может быть отрицательной')"_a,
                    "insert into TRM$ERROR_MESSAGES (CONSTRAINT_NAME, MESSAGE_STRING) values "
                    "('PK_BOOK', 'Такая запись уже есть')"_a});
  // The handler is not passed to the query or the transaction; existing with these options is
  // enough for it to take part when a statement fails. It has to outlive the statements below.
  TpTrmErrorHandler handler;
  handler.Options = {oeUniqueViolation, oeCheck};
  auto tr = TransactionOn(db);
  // Started explicitly so that both failing statements run in one transaction, which is checked to
  // be active and then committed after the loop.
  tr->StartTransaction();
  struct TCase {
    const char* sql;
    TKindIBError kind;
    const char* constraint;
    AnsiString message;
  };
  // The first statement repeats ID 1 and so breaks the primary key; the second sets a negative
  // sum, which the check constraint forbids.
  const TCase cases[] = {
      {"insert into BOOK values (1, 'Again', 5)", keUniqueViolation, "PK_BOOK",
       "Такая запись уже есть"_a},
      {"update BOOK set SUMMA = -1 where ID = 2", keCheck, "CHK_SUMMA",
       "Сумма не может быть отрицательной"_a},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.sql);
    TTRMQuery query;
    query.SetDatabase(db);
    query.SetTransaction(tr.get());
    query.SetSQLText(c.sql);
    try {
      query.ExecQuery();
      ADD_FAILURE() << "no error";
    } catch (const ETRMInterBaseError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    // The handler holds only the latest error, so its fields are compared inside the loop, before
    // the next case overwrites them.
    EXPECT_EQ(handler.LastErrorKind, c.kind);
    EXPECT_EQ(handler.ConstraintName, c.constraint);
  }
  ASSERT_TRUE(tr->Active());
  tr->Commit();
  // The refused update left no trace: committing afterwards keeps the sum at 20 and not -1.
  EXPECT_EQ(static_cast<Integer>(QueryCommitted(db, "select SUMMA from BOOK where ID = 2")), 20);
}

TEST_F(RepositoriesTest, ValidationComparesTheHighestVersionOnce) {
  TTRMDatabase* db = Connect(withTables);
  RunCommitted(db, {"delete from TRM$ERROR_MESSAGES",
                    "insert into TRM$ERROR_MESSAGES (CONSTRAINT_NAME, MESSAGE_STRING) values "
                    "('CHK_SUMMA', 'server text')"});
  const Integer highest =
      static_cast<Integer>(QueryCommitted(db, "select max(TRM$VERSION) from TRM$ERROR_MESSAGES"));
  auto tr = TransactionOn(db);
  struct TCase {
    Integer heldVersion;
    const char* expected;
  };
  // Held messages as a file would bring them: kept when the server has
  // nothing newer, dropped when it has.
  const TCase cases[] = {{highest, "cached text"}, {highest - 1, "server text"}};
  // With the highest version held, the server has nothing newer and "cached text" stays. With one
  // less, the server's maximum is greater, the held message is dropped and "server text" is read.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.heldVersion);
    ErrorMessagesCollect().Clear();
    // The comparison is made once and then remembered in this flag; without the reset the second
    // case would reuse the outcome of the first.
    ErrorMessagesCollect().SetValidated(false);
    ErrorMessagesCollect().SetMaxVersion(c.heldVersion);
    ErrorMessagesCollect().AddMessage(db->DBName(), "CHK_SUMMA", "cached text", c.heldVersion);
    AnsiString message;
    ErrorMessagesCollect().GetErrorMessage(tr.get(), "CHK_SUMMA", message);
    EXPECT_EQ(message, c.expected);
    // Holds in both cases: the first already had this value, and the second is raised to it by the
    // comparison.
    EXPECT_EQ(ErrorMessagesCollect().MaxVersion(), highest);
  }
}

TEST_F(RepositoriesTest, MessagesNeedTheTableAndItsUse) {
  TTRMDatabase* without = Connect(withoutTables);
  auto tr = TransactionOn(without);
  // Filled beforehand to show that a lookup without a result clears the variable instead of
  // leaving the caller's old text in it.
  AnsiString message = "left over";
  ErrorMessagesCollect().GetErrorMessage(tr.get(), "CHK_SUMMA", message);
  EXPECT_EQ(message, "");
  // An attempt without the table does not count as a validation, so a later connection that has
  // the table can still perform it.
  EXPECT_FALSE(ErrorMessagesCollect().Validated());

  TTRMDatabase* with = Connect(withTables);
  // The table exists here, but a connection that does not use it gets the same empty answer as one
  // without it.
  with->UseRepositories.Exclude(urErrorMessagesInfo);
  auto tr2 = TransactionOn(with);
  ErrorMessagesCollect().GetErrorMessage(tr2.get(), "CHK_SUMMA", message);
  EXPECT_EQ(message, "");
  EXPECT_FALSE(ErrorMessagesCollect().Validated());
}

TEST_F(RepositoriesTest, AHigherVersionReplacesAMessageALowerOneDoesNot) {
  // A separate object, so the counts below are not affected by what the process-wide collection
  // holds.
  TpErrorMessagesCollect collect;
  collect.AddMessage("db", "C1", "first", 5);
  // The database and constraint names differ only in letter case, so this meets the entry above;
  // version 4 is below 5 and the first text stays.
  collect.AddMessage("DB", "c1", "older", 4);
  TpErrorMessage found;
  ASSERT_TRUE(collect.FindMessage("db", "C1", found));
  EXPECT_EQ(found.Message, "first");
  collect.AddMessage("db", "C1", "newer", 6);
  ASSERT_TRUE(collect.FindMessage("db", "C1", found));
  EXPECT_EQ(found.Message, "newer");
  EXPECT_FALSE(collect.FindMessage("db", "C2", found));

  // Threads adding and looking up at once keep every entry.
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&collect, t] {
      for (Integer i = 0; i < 500; ++i) {
        // The thread number in the name keeps the entries of different threads apart, for example
        // T0_7 and T3_7, so none can replace another and the final total is exact.
        const AnsiString name = "T" + IntToStr(t) + "_" + IntToStr(i);
        collect.AddMessage("db" + IntToStr(i % 3), name, name, i);
        TpErrorMessage entry;
        // Looks in a different database from the one just written, so this name is not there. The
        // result is ignored: the point is to read while other threads write.
        collect.FindMessage("db" + IntToStr((i + 1) % 3), name, entry);
      }
    });
  for (std::thread& thread : threads)
    thread.join();
  Integer total = 0;
  for (const auto& [dbName, messages] : collect.Snapshot())
    total += static_cast<Integer>(messages.size());
  // C1 counts once, since "DB" and "db" share one entry, and the threads add 4 * 500 = 2000 more,
  // which makes 2001 over all the databases in the snapshot.
  EXPECT_EQ(total, 1 + 4 * 500);
}

TEST_F(RepositoriesTest, FieldRepositoryRowsDescribeTheFields) {
  TTRMDatabase* db = Connect(withTables);
  // HINT is not a column the field description knows; it shows below that such a column is still
  // read and can be found by name in ExtraInfo.
  RunCommitted(db, {"alter table TRM$FIELDS_INFO add HINT varchar(20)"});
  RunCommitted(
      db, {"insert into TRM$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL, DISPLAY_WIDTH, "
           "VISIBLE, HINT) values ('BOOK', 'NAME', 'Наименование', 25, 1, 'Кому')"_a,
           "insert into TRM$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL, DISPLAY_FORMAT, "
           "EDIT_FORMAT, VISIBLE) values ('BOOK', 'SUMMA', 'Сумма', '#,##0.00 р.', '0.00', 1)"_a,
           "insert into TRM$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL, VISIBLE, "
           "TRIGGERED) values ('ALIAS', 'ID', 'Код', 0, 1)"_a});
  auto tr = TransactionOn(db);
  // Returns the dataset already open, so the caller closes it. The two calls differ only in the
  // prepare options, which makes these the cause of every difference in the fields.
  auto open = [&](TpPrepareOptions options) {
    auto ds = DataSetOn(db, tr.get(), 0);
    ds->SetPrepareOptions(options);
    ds->SelectSQL()->SetText("select ID, NAME, SUMMA from BOOK");
    ds->Open();
    return ds;
  };

  // Without the repository the server's facts alone: ID is required.
  auto plain = open({pfSetRequiredFields});
  EXPECT_TRUE(plain->FieldByName("ID")->Required());
  EXPECT_TRUE(plain->FieldByName("NAME")->DisplayLabel().empty());
  plain->Close();
  // The table entry was cached by the first open; the pointer is kept to check later that the same
  // object is completed in place.
  TpTRMFieldInfo* name = TableInfoCollect().GetFieldInfo(db, "BOOK", "NAME", false);
  ASSERT_NE(name, nullptr);
  EXPECT_FALSE(name->HasRepositoryInfo);

  // With it, the rows of the table and of the pseudo-table "ALIAS" apply;
  // the cached table entry gets its rows without being read again.
  auto described = open({pfSetRequiredFields, psApplyRepositary});
  EXPECT_EQ(TableInfoCollect().GetFieldInfo(db, "BOOK", "NAME", false), name);
  EXPECT_TRUE(name->HasRepositoryInfo);
  EXPECT_EQ(name->ExtraInfo()->Values("HINT"), "Кому"_a);
  TField* id = described->FieldByName("ID");
  EXPECT_FALSE(id->Required());  // filled by a trigger
  EXPECT_FALSE(id->Visible());
  EXPECT_EQ(id->DisplayLabel(), "Код"_a);
  TField* nameField = described->FieldByName("NAME");
  EXPECT_EQ(nameField->DisplayLabel(), "Наименование"_a);
  EXPECT_EQ(nameField->DisplayWidth(), 25);
  EXPECT_TRUE(nameField->Visible());
  // The display and edit formats belong to numeric fields, so the field is cast first; a null
  // result would mean that the column got another field type.
  auto* summa = dynamic_cast<TNumericField*>(described->FieldByName("SUMMA"));
  ASSERT_NE(summa, nullptr);
  EXPECT_EQ(summa->DisplayFormat(), "#,##0.00 р."_a);
  EXPECT_EQ(summa->EditFormat(), "0.00");
  EXPECT_EQ(summa->DisplayLabel(), "Сумма"_a);
  described->Close();
  // The rows and the extra column are taken out again, because other tests open the same database.
  // The dataset is closed before the table is altered.
  RunCommitted(db, {"delete from TRM$FIELDS_INFO where TABLE_NAME in ('BOOK', 'ALIAS')"});
  RunCommitted(db, {"alter table TRM$FIELDS_INFO drop HINT"});
}

TEST_F(RepositoriesTest, FieldRepositoryOfAnOldLayoutIsUpgradedWhenRead) {
  const std::string file = files->Create(
      "fields_old.fdb", std::string(kBookTable) +
                            "create table TRM$FIELDS_INFO (TABLE_NAME varchar(67) not null,\n"
                            "  FIELD_NAME varchar(67) not null, DISPLAY_LABEL varchar(67),\n"
                            "  VISIBLE smallint, TRIGGERED smallint);\n"
                            "insert into TRM$FIELDS_INFO values ('BOOK', 'NAME', 'Name', 1, 0);\n");
  TTRMDatabase* db = Connect(file);
  // Here the repository is asked for along with the table, and reading it is what triggers the
  // upgrade of the old layout.
  TpTRMTableInfo* book = TableInfoCollect().GetTableInfo(db, "BOOK", true);
  ASSERT_NE(book, nullptr);
  // The row was inserted before the version column existed, so no trigger has stamped it and its
  // version counts as 0.
  EXPECT_EQ(book->RepositoryVersion, 0);
  EXPECT_EQ(book->FindColumn("NAME")->DisplayLabel, "Name");
  EXPECT_TRUE(book->FindColumn("NAME")->Visible);
  EXPECT_FALSE(book->FindColumn("ID")->HasRepositoryInfo);
  // The version column and its triggers are there now: a changed row
  // gives a new version, which a validation notices.
  RunCommitted(db, {"update TRM$FIELDS_INFO set DISPLAY_LABEL = 'Имя клиента'"_a});
  EXPECT_GT(static_cast<Integer>(QueryCommitted(db, "select TRM$VERSION from TRM$FIELDS_INFO")), 0);
  // The update fired the new trigger, so the server now holds a version above the 0 in the entry.
  // Validation answers False and marks the entry unverified.
  EXPECT_FALSE(book->Validate(db));
  EXPECT_TRUE(book->Unverified);
}

// Over connections in UTF8 and NONE as in WIN1251: a description saved with
// Russian texts reads back the same, and a constraint's Russian user text
// replaces the server's message.
TEST_F(RepositoriesTest, RussianTextsKeepOverEveryCharacterSet) {
  RunCommitted(Connect(withTables),
               {"delete from TRM$ERROR_MESSAGES",
                "insert into TRM$ERROR_MESSAGES (CONSTRAINT_NAME, MESSAGE_STRING) values "
                "('CHK_SUMMA', 'Сумма не может быть отрицательной')"_a});
  for (const char* charset : {"WIN1251", "UTF8", "NONE"}) {
    SCOPED_TRACE(charset);
    // Both caches are emptied for each character set; otherwise the later passes would be answered
    // with texts read over the first connection.
    DataSetInfoCollect().Clear();
    ErrorMessagesCollect().Clear();
    ErrorMessagesCollect().SetValidated(false);
    TTRMDatabase* db = Connect(withTables, charset);
    auto tr = TransactionOn(db);
    // All three passes use id 40, so the later ones save over the row that the first one stored.
    auto ds = DataSetOn(db, tr.get(), 40);
    ds->SelectSQL()->SetText("select * from BOOK where NAME <> 'Ёжик'"_a);
    ASSERT_TRUE(ds->ExchangeRepositoryInfo(nullptr, "Книга учёта"_a));
    TpDataSetInfo info;
    ASSERT_TRUE(ds->ExchangeRepositoryInfo(&info, ""));
    EXPECT_EQ(info.SelectSQL()->Text(), ds->SelectSQL()->Text());
    EXPECT_EQ(info.Description, "Книга учёта"_a);

    TpTrmErrorHandler handler;
    handler.Options = {oeCheck};
    tr->StartTransaction();
    TTRMQuery query;
    query.SetDatabase(db);
    query.SetTransaction(tr.get());
    query.SetSQLText("update BOOK set SUMMA = -1 where ID = 2");
    EXPECT_EQ(Raised<ETRMError>([&] { query.ExecQuery(); }).Message,
              "Сумма не может быть отрицательной"_a);
    // Ends the explicitly started transaction before the next pass opens its own connection.
    tr->RollBack();
  }
}

// In a designer the tables are asked for at every call, and a dataset's
// description is read afresh each time it is applied: design work sees the
// rows as they are now.
TEST_F(RepositoriesTest, DesignWorkSeesTheTablesAsTheyAreNow) {
  TTRMDatabase* db = Connect(files->Create("design.fdb", kBookTable));
  // Set before the first question: an ordinary connection would remember the False below and not
  // see the table created afterwards.
  db->SetDesigning(true);
  EXPECT_FALSE(DataSetsInfoTableExists(db));
  AnsiString create = kOldRepository;
  create.erase(create.find_last_of(';'));
  RunCommitted(db, {create});
  EXPECT_TRUE(DataSetsInfoTableExists(db));
  RunCommitted(db, {"insert into TRM$DATASETS_INFO (DS_ID, SELECT_SQL) values (9, 'select ID "
                    "from BOOK')"});
  auto tr = TransactionOn(db);
  auto ds = DataSetOn(db, tr.get(), 9);
  ds->SetDesigning(true);
  ds->SelectSQL()->SetText("select * from BOOK");
  // The description is applied directly, without opening the dataset, so only its effect on the
  // statement is tested.
  DataSetInfoCollect().ApplyToDataSet(ds.get());
  EXPECT_EQ(ds->SelectSQL()->Text(), "select ID from BOOK\r\n");
  RunCommitted(db, {"update TRM$DATASETS_INFO set SELECT_SQL = 'select NAME from BOOK'"});
  // The collection is not cleared in between, so the new text can only come from another read of
  // the row.
  DataSetInfoCollect().ApplyToDataSet(ds.get());
  EXPECT_EQ(ds->SelectSQL()->Text(), "select NAME from BOOK\r\n");
}

// A dataset whose conditions are applied: its own select, stored again,
// is not taken for a new one, and the conditions go on the select in force
// once, whichever it is.
TEST_F(RepositoriesTest, AppliedConditionsGoOnceOnTheSelectInForce) {
  TTRMDatabase* db = Connect(withTables);
  auto tr = TransactionOn(db);
  struct TCase {
    Integer id;
    const char* storedSelect;
    const char* select;
  };
  const TCase cases[] = {
      {50, "select * from BOOK", "select * from BOOK"},
      {51, "select ID, SUMMA from BOOK where ID > 0", "select ID, SUMMA from BOOK where ID > 0"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.storedSelect);
    auto ds = DataSetOn(db, tr.get(), c.id);
    ds->SelectSQL()->SetText("select * from BOOK");
    ds->Conditions()->AddCondition("Big", "SUMMA > 15", true);
    // The row is written after the condition is added, so it stores the dataset's own condition
    // text and both sides hold the same condition.
    RunCommitted(
        db, {"insert into TRM$DATASETS_INFO (DS_ID, SELECT_SQL, CONDITIONS) values (" +
             IntToStr(c.id) + ", '" + c.storedSelect + "', '" + ds->Conditions()->ToText() + "')"});
    // Applying comes before opening, so the select already contains the condition when the stored
    // description arrives. Its select must then be compared with the saved one, not with the
    // extended text.
    ds->Conditions()->Apply();
    ds->Open();
    ds->FetchAll();
    EXPECT_EQ(ds->RecordCount(), 1);
    // SavedSQL is the select without conditions: unchanged for id 50, and replaced by the stored
    // one for id 51.
    EXPECT_EQ(ds->Conditions()->SavedSQL(), AnsiString(c.select) + "\r\n");
    const AnsiString select = ds->SelectSQL()->Text();
    // Equal first and last positions mean there is no second copy. That the condition is present
    // at all shows in the count of 1 above, since BOOK has two rows.
    EXPECT_EQ(select.find("SUMMA > 15"), select.rfind("SUMMA > 15")) << select;
    ds->Close();
  }
}

// Datasets on several threads, each on its own connection, share one cached
// description per dataset id.
TEST_F(RepositoriesTest, ThreadsShareOneDescriptionPerDataSet) {
  TTRMDatabase* db = Connect(withTables);
  RunCommitted(db, {"insert into TRM$DATASETS_INFO (DS_ID, SELECT_SQL) values (60, 'select ID "
                    "from BOOK')",
                    "insert into TRM$DATASETS_INFO (DS_ID, SELECT_SQL) values (61, 'select NAME "
                    "from BOOK')"});
  std::vector<TTRMDatabase*> databases;
  // The connections are opened here, before any thread starts, because Connect works on the
  // fixture's shared list.
  for (int t = 0; t < 4; ++t)
    databases.push_back(Connect(withTables));
  std::vector<std::thread> threads;
  std::atomic<int> wrong = 0;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Each thread has its own transaction, declared before the dataset so that it outlives it.
      TTRMTransaction transaction;
      transaction.SetDefaultDatabase(databases[t]);
      // Threads 0 and 2 use id 60, threads 1 and 3 id 61, so each description is asked for by two
      // threads at once.
      auto ds = DataSetOn(databases[t], &transaction, 60 + t % 2);
      for (int i = 0; i < 20; ++i) {
        TpDataSetInfo* info = DataSetInfoCollect().GetDataSetInfo(ds.get());
        const AnsiString expected =
            t % 2 == 0 ? "select ID from BOOK\r\n" : "select NAME from BOOK\r\n";
        // Mismatches are only counted in the threads, in an atomic, and judged after all of them
        // have been joined.
        if (!info || info->SelectSQL()->Text() != expected)
          ++wrong;
      }
    });
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(wrong, 0);
  // Four datasets leave two entries, one per id.
  EXPECT_EQ(DataSetInfoCollect().Count(), 2);
  RunCommitted(db, {"delete from TRM$DATASETS_INFO where DS_ID in (60, 61)"});
}

}  // namespace
