// Blob values of a buffered dataset kept in local swap files: a memo read
// once is served from its file the next time, a file that no longer matches
// the server's blob falls back to the server, and the check after connect
// removes files whose blob is gone.
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <thread>

#include "db/client/TRMBlobSwap.h"
#include "db/dataset/DataSetProps.h"
#include "platform/runtime/SysUtils.h"
#include "tests/db/dataset/DataSetFixture.h"

class BlobSwapDataSetTest : public DataSetTest {
 protected:
  static void SetUpTestSuite() {
    CreateSuiteDatabase("blobswapds.fdb",
                        "create table NOTES (NMR integer not null primary key,\n"
                        "  BODY blob sub_type text);\n"
                        "create table NOKEY (NMR integer, BODY blob sub_type text);\n");
  }

  void SetUp() override {
    DataSetTest::SetUp();
    swapPath = AnsiString(swapDir.path().toStdString()) + "/";
    TBlobSwapSupport* swap = BlobSwapSupport(db.get());
    swap->Active = true;
    swap->SwapDir = swapPath;
    db->AfterSaveBlobToSwap = [this](const AnsiString&, const AnsiString&,
                                     const std::vector<Variant>&, const AnsiString& fileName) {
      ++saves;
      lastFile = fileName;
    };
    db->AfterLoadBlobFromSwap = [this](const AnsiString&, const AnsiString&,
                                       const std::vector<Variant>&, const AnsiString&) { ++loads; };
    Exec("delete from NOTES");
    Exec("insert into NOTES values (1, '" + "первая запись"_a + "')");
    tr->CommitRetaining();
  }

  // Opens a fresh dataset over the row and reads its memo.
  AnsiString ReadBody(const AnsiString& table = "NOTES") {
    TTRMDataSet ds;
    ds.SetDatabase(db.get());
    ds.SetTransaction(tr.get());
    ds.SelectSQL()->SetText("select NMR, BODY from " + table + " where NMR = 1");
    ds.Open();
    return ds.FieldByName("BODY")->AsString();
  }

  AnsiString SwapFile() const { return swapPath + "NOTES/BODY/1.blb"; }

  // Replaces the stored value's bytes in place, keeping the header.
  void OverwriteStoredValue(const AnsiString& bytes) {
    TFileStream file(SwapFile(), fmOpenReadWrite);
    file.Seek(-static_cast<Int64>(bytes.size()), soFromEnd);
    file.WriteBuffer(bytes.data(), static_cast<LongInt>(bytes.size()));
  }

  QTemporaryDir swapDir;
  AnsiString swapPath;
  Integer saves = 0;
  Integer loads = 0;
  AnsiString lastFile;
};

TEST_F(BlobSwapDataSetTest, SecondReadIsServedFromTheSwapFile) {
  EXPECT_EQ(ReadBody(), "первая запись"_a);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(loads, 0);
  ASSERT_TRUE(FileExists(SwapFile())) << lastFile;

  // The file, not the server, answers the next read: a value changed in
  // the file (same length) is what the dataset shows.
  OverwriteStoredValue("ЗАПИСЬ"_a);
  EXPECT_EQ(ReadBody(), "первая ЗАПИСЬ"_a);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(saves, 1);
}

TEST_F(BlobSwapDataSetTest, ChangedOrDamagedFilesFallBackToTheServer) {
  ReadBody();
  ASSERT_TRUE(FileExists(SwapFile()));

  // A new value on the server has a new blob id: the old file is not used
  // and is replaced by the new value's.
  Exec("update NOTES set BODY = '" + "вторая запись"_a + "' where NMR = 1");
  tr->CommitRetaining();
  EXPECT_EQ(ReadBody(), "вторая запись"_a);
  EXPECT_EQ(loads, 0);
  EXPECT_EQ(saves, 2);
  EXPECT_EQ(ReadBody(), "вторая запись"_a);
  EXPECT_EQ(loads, 1);

  struct TDamage {
    const char* name;
    AnsiString contents;
  };
  const TDamage damages[] = {
      {"foreign signature", "TRM$BLOB_HEAD plus some bytes"},
      {"empty file", ""},
      {"cut header", AnsiString(BlobSwapSignature) + "\x01"},
  };
  for (const TDamage& damage : damages) {
    SCOPED_TRACE(damage.name);
    {
      TFileStream file(SwapFile(), fmCreate);
      if (!damage.contents.empty())
        file.WriteBuffer(damage.contents.data(), static_cast<LongInt>(damage.contents.size()));
    }
    const Integer loadsBefore = loads;
    EXPECT_EQ(ReadBody(), "вторая запись"_a);
    EXPECT_EQ(loads, loadsBefore);
    // The damaged file was dropped and the server's value saved again.
    EXPECT_EQ(ReadBody(), "вторая запись"_a);
    EXPECT_EQ(loads, loadsBefore + 1);
  }
}

TEST_F(BlobSwapDataSetTest, RefusedLoadsReadTheServerAndInactiveSupportLeavesFilesAlone) {
  ReadBody();
  OverwriteStoredValue("ЗАПИСЬ"_a);
  bool refuse = true;
  db->BeforeLoadBlobFromSwap = [&](const AnsiString&, const AnsiString&,
                                   const std::vector<Variant>&, AnsiString&,
                                   bool& canLoad) { canLoad = !refuse; };
  // The file is not used (nor deleted as damaged); the value read from the
  // server is saved over it.
  EXPECT_EQ(ReadBody(), "первая запись"_a);
  EXPECT_EQ(loads, 0);
  EXPECT_EQ(saves, 2);

  refuse = false;
  OverwriteStoredValue("ЗАПИСЬ"_a);
  BlobSwapSupport(db.get())->Active = false;
  EXPECT_EQ(ReadBody(), "первая запись"_a);
  EXPECT_EQ(loads, 0);
  EXPECT_EQ(saves, 2);
  BlobSwapSupport(db.get())->Active = true;
  EXPECT_EQ(ReadBody(), "первая ЗАПИСЬ"_a);
  EXPECT_EQ(loads, 1);
}

TEST_F(BlobSwapDataSetTest, ValuesOfTablesWithoutKeyAreNotSwapped) {
  Exec("insert into NOKEY values (1, '" + "без ключа"_a + "')");
  EXPECT_EQ(ReadBody("NOKEY"), "без ключа"_a);
  EXPECT_EQ(saves, 0);
  EXPECT_TRUE(QDir(swapDir.path()).isEmpty());
}

namespace {

bool ValidationRunning() {
  std::lock_guard guard(DatabaseListLock());
  for (TTRMDatabase* database : DatabaseList())
    if (database->Name() == "dbValidateBlobCache")
      return true;
  return false;
}

}  // namespace

TEST_F(BlobSwapDataSetTest, ConnectingRemovesStaleSwapFiles) {
  ReadBody();
  ASSERT_TRUE(FileExists(SwapFile()));
  {
    TFileStream foreign(swapPath + "NOTES/BODY/2.blb", fmCreate);
    foreign.WriteBuffer("not a swap file", 15);
  }
  {
    // A swap file of a blob the server does not have.
    TBlobSwapHeader header;
    header.BlobID = {0x7fff, 0x7fffff};
    TFileStream missing(swapPath + "NOTES/3.blb", fmCreate);
    WriteBlobSwapFile(&missing, header, "gone", 4);
  }
  tr->Commit();

  db->Close();
  db->Open();
  // The check runs on a thread of its own with a connection of its own;
  // wait until that connection is gone.
  auto stale = [&] {
    return FileExists(swapPath + "NOTES/BODY/2.blb") || FileExists(swapPath + "NOTES/3.blb");
  };
  for (int i = 0; i < 3000 && (stale() || ValidationRunning()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(ValidationRunning());
  EXPECT_FALSE(stale());
  EXPECT_TRUE(FileExists(SwapFile()));
}
