#include <gtest/gtest.h>

#include "db/client/pTRMQuery.h"
#include "db/dataset/DataSetSQLObject.h"
#include "db/dataset/pTRMDataSet.h"
#include "tests/db/dataset/DataSetFixture.h"

TEST_F(DataSetTest, SQLObjectReadsFieldsAndSelectParameters) {
  ds->SelectSQL()->SetText("select NMR, NAME, SUMMA from BOOK where NMR <= :MAXN order by NMR");
  TTRMDataSetSQLObject object(ds.get());
  ASSERT_EQ(object.ParamCount(), 1);
  EXPECT_EQ(object.ParamName(0), "MAXN");
  Integer index = -1;
  EXPECT_TRUE(object.ParamExist("MAXN", index));
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(object.ParamExist("OTHER", index));
  object.SetParamValue(0, 3);
  EXPECT_EQ(static_cast<Integer>(object.ParamValue("MAXN")), 3);
  EXPECT_EQ(static_cast<Integer>(object.ParamValueByIndex(0)), 3);

  ds->Open();
  EXPECT_EQ(object.FieldCount(), 3);
  EXPECT_TRUE(object.FieldExist("NAME", index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(object.FieldExist("NOPE", index));
  EXPECT_EQ(object.FieldName(2), "SUMMA");
  EXPECT_THROW(object.FieldValue("NOPE", false), EDatabaseError);

  std::vector<Integer> numbers;
  while (!object.Eof()) {
    numbers.push_back(static_cast<Integer>(object.FieldValue("NMR", false)));
    EXPECT_EQ(static_cast<AnsiString>(object.FieldValueByIndex(1, true)),
              "Entry " + std::to_string(numbers.back()));
    object.MoveNext();
  }
  EXPECT_EQ(numbers, (std::vector<Integer>{1, 2, 3}));
}

// Update objects of an extended dataset run around its own statement when a
// record is posted, with parameters from the record's new and old values;
// the same values fill other statements' parameters through the dataset's
// statement object. A changed kind or dataset moves the object's place.
TEST_F(DataSetTest, UpdateObjectsAndOtherStatementsTakeTheRecordsValues) {
  const auto value = [&](const AnsiString& sql) {
    TTRMQuery query;
    query.SetDatabase(db.get());
    query.SetTransaction(tr.get());
    query.SetSQLText(sql);
    query.ExecQuery();
    return query.Fields(0)->AsVariant();
  };
  TpTRMDataSet book;
  book.SetName("book");
  book.SetDatabase(db.get());
  book.SetTransaction(tr.get());
  book.SelectSQL()->SetText("select NMR, NAME, SUMMA from BOOK where NMR <= 3 order by NMR");
  book.UpdateSQL()->SetText("update BOOK set NAME = :NAME where NMR = :OLD_NMR");
  book.InsertSQL()->SetText("insert into BOOK (NMR, NAME, SUMMA) values (:NMR, :NAME, :SUMMA)");
  auto* before = new TpTRMUpdateObject(&book);
  before->SetDataSet(&book);
  EXPECT_EQ(before->Database(), db.get());
  EXPECT_EQ(before->Transaction(), tr.get());
  before->SQL()->SetText(
      "update BOOK set SUMMA = SUMMA + 1000 where NMR = :OLD_NMR and NAME = :OLD_NAME");
  auto* after = new TpTRMUpdateObject(&book);
  after->SetDataSet(&book);
  after->ExecuteOrder = oeAfterDefault;
  after->SQL()->SetText("update BOOK set SUMMA = SUMMA * 2 where NMR = :NMR and NAME = :NEW_NAME");
  book.Open();
  book.Edit();
  book.FieldByName("NAME")->SetAsString("Новое имя"_a);

  TTRMQuery params;
  params.SetDatabase(db.get());
  params.SetTransaction(tr.get());
  params.SetSQLText("select :X, :NAME from RDB$DATABASE");
  params.ParamByName("X")->SetAsString("from a parameter");
  params.ParamByName("NAME")->SetAsString("overridden by the record");
  TTRMQuery target;
  target.SetDatabase(db.get());
  target.SetTransaction(tr.get());
  target.SetSQLText("select :NEW_NAME, :OLD_NAME, :NAME, :NEW_SUMMA, :X from RDB$DATABASE");
  TTRMDataSetSQLObject record(&book);
  AssignParamsFromSQLObjects(&target, {&params, nullptr, &record});
  EXPECT_EQ(target.ParamByName("NEW_NAME")->AsString(), "Новое имя"_a);
  EXPECT_EQ(target.ParamByName("OLD_NAME")->AsString(), "Entry 1");
  EXPECT_EQ(target.ParamByName("NAME")->AsString(), "Новое имя"_a);
  EXPECT_DOUBLE_EQ(target.ParamByName("NEW_SUMMA")->AsDouble(), 1.5);
  EXPECT_EQ(target.ParamByName("X")->AsString(), "from a parameter");

  // Before the own statement while the old name is stored, after it with the new.
  book.Post();
  EXPECT_EQ(static_cast<AnsiString>(value("select NAME from BOOK where NMR = 1")), "Новое имя"_a);
  EXPECT_DOUBLE_EQ(static_cast<double>(value("select SUMMA from BOOK where NMR = 1")),
                   (1.5 + 1000) * 2);

  after->SetKindUpdate(ukInsert);
  EXPECT_EQ(book.UpdateObjects(ukModify), std::vector<TpTRMUpdateObject*>{before});
  EXPECT_EQ(book.UpdateObjects(ukInsert), std::vector<TpTRMUpdateObject*>{after});
  book.Insert();
  book.FieldByName("NMR")->SetAsInteger(500);
  book.FieldByName("NAME")->SetAsString("Ёж"_a);
  book.FieldByName("SUMMA")->SetAsFloat(1);
  book.Post();
  EXPECT_DOUBLE_EQ(static_cast<double>(value("select SUMMA from BOOK where NMR = 500")), 2.0);

  TpTRMDataSet other;
  after->SetDataSet(&other);
  EXPECT_TRUE(book.UpdateObjects(ukInsert).empty());
  EXPECT_EQ(other.UpdateObjects(ukInsert), std::vector<TpTRMUpdateObject*>{after});
  delete after;
  EXPECT_TRUE(other.UpdateObjects(ukInsert).empty());
}
