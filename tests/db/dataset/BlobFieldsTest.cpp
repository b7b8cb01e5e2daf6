// Blob and memo fields of records read and write through the dataset's
// blob streams; a post writes the new blob and AutoCommit keeps it.
#include <memory>
#include <vector>

#include "db/dataset/DataSetProps.h"
#include "tests/db/dataset/DataSetFixture.h"
#include "tests/db/dataset/PostingDataSet.h"

// Each test starts on an open dataset over two rows: 901 holds a short text and comes first, 902
// holds null. Tests change the memo through the field or a blob stream, then compare what the
// field shows with what ServerText reads by a separate query in the same transaction. The dataset
// needs Edit before a write and Post to send it, while Cancel drops it.
class BlobFieldsTest : public DataSetTest {
 protected:
  void SetUp() override {
    DataSetTest::SetUp();
    auto posting = std::make_unique<TPostingDataSet>();
    posting->SetName("ds");
    posting->SetDatabase(db.get());
    posting->SetTransaction(tr.get());
    posting->AutoCommit = true;
    posting->UpdateSQL()->SetText("update ALLTYPES set T = :T where NMR = :NMR");
    posting->RefreshSQL()->SetText("select NMR, T from ALLTYPES where NMR = :NMR");
    ds = std::move(posting);
    Exec("insert into ALLTYPES (NMR, T) values (901, '" + "первый"_a + "')");
    Exec("insert into ALLTYPES (NMR, T) values (902, null)");
    OpenWith("select NMR, T from ALLTYPES where NMR in (901, 902) order by NMR");
  }
  void TearDown() override {
    // The dataset holds plain pointers to the database and the transaction, so it goes before
    // either is used for cleaning up. Only 901 and 902 are deleted here; a test that adds another
    // row removes it itself.
    ds.reset();
    Exec("delete from ALLTYPES where NMR in (901, 902)");
    tr->Commit();
    DataSetTest::TearDown();
  }
  AnsiString ServerText(Integer nmr) {
    TTRMQuery query;
    query.SetDatabase(db.get());
    query.SetTransaction(tr.get());
    // Executing does not fetch, so the Next below is what brings in the single row.
    query.GoToFirstRecordOnExecute = false;
    query.SetSQLText("select T from ALLTYPES where NMR = " + IntToStr(nmr));
    query.ExecQuery();
    query.Next();
    return query.Fields(0)->AsString();
  }
  TField* T() { return ds->FieldByName("T"); }
};

TEST_F(BlobFieldsTest, ValuesReadThroughStreams) {
  EXPECT_EQ(T()->AsString(), "первый"_a);
  ds->Next();
  EXPECT_TRUE(T()->IsNull());
  // A null memo still gives a stream, an empty one, so callers need no special case for null.
  std::unique_ptr<TStream> stream(ds->CreateBlobStream(T(), TBlobStreamMode::bmRead));
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->Size(), 0);
}

TEST_F(BlobFieldsTest, WrittenValueIsPostedAndCancelledValueRestored) {
  ds->Next();
  ds->Edit();
  T()->SetAsString("второй"_a);
  EXPECT_TRUE(ds->Modified());
  ds->Post();
  EXPECT_EQ(T()->AsString(), "второй"_a);
  EXPECT_EQ(ServerText(902), "второй"_a);

  ds->First();
  ds->Edit();
  T()->SetAsString("зачёркнуто"_a);
  ds->Cancel();
  EXPECT_EQ(T()->AsString(), "первый"_a);
  EXPECT_EQ(ServerText(901), "первый"_a);
}

TEST_F(BlobFieldsTest, WritingOutsideEditIsRefused) {
  std::unique_ptr<TStream> stream;
  EXPECT_THROW(stream.reset(ds->CreateBlobStream(T(), TBlobStreamMode::bmWrite)), ETRMError);
}

// A position before the start holds no bytes: reading there gives none and
// writing there is refused, so the value and the memory around it stay whole.
TEST_F(BlobFieldsTest, PositionBeforeTheStartReadsAndWritesNothing) {
  for (Word origin : {soFromBeginning, soFromCurrent, soFromEnd}) {
    SCOPED_TRACE("origin " + std::to_string(origin));
    ds->First();
    ds->Edit();
    {
      std::unique_ptr<TStream> stream(ds->CreateBlobStream(T(), TBlobStreamMode::bmReadWrite));
      const Int64 size = stream->Size();
      // The size is part of the offset so that the target is negative from the end too: size -
      // (size + 64) = -64. The 32 bytes read from there would end at -32, still before the value.
      EXPECT_LT(stream->Seek(-(size + 64), origin), 0);
      char bytes[32] = {};
      EXPECT_EQ(stream->Read(bytes, sizeof bytes), 0);
      // The five Cyrillic letters take 10 bytes in UTF-8. Write reports the refusal by its count,
      // WriteBuffer by an exception.
      EXPECT_EQ(stream->Write("чужое", 10), 0);
      EXPECT_THROW(stream->WriteBuffer("чужое", 10), EWriteError);
      EXPECT_EQ(stream->Size(), size);
    }
    // The stream is already destroyed by the inner scope when the record is posted.
    ds->Post();
    EXPECT_EQ(T()->AsString(), "первый"_a);
    EXPECT_EQ(ServerText(901), "первый"_a);
  }
}

// With room for two loaded values, the first of three memos read gives up
// its buffers and still reads whole when it is read again.
TEST_F(BlobFieldsTest, RecentStreamsKeepTheirValuesWithinTheLimit) {
  Exec("insert into ALLTYPES (NMR, T) values (903, '" + AnsiString(20000, 'c') + "')");
  ds->Close();
  // The limit is set while the dataset is closed, so the reopened one loads its memos under it
  // from the first row.
  ds->CacheModelOptions()->BlobCacheLimit = 2;
  OpenWith("select NMR, T from ALLTYPES where NMR in (901, 902, 903) order by NMR");
  std::vector<AnsiString> first;
  for (; !ds->Eof(); ds->Next())
    first.push_back(T()->AsString());
  std::vector<AnsiString> again;
  for (ds->First(); !ds->Eof(); ds->Next())
    again.push_back(T()->AsString());
  EXPECT_EQ(again, first);
  // Equal passes alone would not show a value cut short both times, so the longest memo's length
  // is checked as well.
  EXPECT_EQ(first.back().size(), 20000u);
  Exec("delete from ALLTYPES where NMR = 903");
}

TEST_F(BlobFieldsTest, OldValueReadsThePreEditContents) {
  ds->Edit();
  {
    std::unique_ptr<TStream> stream(ds->CreateBlobStream(T(), TBlobStreamMode::bmWrite));
    // Three bytes replace the whole memo: the field then reads "new", with no tail of the longer
    // old text.
    stream->Write("new", 3);
  }
  EXPECT_EQ(T()->AsString(), "new");
  EXPECT_EQ(static_cast<AnsiString>(T()->OldValue()), "первый"_a);
  ds->Cancel();
}

TEST_F(BlobFieldsTest, ReadingReportsItsProgress) {
  Exec("update ALLTYPES set T = '" + AnsiString(5000, 'x') + "' where NMR = 902");
  // Row 902 was changed behind the dataset, so it is reopened to see the new 5000 bytes.
  ds->Close();
  std::vector<std::pair<Integer, Integer>> seen;
  ds->OnReadBlobField = [&](TBlobField*, Integer total, Integer done, bool&) {
    seen.emplace_back(total, done);
  };
  ds->Open();
  ds->Next();
  std::unique_ptr<TStream> stream(ds->CreateBlobStream(T(), TBlobStreamMode::bmRead));
  EXPECT_EQ(stream->Size(), 5000);
  EXPECT_FALSE(seen.empty());
  // A failed EXPECT does not stop the test, and back() on an empty vector is undefined.
  if (!seen.empty()) {
    EXPECT_EQ(seen.back().first, 5000);
  }
}
