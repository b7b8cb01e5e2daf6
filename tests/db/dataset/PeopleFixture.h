// A small database for searching and ordering cached records: eight people
// with Russian names (mixed case, Ё), a city that is once NULL, and values
// of every type a search compares; and a table of the numbers 1 to 100.
// Created once per test suite; each test gets its own connection,
// transaction and dataset.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "db/client/TRMDatabase.h"
#include "db/client/TRMQuery.h"
#include "db/client/TRMTransaction.h"
#include "db/dataset/TRMDataSet.h"
#include "platform/runtime/CodePages.h"
#include "tests/support/ConnectedFixture.h"

inline const char* kPeopleSchema =
    "create table PEOPLE (NMR integer not null primary key, NAME varchar(30), CITY varchar(20),\n"
    "  AGE smallint, RATE double precision, BORN date, SUMMA numeric(15,2), STAMP timestamp,\n"
    "  CODE char(4));\n"
    "create table NUMBERS (N integer not null primary key, TXT varchar(10));\n"
    "set term ^;\n"
    "execute block as\n"
    "  declare n integer = 1;\n"
    "begin\n"
    "  while (n <= 100) do\n"
    "  begin\n"
    "    insert into NUMBERS values (:n, 'N' || lpad(:n, 3, '0'));\n"
    "    n = n + 1;\n"
    "  end\n"
    "end^\n"
    "set term ;^\n";

// Inserted through a connection in Windows-1251, one statement at a time.
inline const std::vector<const char*> kPeopleRows = {
    "insert into PEOPLE values (1, 'Иванов', 'Москва', 30, 0.1, '1990-01-05', 100.50,"
    " '2024-01-01 10:00:00', 'A1')",
    "insert into PEOPLE values (2, 'петров', 'Тверь', 25, 0.2, '1985-03-10', 200.00,"
    " '2024-02-01 11:30:00', 'B2')",
    "insert into PEOPLE values (3, 'Сидоров', null, 40, 0.3, '1980-07-15', null, null, 'C3')",
    "insert into PEOPLE values (4, 'Ёжиков', 'Москва', 30, 0.4, '1992-11-30', 50.25,"
    " '2024-03-01 09:15:30', 'D4')",
    "insert into PEOPLE values (5, 'Иванова', 'Казань', 22, 0.5, '2001-05-05', 75.00,"
    " '2024-04-01 00:00:00', 'E5')",
    "insert into PEOPLE values (6, 'Абрамов', 'Тверь', 25, 0.6, '1970-01-01', 10.00,"
    " '2024-05-01 12:00:00', 'F6')",
    "insert into PEOPLE values (7, 'Жуков', 'Уфа', 35, 0.7, '1975-06-06', 20.00,"
    " '2024-06-01 12:00:00', 'G7')",
    "insert into PEOPLE values (8, 'Егоров', 'Уфа', 35, 0.8, '1976-06-06', 30.00,"
    " '2024-07-01 12:00:00', 'H8')"};

class PeopleTest : public ConnectedTest {
 protected:
  static void SetUpTestSuite() {
    CreateSuiteDatabase("people.fdb", kPeopleSchema);
    TTRMDatabase database;
    OpenTestConnection(database, file);
    TTRMTransaction transaction;
    transaction.SetDefaultDatabase(&database);
    transaction.StartTransaction();
    for (const char* row : kPeopleRows) {
      TTRMQuery insert;
      insert.SetDatabase(&database);
      insert.SetTransaction(&transaction);
      insert.SetSQLText(Utf8ToAnsi(row));
      insert.ExecQuery();
    }
    transaction.Commit();
  }
  void SetUp() override {
    ConnectedTest::SetUp();
    ds = std::make_unique<TTRMDataSet>();
    Attach(ds.get());
  }

  void TearDown() override {
    ds.reset();
    ConnectedTest::TearDown();
  }

  void Attach(TTRMCustomDataSet* dataSet) {
    dataSet->SetName("ds");
    dataSet->SetDatabase(db.get());
    dataSet->SetTransaction(tr.get());
  }

  void OpenWith(const AnsiString& sql) { OpenWith(ds.get(), sql); }
  static void OpenWith(TTRMCustomDataSet* dataSet, const AnsiString& sql) {
    dataSet->SelectSQL()->SetText(sql);
    dataSet->Open();
  }

  // The NMR of the current record.
  Integer Current() const { return ds->FieldByName("NMR")->AsInteger(); }

  // The values of a field in the order of the records.
  std::vector<AnsiString> Column(const AnsiString& name) const {
    std::vector<AnsiString> values;
    ds->First();
    while (!ds->Eof()) {
      values.push_back(ds->FieldByName(name)->AsString());
      ds->Next();
    }
    return values;
  }

  std::unique_ptr<TTRMDataSet> ds;
};

inline const char* kPeopleSelect =
    "select NMR, NAME, CITY, AGE, RATE, BORN, SUMMA, STAMP, CODE from PEOPLE order by NMR";

// Texts compare in the order in which the user sees them (as the program's
// data modules set it up).
inline void UseLocaleOrder(TTRMCustomDataSet* dataSet) {
  dataSet->OnCompareFieldValues = [dataSet](TField* field, const Variant& a, const Variant& b) {
    return dataSet->CompareStringFieldValues(field, a, b);
  };
}
