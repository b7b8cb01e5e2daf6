#include "ledger/DbfReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <variant>
#include <vector>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/SysUtils.h"

namespace {

constexpr Integer kHeaderSize = 32;
constexpr Integer kDescriptorSize = 32;
constexpr Integer kNameSize = 11;
constexpr char kHeaderTerminator = 0x0D;
constexpr char kDeletedMark = '*';
constexpr char kLiveMark = ' ';
constexpr char kEndOfFile = 0x1A;
constexpr Integer kDateWidth = 8;
// The buffer's SUMMA holds 15 digits, 2 of them after the point.
constexpr double kLargestAmount = 9999999999999.99;

struct TDescriptor {
  AnsiString Name;  // the raw 11-byte name field
  char Type = 0;
  Integer Length = 0;
};

Integer Word16(const unsigned char* bytes) {
  return bytes[0] | (bytes[1] << 8);
}

// The header's record count, an unsigned 32-bit number.
Int64 RecordCount(const unsigned char* bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
         (static_cast<std::uint32_t>(bytes[3]) << 24);
}

bool ReadExactly(TStream& stream, void* buffer, Integer count) {
  return stream.Read(buffer, count) == count;
}

// The descriptors of the header, or nothing when the header is cut short or
// lacks its terminator.
std::optional<std::vector<TDescriptor>> ReadDescriptors(TStream& stream, Integer headerLength) {
  std::vector<TDescriptor> descriptors;
  const Integer count = headerLength > 33 ? (headerLength - 33) / kDescriptorSize : 0;
  for (Integer i = 0; i < count; ++i) {
    std::array<unsigned char, kDescriptorSize> bytes{};
    if (!ReadExactly(stream, bytes.data(), kDescriptorSize))
      return std::nullopt;
    descriptors.push_back({AnsiString(reinterpret_cast<const char*>(bytes.data()), kNameSize),
                           static_cast<char>(bytes[11]), bytes[16]});
  }
  char terminator = 0;
  if (!ReadExactly(stream, &terminator, 1) || terminator != kHeaderTerminator)
    return std::nullopt;
  return descriptors;
}

// The descriptor's name field holds `name` followed by a NUL byte, letters
// in any case.
bool NameIs(const TDescriptor& descriptor, const AnsiString& name) {
  const std::size_t n = name.size();
  return n < descriptor.Name.size() && descriptor.Name[n] == '\0' &&
         AnsiCompareText(descriptor.Name.substr(0, n), name) == 0;
}

// `length` characters of the record from the 0-based offset; a field that
// runs past the end of the record gives only what the record holds.
AnsiString FieldText(const AnsiString& record, std::size_t offset, Integer length) {
  if (offset >= record.size() || length <= 0)
    return {};
  return record.substr(offset, static_cast<std::size_t>(length));
}

std::optional<TDateTime> ReadDate(const AnsiString& text) {
  Integer year = 0, month = 0, day = 0;
  TDateTime date = 0;
  if (text.size() < static_cast<std::size_t>(kDateWidth) || !TryStrToInt(text.substr(0, 4), year) ||
      !TryStrToInt(text.substr(4, 2), month) || !TryStrToInt(text.substr(6, 2), day) || year <= 0 ||
      month <= 0 || day <= 0 ||
      !TryEncodeDate(static_cast<Word>(year), static_cast<Word>(month), static_cast<Word>(day),
                     date))
    return std::nullopt;
  return date;
}

// What makes a record unreadable: its field's result and text.
struct TRecordFault {
  TDbfResult Result;
  AnsiString Value;
};

// The separators of an amount: the one before its decimals (0 for none)
// and the one that groups the digits of its integer part by threes (0 for
// none). One "." or "," alone is the decimal separator; both together, the
// last is, and the other groups; either of them more than once groups.
// Blanks, the no-break one too, group whatever the decimal separator.
struct TAmountSeparators {
  char Decimal = 0;
  char Group = 0;
};

TAmountSeparators AmountSeparators(const AnsiString& mantissa) {
  const auto points = std::count(mantissa.begin(), mantissa.end(), '.');
  const auto commas = std::count(mantissa.begin(), mantissa.end(), ',');
  if (points > 0 && commas > 0) {
    const bool pointLast = mantissa.rfind('.') > mantissa.rfind(',');
    return pointLast ? TAmountSeparators{'.', ','} : TAmountSeparators{',', '.'};
  }
  const char mark = points > 0 ? '.' : ',';
  const auto count = points > 0 ? points : commas;
  if (count == 0)
    return {};
  return count == 1 ? TAmountSeparators{mark, 0} : TAmountSeparators{0, mark};
}

bool IsDigits(const AnsiString& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The integer part without its group separators, or nothing when they do
// not group it by threes (or two kinds of them are mixed).
std::optional<AnsiString> Ungrouped(const AnsiString& integer, char group) {
  const auto isSeparator = [group](char c) {
    return c == ' ' || c == '\xA0' || (group != 0 && c == group);
  };
  const auto first = std::find_if(integer.begin(), integer.end(), isSeparator);
  if (first == integer.end())
    return integer;
  const char separator = *first;
  AnsiString digits;
  std::size_t start = 0;
  for (bool head = true;; head = false) {
    const std::size_t end = std::min(integer.find(separator, start), integer.size());
    const AnsiString part = integer.substr(start, end - start);
    const bool fits = head ? !part.empty() && part.size() <= 3 : part.size() == 3;
    if (!fits || !IsDigits(part))
      return std::nullopt;
    digits += part;
    if (end == integer.size())
      return digits;
    start = end + 1;
  }
}

// The amount as a plain number with "." ("-1250.75"), or nothing when the
// text is no number in a locale's form. An exponent may follow digits that
// are not grouped.
std::optional<AnsiString> PlainAmount(const AnsiString& text) {
  const std::size_t signLength = text[0] == '-' || text[0] == '+' ? 1 : 0;
  const AnsiString sign = text.substr(0, signLength);
  const std::size_t exponentAt = text.find_first_of("eE");
  const AnsiString mantissa = text.substr(signLength, exponentAt - signLength);
  const AnsiString exponent = exponentAt == AnsiString::npos ? "" : text.substr(exponentAt);
  const TAmountSeparators separators = AmountSeparators(mantissa);
  const std::size_t decimalAt =
      separators.Decimal ? mantissa.find(separators.Decimal) : AnsiString::npos;
  const AnsiString integer = mantissa.substr(0, decimalAt);
  const std::optional<AnsiString> digits = Ungrouped(integer, separators.Group);
  if (!digits || (!exponent.empty() && *digits != integer))
    return std::nullopt;
  const AnsiString decimals =
      decimalAt == AnsiString::npos ? "" : "." + mantissa.substr(decimalAt + 1);
  return sign + *digits + decimals + exponent;
}

// A blank amount is 0.
std::variant<double, TRecordFault> ReadAmount(const AnsiString& field) {
  const AnsiString text = Trim(field);
  if (text.empty())
    return 0.0;
  TFormatSettings settings = FormatSettings;
  settings.DecimalSeparator = '.';
  const std::optional<AnsiString> plain = PlainAmount(text);
  double value = 0;
  if (!plain || !TryStrToFloat(*plain, value, settings))
    return TRecordFault{TDbfResult::WrongAmount, text};
  if (std::fabs(value) > kLargestAmount)
    return TRecordFault{TDbfResult::AmountTooLarge, text};
  return value;
}

std::optional<TRecordFault> ReadField(const TDescriptor& d, const AnsiString& record,
                                      std::size_t offset, const TBufferSizes& sizes,
                                      TBufferRow& row) {
  auto text = [&](Integer limit) { return FieldText(record, offset, std::min(d.Length, limit)); };
  if (NameIs(d, "OPER"))
    row.OPER = text(sizes.OPER);
  else if (NameIs(d, "KLIEN"))
    row.KLIEN = text(sizes.KLIEN);
  else if (NameIs(d, "DATA"))
    row.DATA = ReadDate(FieldText(record, offset, kDateWidth));
  else if (NameIs(d, "DOKU"))
    row.DOKU = text(sizes.DOKU);
  else if (NameIs(d, "OSNOV"))
    row.OSNOV = text(sizes.OSNOV);
  else if (NameIs(d, "SUMMA")) {
    const auto amount = ReadAmount(FieldText(record, offset, d.Length));
    if (const auto* fault = std::get_if<TRecordFault>(&amount))
      return *fault;
    row.SUMMA = std::get<double>(amount);
  }
  return std::nullopt;
}

bool KnownOperation(const AnsiString& operation) {
  return operation == "d" || operation == "k";
}

// The record's row, or what makes it unreadable: an amount that is no
// number, or (when the file has the field) an operation other than income
// or expense.
std::optional<TRecordFault> ReadRow(const AnsiString& record,
                                    const std::vector<TDescriptor>& descriptors,
                                    const TBufferSizes& sizes, bool hasOperation, TBufferRow& row) {
  std::size_t offset = 1;  // after the deletion flag
  for (const TDescriptor& d : descriptors) {
    if (auto fault = ReadField(d, record, offset, sizes, row))
      return fault;
    offset += static_cast<std::size_t>(d.Length);
  }
  if (hasOperation && !KnownOperation(row.OPER))
    return TRecordFault{TDbfResult::UnknownOperation, row.OPER};
  return std::nullopt;
}

// A spreadsheet saved in another locale keeps amounts and dates as text,
// which would load as zeros and empty dates: such a file is refused.
bool CheckFieldTypes(const std::vector<TDescriptor>& descriptors, TDbfLoad& load) {
  for (const TDescriptor& d : descriptors) {
    if (NameIs(d, "SUMMA") && d.Type != 'N')
      load.AmountType = d.Type;
    else if (NameIs(d, "DATA") && d.Type != 'D')
      load.DateType = d.Type;
  }
  if (load.AmountType == 0 && load.DateType == 0)
    return true;
  load.Result = TDbfResult::WrongFieldType;
  return false;
}

bool HasField(const std::vector<TDescriptor>& descriptors, const AnsiString& name) {
  return std::any_of(descriptors.begin(), descriptors.end(),
                     [&](const TDescriptor& d) { return NameIs(d, name); });
}

// Whether the record read is one of the file's records. Every record the
// header counts is, whatever its first byte; past those, only one with a
// deletion flag (a writer stopped before it updated the count), since what
// follows the records (padding) is not data. The end-of-file byte ends the
// records wherever it stands.
bool IsRecord(const AnsiString& record, const TDbfLoad& load) {
  if (record[0] == kEndOfFile)
    return false;
  return load.Found < load.Promised || record[0] == kLiveMark || record[0] == kDeletedMark;
}

// Every record up to the first short read or the end of the records.
// Counts the records found in the load; stops at a record it cannot read,
// with its number and its field's text in the load.
std::vector<TBufferRow> ReadRecords(TStream& stream, TDbfCoding coding, Integer recordLength,
                                    const std::vector<TDescriptor>& descriptors,
                                    const TBufferSizes& sizes, TDbfLoad& load) {
  const bool hasOperation = HasField(descriptors, "OPER");
  std::vector<TBufferRow> rows;
  AnsiString record(static_cast<std::size_t>(recordLength), '\0');
  while (ReadExactly(stream, record.data(), recordLength) && IsRecord(record, load)) {
    ++load.Found;
    if (record[0] == kDeletedMark)
      continue;
    if (coding == TDbfCoding::Dos)
      OemToCharBuff(record.data(), record.data(), static_cast<Cardinal>(recordLength));
    TBufferRow row;
    if (auto fault = ReadRow(record, descriptors, sizes, hasOperation, row)) {
      load.Result = fault->Result;
      load.Record = load.Found;
      load.Value = fault->Value;
      return {};
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// "запись", "записи" or "записей", as the Russian count takes it.
AnsiString RecordsWord(Int64 count) {
  const Int64 lastTwo = count % 100;
  const Int64 last = count % 10;
  if (last == 1 && lastTwo != 11)
    return "запись"_a;
  if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
    return "записи"_a;
  return "записей"_a;
}

AnsiString Records(Int64 count) {
  return IntToStr(count) + " " + RecordsWord(count);
}

AnsiString FieldTypeText(const AnsiString& name, char type, const AnsiString& wanted) {
  return "поле "_a + name + " имеет тип "_a + AnsiString(1, type) + ", а должно быть "_a + wanted;
}

AnsiString WrongFieldTypeText(const TDbfLoad& load) {
  AnsiString text = "Файл не загружен: "_a;
  if (load.AmountType != 0)
    text += FieldTypeText("SUMMA", load.AmountType, "числовым (тип N)"_a);
  if (load.AmountType != 0 && load.DateType != 0)
    text += "; ";
  if (load.DateType != 0)
    text += FieldTypeText("DATA", load.DateType, "датой (тип D)"_a);
  return text;
}

AnsiString RecordText(const TDbfLoad& load, const char* field) {
  return "Файл не загружен: в записи "_a + IntToStr(load.Record) + " поле "_a + field;
}

AnsiString UnknownOperationText(const TDbfLoad& load) {
  const AnsiString found =
      Trim(load.Value).empty() ? "пустое"_a : "содержит \""_a + load.Value + "\"";
  return RecordText(load, "OPER") + " " + found +
         ", а должно содержать \"d\" (доход) или \"k\" (расход)"_a;
}

AnsiString AmountText(const TDbfLoad& load, const AnsiString& why) {
  return RecordText(load, "SUMMA") + " содержит \""_a + load.Value + "\", " + why;
}

}  // namespace

namespace {

TDbfLoad LoadFailed(TDbfResult result) {
  TDbfLoad load;
  load.Result = result;
  return load;
}

}  // namespace

TDbfLoad ReadDbf(TStream& stream, TDbfCoding coding, const TBufferSizes& sizes,
                 const TBufferRowSink& sink) {
  std::array<unsigned char, kHeaderSize> header{};
  const Integer got = stream.Read(header.data(), kHeaderSize);
  if (got < 1 || header[0] != 3)
    return LoadFailed(TDbfResult::WrongType);
  const Integer headerLength = Word16(&header[8]);
  const Integer recordLength = Word16(&header[10]);
  // A record length of 0 would read empty records for ever.
  if (got < kHeaderSize || recordLength < 1 || recordLength > kDbfMaxRecordLength)
    return LoadFailed(TDbfResult::BrokenHeader);
  const auto descriptors = ReadDescriptors(stream, headerLength);
  if (!descriptors)
    return LoadFailed(TDbfResult::BrokenHeader);

  TDbfLoad load;
  load.Promised = RecordCount(&header[4]);
  if (!CheckFieldTypes(*descriptors, load))
    return load;
  const std::vector<TBufferRow> rows =
      ReadRecords(stream, coding, recordLength, *descriptors, sizes, load);
  if (load.Result != TDbfResult::Loaded)
    return load;
  for (const TBufferRow& row : rows) {
    sink(row);
    ++load.Loaded;
  }
  // The count of the header is only compared: a writer interrupted before
  // it updated the header leaves it short.
  if (load.Found < load.Promised)
    load.Result = TDbfResult::CutShort;
  else if (load.Found > load.Promised)
    load.Result = TDbfResult::CountedFewer;
  return load;
}

AnsiString DbfResultText(const TDbfLoad& load) {
  switch (load.Result) {
    case TDbfResult::Loaded:
      return {};
    case TDbfResult::WrongType:
      return "Некорректный тип DBF"_a;
    case TDbfResult::BrokenHeader:
      return "Нарушена структура заголовка"_a;
    case TDbfResult::WrongFieldType:
      return WrongFieldTypeText(load);
    case TDbfResult::UnknownOperation:
      return UnknownOperationText(load);
    case TDbfResult::WrongAmount:
      return AmountText(load, "а должно содержать число"_a);
    case TDbfResult::AmountTooLarge:
      return AmountText(load, "а сумма не может быть больше 9 999 999 999 999,99"_a);
    case TDbfResult::CutShort:
      return "Файл загружен не полностью: в заголовке файла указано "_a + Records(load.Promised) +
             ", а в файле их "_a + IntToStr(load.Found) + "; загружено "_a + IntToStr(load.Loaded);
    case TDbfResult::CountedFewer:
      return "В заголовке файла указано "_a + Records(load.Promised) + ", а в файле их "_a +
             IntToStr(load.Found) + "; загружено "_a + IntToStr(load.Loaded);
  }
  return {};
}
