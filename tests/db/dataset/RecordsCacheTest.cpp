#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "db/dataset/RecordsCache.h"
#include "platform/runtime/SysUtils.h"

namespace {

// The cached part of a record buffer of a dataset with an INTEGER column
// and a VARCHAR(10) column kept in the string store, and one blob field:
//   0 status, 1-2 null flags, 3 INTEGER, 7 string length, 11 characters,
//   21 blob reference. The slot holds 0..6 and 21..24: 11 bytes.
constexpr Integer IntOffset = 3;
constexpr Integer StrOffset = 7;
constexpr Integer StrSize = 10;
constexpr Integer BlobOffset = 21;
constexpr Integer CachedPart = 25;
constexpr Integer SlotSize = CachedPart - (4 + StrSize);
constexpr Integer FullSize = 5 + CachedPart;

struct TRow {
  Integer Number = 0;
  AnsiString Text;
  Integer Blob = 0;
};

std::vector<char> BufferOf(const TRow& row) {
  std::vector<char> buffer(CachedPart, 0);
  std::memcpy(&buffer[IntOffset], &row.Number, 4);
  const Integer length = static_cast<Integer>(row.Text.size());
  std::memcpy(&buffer[StrOffset], &length, 4);
  std::memcpy(&buffer[StrOffset + 4], row.Text.data(), length);
  std::memcpy(&buffer[BlobOffset], &row.Blob, 4);
  return buffer;
}

TRow RowOf(const char* buffer) {
  TRow row;
  std::memcpy(&row.Number, buffer + IntOffset, 4);
  Integer length = 0;
  std::memcpy(&length, buffer + StrOffset, 4);
  row.Text.assign(buffer + StrOffset + 4, length);
  std::memcpy(&row.Blob, buffer + BlobOffset, 4);
  return row;
}

class RecordsCacheTest : public testing::Test {
 protected:
  RecordsCacheTest() : cache(32, FullSize, SlotSize, 1) {
    cache.SetStringField(1, StrOffset, StrSize);
    cache.AddBlock();
  }

  void Write(Integer recNo, const TRow& row) {
    cache.WriteRecord(recNo, BufferOf(row).data(), true);
  }
  TRow Read(Integer recNo, bool fromChangeLog = false) {
    std::vector<char> buffer(CachedPart, 0x55);
    cache.ReadRecord(recNo, buffer.data(), fromChangeLog);
    return RowOf(buffer.data());
  }
  // The text as the next read of the record gives it.
  AnsiString StoredText(Integer recNo) { return Read(recNo).Text; }

  TRecordsCache cache;
};

void ExpectMemError(const std::function<void()>& action, const char* text) {
  try {
    action();
    ADD_FAILURE() << "no error, expected " << text;
  } catch (const EMemManagerError& e) {
    EXPECT_EQ(e.Message(), text);
  }
}

}  // namespace

TEST(RecordsCacheSizing, BlockSizeRules) {
  struct Case {
    Integer chunks, full, record, blockSize, perBlock;
  };
  const Case cases[] = {
      {32, 60, 20, 1080, 54},    // 640 is below 1024: multiple of the full size
      {100, 30, 20, 2000, 100},  // big enough as it is
      {32, 1024, 8, 2048, 256},  // 1024 is a multiple already: the next one
      {-3, 100, 10, 1100, 110},
  };
  for (const Case& c : cases) {
    TRecordsCache cache(c.chunks, c.full, c.record, 0);
    EXPECT_EQ(cache.BlockSize(), c.blockSize) << c.chunks << "/" << c.full;
    EXPECT_EQ(cache.RecordsPerBlock(), c.perBlock);
  }
  ExpectMemError([] { TRecordsCache(0, 100, 2000, 0); }, "Incompatible Sizes");
}

TEST_F(RecordsCacheTest, FreshCacheHasOneBlockAndAllOnesOldBuffer) {
  EXPECT_EQ(cache.BlockCount(), 1);
  EXPECT_EQ(cache.RecordCount(), 0);
  EXPECT_EQ(cache.ChangeLogBlockCount(), 0);
  const char* old = cache.OldRecordBuffer(1);
  for (Integer i = 0; i < FullSize; ++i)
    ASSERT_EQ(old[i], 1) << i;
}

TEST_F(RecordsCacheTest, WriteAndReadKeepBytesAroundTheStringArea) {
  Write(1, {42, "Привет"_a, 7});
  Write(2, {-1, "", 8});
  EXPECT_EQ(cache.RecordCount(), 2);
  const TRow first = Read(1);
  EXPECT_EQ(first.Number, 42);
  EXPECT_EQ(first.Text, "Привет"_a);
  EXPECT_EQ(first.Blob, 7);
  EXPECT_EQ(Read(2).Text, "");
  EXPECT_EQ(Read(2).Blob, 8);
  // The slot is the bytes before the string area followed by those after it.
  const char* slot = cache.RecordSlot(1);
  Integer blob = 0;
  std::memcpy(&blob, slot + StrOffset, 4);
  EXPECT_EQ(blob, 7);
  // A string shorter than Size gets a NUL after it in the buffer.
  std::vector<char> buffer(CachedPart, 'x');
  cache.ReadRecord(1, buffer.data(), false);
  EXPECT_EQ(buffer[StrOffset + 4 + 6], '\0');
  // A nil buffer zero-fills the slot and leaves the strings alone.
  cache.WriteRecord(1, nullptr, false);
  EXPECT_EQ(Read(1).Number, 0);
  EXPECT_EQ(Read(1).Text, "Привет"_a);
}

TEST_F(RecordsCacheTest, BlocksAreAddedAsRecordsArrive) {
  const Integer perBlock = cache.RecordsPerBlock();
  for (Integer r = 1; r <= perBlock * 2 + 1; ++r)
    Write(r, {r, "r" + std::to_string(r), 0});
  EXPECT_EQ(cache.BlockCount(), 3);
  EXPECT_EQ(Read(perBlock + 1).Number, perBlock + 1);
  EXPECT_EQ(Read(perBlock * 2 + 1).Text, "r" + std::to_string(perBlock * 2 + 1));
}

// Enough records for the blocks, the string cells and the characters to
// outgrow their small heap blocks: every record reads back as written, and
// the change log's blocks are given back and taken anew.
TEST_F(RecordsCacheTest, ManyRecordsReadBackAndTheLogIsRebuilt) {
  constexpr Integer count = 40000;
  auto rowOf = [](Integer r) { return TRow{r * 7, "t" + IntToStr(r % 100000000), r % 13}; };
  for (Integer r = 1; r <= count; ++r)
    Write(r, rowOf(r));
  EXPECT_GT(cache.BlockCount() * cache.BlockSize(), static_cast<Integer>(TCacheMemory::SmallTotal));
  for (Integer r = 1; r <= count; ++r) {
    const TRow row = Read(r);
    ASSERT_EQ(row.Number, r * 7) << r;
    ASSERT_EQ(row.Text, rowOf(r).Text) << r;
    ASSERT_EQ(row.Blob, r % 13) << r;
  }
  cache.SetCachedUpdates(true);
  for (int pass = 0; pass < 2; ++pass) {
    for (Integer r = 1; r <= count; r += 97)
      cache.SaveOldRecord(r);
    for (Integer r = 1; r <= count; r += 97)
      Write(r, TRow{-r, "changed", 0});
    for (Integer r = 1; r <= count; r += 97)
      ASSERT_EQ(Read(r, true).Number, pass == 0 ? r * 7 : -r) << r;
    cache.ClearChangeLog();
    EXPECT_EQ(cache.ChangeLogBlockCount(), 0);
  }
}

TEST_F(RecordsCacheTest, StringStoreTrimRules) {
  struct Case {
    const char* value;
    const char* stored;  // what the next read gives
  };
  const Case cases[] = {
      {"ABC  ", "ABC"},
      {"ABCDEFGHIJ XY", "ABCDEFGHIJ"},  // kept whole, cut to Size when read
      {"ABCDEFGHI  XY", "ABCDEFGHI"},
      {"AB C", "AB C"},
      {"AB\t ", "AB"},  // trailing characters up to code 32 go once it ends in a blank
      {"AB\t", "AB\t"},
      {"", ""},
      {"           X", ""},  // only blanks before Size
  };
  Write(1, {1, "seed", 0});
  for (const Case& c : cases) {
    cache.SetStringValue(0, 0, c.value);
    EXPECT_EQ(StoredText(1), c.stored) << '"' << c.value << '"';
  }
  // The long value is kept whole until a read cuts it in the store itself.
  cache.SetStringValue(0, 0, "ABCDEFGHIJ XY");
  std::string_view chars;
  ASSERT_TRUE(cache.StringCell(0, 0, chars));
  EXPECT_EQ(chars, "ABCDEFGHIJ XY");
  Read(1);
  ASSERT_TRUE(cache.StringCell(0, 0, chars));
  EXPECT_EQ(chars, "ABCDEFGHIJ");
}

TEST_F(RecordsCacheTest, SetStringCharsTrimsCharColumnsIntoTheCallersBuffer) {
  Write(1, {1, "", 0});
  char fixed[StrSize + 1] = "AB C      ";  // a CHAR(10) value
  cache.SetStringChars(0, 0, fixed, -1, true);
  EXPECT_EQ(StoredText(1), "AB C");
  EXPECT_EQ(fixed[4], '\0');
  char varying[] = "xy  \0zz";
  cache.SetStringChars(0, 0, varying, 4, false);
  EXPECT_EQ(StoredText(1), "xy  ");
  cache.SetStringChars(0, 0, varying, -1, false);
  EXPECT_EQ(StoredText(1), "xy  ");
  cache.SetStringChars(0, 0, varying, 0, false);
  EXPECT_EQ(StoredText(1), "");
}

TEST_F(RecordsCacheTest, ErrorsHaveExactTextsAndChangeNothing) {
  Write(1, {1, "a", 0});
  const Integer beyond = cache.RecordsPerBlock() * 3;
  char* slot = nullptr;
  std::vector<char> buffer(CachedPart);
  ExpectMemError([&] { cache.ReadRecord(beyond, buffer.data(), false); },
                 "Can't read Buffer.Incorrect RecordNo");
  ExpectMemError([&] { cache.RecordSlot(beyond); }, "Can't read Buffer.Incorrect RecordNo");
  ExpectMemError([&] { cache.WriteRecord(beyond, buffer.data(), false); },
                 "Can't write to Buffer.Incorrect RecordNo");
  ExpectMemError([&] { cache.FieldData(beyond, 0, slot); },
                 "Can't read  FieldData .Incorrect RecordNo");
  ExpectMemError([&] { cache.FieldDataAt(beyond - 1, 0, slot); },
                 "Can't read  FieldData .Incorrect RecordNo");
  std::string_view chars;
  ExpectMemError([&] { cache.StringCell(beyond - 1, 0, chars); },
                 "Can't read  FieldData .Incorrect RecordNo");
  EXPECT_EQ(cache.RecordSlotOrNil(beyond), nullptr);
  EXPECT_EQ(cache.RecordCount(), 1);
  EXPECT_EQ(cache.BlockCount(), 1);
  EXPECT_EQ(Read(1).Text, "a");
}

TEST_F(RecordsCacheTest, FieldDataAddressesTheSlotAndTheStringCell) {
  Write(1, {5, "abc", 0});
  char* slot = nullptr;
  char* data = cache.FieldData(1, IntOffset, slot);
  EXPECT_EQ(slot, cache.RecordSlot(1));
  EXPECT_EQ(data, slot + IntOffset);
  std::string_view chars;
  ASSERT_TRUE(cache.FieldString(1, 0, slot, chars));
  EXPECT_EQ(chars, "abc");
  // A record whose string row was never stored, within the store's capacity.
  cache.PrepareRecord(2);
  EXPECT_FALSE(cache.FieldString(2, 0, slot, chars));
}

TEST_F(RecordsCacheTest, RecordMapMovesOnlyMapEntries) {
  for (Integer r = 1; r <= 3; ++r)
    Write(r, {r, "r" + std::to_string(r), 0});
  EXPECT_FALSE(cache.HasRecordMap());
  EXPECT_EQ(cache.PhysicalRecNo(7), 7);  // no map: the number itself
  cache.InsertRecord(0);
  EXPECT_EQ(cache.RecordCount(), 4);
  EXPECT_EQ(cache.PhysicalRecNo(1), 4);
  EXPECT_EQ(cache.PhysicalRecNo(2), 1);
  EXPECT_EQ(cache.PhysicalRecNo(5), -1);
  Write(1, {40, "new", 0});
  EXPECT_EQ(Read(1).Text, "new");
  EXPECT_EQ(Read(2).Text, "r1");
  EXPECT_EQ(cache.IndexOfPhysical(4), 0);
  EXPECT_EQ(cache.IndexOfPhysical(1), 1);
  EXPECT_EQ(cache.IndexOfPhysical(9), -1);
  EXPECT_TRUE(cache.PhysicalExists(4));
  EXPECT_FALSE(cache.PhysicalExists(9));
  EXPECT_FALSE(cache.PhysicalExists(-1));
  cache.MoveRecordPos(0, 3);  // logical order now r1 r2 r3 new
  EXPECT_EQ(Read(4).Number, 40);
  EXPECT_EQ(Read(1).Number, 1);
  // Taking back the record inserted last.
  cache.RemoveRecord(4);
  EXPECT_EQ(cache.RecordCount(), 3);
  EXPECT_EQ(Read(3).Text, "r3");
}

TEST_F(RecordsCacheTest, SwapCreatesTheIdentityMapFirst) {
  for (Integer r = 1; r <= 3; ++r)
    Write(r, {r, "", 0});
  cache.SwapRecords(0, 2);
  EXPECT_TRUE(cache.HasRecordMap());
  EXPECT_EQ(cache.PhysicalRecNo(1), 3);
  EXPECT_EQ(cache.PhysicalRecNo(2), 2);
  EXPECT_EQ(cache.PhysicalRecNo(3), 1);
  EXPECT_EQ(Read(1).Number, 3);
  // Growing a mapped cache appends the next physical slots in order.
  Write(5, {50, "five", 0});
  EXPECT_EQ(cache.RecordCount(), 5);
  EXPECT_EQ(cache.PhysicalRecNo(4), 4);
  EXPECT_EQ(cache.PhysicalRecNo(5), 5);
  EXPECT_EQ(Read(5).Text, "five");
}

TEST_F(RecordsCacheTest, OldRecordBufferOutsideCachedUpdates) {
  Write(1, {1, "before", 0});
  Write(2, {2, "two", 0});
  cache.SaveOldRecord(1);
  Write(1, {100, "after", 0});
  EXPECT_EQ(RowOf(cache.OldRecordBuffer(1)).Text, "before");
  cache.RevertRecord(1);
  EXPECT_EQ(Read(1).Number, 1);
  EXPECT_EQ(Read(1).Text, "before");
  // Another record refills the buffer; one beyond the count gives all ones
  // and keeps the current number.
  EXPECT_EQ(RowOf(cache.OldRecordBuffer(2)).Number, 2);
  EXPECT_EQ(cache.OldRecordBuffer(9)[0], 1);
  Write(2, {22, "", 0});
  Integer number = 0;
  std::memcpy(&number, cache.OldRecordBuffer(2) + IntOffset, 4);
  EXPECT_EQ(number, 0x01010101);  // the all-ones buffer, unchanged
}

TEST_F(RecordsCacheTest, ChangeLogKeepsOneEntryPerRecord) {
  cache.SetCachedUpdates(true);
  for (Integer r = 1; r <= 3; ++r)
    Write(r, {r, "v" + std::to_string(r), 0});
  cache.SaveOldRecord(3);
  cache.SaveOldRecord(1);
  EXPECT_EQ(cache.ChangeCount(), 2);
  EXPECT_EQ(cache.ChangeLogBlockCount(), 1);
  // Sorted by slot, numbered in the order of first logging.
  EXPECT_EQ(cache.FindChange(1, false)->Entry, 2);
  EXPECT_EQ(cache.FindChange(3, false)->Entry, 1);
  EXPECT_EQ(cache.FindChange(2, false), nullptr);
  Write(1, {10, "edited", 0});
  EXPECT_EQ(Read(1, true).Text, "v1");
  EXPECT_EQ(Read(1).Text, "edited");
  EXPECT_EQ(RowOf(cache.OldRecordBuffer(1)).Number, 1);
  // Logging again overwrites the logged image.
  cache.SaveOldRecord(1);
  EXPECT_EQ(cache.ChangeCount(), 2);
  EXPECT_EQ(Read(1, true).Text, "edited");
  // A record without an entry reads its current image.
  EXPECT_EQ(Read(2, true).Text, "v2");
  cache.ClearChangeLog();
  EXPECT_EQ(cache.ChangeCount(), 0);
  EXPECT_EQ(cache.ChangeLogBlockCount(), 0);
  EXPECT_EQ(Read(3, true).Text, "v3");
}
