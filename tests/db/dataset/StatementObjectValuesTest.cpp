// The dataset's statement object reads old values while a record is edited
// or inserted under cached updates; the cache model options refuse changes
// while the dataset is open.
#include <gtest/gtest.h>

#include "db/dataset/DataSetProps.h"
#include "db/dataset/DataSetSQLObject.h"
#include "tests/db/dataset/DataSetFixture.h"

TEST_F(DataSetTest, SQLObjectOldValuesWhileEditingAndInsertingAndCacheModelGuards) {
  ds->SetCachedUpdates(true);
  ds->UpdateSQL()->SetText("update BOOK set NAME = :NAME where NMR = :OLD_NMR");
  ds->InsertSQL()->SetText("insert into BOOK (NMR, NAME) values (:NMR, :NAME)");
  OpenWith("select NMR, NAME from BOOK where NMR <= 3 order by NMR");
  TTRMDataSetSQLObject object(ds.get());
  EXPECT_THROW(ds->CacheModelOptions()->SetBufferChunks(64), EDatabaseError);
  EXPECT_THROW(ds->CacheModelOptions()->SetCacheModelKind(cmkLimitedBufferSize), EDatabaseError);
  EXPECT_NO_THROW(ds->CacheModelOptions()->SetCacheModelKind(cmkStandard));
  EXPECT_EQ(ds->CacheModelOptions()->BufferChunks(), 32);
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("changed");
  EXPECT_EQ(static_cast<AnsiString>(object.FieldValueByIndex(1, true)), "Entry 1");
  EXPECT_EQ(static_cast<AnsiString>(object.FieldValue("NAME", true)), "Entry 1");
  EXPECT_EQ(static_cast<AnsiString>(object.FieldValue("NAME", false)), "changed");
  ds->Cancel();
  ds->Insert();
  ds->FieldByName("NAME")->SetAsString("new");
  EXPECT_EQ(static_cast<AnsiString>(object.FieldValueByIndex(1, true)), "new");
  ds->Cancel();
}
