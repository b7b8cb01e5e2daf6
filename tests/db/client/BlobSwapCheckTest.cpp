// The check of stale blob swap files seen from the server: the check's own
// attachment, for each connection that starts one, ends when the check is
// done, while the connections stay open and before any later connect.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>

#include "db/client/TRMBlobSwap.h"
#include "db/client/TRMQuery.h"
#include "platform/runtime/SysUtils.h"
#include "tests/support/ConnectedFixture.h"
#include "tests/support/WaitUntil.h"

namespace {

struct TCheckedSwapFolder : IBlobSwapSettings {
  explicit TCheckedSwapFolder(AnsiString path) : Path(std::move(path)) {}
  AnsiString Path;
  AnsiString SwapPath() const override { return Path; }
  Integer MinSizeToSwap() const override { return 0; }
};

}  // namespace

TEST(BlobSwapCheck, TheCheckLeavesTheServerWhenDoneForEachConnection) {
  TestServer* server = nullptr;
  ASSERT_TRUE(StartTestServer(server));
  static const std::string served =
      server->CreateDatabase("swapcheck.fdb",
                             "create table DOCS (NMR integer not null primary key, BODY blob);\n"
                             "insert into DOCS values (1, 'stored text');");
  const std::string connection = server->ConnectionString(served);
  QTemporaryDir dir;
  const AnsiString root = AnsiString(dir.path().toStdString()) + "/";
  auto connect = [&](TTRMDatabase& db, bool swap) {
    SetTestLogin(db);
    db.SynchronizeTime = false;
    db.SetDBName(connection.c_str());
    if (swap)
      db.SetBlobSwapSettings(std::make_unique<TCheckedSwapFolder>(root));
    db.Open();
  };

  ISC_QUAD id{};
  TTRMDatabase first;
  connect(first, false);
  {
    TTRMTransaction tr;
    tr.SetDefaultDatabase(&first);
    tr.StartTransaction();
    TTRMQuery query;
    query.SetDatabase(&first);
    query.SetTransaction(&tr);
    query.SetSQLText("select BODY from DOCS where NMR = 1");
    query.ExecQuery();
    id = query.Fields(0)->AsQuad();
    query.Close();
    tr.Commit();
  }
  first.Close();
  ASSERT_TRUE(QDir().mkpath(dir.path() + "/DOCS/BODY"));
  TBlobSwapHeader header;
  header.BlobID = id;
  for (Integer key = 1; key <= 1500; ++key) {
    TFileStream file(root + "DOCS/BODY/" + IntToStr(key) + ".blb", fmCreate);
    WriteBlobSwapFile(&file, header, "stored text", 11);
  }
  // The server's count with none of ours (the asking service's own may be in it).
  const int base = server->AttachmentCount();
  ASSERT_GE(base, 0);

  // Two connections at once, each starting a check.
  connect(first, true);
  TTRMDatabase second;
  connect(second, true);
  EXPECT_TRUE(WaitUntil(
      "only the two connections attached once the checks are done",
      [&] { return server->AttachmentCount() == base + 2; }, std::chrono::milliseconds(60000)))
      << server->AttachmentCount() << " attachments";
  EXPECT_TRUE(FileExists(root + "DOCS/BODY/1500.blb"));

  // The first closes while a new check of it runs.
  first.Close();
  connect(first, true);
  first.Close();
  second.Close();
  EXPECT_TRUE(WaitUntil(
      "no attachment once the connections closed and the checks ended",
      [&] { return server->AttachmentCount() == base; }, std::chrono::milliseconds(60000)))
      << server->AttachmentCount() << " attachments";
  EXPECT_TRUE(FileExists(root + "DOCS/BODY/1.blb"));
}
