// The in-memory table as a form on the grid library uses it: loaded from
// the embedded database, edited through its dataset with cached updates,
// its change log written back through the resolver's update statements and
// read back with isql-fb; sorted by its indexes with Cyrillic and NULLs; a
// write that the database refuses keeps the change log.
#include <gtest/gtest.h>

#include "db/client/TRMQuery.h"
#include "db/dataset/TRMDataSet.h"
#include "grid/editors/MemTableDataSet.h"
#include "grid/editors/MemTableUpdateSql.h"
#include "grid/editors/ToolCtrlsXo.h"
#include "platform/runtime/CodePages.h"
#include "tests/support/ConnectedFixture.h"

namespace {

inline const char* kMemTableSchema =
    "create table CLIENTS (ID integer not null primary key, NAME varchar(30) not null,\n"
    "  CITY varchar(20), SUMMA numeric(15,2), BORN date,\n"
    "  constraint UNQ_CLIENTS_NAME unique (NAME));\n"
    "create table WIDE (ID integer not null primary key,\n"
    "  LONG_FIELD_NAME_01 varchar(10), LONG_FIELD_NAME_02 varchar(10),\n"
    "  LONG_FIELD_NAME_03 varchar(10), LONG_FIELD_NAME_04 varchar(10),\n"
    "  LONG_FIELD_NAME_05 varchar(10), LONG_FIELD_NAME_06 varchar(10),\n"
    "  LONG_FIELD_NAME_07 varchar(10), LONG_FIELD_NAME_08 varchar(10),\n"
    "  LONG_FIELD_NAME_09 varchar(10), LONG_FIELD_NAME_10 varchar(10),\n"
    "  LONG_FIELD_NAME_11 varchar(10), LONG_FIELD_NAME_12 varchar(10),\n"
    "  LONG_FIELD_NAME_13 varchar(10), LONG_FIELD_NAME_14 varchar(10),\n"
    "  LONG_FIELD_NAME_15 varchar(10));\n"
    "create table KINDS (ID integer not null primary key, K_SMALL smallint, K_INT integer,\n"
    "  K_BIG bigint, K_FLOAT float, K_DOUBLE double precision, K_N92 numeric(9,2),\n"
    "  K_N154 numeric(15,4), K_DATE date, K_TIME time, K_STAMP timestamp, K_CHAR char(4),\n"
    "  K_TEXT varchar(20), K_MEMO blob sub_type text, K_BLOB blob sub_type binary,\n"
    "  K_BOOL boolean);\n"
    "create table \"Kunden\" (\"Id\" integer not null primary key, \"Name\" varchar(20));\n";

// Inserted through a connection in Windows-1251.
inline const char* kClientsRows[] = {
    "insert into CLIENTS values (1, 'Иванов', 'Москва', 100.50, '1990-01-05')",
    "insert into CLIENTS values (2, 'петров', null, 200.00, '1985-03-10')",
    "insert into CLIENTS values (3, 'Ёжиков', 'Тверь', null, null)",
    "insert into CLIENTS values (4, 'Абрамов', 'Москва', 0.01, '1970-01-01')",
    "insert into CLIENTS values (5, 'Жуков', null, 12345.67, '1975-06-06')"};

class MemTableDatabaseTest : public ConnectedTest {
 protected:
  static void SetUpTestSuite() { CreateSuiteDatabase("memtable.fdb", kMemTableSchema); }

  void SetUp() override {
    // Each test starts from the same five clients.
    {
      TTRMDatabase database;
      OpenTestConnection(database, file);
      TTRMTransaction transaction;
      transaction.SetDefaultDatabase(&database);
      transaction.StartTransaction();
      Exec(&database, &transaction, "delete from CLIENTS");
      for (const char* row : kClientsRows)
        Exec(&database, &transaction, Utf8ToAnsi(row));
      transaction.Commit();
    }
    ConnectedTest::SetUp();
    table = std::make_unique<TMemTableXo>();
  }
  void TearDown() override {
    table.reset();
    ConnectedTest::TearDown();
  }

  static void Exec(TTRMDatabase* database, TTRMTransaction* transaction, const AnsiString& sql) {
    TTRMQuery query;
    query.SetDatabase(database);
    query.SetTransaction(transaction);
    query.SetSQLText(sql);
    query.ExecQuery();
  }

  // The field of the in-memory table that keeps the values of a database
  // field, with its type and properties.
  static TMTDataFieldXo* CreateFieldFor(TMTDataStructXo* s, TField* source) {
    TMTDataFieldXo* field = nullptr;
    switch (source->DataType()) {
      case ftString:
      case ftFixedChar:
      case ftWideString:
      case ftFixedWideChar:
        field = s->CreateField<TMTStringDataFieldXo>();
        break;
      case ftBoolean:
        field = s->CreateField<TMTBooleanDataFieldXo>();
        break;
      case ftMemo:
      case ftWideMemo:
      case ftBlob:
        field = s->CreateField<TMTBlobDataFieldXo>();
        break;
      case ftDate:
      case ftTime:
      case ftDateTime:
        field = s->CreateField<TMTDateTimeDataFieldXo>();
        break;
      default:
        field = s->CreateField<TMTNumericDataFieldXo>();
        break;
    }
    field->AssignDataType(source->DataType());
    field->AssignPropsFromField(source);
    field->SetFieldName(source->FieldName());
    return field;
  }

  // The rows read from the database into the table, unmodified.
  void Load(
      const AnsiString& select = "select ID, NAME, CITY, SUMMA, BORN from CLIENTS order by ID") {
    TTRMDataSet clients;
    clients.SetDatabase(db.get());
    clients.SetTransaction(tr.get());
    clients.SelectSQL()->SetText(select);
    clients.Open();
    TMTDataStructXo* s = table->MemTableData()->DataStruct();
    for (Integer i = 0; i < clients.FieldCount(); ++i)
      CreateFieldFor(s, clients.Fields()->Fields(i));
    TRecordsListXo* list = table->RecordsList();
    for (clients.First(); !clients.Eof(); clients.Next()) {
      std::unique_ptr<TMemoryRecordXo> record = list->NewRecord();
      for (Integer i = 0; i < clients.FieldCount(); ++i)
        record->SetDataValue(i, ivCurrent, clients.Fields()->Fields(i)->AsVariant());
      list->LoadRecord(record);
    }
    clients.Close();
    table->SetCachedUpdates(true);
    table->Open();
  }

  // Writes every logged change in one transaction of its own, as a data
  // driver does: the statement from the resolver's operations, the
  // parameters from the record's current values and, for OLD_ ones, its
  // values before the change. The log is merged only when all of them went
  // through (a change with nothing to write is merged as well); a refused
  // statement rolls everything back and passes on.
  void ApplyChanges(const AnsiString& tableName = "CLIENTS",
                    const AnsiString& updateFields = "NAME,CITY,SUMMA,BORN",
                    const AnsiString& keyFields = "ID") {
    TTRMTransaction writing;
    writing.SetDefaultDatabase(db.get());
    writing.StartTransaction();
    // The resolver's operations when it has its own, else the shared ones.
    bool handled = false;
    TServerSpecOperationsXo* operations = DefaultResolver()->GetServerSpecOperations(handled);
    if (!operations)
      operations = DefaultServerSpecOperations();
    TMTUpdateCommandXo command;
    command.TableName = tableName;
    command.KeyFieldNames = keyFields;
    command.UpdateFieldNames = updateFields;
    command.ChangedFieldsOnly = true;
    std::vector<TMemoryRecordXo*> written;
    try {
      for (TMemoryRecordXo* record : table->RecordsList()->ChangeLog()) {
        if (!record)
          continue;
        operations->BuildUpdateCommand(record, &command);
        written.push_back(record);
        if (command.SQL()->Text().empty())
          continue;
        TTRMQuery query;
        query.SetDatabase(db.get());
        query.SetTransaction(&writing);
        query.SetSQLText(command.SQL()->Text());
        for (Integer i = 0; i < query.Params()->Count(); ++i) {
          TTRMXSQLVAR* param = query.Params()->Vars(i);
          const bool old = param->Name().starts_with("OLD_");
          const AnsiString name = old ? param->Name().substr(4) : param->Name();
          param->SetAsVariant(record->GetDataValues(name, old ? ivOldOrCurrent : ivCurrent));
        }
        query.ExecQuery();
      }
      writing.Commit();
    } catch (...) {
      writing.RollBack();
      throw;
    }
    for (TMemoryRecordXo* record : written)
      record->MergeChange();
  }

  // The table as isql-fb reads it from the file, one line per client (or
  // per row of another select). The embedded engine lets one process at a
  // time open the file, so this user's connection closes for it and opens
  // again.
  std::string ReadBack(
      const std::string& select =
          "select ID || '|' || NAME || '|' || coalesce(CITY, '<null>') || '|' || "
          "coalesce(cast(SUMMA as varchar(20)), '<null>') || '|' || "
          "coalesce(cast(BORN as varchar(10)), '<null>') from CLIENTS order by ID;") {
    tr->Commit();
    db->Close();
    bool ok = false;
    std::string out = TestDatabase::RunIsql(
        "set names UTF8;\nconnect '" + file + "' user '" + kTestUser + "' password '" +
            kTestPassword + "';\nset heading off;\nset list off;\n" + select + "\n",
        &ok);
    EXPECT_TRUE(ok) << out;
    std::string lines;
    std::size_t start = 0;
    while (start < out.size()) {
      std::size_t end = out.find('\n', start);
      if (end == std::string::npos)
        end = out.size();
      std::string line = out.substr(start, end - start);
      while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
        line.pop_back();
      if (!line.empty())
        lines += line + "\n";
      start = end + 1;
    }
    db->Open();
    tr->StartTransaction();
    return lines;
  }

  bool Find(Integer id) { return table->Locate("ID", id, {}); }

  std::unique_ptr<TMemTableXo> table;
};

}  // namespace

// The second edit of a client keeps the values from before the first as the
// ones the update addresses; an insert, a delete and an edit that ends where
// it began (nothing to write) go back to the file in one go.
TEST_F(MemTableDatabaseTest, EditsInsertsAndDeletesGoBackToTheFile) {
  Load();
  ASSERT_EQ(table->RecordCount(), 5);
  EXPECT_EQ(table->FieldByName("NAME")->AsString(), "Иванов"_a);
  ASSERT_TRUE(Find(2));
  EXPECT_TRUE(table->FieldByName("CITY")->IsNull());

  ASSERT_TRUE(Find(1));
  table->Edit();
  table->FieldByName("NAME")->SetAsString("Иванов-Щукин"_a);
  table->FieldByName("SUMMA")->SetAsString("1234,5");
  table->Post();
  table->Edit();
  table->FieldByName("CITY")->Clear();
  table->Post();

  ASSERT_TRUE(Find(3));
  table->Edit();
  table->FieldByName("CITY")->SetAsString("Ростов"_a);
  table->Post();
  table->Edit();
  table->FieldByName("CITY")->SetAsString("Тверь"_a);
  table->Post();

  ASSERT_TRUE(Find(4));
  table->Delete();

  table->Append();
  table->FieldByName("ID")->SetAsInteger(6);
  table->FieldByName("NAME")->SetAsString("Щербаков, \"Юг\""_a);
  table->FieldByName("BORN")->SetAsString("29.02.2000");
  table->Post();

  ApplyChanges();

  EXPECT_EQ(ReadBack(),
            "1|Иванов-Щукин|<null>|1234.50|1990-01-05\n"
            "2|петров|<null>|200.00|1985-03-10\n"
            "3|Ёжиков|Тверь|<null>|<null>\n"
            "5|Жуков|<null>|12345.67|1975-06-06\n"
            "6|Щербаков, \"Юг\"|<null>|<null>|2000-02-29\n");
  for (TMemoryRecordXo* record : table->RecordsList()->ChangeLog())
    EXPECT_EQ(record, nullptr) << "a change left in the log after it was written";
  EXPECT_EQ(table->RecordCount(), 5);

  // A second round of changes starts from what was written.
  ASSERT_TRUE(Find(1));
  table->Edit();
  table->FieldByName("NAME")->SetAsString("Иванов"_a);
  table->Post();
  ApplyChanges();
  EXPECT_EQ(ReadBack().find("1|Иванов|<null>|1234.50|1990-01-05\n"), 0u);
}

// A client renamed to a name another one has is refused by the database's
// unique constraint: nothing is written, the changes stay in the log with
// their old values, and after the user puts it right the same log goes
// through.
TEST_F(MemTableDatabaseTest, ARefusedWriteKeepsTheChangeLog) {
  Load();
  ASSERT_TRUE(Find(5));
  table->Edit();
  table->FieldByName("CITY")->SetAsString("Уфа"_a);
  table->Post();
  ASSERT_TRUE(Find(2));
  table->Edit();
  table->FieldByName("NAME")->SetAsString("Иванов"_a);
  table->Post();
  const std::string before = ReadBack();

  try {
    ApplyChanges();
    ADD_FAILURE() << "the duplicate name was written";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("UNQ_CLIENTS_NAME"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(ReadBack(), before);
  TMemoryRecordXo* renamed = table->CurrentRecord();
  EXPECT_EQ(renamed->UpdateStatus(), usModified);
  EXPECT_EQ(VarToStr(renamed->GetDataValue(1, ivOld)), "петров"_a);
  Integer logged = 0;
  for (TMemoryRecordXo* record : table->RecordsList()->ChangeLog())
    logged += record != nullptr;
  EXPECT_EQ(logged, 2);

  table->Edit();
  table->FieldByName("NAME")->SetAsString("Петров"_a);
  table->Post();
  ApplyChanges();
  EXPECT_EQ(ReadBack(),
            "1|Иванов|Москва|100.50|1990-01-05\n"
            "2|Петров|<null>|200.00|1985-03-10\n"
            "3|Ёжиков|Тверь|<null>|<null>\n"
            "4|Абрамов|Москва|0.01|1970-01-01\n"
            "5|Жуков|Уфа|12345.67|1975-06-06\n");
}

// Indexes over the loaded clients: NULLs first, every Cyrillic name found
// where it sits, the entries following edits, a cached delete and an
// insert; a unique index on the name refuses a duplicate before the table
// changes.
TEST_F(MemTableDatabaseTest, IndexesSortCyrillicAndNullsAndFollowTheEdits) {
  Load();
  TMTIndexXo* byCity = table->Indexes()->Add();
  byCity->SetKeyFieldNames("CITY;NAME");
  byCity->Rebuild();
  TMTIndexXo* byName = table->Indexes()->Add();
  byName->SetKeyFieldNames("NAME");
  byName->SetUnique(true);
  byName->Rebuild();

  auto order = [](const TMTIndexXo* index, TRecordsListXo* list) {
    std::string ids;
    for (Integer i = 0; i < index->Count(); ++i) {
      ids += VarToStr(list->GetRecord(index->Items(i).RecNo)->GetDataValue(0, ivCurrent)) + " ";
      if (i > 0) {
        EXPECT_NE(CompareVariants(index->Items(i - 1).KeyValue, index->Items(i).KeyValue),
                  vrGreaterThan)
            << "entries " << i - 1 << " and " << i << " out of order";
      }
    }
    return ids;
  };
  TRecordsListXo* list = table->RecordsList();
  // The two without a city come first, by name; then Москва and Тверь.
  EXPECT_EQ(order(byCity, list).substr(0, 4), "5 2 ");
  EXPECT_EQ(order(byCity, list).substr(4), "4 1 3 ");
  for (const char* name : {"Иванов", "петров", "Ёжиков", "Абрамов", "Жуков"}) {
    Integer position = -1;
    EXPECT_TRUE(byName->FindKeyValueIndex(Utf8ToAnsi(name), position)) << name;
  }

  ASSERT_TRUE(Find(3));
  table->Edit();
  table->FieldByName("CITY")->SetAsString("Москва"_a);
  table->FieldByName("NAME")->SetAsString("Яковлев"_a);
  table->Post();
  ASSERT_TRUE(Find(4));
  table->Delete();
  table->Append();
  table->FieldByName("ID")->SetAsInteger(7);
  table->FieldByName("NAME")->SetAsString("Ёлкин"_a);
  table->Post();
  EXPECT_EQ(order(byCity, list), "7 5 2 1 3 ");
  EXPECT_EQ(byName->Count(), 5);
  Integer position = -1;
  EXPECT_FALSE(byName->FindKeyValueIndex("Абрамов"_a, position)) << "the deleted client";
  EXPECT_TRUE(byName->FindKeyValueIndex("Яковлев"_a, position));
  EXPECT_EQ(list->GetRecord(byName->Items(position).RecNo)->GetDataValue(0, ivCurrent), Variant(3));

  ASSERT_TRUE(Find(5));
  table->Edit();
  table->FieldByName("NAME")->SetAsString("Ёлкин"_a);
  EXPECT_THROW(table->Post(), Exception);
  table->Cancel();
  EXPECT_EQ(table->FieldByName("NAME")->AsString(), "Жуков"_a);
  EXPECT_EQ(order(byCity, list), "7 5 2 1 3 ");

  ApplyChanges();
  EXPECT_EQ(ReadBack(),
            "1|Иванов|Москва|100.50|1990-01-05\n"
            "2|петров|<null>|200.00|1985-03-10\n"
            "3|Яковлев|Москва|<null>|<null>\n"
            "5|Жуков|<null>|12345.67|1975-06-06\n"
            "7|Ёлкин|<null>|<null>|<null>\n");
}

// An insert into a table of fifteen long column names: the statement whose
// lists wrap over several lines runs on the server and stores every value.
TEST_F(MemTableDatabaseTest, AWrappedInsertOfFifteenLongColumnsRuns) {
  AnsiString columns;
  AnsiString fields;
  for (Integer i = 1; i <= 15; ++i) {
    const AnsiString name = Format("LONG_FIELD_NAME_%.2d", {i});
    columns += ", " + name;
    fields += (i > 1 ? "," : "") + name;
  }
  Load("select ID" + columns + " from WIDE");
  table->Append();
  table->FieldByName("ID")->SetAsInteger(1);
  for (Integer i = 1; i <= 15; ++i)
    table->FieldByName(Format("LONG_FIELD_NAME_%.2d", {i}))->SetAsString("Знач "_a + IntToStr(i));
  table->Post();
  ApplyChanges("WIDE", fields);
  tr->Commit();
  db->Close();
  bool ok = false;
  const std::string out = TestDatabase::RunIsql(
      "set names UTF8;\nconnect '" + file + "' user '" + kTestUser + "' password '" +
          kTestPassword +
          "';\nset heading off;\nselect LONG_FIELD_NAME_01 || '|' || LONG_FIELD_NAME_08 || '|' || "
          "LONG_FIELD_NAME_15 from WIDE where ID = 1;\n",
      &ok);
  db->Open();
  tr->StartTransaction();
  EXPECT_TRUE(ok) << out;
  EXPECT_NE(out.find("Знач 1|Знач 8|Знач 15"), std::string::npos) << out;
}

// A client whose number was corrected and who was then deleted goes from the
// file: the delete addresses the row by the number the file has.
TEST_F(MemTableDatabaseTest, AClientRenumberedThenDeletedGoesFromTheFile) {
  Load();
  ASSERT_TRUE(Find(4));
  table->Edit();
  table->FieldByName("ID")->SetAsInteger(40);
  table->FieldByName("CITY")->SetAsString("Казань"_a);
  table->Post();
  table->Delete();
  ApplyChanges();
  EXPECT_EQ(ReadBack(),
            "1|Иванов|Москва|100.50|1990-01-05\n"
            "2|петров|<null>|200.00|1985-03-10\n"
            "3|Ёжиков|Тверь|<null>|<null>\n"
            "5|Жуков|<null>|12345.67|1975-06-06\n");
}

// Every column type of the server through a connection in each character
// set: values go from NULL to a value and back, a new row is inserted, and
// isql reads in the file what the user typed.
TEST_F(MemTableDatabaseTest, EveryColumnTypeGoesBackInEachCharacterSet) {
  const char* fields =
      "K_SMALL,K_INT,K_BIG,K_FLOAT,K_DOUBLE,K_N92,K_N154,K_DATE,K_TIME,K_STAMP,K_CHAR,K_TEXT,"
      "K_MEMO,K_BLOB,K_BOOL";
  const AnsiString blob(
      "A\0\xFF"
      "B",
      4);
  for (const char* charset : {"WIN1251", "UTF8"}) {
    SCOPED_TRACE(charset);
    tr->Commit();
    db->Close();
    {
      TTRMDatabase seeding;
      OpenTestConnection(seeding, file);
      TTRMTransaction writing;
      writing.SetDefaultDatabase(&seeding);
      writing.StartTransaction();
      Exec(&seeding, &writing, "delete from KINDS");
      Exec(&seeding, &writing,
           Utf8ToAnsi("insert into KINDS values (1, -12345, 2147483647, 9000000000, 1.5,"
                      " -0.125, 1234567.89, 12345678901.2345, '2024-02-29', '23:59:58',"
                      " '2025-12-31 13:45:10', 'Жук',"
                      " 'Щука, \"ёж\"', 'Первая' || ascii_char(13) || ascii_char(10) || 'Вторая',"
                      " x'4100FF42', true)"));
      Exec(&seeding, &writing, "insert into KINDS (ID) values (2)");
      writing.Commit();
    }
    SetTestLogin(*db, kTestPassword, charset);
    db->Open();
    tr->StartTransaction();
    table = std::make_unique<TMemTableXo>();
    Load("select * from KINDS order by ID");

    // The first row loses every value, the second gets them, a third is new.
    ASSERT_TRUE(Find(1));
    EXPECT_EQ(table->FieldByName("K_TEXT")->AsString(), "Щука, \"ёж\""_a);
    EXPECT_EQ(table->FieldByName("K_BLOB")->AsString(), blob);
    table->Edit();
    for (Integer i = 1; i < table->FieldCount(); ++i)
      table->Fields()->Fields(i)->Clear();
    table->Post();
    auto fill = [&] {
      table->FieldByName("K_SMALL")->SetAsString("-32768");
      table->FieldByName("K_INT")->SetAsString("-7");
      table->FieldByName("K_BIG")->SetAsString("123456789012");
      table->FieldByName("K_FLOAT")->SetAsString("0,25");
      table->FieldByName("K_DOUBLE")->SetAsString("3,0625");
      table->FieldByName("K_N92")->SetAsString("-0,01");
      table->FieldByName("K_N154")->SetAsString("98765,4321");
      table->FieldByName("K_DATE")->SetAsString("01.03.2026");
      table->FieldByName("K_TIME")->SetAsString("07:05:03");
      table->FieldByName("K_STAMP")->SetAsString("15.06.2026 08:30:00");
      table->FieldByName("K_CHAR")->SetAsString("Ёж"_a);
      table->FieldByName("K_TEXT")->SetAsString("Счёт № 5"_a);
      table->FieldByName("K_MEMO")->SetAsString("Строка"_a);
      table->FieldByName("K_BLOB")->SetAsString(blob);
      table->FieldByName("K_BOOL")->SetAsBoolean(false);
    };
    ASSERT_TRUE(Find(2));
    table->Edit();
    fill();
    table->Post();
    table->Append();
    table->FieldByName("ID")->SetAsInteger(3);
    fill();
    table->FieldByName("K_TEXT")->Clear();
    table->Post();
    ApplyChanges("KINDS", fields);

    const std::string filled =
        "-32768|-7|123456789012|0.25000000|3.062500000000000|-0.01|98765.4321|2026-03-01|"
        "07:05:03.0000|2026-06-15 08:30:00.0000|[Ёж  ]|";
    EXPECT_EQ(
        ReadBack("select ID || '|' || coalesce(K_SMALL, '-') || '|' || coalesce(K_INT, '-')"
                 " || '|' || coalesce(K_BIG, '-') || '|' || coalesce(K_FLOAT, '-') || '|' ||"
                 " coalesce(K_DOUBLE, '-') || '|' || coalesce(K_N92, '-') || '|' ||"
                 " coalesce(K_N154, '-') || '|' || coalesce(K_DATE, '-') || '|' ||"
                 " coalesce(K_TIME, '-') || '|' || coalesce(K_STAMP, '-') || '|' ||"
                 " coalesce('[' || K_CHAR || ']', '-') || '|' || coalesce(K_TEXT, '-') ||"
                 " '|' || coalesce(cast(K_MEMO as varchar(40)), '-') || '|' ||"
                 " trim(iif(K_BLOB is null, '-', iif(K_BLOB = x'4100FF42', 'bytes', 'other')))"
                 " || '|' || coalesce(K_BOOL, '-') from KINDS order by ID;"),
        "1|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-\n"
        "2|" +
            filled +
            "Счёт № 5|Строка|bytes|FALSE\n"
            "3|" +
            filled + "-|Строка|bytes|FALSE\n");
  }
}

// With the key among the fields to write, a client's number can be changed
// and a new client inserted in one go: the insert names the key once.
TEST_F(MemTableDatabaseTest, TheKeyAmongTheFieldsToWrite) {
  Load();
  table->Append();
  table->FieldByName("ID")->SetAsInteger(9);
  table->FieldByName("NAME")->SetAsString("Новый"_a);
  table->Post();
  ASSERT_TRUE(Find(1));
  table->Edit();
  table->FieldByName("ID")->SetAsInteger(11);
  table->Post();
  ApplyChanges("CLIENTS", "ID,NAME,CITY,SUMMA,BORN");
  EXPECT_EQ(ReadBack(),
            "2|петров|<null>|200.00|1985-03-10\n"
            "3|Ёжиков|Тверь|<null>|<null>\n"
            "4|Абрамов|Москва|0.01|1970-01-01\n"
            "5|Жуков|<null>|12345.67|1975-06-06\n"
            "9|Новый|<null>|<null>|<null>\n"
            "11|Иванов|Москва|100.50|1990-01-05\n");
}

// A table and columns created with quoted mixed-case names: a row inserted,
// one renamed and one deleted go back to the file.
// Fails: the statements name the columns bare (set Name = :Name), which the
// server takes for NAME ("Column unknown").
TEST_F(MemTableDatabaseTest, DISABLED_QuotedMixedCaseNamesGoBackToTheFile) {
  Exec(db.get(), tr.get(), "delete from \"Kunden\"");
  Exec(db.get(), tr.get(), Utf8ToAnsi("insert into \"Kunden\" values (1, 'Анна')"));
  Exec(db.get(), tr.get(), Utf8ToAnsi("insert into \"Kunden\" values (2, 'Борис')"));
  tr->Commit();
  tr->StartTransaction();
  Load("select * from \"Kunden\" order by 1");
  ASSERT_EQ(table->FieldByName("Name")->AsString(), "Анна"_a);
  table->Edit();
  table->FieldByName("Name")->SetAsString("Анна-Мария"_a);
  table->Post();
  table->Next();
  table->Delete();
  table->Append();
  table->FieldByName("Id")->SetAsInteger(3);
  table->FieldByName("Name")->SetAsString("Вера"_a);
  table->Post();
  ApplyChanges("\"Kunden\"", "Name", "Id");
  EXPECT_EQ(ReadBack("select \"Id\" || '|' || \"Name\" from \"Kunden\" order by 1;"),
            "1|Анна-Мария\n3|Вера\n");
}
