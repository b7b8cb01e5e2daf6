/*
 * Pins down the exact bytes that lines of "name" or "name=value" become when a connection or a
 * transaction is opened, and the numbered errors for names that cannot be written. The small
 * helpers turn text into a block, and the expected bytes are spelled out by hand. Later tests
 * reach the same lines through the database's connection properties and the transaction's preset.
 * The last ones send properties through a writer and a reader and compare what comes back, with
 * and without an ancestor.
 */
#include <gtest/gtest.h>

#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMQuery.h"
#include "db/client/TRMTransaction.h"
#include "db/client/pTRMDatabase.h"
#include "platform/runtime/ComponentStreams.h"

namespace {

// Bytes are appended one at a time, so codes and letters mix freely in a list and a zero byte does
// not end the string.
AnsiString Bytes(std::initializer_list<int> bytes) {
  AnsiString s;
  for (int b : bytes)
    s += static_cast<char>(b);
  return s;
}

AnsiString Dpb(const AnsiString& lines) {
  TStringList params;
  params.SetText(lines);
  return BuildDPB(&params);
}

AnsiString Tpb(const AnsiString& lines) {
  TStringList params;
  params.SetText(lines);
  return BuildTPB(&params);
}

struct BlockCase {
  const char* lines;
  AnsiString bytes;
};

}  // namespace

TEST(ParameterBlocks, DpbBytes) {
  // After the leading 1 each item is a code, a length and its data. Numbers come in two layouts:
  // num_buffers=300 is 1, 44 with the high byte first (1 * 256 + 44), while sweep_interval=258
  // takes four bytes with the low one first, 2, 1, 0, 0. Case and outer blanks are ignored, blank
  // lines add nothing, and sweep needs no value.
  const BlockCase cases[] = {
      {"password=x\nuser_name=SYSDBA\nlc_ctype=WIN1251",
       Bytes({1,   29, 1, 'x', 28,  6,   'S', 'Y', 'S', 'D', 'B',
              'A', 48, 7, 'W', 'I', 'N', '1', '2', '5', '1'})},
      {"isc_dpb_num_buffers=300", Bytes({1, 5, 1, 44})},
      {"sql_dialect=3", Bytes({1, 63, 1, 3})},
      {"  ISC_DPB_USER_NAME=ab  \n\n", Bytes({1, 28, 2, 'a', 'b'})},
      {"garbage_collect=7", Bytes({1, 8, 1, 0})},
      {"sweep", Bytes({1, 10, 1, 2})},
      {"sweep_interval=258", Bytes({1, 22, 4, 2, 1, 0, 0})},
      {"", Bytes({1})},
  };
  for (const BlockCase& c : cases)
    EXPECT_EQ(Dpb(c.lines), c.bytes) << c.lines;
}

TEST(ParameterBlocks, TpbBytes) {
  // A list without lines gives no bytes at all, not even the leading 3, unlike the DPB, which
  // keeps its leading 1. A value after "read" is dropped, whereas lock_write carries its table
  // name behind a length.
  const BlockCase cases[] = {
      {"write\nisc_tpb_nowait\nread_committed\nrec_version", Bytes({3, 9, 7, 15, 17})},
      {"write\nisc_tpb_nowait\nconcurrency", Bytes({3, 9, 7, 2})},
      {"lock_write=ORDERS", Bytes({3, 11, 6, 'O', 'R', 'D', 'E', 'R', 'S'})},
      {"read=ignored", Bytes({3, 8})},
      {"", AnsiString()},
  };
  for (const BlockCase& c : cases)
    EXPECT_EQ(Tpb(c.lines), c.bytes) << c.lines;
}

TEST(ParameterBlocks, UnwritableNamesRaiseNumberedErrors) {
  struct ErrorCase {
    bool dpb;
    const char* line;
    Integer code;
    const char* message;
  };
  // Blanks inside a name or before the equals sign belong to the name, so "user_name " is unknown.
  // An unsupported name is reported with its isc_ prefix even if the line left it out; an unknown
  // one is quoted as written.
  const ErrorCase cases[] = {
      {true, "page_size=4096", 8, "DPB Constant (isc_dpb_page_size) is unsupported."},
      {true, "user name=x", 9, "DPB Constant (user name) is unknown."},
      {true, "user_name =x", 9, "DPB Constant (user_name ) is unknown."},
      {false, "verb_time", 10, "TPB Constant (isc_tpb_verb_time) is unsupported."},
      {true, "isc_dpb_Bogus=1", 9, "DPB Constant (isc_dpb_Bogus) is unknown."},
      {false, "isc_tpb_bogus", 11, "TPB Constant (isc_tpb_bogus) is unknown."},
      {false, "Read_Only", 11, "TPB Constant (Read_Only) is unknown."},
  };
  for (const ErrorCase& c : cases) {
    try {
      c.dpb ? Dpb(c.line) : Tpb(c.line);
      // Reached only if the block was built without an exception.
      ADD_FAILURE() << c.line;
    } catch (const ETRMClientError& e) {
      EXPECT_EQ(e.SQLCode, c.code) << c.line;
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  // A known name with a value that is no number fails in the conversion, not with a numbered
  // client error.
  EXPECT_THROW(Dpb("num_buffers=many"), EConvertError);
}

TEST(ParameterBlocks, TransactionPresets) {
  TpTRMTransaction repeatable;
  // The preset must yield the same bytes as the write, nowait, concurrency case above.
  repeatable.TPBMode = tpbRepeatableRead;
  TTRMDatabase database;
  database.SetDBName("/nonexistent/x.fdb");
  repeatable.SetDefaultDatabase(&database);
  // The closed connection stops the start after the preset became the lines.
  EXPECT_THROW(repeatable.StartTransaction(), ETRMClientError);
  EXPECT_EQ(Tpb(repeatable.TRParams()->Text()), Bytes({3, 9, 7, 2}));
  EXPECT_FALSE(repeatable.Active());
}

TEST(ParameterBlocks, ConnectParamsEditTheLines) {
  TTRMDatabase database;
  database.ConnectParams()->SetUserName("SYSDBA");
  database.ConnectParams()->SetCharSet("win1251");
  database.SetDBParamValue("isc_dpb_password", "pw");
  // 29 is the item code that precedes the password in the first case of DpbBytes.
  EXPECT_EQ(database.GetDBParamByDPB(29), "pw");
  EXPECT_EQ(database.IndexOfDBParam("password"), 2);  // found behind the 8-character prefix
  database.ConnectParams()->SetUserName("");
  // An empty user name removes its line, so the character set and the password remain and the next
  // new line gets index 2.
  EXPECT_EQ(database.DBParams()->Count(), 2);
  EXPECT_EQ(database.ConnectParams()->CharSet(), "WIN1251");
  // The nested parameters of the newer servers: the instance name, item 75.
  database.ConnectParams()->IB2007()->SetInstanceName("orvek");
  EXPECT_EQ(database.DBParams()->Strings(2), "instance_name=orvek");
  EXPECT_EQ(database.GetDBParamByDPB(75), "orvek");
  EXPECT_EQ(Dpb("instance_name=ab"), Bytes({1, 75, 2, 'a', 'b'}));
}

// Parameters without a database component read empty and take no value.
TEST(ParameterBlocks, ConnectParamsWithoutADatabase) {
  TConnectParams params(nullptr);
  params.SetUserName("SYSDBA");
  params.SetCharSet("utf8");
  EXPECT_EQ(params.UserName(), "");
  EXPECT_EQ(params.Password(), "");
  EXPECT_EQ(params.RoleName(), "");
  EXPECT_EQ(params.CharSet(), "");
  params.IB2007()->SetInstanceName("orvek");
  EXPECT_EQ(params.IB2007()->InstanceName(), "");
}

TEST(ServerVersion, ParsesNumbersFromTheFifthCharacter) {
  struct Case {
    const char* text;
    Integer major, minor, release, build;
  };
  // Parsing starts behind a four-character prefix such as "LI-V". A missing number reads as 0, as
  // in "..6", but the build stays -1 unless digits are followed by another character, as the blank
  // after 33703.
  const Case cases[] = {
      {"LI-V3.0.11.33703 Firebird 3.0x", 3, 0, 11, 33703},
      {"WI-V2.5.9.27139", 2, 5, 9, -1},  // no character ends the build number
      {"WI-V..6.x", 0, 0, 6, -1},
  };
  for (const Case& c : cases) {
    Integer major, minor, release, build;
    TTRMDatabase::ParseServerVersion(c.text, major, minor, release, build);
    EXPECT_EQ(major, c.major) << c.text;
    EXPECT_EQ(minor, c.minor) << c.text;
    EXPECT_EQ(release, c.release) << c.text;
    EXPECT_EQ(build, c.build) << c.text;
  }
}

namespace {

// The stored form of a persistent object's properties.
AnsiString Stored(TPersistent* instance, TPersistent* ancestor = nullptr) {
  // The length is passed on explicitly because the stored form may hold zero bytes. If nothing
  // differs from the ancestor, nothing is written and the result is empty.
  TMemoryStream stream;
  TWriter writer(&stream);
  writer.SetAncestor(ancestor);
  writer.WriteProperties(instance);
  return AnsiString(static_cast<const char*>(stream.Memory()), stream.Size());
}

void Restore(TPersistent* instance, const AnsiString& stored) {
  TMemoryStream stream;
  stream.WriteBuffer(stored.data(), static_cast<LongInt>(stored.size()));
  // Writing leaves the position at the end, where the reader would find nothing.
  stream.SetPosition(0);
  TReader reader(&stream);
  while (!reader.AtEnd())
    reader.ReadProperty(instance);
}

}  // namespace

TEST(ParameterBlocks, ParameterLinesAreStoredAsStringsWithoutThePassword) {
  TTRMDatabase database;
  database.DBParams()->SetText("user_name=SYSDBA\npassword=secret\nlc_ctype=WIN1251");
  database.DesignDBOptions.Include(ddoNotSavePassword);
  const AnsiString stored = Stored(database.DBParams());
  EXPECT_EQ(database.ConnectParams()->Password(), "secret");
  EXPECT_EQ(database.DBParams()->Strings(1), "password=secret");

  // Restoring replaces the list: the old role line must be gone, not merged with the stored ones.
  TTRMDatabase restored;
  restored.DBParams()->SetText("sql_role_name=OLD");
  Restore(restored.DBParams(), stored);
  EXPECT_EQ(restored.DBParams()->Text(), "user_name=SYSDBA\r\nlc_ctype=WIN1251\r\n");

  // Without the option the password is stored; an empty list and lines equal
  // to the inherited ones are not stored at all.
  database.DesignDBOptions.Exclude(ddoNotSavePassword);
  Restore(restored.DBParams(), Stored(database.DBParams()));
  EXPECT_EQ(restored.DBParams()->Count(), 3);
  EXPECT_EQ(restored.ConnectParams()->Password(), "secret");
  TTRMDatabase empty;
  EXPECT_EQ(Stored(empty.DBParams()), "");
  EXPECT_EQ(Stored(database.DBParams(), restored.DBParams()), "");
  EXPECT_NE(Stored(database.DBParams(), empty.DBParams()), "");
}

TEST(ParameterBlocks, StatementOptionsAreStoredOneByOne) {
  TTRMQuery query;
  // Reading switches the stored options on and leaves the others alone, so the target's own
  // qoTrimCharFields survives below.
  query.Options = {qoAutoCommit, qoStartTransaction};
  const AnsiString stored = Stored(&query);
  EXPECT_NE(stored.find("qoAutoCommit"), AnsiString::npos);
  EXPECT_EQ(stored.find("qoTrimCharFields"), AnsiString::npos);
  TTRMQuery restored;
  restored.Options = {qoTrimCharFields};
  Restore(&restored, stored);
  EXPECT_EQ(restored.Options,
            (TpTRMQueryOptions{qoAutoCommit, qoStartTransaction, qoTrimCharFields}));

  // A designer reads them over an empty set: the form's options are all.
  TTRMQuery designed;
  designed.SetDesigning(true);
  designed.Options = {qoTrimCharFields};
  Restore(&designed, stored);
  EXPECT_EQ(designed.Options, (TpTRMQueryOptions{qoAutoCommit, qoStartTransaction}));

  // Against an inherited form only the differences are stored, a cleared
  // option as False.
  TTRMQuery inherited;
  inherited.Options = {qoAutoCommit, qoTrimCharFields};
  TTRMQuery derived;
  derived.Options = inherited.Options;
  // Stored are qoStartTransaction as set and qoTrimCharFields as cleared; qoAutoCommit is equal in
  // both and comes from the copy derived already has.
  Restore(&derived, Stored(&query, &inherited));
  EXPECT_EQ(derived.Options, (TpTRMQueryOptions{qoAutoCommit, qoStartTransaction}));
}
