// Ini files: sections in square brackets, one "key=value" line per key, in
// Windows-1251. Section and key names match without regard to case (Latin
// and Cyrillic); comments (";"), blank lines and everything a writer does
// not touch stay as they are.
#pragma once

#include <vector>

#include "platform/runtime/Classes.h"

class TStrings;
class TStream;

// The common interface; typed values are stored as text through
// ReadString/WriteString.
class TCustomIniFile : public TObject {
  RUNTIME_CLASS(TCustomIniFile, TObject)
 public:
  explicit TCustomIniFile(const AnsiString& fileName) : FFileName(fileName) {}

  const AnsiString& FileName() const { return FFileName; }

  // A section with at least one key.
  bool SectionExists(const AnsiString& section);
  virtual bool ValueExists(const AnsiString& section, const AnsiString& ident);

  virtual AnsiString ReadString(const AnsiString& section, const AnsiString& ident,
                                const AnsiString& defaultValue) = 0;
  virtual void WriteString(const AnsiString& section, const AnsiString& ident,
                           const AnsiString& value) = 0;
  // Decimal, or hexadecimal after "$" or "0x"; anything else gives the
  // default.
  virtual Integer ReadInteger(const AnsiString& section, const AnsiString& ident,
                              Integer defaultValue);
  virtual void WriteInteger(const AnsiString& section, const AnsiString& ident, Integer value);
  // An integer, non-zero meaning true; written as "1" or "0".
  virtual bool ReadBool(const AnsiString& section, const AnsiString& ident, bool defaultValue);
  virtual void WriteBool(const AnsiString& section, const AnsiString& ident, bool value);
  // Numbers and dates in the process-wide format settings; a text that does
  // not convert gives the default.
  virtual double ReadFloat(const AnsiString& section, const AnsiString& name, double defaultValue);
  virtual void WriteFloat(const AnsiString& section, const AnsiString& name, double value);
  virtual TDateTime ReadDate(const AnsiString& section, const AnsiString& name,
                             TDateTime defaultValue);
  virtual void WriteDate(const AnsiString& section, const AnsiString& name, TDateTime value);
  virtual TDateTime ReadDateTime(const AnsiString& section, const AnsiString& name,
                                 TDateTime defaultValue);
  virtual void WriteDateTime(const AnsiString& section, const AnsiString& name, TDateTime value);
  virtual TDateTime ReadTime(const AnsiString& section, const AnsiString& name,
                             TDateTime defaultValue);
  virtual void WriteTime(const AnsiString& section, const AnsiString& name, TDateTime value);
  // Binary data as hexadecimal text. Reading writes the bytes into value at
  // its position and returns their number; writing stores value's bytes
  // from its position to the end, leaving the position as it was.
  virtual Integer ReadBinaryStream(const AnsiString& section, const AnsiString& name,
                                   TStream* value);
  virtual void WriteBinaryStream(const AnsiString& section, const AnsiString& name, TStream* value);

  // The key names of a section, in file order.
  virtual void ReadSection(const AnsiString& section, TStrings* strings) = 0;
  virtual void ReadSections(TStrings* strings) = 0;
  // "key=value" lines of a section.
  virtual void ReadSectionValues(const AnsiString& section, TStrings* strings);
  virtual void EraseSection(const AnsiString& section) = 0;
  virtual void DeleteKey(const AnsiString& section, const AnsiString& ident) = 0;
  virtual void UpdateFile() = 0;

 private:
  AnsiString FFileName;
};

// The whole file in memory: loaded by the constructor (a missing file is an
// empty one), written back by UpdateFile.
class TMemIniFile : public TCustomIniFile {
  RUNTIME_CLASS(TMemIniFile, TCustomIniFile)
 public:
  explicit TMemIniFile(const AnsiString& fileName);

  AnsiString ReadString(const AnsiString& section, const AnsiString& ident,
                        const AnsiString& defaultValue) override;
  void WriteString(const AnsiString& section, const AnsiString& ident,
                   const AnsiString& value) override;
  void ReadSection(const AnsiString& section, TStrings* strings) override;
  void ReadSections(TStrings* strings) override;
  void ReadSectionValues(const AnsiString& section, TStrings* strings) override;
  void EraseSection(const AnsiString& section) override;
  void DeleteKey(const AnsiString& section, const AnsiString& ident) override;
  // Writes the lines to the file; a failure raises the stream error.
  void UpdateFile() override;

  void Clear();
  // The file's lines, as they would be written.
  void GetStrings(TStrings* list) const;
  // Replaces the content with the lines of list.
  void SetStrings(TStrings* list);

 private:
  struct TSection {
    AnsiString Name;
    AnsiString Header;  // the "[name]" line as it stands
    std::vector<AnsiString> Lines;
  };

  TSection* FindSection(const AnsiString& name);
  // Replaces the content of strings with the keys of section, or with its
  // "key=value" lines.
  void ListKeys(const AnsiString& section, TStrings* strings, bool withValues);
  // The index of the key's line in section, or -1.
  static Integer FindKey(const TSection& section, const AnsiString& ident);

  std::vector<AnsiString> FPreamble;  // lines before the first section
  std::vector<TSection> FSections;
};

// Reads the file afresh for every call and writes every change through at
// once. A value enclosed in a pair of matching quotes (' or ") is read
// without them. A failed write raises EIniFileException "Unable to write to
// <file>".
class TIniFile : public TCustomIniFile {
  RUNTIME_CLASS(TIniFile, TCustomIniFile)
 public:
  using TCustomIniFile::TCustomIniFile;

  AnsiString ReadString(const AnsiString& section, const AnsiString& ident,
                        const AnsiString& defaultValue) override;
  void WriteString(const AnsiString& section, const AnsiString& ident,
                   const AnsiString& value) override;
  void ReadSection(const AnsiString& section, TStrings* strings) override;
  void ReadSections(TStrings* strings) override;
  void EraseSection(const AnsiString& section) override;
  void DeleteKey(const AnsiString& section, const AnsiString& ident) override;
  // Nothing to do: every change is already in the file.
  void UpdateFile() override {}

 private:
  void Save(TMemIniFile& ini);
};
