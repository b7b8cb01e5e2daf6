// Parameters, and the master link that drives a detail dataset.
#include <gtest/gtest.h>

#include "platform/data/Params.h"
#include "tests/platform/data/DataTestSupport.h"

TEST(ParamsTest, ParseSqlMakesParametersInOrder) {
  TParams params;
  AnsiString sql = params.ParseSQL(
      "select * from T where A = :A and B = :\"b c\" and C = ':not' and D::int = :A_2", true);
  // A colon inside a string literal is plain text, and a doubled colon comes out as a single one
  // without making a parameter. A quoted name may hold a space and loses its quotes.
  EXPECT_EQ(sql, "select * from T where A = ? and B = ? and C = ':not' and D:int = ?");
  ASSERT_EQ(params.Count(), 3);
  EXPECT_EQ(params[0]->Name(), "A");
  EXPECT_EQ(params[1]->Name(), "b c");
  EXPECT_EQ(params[2]->Name(), "A_2");
  EXPECT_EQ(params.ParamByName("a"), params[0]);
  EXPECT_THROW(params.ParamByName("missing"), EDatabaseError);
}

TEST(ParamsTest, ValuesAndTypes) {
  TParams params;
  TParam* p = params.CreateParam(ftUnknown, "P", ptInput);
  EXPECT_FALSE(p->Bound());
  p->SetValue(Variant(5));
  // The type follows the value last set, even when one was already known.
  EXPECT_EQ(p->DataType(), ftInteger);
  EXPECT_TRUE(p->Bound());
  p->SetAsString("x");
  EXPECT_EQ(p->DataType(), ftString);
  params.CreateParam(ftFloat, "Q", ptInput)->SetAsFloat(1.5);
  Variant both = params.ParamValues("P;Q");
  // Several names give an array in the order of the names, so index 1 is Q.
  EXPECT_EQ(VarArrayGet(both, {1}), Variant(1.5));
  TParams copy;
  copy.CreateParam(ftUnknown, "q", ptInput);
  // Values are matched by name without regard to case; P has no counterpart in copy and raises no
  // error.
  copy.AssignValues(&params);
  EXPECT_EQ(copy[0]->AsFloat(), 1.5);
  auto ds = MakeNumberedDataSet(2);
  TParam* fromField = params.AddParameter();
  fromField->AssignField(ds->FieldByName("NAME"));
  EXPECT_EQ(fromField->Name(), "NAME");
  EXPECT_EQ(fromField->AsString(), "Row 1");
}

TEST(MasterDataLinkTest, FollowsTheMasterFields) {
  auto master = MakeNumberedDataSet(3);
  auto detail = MakeNumberedDataSet(1);
  TDataSource source;
  source.SetDataSet(master.get());
  TMasterDataLink link(detail.get());
  std::vector<Integer> seen;
  // Both handlers are in place before the source is attached, so the attaching itself is recorded
  // as the first 1 in seen.
  link.OnMasterChange = [&](TObject*) { seen.push_back(master->FieldByName("ID")->AsInteger()); };
  int disabled = 0;
  link.OnMasterDisable = [&](TObject*) { ++disabled; };
  link.SetFieldNames("ID");
  link.SetDataSource(&source);
  ASSERT_EQ(link.Fields().size(), 1u);
  master->Next();
  master->Edit();
  master->FieldByName("NAME")->SetAsString("not a key");
  master->FieldByName("ID")->SetAsInteger(20);
  master->Cancel();
  // Edit tells of the whole record; a non-key field changes nothing.
  EXPECT_EQ(seen, (std::vector<Integer>{1, 2, 2, 20, 2}));
  // Drops whatever was counted during the set-up, so that only the closing is measured.
  disabled = 0;
  master->Close();
  EXPECT_EQ(disabled, 1);
  EXPECT_EQ(link.GetDetailDataSet(), detail.get());
}
