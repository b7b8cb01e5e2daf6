/*
 * Checks that TTRMDataSetSQLObject shows a dataset as parameters and fields, reached by name or by
 * index, and that its Eof and MoveNext walk the rows of the open dataset.
 */
#include <gtest/gtest.h>

#include "db/dataset/DataSetSQLObject.h"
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
  // Set before Open, so the select runs with NMR <= 3 and the loop below meets rows 1, 2 and 3.
  object.SetParamValue(0, 3);
  EXPECT_EQ(static_cast<Integer>(object.ParamValue("MAXN")), 3);
  EXPECT_EQ(static_cast<Integer>(object.ParamValueByIndex(0)), 3);

  ds->Open();
  EXPECT_EQ(object.FieldCount(), 3);
  EXPECT_TRUE(object.FieldExist("NAME", index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(object.FieldExist("NOPE", index));
  EXPECT_EQ(object.FieldName(2), "SUMMA");
  // A missing name makes FieldExist return false, but FieldValue throws.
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
