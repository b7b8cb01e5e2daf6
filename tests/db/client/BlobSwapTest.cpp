/*
 * Checks the swap files that keep blob values on disk: their byte layout, the refusal of files
 * that do not match, their names, and the background check that deletes stale ones. The first
 * tests work in memory, writing a sample file and reading it against an expected header. Later
 * ones use a database, because a file is tied to a blob id and to the length the server reports.
 * The last two cover a disk that runs full while a file is written and a program that ends while
 * its files are being checked.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <functional>

#include "db/client/TRMBlobStream.h"
#include "db/client/TRMBlobSwap.h"
#include "db/client/TRMQuery.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/SysUtils.h"
#include "tests/app/FileSizeLimit.h"
#include "tests/support/ConnectedFixture.h"
#include "tests/support/TimeFactor.h"

namespace {

// The two halves of the id differ, so a swap of them would show in the bytes, and the key text
// holds a Cyrillic letter so that its length is checked in the program's own encoding.
TBlobSwapHeader SampleHeader() {
  TBlobSwapHeader header;
  header.BlobID = {0x81, 0x12345678};
  header.ValueLength = 5;
  header.KeyCount = 2;
  header.TableName = "DOCS";
  header.FieldName = "BODY";
  header.KeyText = "12_"_a + "Ъ"_a;
  return header;
}

AnsiString SampleFile() {
  TMemoryStream stream;
  WriteBlobSwapFile(&stream, SampleHeader(), "hello", 5);
  return AnsiString(stream.Bytes());
}

// Writing leaves the stream at its end and nothing rewinds it here, so ReadBlobSwapFile has to
// start from the beginning by itself. An empty text skips the write and gives a stream of size
// zero.
bool Accepts(const AnsiString& bytes, const TBlobSwapHeader& expected, std::vector<char>& value) {
  TMemoryStream stream;
  if (!bytes.empty())
    stream.WriteBuffer(bytes.data(), static_cast<LongInt>(bytes.size()));
  return ReadBlobSwapFile(&stream, expected, value);
}

// Overwrites four bytes in the machine's byte order, which has to be little-endian to match the
// layout. There is no range check, so offset + 4 must lie within bytes.
void PutInt32(AnsiString& bytes, size_t offset, uint32_t value) {
  std::memcpy(bytes.data() + offset, &value, 4);
}

// Offsets of the length fields of the sample file.
constexpr size_t kTableLength = 33;
constexpr size_t kFieldLength = 41;
constexpr size_t kKeyLength = 49;

}  // namespace

TEST(BlobSwapFile, WritesTheLayoutAndReadsItBack) {
  const AnsiString bytes = SampleFile();
  const AnsiString key = "12_"_a + "Ъ"_a;
  ASSERT_EQ(bytes.size(), 53 + key.size() + 5);
  EXPECT_EQ(bytes.substr(0, 13), "TRM$BLOB_BODY");
  // These 24 bytes run from offset 13 to 37: version 1, the high and low halves of the id, value
  // length 5, key count 2 and the length 4 of "DOCS", each with its lowest byte first.
  const unsigned char head[] = {1, 0, 0, 0, 0x81, 0, 0, 0, 0x78, 0x56, 0x34, 0x12,
                                5, 0, 0, 0, 2,    0, 0, 0, 4,    0,    0,    0};
  EXPECT_EQ(bytes.substr(13, sizeof head),
            AnsiString(reinterpret_cast<const char*>(head), sizeof head));
  EXPECT_EQ(bytes.substr(37, 4), "DOCS");
  EXPECT_EQ(bytes.substr(45, 4), "BODY");
  EXPECT_EQ(bytes.substr(53, key.size()), key);
  EXPECT_EQ(bytes.substr(bytes.size() - 5), "hello");

  std::vector<char> value;
  ASSERT_TRUE(Accepts(bytes, SampleHeader(), value));
  EXPECT_EQ(AnsiString(value.begin(), value.end()), "hello");

  TMemoryStream empty;
  // An empty value produces no file content at all, not even a header.
  WriteBlobSwapFile(&empty, SampleHeader(), "", 0);
  EXPECT_EQ(empty.Size(), 0);
}

// Every damaged, truncated or foreign file is refused; none crashes or
// allocates what a length field claims.
TEST(BlobSwapFile, RefusesDamagedFiles) {
  // A case may change the file, the expected header or both. Changing both is needed where a plain
  // mismatch would refuse the file before the check in question is reached.
  struct Case {
    const char* name;
    std::function<void(AnsiString&, TBlobSwapHeader&)> damage;
  };
  const Case cases[] = {
      {"foreign signature", [](AnsiString& b, TBlobSwapHeader&) { b[3] = 'X'; }},
      {"version 2", [](AnsiString& b, TBlobSwapHeader&) { PutInt32(b, 13, 2); }},
      {"other blob id", [](AnsiString&, TBlobSwapHeader& h) { h.BlobID.gds_quad_low++; }},
      {"other server length", [](AnsiString&, TBlobSwapHeader& h) { h.ValueLength = 6; }},
      {"value length past the end",
       [](AnsiString& b, TBlobSwapHeader& h) {
         // The header expects the same huge length, so the comparison passes and the file must be
         // refused because it is too short for it.
         PutInt32(b, 25, 0x7FFFFFF0);
         h.ValueLength = 0x7FFFFFF0;
       }},
      {"negative value length",
       [](AnsiString& b, TBlobSwapHeader& h) {
         // 0xFFFFFFFF reads as -1 in a signed field, which the header expects as well, so equality
         // alone must not be enough.
         PutInt32(b, 25, 0xFFFFFFFF);
         h.ValueLength = -1;
       }},
      {"other key count", [](AnsiString&, TBlobSwapHeader& h) { h.KeyCount = 1; }},
      {"table name length past the end",
       [](AnsiString& b, TBlobSwapHeader&) { PutInt32(b, kTableLength, 0x7FFFFFFF); }},
      {"negative table name length",
       [](AnsiString& b, TBlobSwapHeader&) { PutInt32(b, kTableLength, 0x80000000); }},
      {"other table", [](AnsiString&, TBlobSwapHeader& h) { h.TableName = "DOCS2"; }},
      {"other field", [](AnsiString&, TBlobSwapHeader& h) { h.FieldName = "NOTE"; }},
      {"field name length past the end",
       [](AnsiString& b, TBlobSwapHeader&) { PutInt32(b, kFieldLength, 0x40000000); }},
      {"key text length past the end",
       [](AnsiString& b, TBlobSwapHeader&) { PutInt32(b, kKeyLength, 0x7FFFFFFF); }},
      {"other key text", [](AnsiString&, TBlobSwapHeader& h) { h.KeyText = "12_B"; }},
      {"value cut short", [](AnsiString& b, TBlobSwapHeader&) { b.pop_back(); }},
      {"empty file", [](AnsiString& b, TBlobSwapHeader&) { b.clear(); }},
  };
  for (const Case& c : cases) {
    AnsiString bytes = SampleFile();
    TBlobSwapHeader expected = SampleHeader();
    c.damage(bytes, expected);
    // The marker shows that a refused read leaves the caller's value as it was.
    std::vector<char> value{'x'};
    EXPECT_FALSE(Accepts(bytes, expected, value)) << c.name;
    EXPECT_EQ(value, std::vector<char>{'x'}) << c.name;
  }
  const AnsiString whole = SampleFile();
  // Tries each proper prefix of a valid file, from no bytes to one byte short, so a cut is met
  // inside every field and at the borders between them.
  for (size_t length = 0; length < whole.size(); ++length) {
    std::vector<char> value;
    EXPECT_FALSE(Accepts(whole.substr(0, length), SampleHeader(), value)) << length;
  }
}

// Such a file is accepted for DOCS and BODY although it names neither; id, length, key count and
// key text agree with the expected header here. The database tests below rely on this form when
// they write headers holding just an id.
TEST(BlobSwapFile, StoredNamesOfLengthZeroMatchAnyName) {
  TBlobSwapHeader stored = SampleHeader();
  stored.TableName.clear();
  stored.FieldName.clear();
  TMemoryStream stream;
  WriteBlobSwapFile(&stream, stored, "hello", 5);
  std::vector<char> value;
  EXPECT_TRUE(ReadBlobSwapFile(&stream, SampleHeader(), value));
}

TEST(BlobSwapFile, NamesFollowTableFieldAndKey) {
  EXPECT_EQ(BlobSwapKeyText({Variant(12), Variant(AnsiString("A"))}), "12_A");
  EXPECT_EQ(BlobSwapKeyText({Variant(7)}), "7");
  EXPECT_EQ(BlobSwapKeyText({}), "");
  EXPECT_EQ(BlobSwapFileName("/swap/", "DOCS", "BODY", "12_A"), "/swap/DOCS\\BODY\\12_A.blb");
  // Parts that would lead out of the swap folder are not swapped at all.
  for (const char* key : {"..\\..\\etc\\passwd", "../x", "..", "a/b"})
    EXPECT_EQ(BlobSwapFileName("/swap/", "DOCS", "BODY", key), "") << key;
  // The table and field names are held to the same rule as the key, and an empty part also gives
  // no file name. Callers must take an empty result as "do not swap".
  EXPECT_EQ(BlobSwapFileName("/swap/", "..", "BODY", "1"), "");
  EXPECT_EQ(BlobSwapFileName("/swap/", "DOCS", "", "1"), "");
}

class BlobSwapValidation : public ConnectedTest {
 protected:
  static void SetUpTestSuite() {
    CreateSuiteDatabase("blobswap.fdb",
                        "create table DOCS (NMR integer not null primary key, BODY blob,\n"
                        "  PACKED blob);\n"
                        "insert into DOCS values (1, 'stored text', 'abc');\n");
  }
};

TEST_F(BlobSwapValidation, DeletesForeignFilesAndFilesOfMissingBlobs) {
  TTRMQuery query;
  query.SetDatabase(db.get());
  query.SetTransaction(tr.get());
  query.SetSQLText("select BODY from DOCS where NMR = 1");
  query.ExecQuery();
  const ISC_QUAD id = query.Fields(0)->AsQuad();
  query.Close();

  QTemporaryDir dir;
  const AnsiString root = AnsiString(dir.path().toStdString()) + "/";
  ASSERT_TRUE(QDir().mkpath(dir.path() + "/DOCS/BODY"));
  // Writes a file whose header names the blob alone, which is enough for the check. The stream is
  // closed on return, so the content is complete before the thread starts.
  auto write = [&](const AnsiString& name, ISC_QUAD blob) {
    TBlobSwapHeader header;
    header.BlobID = blob;
    TFileStream file(root + name, fmCreate);
    WriteBlobSwapFile(&file, header, "stored text", 11);
  };
  write("DOCS/BODY/1.blb", id);
  // Adding 100000 to the low half gives an id with no blob behind it in this small database. The
  // .txt file gets the same id and must survive, which shows that the extension decides what is
  // examined.
  write("DOCS/BODY/2.blb", {id.gds_quad_high, id.gds_quad_low + 100000});
  write("DOCS/BODY/3.txt", {id.gds_quad_high, id.gds_quad_low + 100000});
  {
    TFileStream foreign(root + "DOCS/4.blb", fmCreate);
    // The text shares its first nine characters with the real signature, TRM$BLOB_BODY, so a
    // comparison of the beginning alone would take it for a swap file.
    foreign.WriteBuffer("TRM$BLOB_HEAD and more", 22);
  }
  { TFileStream empty(root + "5.blb", fmCreate); }

  TValidateBlobCacheThread thread(db.get(), root);
  thread.Start();
  // The thread must be finished before the files are looked at, and FatalException would hold an
  // exception that ended it early.
  thread.WaitFor();
  EXPECT_FALSE(thread.FatalException());

  EXPECT_TRUE(FileExists(root + "DOCS/BODY/1.blb"));
  EXPECT_FALSE(FileExists(root + "DOCS/BODY/2.blb"));
  EXPECT_TRUE(FileExists(root + "DOCS/BODY/3.txt"));
  // This file and the empty one lie above the field folder, in the table folder and in the root,
  // so the check has to look at those levels too.
  EXPECT_FALSE(FileExists(root + "DOCS/4.blb"));
  EXPECT_FALSE(FileExists(root + "5.blb"));
}

// A blob stream writes its value as a swap file and takes it back only for
// the same blob, length, table, field and key; the file holds the value as
// the server stores it, through the connection's blob filter.
TEST_F(BlobSwapValidation, BlobStreamsWriteAndCheckSwapFiles) {
  // Reversing is its own inverse, so one function serves both directions: the server holds "abc"
  // and a reader gets "cba". A mix-up of stored and filtered bytes would show at once.
  auto flip = [](std::vector<char>& bytes) { std::reverse(bytes.begin(), bytes.end()); };
  RegisterBlobFilter(db.get(), -1, flip, flip);
  TTRMQuery query;
  query.SetDatabase(db.get());
  query.SetTransaction(tr.get());
  query.SetSQLText("select PACKED from DOCS where NMR = 1");
  query.ExecQuery();
  const ISC_QUAD id = query.Fields(0)->AsQuad();
  query.Close();
  auto stream = [&](const std::vector<Variant>& keys) {
    auto s = std::make_unique<TTRMBlobStream>(0, nullptr, "DOCS", "PACKED", keys);
    s->SetDatabase(db.get());
    s->SetTransaction(tr.get());
    s->SetSubType(-1);  // the filter's subtype, whatever the column's
    s->SetBlobID(id);
    return s;
  };

  TMemoryStream file;
  auto source = stream({Variant(1)});
  source->SaveToStream(&file, true);
  EXPECT_EQ(source->ReadAll(), "cba");
  TBlobSwapHeader expected;
  expected.BlobID = id;
  expected.ValueLength = 3;
  expected.KeyCount = 1;
  expected.TableName = "DOCS";
  expected.FieldName = "PACKED";
  expected.KeyText = "1";
  std::vector<char> stored;
  ASSERT_TRUE(ReadBlobSwapFile(&file, expected, stored));
  EXPECT_EQ(AnsiString(stored.begin(), stored.end()), "abc");

  auto target = stream({Variant(1)});
  EXPECT_FALSE(target->LoadFromStream(&file, true));  // the server's length is not known yet
  // Asking for the size fetches the length from the server, and the same LoadFromStream that was
  // refused before now succeeds. Without a known length a file cannot be compared with the blob.
  EXPECT_EQ(target->Size(), 3);
  ASSERT_TRUE(target->LoadFromStream(&file, true));
  EXPECT_TRUE(target->LoadedFromSwap());
  EXPECT_EQ(target->ReadAll(), "cba");

  auto otherKey = stream({Variant(2)});
  // The size is asked for first so that the refusal comes from the key, "2" against the stored
  // "1", and not from an unknown length.
  otherKey->Size();
  EXPECT_FALSE(otherKey->LoadFromStream(&file, true));
  EXPECT_FALSE(otherKey->LoadedFromSwap());
}

namespace {

// Swap settings with a fixed folder and a lower size limit of zero, so that no value is too small
// to be swapped.
struct TSwapFolder : IBlobSwapSettings {
  explicit TSwapFolder(AnsiString path) : Path(std::move(path)) {}
  AnsiString Path;
  AnsiString SwapPath() const override { return Path; }
  Integer MinSizeToSwap() const override { return 0; }
};

}  // namespace

// A disk without room for the swap file (a file-size limit on this process;
// the database is the tests' server's, so only the swap file meets the
// limit): the value still comes from the server, and the cut file is
// refused and replaced once there is room again.
TEST(BlobSwapDisk, AFullDiskLeavesTheValueToTheServer) {
  TestServer* server = nullptr;
  ASSERT_TRUE(StartTestServer(server));
  static const std::string served = server->CreateDatabase(
      "swapdisk.fdb", "create table DOCS (NMR integer not null primary key, BIN blob);");
  QTemporaryDir dir;
  const AnsiString root = AnsiString(dir.path().toStdString()) + "/";
  TTRMDatabase db;
  SetTestLogin(db);
  db.SynchronizeTime = false;
  db.SetDBName(server->ConnectionString(served).c_str());
  db.SetBlobSwapSettings(std::make_unique<TSwapFolder>(root));
  Integer loads = 0;
  db.AfterLoadBlobFromSwap = [&](const AnsiString&, const AnsiString&, const std::vector<Variant>&,
                                 const AnsiString&) { ++loads; };
  db.Open();
  TTRMTransaction tr;
  tr.SetDefaultDatabase(&db);
  tr.StartTransaction();

  AnsiString value(2 * 1024 * 1024, '\0');
  // i * 13 alone would repeat every 256 bytes; the added i / 977 shifts the pattern as it goes, so
  // a lost or misplaced block changes the value.
  for (size_t i = 0; i < value.size(); ++i)
    value[i] = static_cast<char>(i * 13 + i / 977);
  TTRMQuery query;
  query.SetDatabase(&db);
  query.SetTransaction(&tr);
  query.SetSQLText("update or insert into DOCS (NMR, BIN) values (1, :B)");
  TMemoryStream bytes;
  bytes.WriteBuffer(value.data(), static_cast<LongInt>(value.size()));
  query.ParamByName("B")->LoadFromStream(&bytes);
  query.ExecQuery();
  // The blob is committed before its id is read, while the transaction stays active for the reads
  // that follow.
  tr.CommitRetaining();
  query.SetSQLText("select BIN from DOCS where NMR = 1");
  query.ExecQuery();
  const ISC_QUAD id = query.Fields(0)->AsQuad();
  query.Close();
  // Each call makes a new stream, so the value comes from the swap file or the server and not from
  // what an earlier stream still holds.
  auto read = [&] {
    TTRMBlobStream stream(0, nullptr, "DOCS", "BIN", {Variant(1)});
    stream.SetDatabase(&db);
    stream.SetTransaction(&tr);
    stream.SetBlobID(id);
    return stream.ReadAll();
  };

  {
    // The value is 2 MiB and the limit 512 KiB, so the file stops at about a quarter. The first
    // read leaves the cut file, the second meets it and must still return the server's value, with
    // loads staying at 0.
    TFileSizeLimit limit(512 * 1024);
    EXPECT_EQ(read(), value);
    EXPECT_EQ(read(), value);
  }
  EXPECT_EQ(loads, 0);
  EXPECT_EQ(read(), value);  // the cut file is refused and written whole
  EXPECT_EQ(loads, 0);
  // The read before wrote the whole file, so this is the first one served from it and loads
  // becomes 1.
  EXPECT_EQ(read(), value);
  EXPECT_EQ(loads, 1);
}

// A program that ended while the check of its stale swap files still ran
// crashed now and then (about one end in eight): the check's thread was
// left running into the program's exit. The files name a stored blob, so
// every run finds them all to check again.
TEST(BlobSwapExit, AProgramEndsCleanlyWhileItsSwapFilesAreChecked) {
  TestServer* server = nullptr;
  ASSERT_TRUE(StartTestServer(server));
  static const std::string served =
      server->CreateDatabase("swapexit.fdb",
                             "create table DOCS (NMR integer not null primary key, BODY blob);\n"
                             "insert into DOCS values (1, 'stored text');");
  const std::string connection = server->ConnectionString(served);
  TTRMDatabase db;
  SetTestLogin(db);
  db.SynchronizeTime = false;
  db.SetDBName(connection.c_str());
  db.Open();
  ISC_QUAD id{};
  {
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
  }
  db.Close();

  QTemporaryDir dir;
  const AnsiString root = AnsiString(dir.path().toStdString()) + "/";
  ASSERT_TRUE(QDir().mkpath(dir.path() + "/DOCS/BODY"));
  TBlobSwapHeader header;
  header.BlobID = id;
  for (Integer key = 1; key <= 3000; ++key) {
    TFileStream file(root + "DOCS/BODY/" + IntToStr(key) + ".blb", fmCreate);
    WriteBlobSwapFile(&file, header, "stored text", 11);
  }

  // If one end in eight failed, 24 runs would all pass with a chance of (7/8)^24, about 4 percent,
  // so a lower count would miss such a fault more often.
  for (int run = 1; run <= 24; ++run) {
    SCOPED_TRACE(run);
    QProcess program;
    program.start(BLOBSWAP_EXIT, {QString::fromStdString(connection), kTestUser, kTestPassword,
                                  QString::fromStdString(root)});
    ASSERT_TRUE(program.waitForFinished(30000 * TestTimeFactor()));
    // The output proves that the program did connect; one that failed earlier could end cleanly
    // without having started a check.
    EXPECT_EQ(program.readAllStandardOutput(), "connected\n");
    // A crash is told by the exit status, and the exit code means something just after a normal
    // exit, so the status is asserted first.
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit)
        << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitCode(), 0);
  }
  // The files name a blob that exists, so after all runs the last of them must still be there.
  EXPECT_TRUE(FileExists(root + "DOCS/BODY/3000.blb"));
}
