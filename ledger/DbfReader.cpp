#include "ledger/DbfReader.h"

#include <algorithm>
#include <array>
#include <cstdint>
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
constexpr Integer kDateWidth = 8;

struct TDescriptor {
  AnsiString Name;  // the raw 11-byte name field
  char Type = 0;
  Integer Length = 0;
};

Integer Word16(const unsigned char* bytes) {
  return bytes[0] | (bytes[1] << 8);
}

// The header's record count, at most the largest Integer.
Integer RecordCount(const unsigned char* bytes) {
  const std::uint32_t count =
      bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
  return static_cast<Integer>(std::min<std::uint32_t>(count, 0x7FFFFFFF));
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

// Amounts in the file always use "." whatever the user's separator is.
double ReadAmount(const AnsiString& text) {
  TFormatSettings settings = FormatSettings;
  settings.DecimalSeparator = '.';
  double value = 0;
  return TryStrToFloat(Trim(text), value, settings) ? value : 0;
}

void ReadField(const TDescriptor& d, const AnsiString& record, std::size_t offset,
               const TBufferSizes& sizes, TBufferRow& row) {
  // Texts are padded with blanks to their field's width.
  auto text = [&](Integer limit) {
    return TrimRight(FieldText(record, offset, std::min(d.Length, limit)));
  };
  if (NameIs(d, "OPER"))
    row.OPER = text(sizes.OPER) == "k" ? "k" : "d";
  else if (NameIs(d, "KLIEN"))
    row.KLIEN = text(sizes.KLIEN);
  else if (NameIs(d, "DATA")) {
    if (d.Type == 'D')
      row.DATA = ReadDate(FieldText(record, offset, kDateWidth));
  } else if (NameIs(d, "DOKU"))
    row.DOKU = text(sizes.DOKU);
  else if (NameIs(d, "SUMMA")) {
    if (d.Type == 'N')
      row.SUMMA = ReadAmount(FieldText(record, offset, d.Length));
  } else if (NameIs(d, "OSNOV"))
    row.OSNOV = text(sizes.OSNOV);
}

TBufferRow ReadRow(const AnsiString& record, const std::vector<TDescriptor>& descriptors,
                   const TBufferSizes& sizes) {
  TBufferRow row;
  std::size_t offset = 1;  // after the deletion flag
  for (const TDescriptor& d : descriptors) {
    ReadField(d, record, offset, sizes, row);
    offset += static_cast<std::size_t>(d.Length);
  }
  return row;
}

// "запись", "записи" or "записей", as the Russian count takes it.
AnsiString RecordsWord(Integer count) {
  const Integer lastTwo = count % 100;
  const Integer last = count % 10;
  if (last == 1 && lastTwo != 11)
    return "запись"_a;
  if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
    return "записи"_a;
  return "записей"_a;
}

}  // namespace

TDbfLoad ReadDbf(TStream& stream, TDbfCoding coding, const TBufferSizes& sizes,
                 const TBufferRowSink& sink) {
  std::array<unsigned char, kHeaderSize> header{};
  const Integer got = stream.Read(header.data(), kHeaderSize);
  if (got < 1 || header[0] != 3)
    return {TDbfResult::WrongType};
  const Integer headerLength = Word16(&header[8]);
  const Integer recordLength = Word16(&header[10]);
  // A record length of 0 would read empty records for ever.
  if (got < kHeaderSize || recordLength < 1 || recordLength > kDbfMaxRecordLength)
    return {TDbfResult::BrokenHeader};
  const auto descriptors = ReadDescriptors(stream, headerLength);
  if (!descriptors)
    return {TDbfResult::BrokenHeader};

  TDbfLoad load{TDbfResult::Loaded, RecordCount(&header[4])};
  Integer read = 0;
  AnsiString record(static_cast<std::size_t>(recordLength), '\0');
  // Whatever follows the stated records (the end-of-file byte, padding) is
  // not data; neither is a record without a deletion flag.
  while (read < load.Promised && ReadExactly(stream, record.data(), recordLength) &&
         (record[0] == kLiveMark || record[0] == kDeletedMark)) {
    ++read;
    if (record[0] == kDeletedMark)
      continue;
    if (coding == TDbfCoding::Dos)
      OemToCharBuff(record.data(), record.data(), static_cast<Cardinal>(recordLength));
    sink(ReadRow(record, *descriptors, sizes));
    ++load.Loaded;
  }
  if (read < load.Promised)
    load.Result = TDbfResult::CutShort;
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
    case TDbfResult::CutShort:
      return "Файл загружен не полностью: в файле "_a + IntToStr(load.Promised) + " " +
             RecordsWord(load.Promised) + ", загружено "_a + IntToStr(load.Loaded);
  }
  return {};
}
