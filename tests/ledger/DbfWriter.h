// A small writer of DBF tables for the reader's tests: the header, the field
// descriptors, the records and the end-of-file byte, with hooks to damage
// what a test needs damaged.
#pragma once

#include <vector>

#include "platform/runtime/System.h"

struct TDbfFieldSpec {
  AnsiString Name;  // up to 10 characters, written NUL-padded
  char Type = 'C';
  Byte Length = 1;
};

class DbfWriter {
 public:
  explicit DbfWriter(std::vector<TDbfFieldSpec> fields);

  // One record of values in field order: texts padded with blanks on the
  // right, numbers ("N") on the left; a longer value is cut to its field.
  DbfWriter& Add(const std::vector<AnsiString>& values, bool deleted = false);

  // The file's bytes.
  AnsiString Bytes() const;
  // Writes Bytes() to path.
  void Save(const std::string& path) const;

  Byte Version = 3;
  bool Terminator = true;
  // The record length the header states; 0 takes the sum of the fields + 1.
  Integer RecordLength = 0;

 private:
  std::vector<TDbfFieldSpec> FFields;
  AnsiString FRecords;
  Integer FCount = 0;
};
