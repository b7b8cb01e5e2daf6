// ARRAY columns through the buffered dataset: the field's value is a variant
// array read from the server, an edit writes a new array, a post stores its
// id and a refresh reads the stored elements back.
#include <memory>

#include "db/client/TRMErrors.h"
#include "tests/db/dataset/DataSetFixture.h"
#include "tests/db/dataset/PostingDataSet.h"

// Runs one-dimensional ARRAY columns through edit, post, refresh and reopen, and checks which
// writes the field refuses. The suite database is created once and SetUp opens a new dataset on
// its single row for each test. Both tests expect A to be NULL at the start, so the first one sets
// it back to NULL before it ends.
class ArrayFieldsDataSetTest : public ConnectedTest {
 protected:
  static void SetUpTestSuite() {
    // The insert names only NMR, so both arrays start as NULL. A runs from 1 to 3 and V from 0 to
    // 1, which covers two different lower bounds.
    CreateSuiteDatabase("arrayds.fdb",
                        "create table VALS (NMR integer not null primary key,\n"
                        "  A integer[1:3], V varchar(10)[0:1]);\n"
                        "insert into VALS (NMR) values (1);\n");
  }

  void SetUp() override {
    ConnectedTest::SetUp();
    ds = std::make_unique<TPostingDataSet>();
    ds->SetDatabase(db.get());
    ds->SetTransaction(tr.get());
    ds->AutoCommit = true;
    ds->UpdateSQL()->SetText("update VALS set A = :A, V = :V where NMR = :NMR");
    ds->RefreshSQL()->SetText("select NMR, A, V from VALS where NMR = :NMR");
    ds->SelectSQL()->SetText("select NMR, A, V from VALS where NMR = 1");
    ds->Open();
  }

  void TearDown() override {
    // The dataset was given raw pointers to db and tr, so it goes before the base class tears
    // down.
    ds.reset();
    ConnectedTest::TearDown();
  }

  // Takes the bounds from the variant itself, so element 1 of A and element 0 of V both land at
  // index 0 of the result. Only the first dimension is walked.
  static std::vector<Variant> Elements(const Variant& values) {
    std::vector<Variant> result;
    for (Integer i = VarArrayLowBound(values, 1); i <= VarArrayHighBound(values, 1); ++i)
      result.push_back(VarArrayGet(values, {i}));
    return result;
  }

  std::unique_ptr<TPostingDataSet> ds;
};

TEST_F(ArrayFieldsDataSetTest, EditedArraysArePostedAndReadBack) {
  TField* a = ds->FieldByName("A");
  TField* v = ds->FieldByName("V");
  EXPECT_TRUE(a->IsNull());
  EXPECT_TRUE(VarIsNull(a->AsVariant()));
  EXPECT_EQ(a->DisplayText(), "(Array)");

  ds->Edit();
  // VarArrayOf counts from 0, while the value read back after the refresh carries the column's own
  // bounds, 1 to 3.
  a->SetAsVariant(VarArrayOf({Variant(10), Variant(-20), Variant(30)}));
  v->SetAsVariant(VarArrayOf({Variant("первый"_a), Variant("второй"_a)}));
  EXPECT_FALSE(a->IsNull());
  ds->Post();
  // Only the letter case tells a filled array from the NULL one, which showed "(Array)" above.
  EXPECT_EQ(a->DisplayText(), "(ARRAY)");

  ds->Refresh();
  Variant read = a->AsVariant();
  ASSERT_TRUE(VarIsArray(read));
  EXPECT_EQ(VarArrayLowBound(read, 1), 1);
  EXPECT_EQ(VarArrayHighBound(read, 1), 3);
  std::vector<Variant> elements = Elements(read);
  EXPECT_EQ(static_cast<Integer>(elements[0]), 10);
  EXPECT_EQ(static_cast<Integer>(elements[1]), -20);
  EXPECT_EQ(static_cast<Integer>(elements[2]), 30);
  std::vector<Variant> texts = Elements(v->AsVariant());
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(static_cast<AnsiString>(texts[0]), "первый"_a);
  EXPECT_EQ(static_cast<AnsiString>(texts[1]), "второй"_a);

  // A fresh dataset reads what the server stored.
  ds->Close();
  ds->Open();
  elements = Elements(ds->FieldByName("A")->AsVariant());
  EXPECT_EQ(static_cast<Integer>(elements[2]), 30);

  // Null clears the field; the post stores a NULL array.
  ds->Edit();
  ds->FieldByName("A")->SetAsVariant(Null());
  ds->Post();
  ds->Refresh();
  EXPECT_TRUE(ds->FieldByName("A")->IsNull());
}

TEST_F(ArrayFieldsDataSetTest, WritesOutsideEditingOrOfTooManyDimensionsAreRefused) {
  TField* a = ds->FieldByName("A");
  a->SetAsVariant(VarArrayOf({Variant(1)}));  // browsing: nothing is written
  EXPECT_TRUE(a->IsNull());

  ds->Edit();
  // The bounds come in low, high pairs: 0..1 by 0..1, a 2 by 2 array for a column of one
  // dimension. The assignment itself raises, before any post.
  Variant square = VarArrayCreate({0, 1, 0, 1}, varVariant);
  TRaised raised = Raised<ETRMClientError>([&] { a->SetAsVariant(square); });
  EXPECT_NE(raised.Message.find("Dimension 2 don't exist"), AnsiString::npos) << raised.Message;
  ds->Cancel();
  EXPECT_TRUE(a->IsNull());
}
