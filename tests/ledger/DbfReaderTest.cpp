// The import file reader on tables written in memory: how fields map onto
// the buffer's columns, which records it takes, and which files it refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "ledger/DbfReader.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/SysUtils.h"
#include "tests/ledger/DbfWriter.h"

namespace {

struct TRead {
  TDbfResult Result;
  std::vector<TBufferRow> Rows;
  AnsiString Message;
};

TRead Read(const AnsiString& bytes, TDbfCoding coding = TDbfCoding::Windows) {
  TMemoryStream stream;
  stream.Write(bytes.data(), static_cast<LongInt>(bytes.size()));
  stream.SetPosition(0);
  TRead read{};
  const TDbfLoad load = ReadDbf(stream, coding, TBufferSizes{},
                                [&read](const TBufferRow& row) { read.Rows.push_back(row); });
  read.Result = load.Result;
  read.Message = DbfResultText(load);
  return read;
}

// A table LibreOffice Calc saved as dBase from a CSV file; by default the
// one of six rows in code page 1251: OPER C(1), KLIEN C(11), DATA D,
// DOKU C(4), SUMMA N(12,2), OSNOV C(15); 0x1A after the records.
AnsiString LibreOfficeTable(const char* name = "libreoffice-1251.dbf") {
  std::ifstream file(ORVEK_SOURCE_DIR "/tests/fixtures/dbf/" + std::string(name), std::ios::binary);
  return AnsiString(std::istreambuf_iterator<char>(file), {});
}

// The file with its header counting `count` records.
AnsiString WithCount(AnsiString bytes, std::uint32_t count) {
  for (int i = 0; i < 4; ++i)
    bytes[4 + i] = static_cast<char>(count >> (8 * i));
  return bytes;
}

// One row read from a table of one field holding value.
TBufferRow ReadOne(const TDbfFieldSpec& field, const AnsiString& value) {
  const TRead read = Read(DbfWriter({field}).Add({value}).Bytes());
  EXPECT_EQ(read.Result, TDbfResult::Loaded);
  EXPECT_EQ(read.Rows.size(), 1u);
  return read.Rows.empty() ? TBufferRow{} : read.Rows[0];
}

// text with blanks up to width, as a text field of that width holds it.
AnsiString Padded(const AnsiString& text, std::size_t width) {
  return text + AnsiString(width - text.size(), ' ');
}

const std::vector<TDbfFieldSpec> kBufferFields = {{"OPER", 'C', 1},   {"KLIEN", 'C', 20},
                                                  {"DATA", 'D', 8},   {"DOKU", 'C', 12},
                                                  {"SUMMA", 'N', 10}, {"OSNOV", 'C', 60}};

}  // namespace

TEST(DbfReaderTest, MapsFieldsInAnyOrderAndCaseAndSkipsOthersByTheirLength) {
  DbfWriter writer({{"X", 'C', 7},
                    {"osnov", 'C', 30},
                    {"NMR", 'N', 6},
                    {"Summa", 'N', 11},
                    {"OPERA", 'C', 5},
                    {"doku", 'C', 12},
                    {"DATA", 'D', 8},
                    {"STS", 'C', 1},
                    {"KLIEN", 'C', 25},
                    {"oper", 'C', 1}});
  writer.Add({"skip me", "Оплата по счёту"_a, "77", "-1234.56", "ОПТ"_a, "А-17/2"_a, "20240131",
              "*", "ООО \"Ромашка и партнёры\""_a, "k"});
  const TRead read = Read(writer.Bytes());
  ASSERT_EQ(read.Result, TDbfResult::Loaded);
  ASSERT_EQ(read.Rows.size(), 1u);
  const TBufferRow& row = read.Rows[0];
  EXPECT_EQ(row.OPER, "k");
  // The client column holds 20 characters.
  EXPECT_EQ(row.KLIEN, ("ООО \"Ромашка и партнёры\""_a).substr(0, 20));
  ASSERT_TRUE(row.DATA);
  EXPECT_EQ(*row.DATA, EncodeDate(2024, 1, 31));
  EXPECT_EQ(row.DOKU, "А-17/2      "_a);
  EXPECT_DOUBLE_EQ(row.SUMMA, -1234.56);
  EXPECT_EQ(row.OSNOV, "Оплата по счёту"_a + AnsiString(15, ' '));
}

// Texts come as the file gives them, blanks included, up to the column's
// size (the buffer's dataset drops trailing blanks as it does of every text).
TEST(DbfReaderTest, TextsComeWithTheirBlanks) {
  const struct {
    TDbfFieldSpec field;
    AnsiString value;
    AnsiString text;
  } cases[] = {
      {{"KLIEN", 'C', 20}, "АЛЬФА"_a, "АЛЬФА"_a + AnsiString(15, ' ')},
      {{"KLIEN", 'C', 30}, "  АЛЬФА"_a, "  АЛЬФА"_a + AnsiString(13, ' ')},
      {{"DOKU", 'C', 12}, "12/А  "_a, "12/А"_a + AnsiString(8, ' ')},
      {{"OSNOV", 'C', 8}, AnsiString(8, ' '), AnsiString(8, ' ')},
  };
  for (const auto& c : cases) {
    const TBufferRow row = ReadOne(c.field, c.value);
    const AnsiString& text = c.field.Name == "KLIEN"  ? row.KLIEN
                             : c.field.Name == "DOKU" ? row.DOKU
                                                      : row.OSNOV;
    EXPECT_EQ(text, c.text) << AnsiToUtf8(c.value);
  }
}

TEST(DbfReaderTest, OperationIsIncomeOrExpenseOrTheFileIsRefused) {
  EXPECT_EQ(ReadOne({"OPER", 'C', 1}, "k").OPER, "k");
  EXPECT_EQ(ReadOne({"OPER", 'C', 1}, "d").OPER, "d");
  // Only the first character counts.
  EXPECT_EQ(ReadOne({"OPER", 'C', 3}, "kxx").OPER, "k");
  // A file without the field leaves it empty.
  EXPECT_EQ(ReadOne({"KLIEN", 'C', 5}, "АЛЬФА"_a).OPER, "");

  const struct {
    const char* value;
    AnsiString found;
  } cases[] = {{"K", "содержит \"K\""_a}, {"x", "содержит \"x\""_a}, {" ", "пустое"_a}};
  for (const auto& c : cases) {
    DbfWriter writer({{"OPER", 'C', 1}, {"DOKU", 'C', 2}});
    writer.Add({"d", "1"}).Add({"k", "2"}, true).Add({c.value, "3"}).Add({"x", "4"});
    const TRead read = Read(writer.Bytes());
    EXPECT_EQ(read.Result, TDbfResult::UnknownOperation) << c.value;
    EXPECT_TRUE(read.Rows.empty()) << c.value;
    EXPECT_EQ(read.Message, "Файл не загружен: в записи 3 поле OPER "_a + c.found +
                                ", а должно содержать \"d\" (доход) или \"k\" (расход)"_a)
        << c.value;
  }
}

TEST(DbfReaderTest, DateIsReadAsYearMonthDayOrLeftEmpty) {
  const struct {
    TDbfFieldSpec field;
    const char* value;
    TDateTime date;  // 0: no date
  } cases[] = {
      {{"DATA", 'D', 8}, "20240131", EncodeDate(2024, 1, 31)},
      {{"DATA", 'D', 8}, "19991231", EncodeDate(1999, 12, 31)},
      {{"DATA", 'D', 8}, "", 0},
      {{"DATA", 'D', 8}, "20240230", 0},
      {{"DATA", 'D', 8}, "20241301", 0},
      {{"DATA", 'D', 8}, "2024AB01", 0},
      {{"DATA", 'D', 8}, "00000000", 0},
      // A field named DATAX is another field.
      {{"DATAX", 'D', 8}, "20240131", 0},
  };
  for (const auto& c : cases) {
    const TBufferRow row = ReadOne(c.field, c.value);
    SCOPED_TRACE(c.value);
    if (c.date == 0) {
      EXPECT_FALSE(row.DATA);
    } else {
      ASSERT_TRUE(row.DATA);
      EXPECT_EQ(*row.DATA, c.date);
    }
  }
}

// An amount is read from its whole field in the forms people and programs
// write it: "." or "," before the decimals, digits grouped by threes with
// blanks or with the other of the two.
TEST(DbfReaderTest, AmountIsReadFromItsWholeFieldInALocalesForm) {
  const struct {
    TDbfFieldSpec field;
    AnsiString value;
    double amount;
  } cases[] = {
      {{"SUMMA", 'N', 10}, "1234.50", 1234.50},
      {{"SUMMA", 'N', 12}, "0.01", 0.01},
      {{"SUMMA", 'N', 12}, "-250.75", -250.75},
      {{"SUMMA", 'N', 15}, "1234567.50", 1234567.50},
      {{"SUMMA", 'N', 20}, "-99999999999.99", -99999999999.99},
      {{"SUMMA", 'N', 10}, "-0.01", -0.01},
      {{"SUMMA", 'N', 10}, "", 0},
      // All the decimals the file gives: the buffer's column rounds them.
      {{"SUMMA", 'N', 10}, "2.675", 2.675},
      {{"SUMMA", 'N', 12}, "1234567,89", 1234567.89},
      {{"SUMMA", 'N', 12}, "1 250,75", 1250.75},
      {{"SUMMA", 'N', 12}, "-1 250,75", -1250.75},
      {{"SUMMA", 'N', 14},
       "12\xA0"
       "345\xA0"
       "678,9",
       12345678.9},
      {{"SUMMA", 'N', 12}, "1 234 567", 1234567},
      {{"SUMMA", 'N', 12}, "1,234,567", 1234567},
      {{"SUMMA", 'N', 12}, "1.234.567,5", 1234567.5},
      {{"SUMMA", 'N', 12}, "1,234,567.5", 1234567.5},
      // One separator alone is the decimal one.
      {{"SUMMA", 'N', 10}, "1,250", 1.25},
      {{"SUMMA", 'N', 10}, ",5", 0.5},
      {{"SUMMA", 'N', 10}, "+12.", 12},
      {{"SUMMA", 'N', 10}, "1.5E3", 1500},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(ReadOne(c.field, c.value).SUMMA, c.amount) << c.value;
}

// An amount that is no number, or one larger than the buffer's column holds
// (15 digits, 2 of them decimals), refuses the whole file, naming the record
// and what it holds.
TEST(DbfReaderTest, AmountThatIsNoNumberRefusesTheFileNamingRecordAndValue) {
  const AnsiString noNumber = "а должно содержать число"_a;
  const AnsiString tooLarge = "а сумма не может быть больше 9 999 999 999 999,99"_a;
  const struct {
    const char* value;
    TDbfResult result;
    AnsiString why;
  } cases[] = {
      // dBase's mark of an amount too wide for its field.
      {"*************", TDbfResult::WrongAmount, noNumber},
      {"12a", TDbfResult::WrongAmount, noNumber},
      {"1 2345,5", TDbfResult::WrongAmount, noNumber},
      {"12 34", TDbfResult::WrongAmount, noNumber},
      {"1.234,567.8", TDbfResult::WrongAmount, noNumber},
      {"1 234,567,8", TDbfResult::WrongAmount, noNumber},
      {"- 5", TDbfResult::WrongAmount, noNumber},
      {"1 234E3", TDbfResult::WrongAmount, noNumber},
      {"--5", TDbfResult::WrongAmount, noNumber},
      {".", TDbfResult::WrongAmount, noNumber},
      {"10000000000000", TDbfResult::AmountTooLarge, tooLarge},
      {"-1e300", TDbfResult::AmountTooLarge, tooLarge},
  };
  for (const auto& c : cases) {
    DbfWriter writer({{"DOKU", 'C', 2}, {"SUMMA", 'N', 15}});
    writer.Add({"1", "5"}).Add({"2", "7"}, true).Add({"3", c.value}).Add({"4", "1"});
    const TRead read = Read(writer.Bytes());
    EXPECT_EQ(read.Result, c.result) << c.value;
    EXPECT_TRUE(read.Rows.empty()) << c.value;
    EXPECT_EQ(read.Message,
              "Файл не загружен: в записи 3 поле SUMMA содержит \""_a + c.value + "\", "_a + c.why)
        << c.value;
  }
}

// Saved from a CSV of Russian amounts and dates ("1234567,89",
// "31.01.2024") in a locale that took them for text, both columns are
// character fields.
TEST(DbfReaderTest, RefusesAmountsAndDatesKeptAsText) {
  const TRead text = Read(LibreOfficeTable("libreoffice-text-columns.dbf"));
  EXPECT_EQ(text.Result, TDbfResult::WrongFieldType);
  EXPECT_TRUE(text.Rows.empty());
  EXPECT_EQ(text.Message,
            "Файл не загружен: поле SUMMA имеет тип C, а должно быть числовым (тип N); "
            "поле DATA имеет тип C, а должно быть датой (тип D)"_a);

  const struct {
    TDbfFieldSpec field;
    AnsiString message;
  } cases[] = {
      {{"SUMMA", 'F', 10},
       "Файл не загружен: поле SUMMA имеет тип F, а должно быть числовым (тип N)"_a},
      {{"Data", 'C', 8}, "Файл не загружен: поле DATA имеет тип C, а должно быть датой (тип D)"_a},
  };
  for (const auto& c : cases) {
    const TRead read = Read(DbfWriter({{"OPER", 'C', 1}, c.field}).Add({"d", "1"}).Bytes());
    EXPECT_EQ(read.Result, TDbfResult::WrongFieldType) << c.field.Name;
    EXPECT_TRUE(read.Rows.empty()) << c.field.Name;
    EXPECT_EQ(read.Message, c.message) << c.field.Name;
  }
}

TEST(DbfReaderTest, SkipsDeletedRecordsAndStopsAtTheFirstShortRead) {
  DbfWriter writer({{"DOKU", 'C', 4}});
  writer.Add({"1"}).Add({"2"}, true).Add({"3"});
  AnsiString bytes = writer.Bytes();
  // A record cut short after the end-of-file byte ends the load quietly.
  bytes += " 4";
  const TRead read = Read(bytes);
  ASSERT_EQ(read.Result, TDbfResult::Loaded);
  ASSERT_EQ(read.Rows.size(), 2u);
  EXPECT_EQ(read.Rows[0].DOKU, "1   ");
  EXPECT_EQ(read.Rows[1].DOKU, "3   ");

  EXPECT_TRUE(Read(DbfWriter({{"DOKU", 'C', 4}}).Bytes()).Rows.empty());
}

TEST(DbfReaderTest, DosTextArrivesInTheWindowsCodePage) {
  const AnsiString client = "Ёлка и Щука"_a;
  DbfWriter writer({{"KLIEN", 'C', 20}, {"OSNOV", 'C', 20}});
  writer.Add({AnsiToOem(client), AnsiToOem("Счёт №5"_a)});
  const TRead dos = Read(writer.Bytes(), TDbfCoding::Dos);
  ASSERT_EQ(dos.Rows.size(), 1u);
  EXPECT_EQ(Trim(dos.Rows[0].KLIEN), client);
  EXPECT_EQ(Trim(dos.Rows[0].OSNOV), "Счёт №5"_a);

  const TRead windows = Read(DbfWriter({{"KLIEN", 'C', 20}}).Add({client}).Bytes());
  ASSERT_EQ(windows.Rows.size(), 1u);
  EXPECT_EQ(Trim(windows.Rows[0].KLIEN), client);
}

TEST(DbfReaderTest, RefusesOtherTypesAndBrokenHeaders) {
  auto table = [] {
    DbfWriter writer({{"DOKU", 'C', 4}});
    writer.Add({"1"});
    return writer;
  };
  DbfWriter memo = table();
  memo.Version = 0x83;
  DbfWriter unterminated = table();
  unterminated.Terminator = false;
  DbfWriter longest = table();
  longest.RecordLength = kDbfMaxRecordLength;
  DbfWriter tooLong = table();
  tooLong.RecordLength = kDbfMaxRecordLength + 1;
  const AnsiString whole = table().Bytes();
  const struct {
    const char* name;
    AnsiString bytes;
    TDbfResult result;
  } cases[] = {
      {"memo version", memo.Bytes(), TDbfResult::WrongType},
      {"empty file", "", TDbfResult::WrongType},
      {"no terminator", unterminated.Bytes(), TDbfResult::BrokenHeader},
      {"record too long", tooLong.Bytes(), TDbfResult::BrokenHeader},
      {"header cut short", whole.substr(0, 20), TDbfResult::BrokenHeader},
      {"descriptor cut short", whole.substr(0, 50), TDbfResult::BrokenHeader},
  };
  for (const auto& c : cases) {
    const TRead read = Read(c.bytes);
    EXPECT_EQ(read.Result, c.result) << c.name;
    EXPECT_TRUE(read.Rows.empty()) << c.name;
  }
  // The longest record is taken; this one record is cut short.
  EXPECT_EQ(Read(longest.Bytes()).Result, TDbfResult::CutShort);
}

// A header stating records of length 0 would otherwise make every read of
// zero bytes a full record, and the load would never end.
TEST(DbfReaderTest, RefusesARecordLengthOfZero) {
  AnsiString bytes = DbfWriter({}).Bytes();
  bytes[10] = bytes[11] = '\0';
  EXPECT_EQ(Read(bytes).Result, TDbfResult::BrokenHeader);
}

TEST(DbfReaderTest, FieldsBeyondTheStatedRecordGiveOnlyWhatTheRecordHolds) {
  DbfWriter writer({{"DOKU", 'C', 4}, {"KLIEN", 'C', 10}});
  writer.RecordLength = 7;  // the flag, DOKU and two bytes of KLIEN
  AnsiString bytes = writer.Bytes();
  bytes.resize(bytes.size() - 1);  // no end-of-file byte
  bytes[4] = 1;                    // the record count
  bytes += " 1234АБ"_a;
  const TRead read = Read(bytes);
  ASSERT_EQ(read.Rows.size(), 1u);
  EXPECT_EQ(read.Rows[0].DOKU, "1234");
  EXPECT_EQ(read.Rows[0].KLIEN, "АБ"_a);
}

TEST(DbfReaderTest, ReadsAMegabyteTable) {
  DbfWriter writer(kBufferFields);
  const int count = 1024 * 1024 / 112 + 1;
  for (int i = 0; i < count; ++i)
    writer.Add({i % 2 ? "k" : "d", "КЛИЕНТ"_a + std::to_string(i), "20240301", std::to_string(i),
                std::to_string(i) + ".25", "Основание"_a},
               i % 100 == 99);
  const AnsiString bytes = writer.Bytes();
  ASSERT_GT(bytes.size(), 1024u * 1024u);
  const TRead read = Read(bytes);
  ASSERT_EQ(read.Result, TDbfResult::Loaded);
  ASSERT_EQ(read.Rows.size(), static_cast<std::size_t>(count - count / 100));
  const TBufferRow& last = read.Rows.back();
  EXPECT_EQ(Trim(last.KLIEN), "КЛИЕНТ"_a + std::to_string(count - 1));
  EXPECT_DOUBLE_EQ(last.SUMMA, (count - 1) + 0.25);
  EXPECT_EQ(last.OPER, (count - 1) % 2 ? "k" : "d");
}

TEST(DbfReaderTest, ReadsATableLibreOfficeWrote) {
  const TRead read = Read(LibreOfficeTable());
  ASSERT_EQ(read.Result, TDbfResult::Loaded);
  ASSERT_EQ(read.Rows.size(), 6u);
  const struct {
    const char* oper;
    AnsiString client;
    TDateTime date;
    AnsiString document;
    double amount;
    AnsiString basis;
  } rows[] = {
      {"d", "ООО Ромашка"_a, EncodeDate(2024, 1, 31), "А-17"_a, 0.01, "Оплата по счёту"_a},
      {"k", "ИП Сидоров"_a, EncodeDate(2024, 2, 1), "5", 15500.75, "Аренда"_a},
      {"k", "Ёлка"_a, EncodeDate(2024, 2, 2), "6", -250.75, "Возврат"_a},
      {"d", "АО Север"_a, EncodeDate(2024, 2, 3), "7", 99999999.99, "Крупный платёж"_a},
      {"d", "Щука"_a, EncodeDate(2024, 2, 4), "8", 1234.5, "Остаток"_a},
      {"k", "Юг"_a, EncodeDate(2024, 2, 5), "9", -0.01, "Комиссия"_a},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    const TBufferRow& row = read.Rows[i];
    EXPECT_EQ(row.OPER, rows[i].oper);
    EXPECT_EQ(row.KLIEN, Padded(rows[i].client, 11));
    ASSERT_TRUE(row.DATA);
    EXPECT_EQ(*row.DATA, rows[i].date);
    EXPECT_EQ(row.DOKU, Padded(rows[i].document, 4));
    EXPECT_DOUBLE_EQ(row.SUMMA, rows[i].amount);
    EXPECT_EQ(row.OSNOV, Padded(rows[i].basis, 15));
  }
}

// The header's record count is not trusted: the records are read to the end
// of the file, and a count that differs from them is said with both
// numbers. A record the header counts loads whatever its first byte is
// (other than the deletion mark); past the counted ones, what has no
// deletion flag (padding) is not data, and the end-of-file byte ends the
// records wherever it stands.
TEST(DbfReaderTest, SaysWhenTheRecordsDifferFromTheHeadersCount) {
  const AnsiString whole = LibreOfficeTable();
  const std::size_t dataStart = 0xE1;
  const std::size_t recordLength = 0x34;
  const AnsiString padding(3 * recordLength, '\0');
  auto flagged = [&](std::size_t record, char flag) {
    AnsiString bytes = whole;
    bytes[dataStart + record * recordLength] = flag;
    return bytes;
  };
  const struct {
    const char* name;
    AnsiString bytes;
    TDbfResult result;
    std::size_t rows;
    AnsiString message;
  } cases[] = {
      {"cut in the third record", whole.substr(0, dataStart + 2 * recordLength + 20),
       TDbfResult::CutShort, 2,
       "Файл загружен не полностью: в заголовке файла указано 6 записей, а в файле их 2; "
       "загружено 2"_a},
      {"no end-of-file byte", whole.substr(0, whole.size() - 1), TDbfResult::Loaded, 6, ""},
      {"zeros after the records", whole + padding, TDbfResult::Loaded, 6, ""},
      {"a counted record flagged X", flagged(2, 'X'), TDbfResult::Loaded, 6, ""},
      {"a counted record flagged NUL", flagged(5, '\0'), TDbfResult::Loaded, 6, ""},
      {"the end-of-file byte where a counted record should be", WithCount(whole + padding, 7),
       TDbfResult::CutShort, 6,
       "Файл загружен не полностью: в заголовке файла указано 7 записей, а в файле их 6; "
       "загружено 6"_a},
      // The count is unsigned: its largest is said as it stands.
      {"the largest count", WithCount(whole, 4294967295u), TDbfResult::CutShort, 6,
       "Файл загружен не полностью: в заголовке файла указано 4294967295 записей, а в файле их "
       "6; загружено 6"_a},
      {"padding past a count too low", WithCount(flagged(4, '\0'), 4), TDbfResult::Loaded, 4, ""},
      // A writer stopped before it updated the header: every record loads.
      {"a count of none", WithCount(whole, 0), TDbfResult::CountedFewer, 6,
       "В заголовке файла указано 0 записей, а в файле их 6; загружено 6"_a},
      {"a count too low", WithCount(whole, 4), TDbfResult::CountedFewer, 6,
       "В заголовке файла указано 4 записи, а в файле их 6; загружено 6"_a},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TRead read = Read(c.bytes);
    EXPECT_EQ(read.Result, c.result);
    EXPECT_EQ(read.Rows.size(), c.rows);
    EXPECT_EQ(read.Message, c.message);
  }
}

TEST(DbfReaderTest, TheCutShortMessageCountsRecordsInRussian) {
  const struct {
    Int64 promised;
    const char* words;
  } cases[] = {{1, "1 запись"},      {2, "2 записи"},      {4, "4 записи"},   {5, "5 записей"},
               {11, "11 записей"},   {12, "12 записей"},   {21, "21 запись"}, {22, "22 записи"},
               {111, "111 записей"}, {1004, "1004 записи"}};
  for (const auto& c : cases) {
    TDbfLoad load;
    load.Result = TDbfResult::CutShort;
    load.Promised = c.promised;
    EXPECT_EQ(DbfResultText(load), "Файл загружен не полностью: в заголовке файла указано "_a +
                                       Utf8ToAnsi(c.words) + ", а в файле их 0; загружено 0"_a)
        << c.words;
  }
}
