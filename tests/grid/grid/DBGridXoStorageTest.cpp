// The stored layout of a grid's columns through the storage interceptors.
#include "DBGridTestSupport.h"
#include "grid/editors/PropFilerXo.h"

namespace {

using DBGridStorageTest = DBGridFixture;

TEST_F(DBGridStorageTest, ColumnsIndexAndWidthGoThroughTheInterceptors) {
  ASSERT_EQ(FindPropertyInterceptor(TDBGridColumnsXo::StaticClass()),
            TColumnsXoPropertyInterceptor::StaticClass());
  ASSERT_EQ(FindPropertyInterceptor(TColumnXo::StaticClass()),
            TColumnXoPropertyInterceptor::StaticClass());
  TColumnsXoPropertyInterceptor order(Grid->Columns());
  EXPECT_EQ(order.ColumnsIndex(), "\"NAME\",\"SUMMA\",\"NOTE\"");
  // Reversed, with a name no column has (skipped) and a case that does not
  // match (skipped too).
  order.SetColumnsIndex("\"NOTE\",\"SUMMA\",\"ИНН\",\"name\",\"NAME\""_a);
  EXPECT_EQ(order.ColumnsIndex(), "\"NOTE\",\"SUMMA\",\"NAME\"");

  TColumnXo* name = Grid->FieldColumns("NAME");
  TColumnXoPropertyInterceptor width(name);
  width.SetWidth(123);
  EXPECT_EQ(name->Width(), 123);
  Grid->SetAutoFitColWidths(true);
  width.SetWidth(77);
  EXPECT_EQ(name->AutoFitBaseWidth(), 77);
  TDBGridColumnsXo none(Grid);
  EXPECT_EQ(TColumnsXoPropertyInterceptor(&none).ColumnsIndex(), "");
}

}  // namespace
