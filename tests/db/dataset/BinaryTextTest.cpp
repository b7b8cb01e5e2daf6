// Binary text (character set OCTETS) of every kind the server has: fixed
// and varying, held in a record or in the string store. Its bytes, zero
// bytes and spaces too, are read whole and written back unchanged when
// another column of the row is edited, posted at once or in a batch, over
// connections in WIN1251, UTF8 and NONE.
#include <gtest/gtest.h>

#include <cstring>

#include "db/client/TRMQuery.h"
#include "db/client/pTRMDatabase.h"
#include "db/dataset/DataSetProps.h"
#include "db/dataset/pTRMDataSet.h"
#include "platform/runtime/CodePages.h"
#include "tests/support/ConnectedFixture.h"

namespace {

// Four and eight bytes stay in the record; twenty go to the string store.
const char* kBinsSchema =
    "create table \"Bins\" (\"Id\" integer not null primary key,\n"
    "  \"Tag\" varchar(20) character set UTF8, \"Fixed\" char(4) character set octets,\n"
    "  \"LongFixed\" char(20) character set octets, \"Short\" varchar(8) character set octets,\n"
    "  \"Long\" varchar(20) character set octets);\n";

struct TBinCase {
  const char* Column;
  const char* Literal;  // the value as the server's binary literal
  AnsiString Read;      // what the field reads
};

const AnsiString kZeroFirst("\0'\\A", 4);

// A zero byte first: a fixed binary text held in the record.
const TBinCase kZeroInRecord[] = {{"Fixed", "00275C41", kZeroFirst}};
// A zero byte first: the other kinds.
const TBinCase kZeroElsewhere[] = {
    {"LongFixed", "00275C41", kZeroFirst},
    {"Short", "00275C41", kZeroFirst},
    {"Long", "00275C41", kZeroFirst},
};
// Spaces last (a fixed binary text is padded with zero bytes, not spaces:
// its spaces are data), and a control byte last.
const TBinCase kBlanksLast[] = {
    {"Fixed", "41422020", "AB  "},
    {"Short", "41422020", "AB  "},
    {"Long", "41420A01", "AB\n\x01"},
    {"LongFixed", "4142434445464748494A4B4C4D4E4F5051522020", "ABCDEFGHIJKLMNOPQR  "},
};

class BinaryTextTest : public testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() {
    files = new TestDatabase;
    file = files->Create("bins.fdb", kBinsSchema);
  }
  static void TearDownTestSuite() {
    delete files;
    files = nullptr;
  }

  // Rows whose column holds exactly the literal's bytes, as the writer sees them.
  AnsiString Matching(const TBinCase& c) {
    return Count("\"" + AnsiString(c.Column) + "\" = x'" + c.Literal +
                 "' and octet_length(trim(trailing x'00' from \"" + c.Column +
                 "\")) = " + IntToStr(static_cast<Integer>(std::strlen(c.Literal) / 2)));
  }
  AnsiString Count(const AnsiString& condition) {
    TTRMQuery query;
    query.SetDatabase(&database);
    query.SetTransaction(&writer);
    query.SetSQLText("select count(*) from \"Bins\" where " + condition);
    query.ExecQuery();
    const AnsiString count = query.Fields(0)->AsString();
    query.Close();
    return count;
  }

  void SetUp() override {
    OpenTestConnection(database, file, GetParam());
    StartProgramTransactions(database, reader, writer);
  }
  void Check(const TBinCase& c, bool throughField);

  static TestDatabase* files;
  static std::string file;
  TpTRMDatabase database;
  TTRMTransaction reader, writer;
};

TestDatabase* BinaryTextTest::files = nullptr;
std::string BinaryTextTest::file;

INSTANTIATE_TEST_SUITE_P(Charsets, BinaryTextTest, testing::Values("WIN1251", "UTF8", "NONE"),
                         [](const auto& info) { return std::string(info.param); });

// Edits another column of a row holding the case's bytes, or, with
// throughField, appends the row giving the bytes to the field; posted at
// once or in a batch. The server must hold the bytes after it.
void BinaryTextTest::Check(const TBinCase& c, bool throughField) {
  for (const bool batch : {false, true}) {
    SCOPED_TRACE(testing::Message()
                 << c.Column << " x'" << c.Literal << "' " << (batch ? "batch" : "post"));
    writer.StartTransaction();
    if (!throughField) {
      writer.ExecSQLImmediate(AnsiToWide("insert into \"Bins\" (\"Id\", \"Tag\", \"" +
                                         AnsiString(c.Column) + "\") values (1, 'a', x'" +
                                         c.Literal + "')"));
      ASSERT_EQ(Matching(c), "1");
    }
    TpTRMDataSet bins;
    bins.SetName("bins");
    bins.SetDatabase(&database);
    bins.SetTransaction(&writer);
    bins.SelectSQL()->SetText("select \"Id\", \"Tag\", \"" + AnsiString(c.Column) +
                              "\" from \"Bins\"");
    bins.AutoUpdateOptions()->SetUpdateTableName("\"Bins\"");
    bins.AutoUpdateOptions()->SetKeyFields("Id");
    bins.AutoUpdateOptions()->AutoReWriteSqls = true;
    bins.SetCachedUpdates(batch);
    bins.AutoUpdateOptions()->UseExecuteBlock = batch;
    bins.Open();
    if (throughField) {
      bins.Append();
      bins.FieldByName("Id")->SetAsInteger(1);
      bins.FieldByName(c.Column)->SetAsString(c.Read);
    } else {
      EXPECT_EQ(bins.FieldByName(c.Column)->AsString(), c.Read);
      bins.Edit();
    }
    bins.FieldByName("Tag")->SetAsWideString(Utf8Decode("Метка"));
    EXPECT_EQ(bins.FieldByName(c.Column)->AsString(), c.Read);
    bins.Post();
    if (batch)
      bins.ApplyCachedUpdates(false);
    EXPECT_EQ(Count("\"Tag\" <> 'a'"), "1");
    EXPECT_EQ(Matching(c), "1");
    bins.Close();
    writer.RollBack();
  }
}

TEST_P(BinaryTextTest, AFixedBinaryTextInTheRecordKeepsItsZeroBytes) {
  for (const TBinCase& c : kZeroInRecord)
    for (const bool throughField : {false, true}) {
      SCOPED_TRACE(throughField ? "written through the field" : "another column edited");
      Check(c, throughField);
    }
}

// Fails: a zero byte ends the value of a varying binary text, and of a
// fixed one held in the string store. A VARCHAR held in the record keeps no
// length (db/dataset/TRMDataSetFetch.cpp:225) and is read and posted up to
// its first zero byte (db/dataset/TRMDataSetFetch.cpp:1053): an edit of
// another column writes it back empty. A value in the string store reads
// up to its first zero byte (db/dataset/TRMDataSetFetch.cpp:1123), and a
// batch writes what it reads (db/dataset/pTRMDataSetUpdates.cpp:485).
TEST_P(BinaryTextTest, DISABLED_EveryBinaryTextKeepsItsZeroBytes) {
  for (const TBinCase& c : kZeroElsewhere)
    for (const bool throughField : {false, true}) {
      SCOPED_TRACE(throughField ? "written through the field" : "another column edited");
      Check(c, throughField);
    }
}

// Fails: binary text loses its trailing bytes of code 32 or less as text
// loses its blanks under the default poTrimCharFields: read trimmed
// (db/dataset/TRMDataSetFetch.cpp:1075), written trimmed
// (db/dataset/TRMDataSetFetch.cpp:1273), kept trimmed in the string store
// (db/dataset/RecordsCache.cpp:297), so that a batch, or a post of a full
// fixed text in the string store, writes other bytes than the server held.
TEST_P(BinaryTextTest, DISABLED_BinaryTextKeepsItsTrailingBlanks) {
  for (const TBinCase& c : kBlanksLast)
    for (const bool throughField : {false, true}) {
      SCOPED_TRACE(throughField ? "written through the field" : "another column edited");
      Check(c, throughField);
    }
}

}  // namespace
