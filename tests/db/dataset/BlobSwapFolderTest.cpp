// The swap folder as a programmer names it: without a closing separator,
// a value is still kept in its file, served from it and checked after
// connect.
#include <QDir>
#include <QTemporaryDir>

#include <memory>

#include "db/client/TRMBlobSwap.h"
#include "db/dataset/DataSetProps.h"
#include "platform/runtime/SysUtils.h"
#include "tests/db/dataset/DataSetFixture.h"
#include "tests/support/WaitUntil.h"

// The single test points the swap support at a folder named without a final slash and reads one
// memo twice. A counter raised on each load from a swap file shows which read the file answered. A
// foreign file is then put beside the good one, and a reconnect must remove only the foreign one.
class BlobSwapFolderTest : public DataSetTest {
 protected:
  static void SetUpTestSuite() {
    CreateSuiteDatabase("blobswapfolder.fdb",
                        "create table NOTES (NMR integer not null primary key,\n"
                        "  BODY blob sub_type text);\n"
                        "insert into NOTES values (1, 'first note');\n");
  }
};

TEST_F(BlobSwapFolderTest, AFolderWithoutClosingSeparatorHoldsTheFiles) {
  QTemporaryDir dir;
  const AnsiString folder = AnsiString(dir.path().toStdString()) + "/swap";
  ASSERT_TRUE(QDir().mkpath(dir.path() + "/swap"));
  TBlobSwapSupport* swap = BlobSwapSupport(db.get());
  swap->Active = true;
  swap->SwapDir = folder;
  Integer loads = 0;
  db->AfterLoadBlobFromSwap = [&](const AnsiString&, const AnsiString&, const std::vector<Variant>&,
                                  const AnsiString&) { ++loads; };
  // Each call uses a new dataset, so the second read cannot be answered from the first one's
  // buffers.
  auto read = [&] {
    TTRMDataSet ds;
    ds.SetDatabase(db.get());
    ds.SetTransaction(tr.get());
    ds.SelectSQL()->SetText("select NMR, BODY from NOTES where NMR = 1");
    ds.Open();
    return ds.FieldByName("BODY")->AsString();
  };
  EXPECT_EQ(read(), "first note");
  EXPECT_EQ(read(), "first note");
  // The first read finds no file and goes to the server; only the second one counts.
  EXPECT_EQ(loads, 1);
  // The path is table, field, then key value. Joined without a separator, it would begin with
  // "swapNOTES" beside the folder.
  const AnsiString file = folder + "/NOTES/BODY/1.blb";
  EXPECT_TRUE(FileExists(file));

  // A foreign file goes at the next connect.
  {
    TFileStream foreign(folder + "/NOTES/BODY/2.blb", fmCreate);
    foreign.WriteBuffer("not a swap file", 15);
  }
  tr->Commit();
  db->Close();
  db->Open();
  tr->StartTransaction();
  // The check after connect runs in the background, so the removal is waited for.
  EXPECT_TRUE(WaitUntil("the foreign swap file to be removed",
                        [&] { return !FileExists(folder + "/NOTES/BODY/2.blb"); }));
  EXPECT_TRUE(FileExists(file));
}
