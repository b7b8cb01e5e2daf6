// The check of stale blob swap files seen from the server: the check's own
// attachment, for each connection that starts one, ends when the check is
// done, while the connections stay open and before any later connect.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

#include "db/client/TRMBlobStream.h"
#include "db/client/TRMBlobSwap.h"
#include "db/client/TRMQuery.h"
#include "platform/runtime/Cp1251Literal.h"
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

// The attachments to the database of `observer` other than its own, as the
// server's monitoring tables show them.
Integer OtherAttachments(TTRMDatabase& observer) {
  TTRMTransaction tr;
  tr.SetDefaultDatabase(&observer);
  tr.StartTransaction();
  TTRMQuery query;
  query.SetDatabase(&observer);
  query.SetTransaction(&tr);
  query.SetSQLText(
      "select count(*) from mon$attachments where mon$attachment_id <> current_connection"
      " and mon$system_flag = 0");
  query.ExecQuery();
  const Integer count = query.Fields(0)->AsInteger();
  query.Close();
  tr.Commit();
  return count;
}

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
  TTRMDatabase observer;
  connect(observer, false);
  ASSERT_EQ(OtherAttachments(observer), 0);

  // Two connections at once, each starting a check.
  connect(first, true);
  TTRMDatabase second;
  connect(second, true);
  EXPECT_TRUE(WaitUntil(
      "only the two connections attached once the checks are done",
      [&] { return OtherAttachments(observer) == 2; }, std::chrono::milliseconds(60000)))
      << OtherAttachments(observer) << " attachments";
  EXPECT_TRUE(FileExists(root + "DOCS/BODY/1500.blb"));

  // The first closes while a new check of it runs.
  first.Close();
  connect(first, true);
  first.Close();
  second.Close();
  EXPECT_TRUE(WaitUntil(
      "no attachment once the connections closed and the checks ended",
      [&] { return OtherAttachments(observer) == 0; }, std::chrono::milliseconds(60000)))
      << OtherAttachments(observer) << " attachments";
  EXPECT_TRUE(FileExists(root + "DOCS/BODY/1.blb"));
}

// A table and a field of Cyrillic names: the value is kept in a swap file
// under their folders, loaded from it on the next read, and kept by the
// check of a later connect.
TEST(BlobSwapCheck, FilesOfCyrillicNamesAreLoadedAndKept) {
  TestServer* server = nullptr;
  ASSERT_TRUE(StartTestServer(server));
  static const std::string served = server->CreateDatabase(
      "swapnames.fdb",
      "create table \"Документы\" (\"Номер\" integer not null primary key, \"Текст\" blob);\n"
      "insert into \"Документы\" values (1, 'stored text');");
  QTemporaryDir dir;
  const AnsiString root = AnsiString(dir.path().toStdString()) + "/";
  TTRMDatabase db;
  SetTestLogin(db);
  db.SynchronizeTime = false;
  db.SetDBName(server->ConnectionString(served).c_str());
  db.SetBlobSwapSettings(std::make_unique<TCheckedSwapFolder>(root));
  Integer loads = 0;
  db.AfterLoadBlobFromSwap = [&](const AnsiString&, const AnsiString&, const std::vector<Variant>&,
                                 const AnsiString&) { ++loads; };
  auto read = [&] {
    TTRMTransaction tr;
    tr.SetDefaultDatabase(&db);
    tr.StartTransaction();
    TTRMQuery query;
    query.SetDatabase(&db);
    query.SetTransaction(&tr);
    query.SetSQLText("select \"Текст\" from \"Документы\" where \"Номер\" = 1"_a);
    query.ExecQuery();
    const ISC_QUAD id = query.Fields(0)->AsQuad();
    query.Close();
    TTRMBlobStream stream(0, nullptr, "Документы"_a, "Текст"_a, {Variant(1)});
    stream.SetDatabase(&db);
    stream.SetTransaction(&tr);
    stream.SetBlobID(id);
    return stream.ReadAll();
  };
  const AnsiString file = root + "Документы/Текст/1.blb"_a;

  db.Open();
  EXPECT_EQ(read(), "stored text");
  EXPECT_TRUE(FileExists(file));
  EXPECT_EQ(read(), "stored text");
  EXPECT_EQ(loads, 1);
  db.Close();

  db.Open();  // the check of this connect runs
  EXPECT_TRUE(
      WaitUntil("the check of the connect to end", [&] { return OtherAttachments(db) == 0; }));
  EXPECT_TRUE(FileExists(file));
  EXPECT_EQ(read(), "stored text");
  EXPECT_EQ(loads, 2);
  db.Close();
}

// A program on the embedded engine (a local database file) that ends while
// the check of its swap files runs ends cleanly, every time.
TEST(BlobSwapCheck, AProgramOnALocalFileEndsCleanlyWhileItsFilesAreChecked) {
  TestDatabase files;
  const std::string local =
      files.Create("swaplocal.fdb",
                   "create table DOCS (NMR integer not null primary key, BODY blob);\n"
                   "insert into DOCS values (1, 'stored text');");
  ISC_QUAD id{};
  {
    TTRMDatabase db;
    OpenTestConnection(db, local);
    TTRMTransaction tr;
    tr.SetDefaultDatabase(&db);
    tr.StartTransaction();
    TTRMQuery query;
    query.SetDatabase(&db);
    query.SetTransaction(&tr);
    query.SetSQLText("select BODY from DOCS where NMR = 1");
    query.ExecQuery();
    id = query.Fields(0)->AsQuad();
    query.Close();
    tr.Commit();
    db.Close();
  }
  QTemporaryDir dir;
  const AnsiString root = AnsiString(dir.path().toStdString()) + "/";
  ASSERT_TRUE(QDir().mkpath(dir.path() + "/DOCS/BODY"));
  TBlobSwapHeader header;
  header.BlobID = id;
  for (Integer key = 1; key <= 3000; ++key) {
    TFileStream file(root + "DOCS/BODY/" + IntToStr(key) + ".blb", fmCreate);
    WriteBlobSwapFile(&file, header, "stored text", 11);
  }
  for (int run = 1; run <= 16; ++run) {
    SCOPED_TRACE(run);
    QProcess program;
    program.start(BLOBSWAP_EXIT, {QString::fromStdString(local), kTestUser, kTestPassword,
                                  QString::fromStdString(root)});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.readAllStandardOutput(), "connected\n");
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit)
        << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
  }
  EXPECT_TRUE(FileExists(root + "DOCS/BODY/3000.blb"));
}
