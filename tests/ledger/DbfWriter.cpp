/*
 * Builds a DBF table in memory: Add appends fixed-width records to a buffer, Bytes puts a header
 * and descriptors computed from the same field list before them, and Save writes the result out.
 */
#include "tests/ledger/DbfWriter.h"

#include <fstream>
#include <stdexcept>

namespace {

void PutWord16(AnsiString& bytes, std::size_t at, Integer value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

AnsiString Padded(const AnsiString& value, const TDbfFieldSpec& field) {
  const std::size_t length = field.Length;
  if (value.size() >= length)
    return value.substr(0, length);
  // Here the value is shorter than the field, so the unsigned subtraction cannot wrap; "12" in an
  // N field of 5 gets three blanks in front.
  const AnsiString blanks(length - value.size(), ' ');
  return field.Type == 'N' ? blanks + value : value + blanks;
}

}  // namespace

DbfWriter::DbfWriter(std::vector<TDbfFieldSpec> fields) : FFields(std::move(fields)) {}

DbfWriter& DbfWriter::Add(const std::vector<AnsiString>& values, bool deleted) {
  FRecords += deleted ? '*' : ' ';
  // Missing values become blanks and surplus ones are ignored, so the record keeps its full width.
  for (std::size_t i = 0; i < FFields.size(); ++i)
    FRecords += Padded(i < values.size() ? values[i] : AnsiString(), FFields[i]);
  ++FCount;
  return *this;
}

AnsiString DbfWriter::Bytes() const {
  // Starts at 1 for the deletion mark that opens each record.
  Integer fieldsLength = 1;
  for (const TDbfFieldSpec& field : FFields)
    fieldsLength += field.Length;
  AnsiString bytes(32, '\0');
  bytes[0] = static_cast<char>(Version);
  bytes[1] = 124;  // 2024-01-31, which the reader ignores
  bytes[2] = 1;
  bytes[3] = 31;
  PutWord16(bytes, 4, FCount);
  // Two fields give 97: 32 + 64 + 1 for the terminator, counted even when Terminator is false.
  PutWord16(bytes, 8, 33 + 32 * static_cast<Integer>(FFields.size()));
  PutWord16(bytes, 10, RecordLength ? RecordLength : fieldsLength);
  for (const TDbfFieldSpec& field : FFields) {
    AnsiString descriptor(32, '\0');
    // Replacing exactly as many bytes as the name has keeps the descriptor at 32.
    descriptor.replace(0, field.Name.size(), field.Name);
    descriptor[11] = field.Type;
    descriptor[16] = static_cast<char>(field.Length);
    bytes += descriptor;
  }
  if (Terminator)
    bytes += '\x0D';
  return bytes + FRecords + '\x1A';
}

void DbfWriter::Save(const std::string& path) const {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  const AnsiString bytes = Bytes();
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open is caught here too, as the stream stays failed.
  if (!file)
    throw std::runtime_error("cannot write " + path);
}
