/*
 * Reads and edits settings kept as lines of text grouped into sections. The typed readers and
 * writers of TCustomIniFile convert to and from text and pass through the virtual ReadString and
 * WriteString, so a subclass has to supply only the storage. TMemIniFile splits the lines into a
 * preamble and sections, edits single lines in place and joins them again in GetStrings; its
 * changes reach the disk only through UpdateFile. TIniFile keeps no lines of its own: its
 * operations load a temporary TMemIniFile, and those that change something write it back through
 * Save.
 */
#include "platform/runtime/IniFiles.h"

#include <memory>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/Strings.h"
#include "platform/runtime/SysUtils.h"

namespace {

// Splits a "key=value" line at its first "=", both parts trimmed. Comments,
// blank lines and lines without a key give false.
bool ParseKeyLine(const AnsiString& line, AnsiString& key, AnsiString& value) {
  const AnsiString text = Trim(line);
  if (text.empty() || text[0] == ';')
    return false;
  // Only the first "=" separates, so "a = b=c" gives the key "a" and the value "b=c".
  const auto separator = text.find('=');
  if (separator == AnsiString::npos)
    return false;
  key = Trim(text.substr(0, separator));
  value = Trim(text.substr(separator + 1));
  // An empty key, as in "=x", gives false although both output strings have already been
  // overwritten; use them only after true.
  return !key.empty();
}

// "[name]", possibly followed by a comment; gives the trimmed name.
bool IsSectionHeader(const AnsiString& trimmed, AnsiString& name) {
  if (trimmed.empty() || trimmed.front() != '[')
    return false;
  const auto close = trimmed.find(']');
  if (close == AnsiString::npos)
    return false;
  // For "[Main] ; x" the bracket closes at 5, so four characters from position 1 give "Main". "[]"
  // is also a header, with an empty name.
  name = Trim(trimmed.substr(1, close - 1));
  return true;
}

// A value in a pair of matching quotes loses them.
AnsiString Unquoted(const AnsiString& value) {
  // The length test keeps a lone quote as it is: its first and last character are the same one, so
  // it would otherwise pass for a pair.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// Shared by the float, date and time readers. An absent key and a key with an empty value both
// give the default, as does text that convert rejects with EConvertError; any other exception
// reaches the caller.
template <class Convert>
TDateTime ReadConverted(TCustomIniFile& ini, const AnsiString& section, const AnsiString& name,
                        TDateTime defaultValue, Convert convert) {
  const AnsiString text = ini.ReadString(section, name, AnsiString());
  if (text.empty())
    return defaultValue;
  try {
    return convert(text);
  } catch (const EConvertError&) {
    return defaultValue;
  }
}

}  // namespace

// TCustomIniFile

bool TCustomIniFile::SectionExists(const AnsiString& section) {
  TStringList keys;
  ReadSection(section, &keys);
  return keys.Count() > 0;
}

// Looks at key names only, so a key with an empty value exists.
bool TCustomIniFile::ValueExists(const AnsiString& section, const AnsiString& ident) {
  TStringList keys;
  ReadSection(section, &keys);
  return keys.IndexOf(ident) >= 0;
}

Integer TCustomIniFile::ReadInteger(const AnsiString& section, const AnsiString& ident,
                                    Integer defaultValue) {
  AnsiString text = ReadString(section, ident, AnsiString());
  // StrToIntDef is given the "$" form of hexadecimal: "0x1F" becomes "$1F", which is 31. A bare
  // "0x" is too short to be rewritten.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text = "$" + text.substr(2);
  return StrToIntDef(text, defaultValue);
}

void TCustomIniFile::WriteInteger(const AnsiString& section, const AnsiString& ident,
                                  Integer value) {
  WriteString(section, ident, IntToStr(value));
}

bool TCustomIniFile::ReadBool(const AnsiString& section, const AnsiString& ident,
                              bool defaultValue) {
  // Words such as "true" or "yes" are not integers and therefore give the default.
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const AnsiString& section, const AnsiString& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

double TCustomIniFile::ReadFloat(const AnsiString& section, const AnsiString& name,
                                 double defaultValue) {
  return ReadConverted(*this, section, name, defaultValue, [](const AnsiString& text) {
    return static_cast<double>(StrToFloat(text));
  });
}

// The text follows the current FormatSettings: with its initial decimal comma 1.5 is stored as
// "1,5". Changing the separators between writing and reading can make ReadFloat fall back to its
// default.
void TCustomIniFile::WriteFloat(const AnsiString& section, const AnsiString& name, double value) {
  WriteString(section, name, FloatToStr(value));
}

TDateTime TCustomIniFile::ReadDate(const AnsiString& section, const AnsiString& name,
                                   TDateTime defaultValue) {
  return ReadConverted(*this, section, name, defaultValue,
                       [](const AnsiString& text) { return StrToDate(text); });
}

void TCustomIniFile::WriteDate(const AnsiString& section, const AnsiString& name, TDateTime value) {
  WriteString(section, name, DateToStr(value));
}

TDateTime TCustomIniFile::ReadDateTime(const AnsiString& section, const AnsiString& name,
                                       TDateTime defaultValue) {
  return ReadConverted(*this, section, name, defaultValue,
                       [](const AnsiString& text) { return StrToDateTime(text); });
}

void TCustomIniFile::WriteDateTime(const AnsiString& section, const AnsiString& name,
                                   TDateTime value) {
  WriteString(section, name, DateTimeToStr(value));
}

TDateTime TCustomIniFile::ReadTime(const AnsiString& section, const AnsiString& name,
                                   TDateTime defaultValue) {
  return ReadConverted(*this, section, name, defaultValue,
                       [](const AnsiString& text) { return StrToTime(text); });
}

void TCustomIniFile::WriteTime(const AnsiString& section, const AnsiString& name, TDateTime value) {
  WriteString(section, name, TimeToStr(value));
}

Integer TCustomIniFile::ReadBinaryStream(const AnsiString& section, const AnsiString& name,
                                         TStream* value) {
  const std::string bytes = HexToBytes(ReadString(section, name, AnsiString()));
  const Int64 position = value->Position();
  value->WriteBuffer(bytes.data(), static_cast<LongInt>(bytes.size()));
  // Going back to the start of the written bytes lets the caller read them at once. An absent key
  // writes nothing and returns 0.
  value->SetPosition(position);
  return static_cast<Integer>(bytes.size());
}

void TCustomIniFile::WriteBinaryStream(const AnsiString& section, const AnsiString& name,
                                       TStream* value) {
  const Int64 position = value->Position();
  const Int64 rest = value->Size() - position;
  // A position beyond the end makes rest negative; it counts as no data, and an empty value is
  // stored.
  std::string bytes(static_cast<std::size_t>(rest > 0 ? rest : 0), '\0');
  value->ReadBuffer(bytes.data(), static_cast<LongInt>(bytes.size()));
  value->SetPosition(position);
  WriteString(section, name, BytesToHex(bytes));
}

// Asks ReadString for each key, so the values come out as the subclass reads them, in TIniFile
// without their quotes. A key that stands twice is listed twice with the value ReadString finds
// for it, while TMemIniFile's own version lists each line's value.
void TCustomIniFile::ReadSectionValues(const AnsiString& section, TStrings* strings) {
  TStringList keys;
  ReadSection(section, &keys);
  WithUpdate(*strings, [&] {
    strings->Clear();
    for (Integer i = 0; i < keys.Count(); ++i)
      strings->Add(keys.Strings(i) + "=" + ReadString(section, keys.Strings(i), AnsiString()));
  });
}

// TMemIniFile

TMemIniFile::TMemIniFile(const AnsiString& fileName) : TCustomIniFile(fileName) {
  if (fileName.empty() || !FileExists(fileName))
    return;
  TStringList lines;
  lines.LoadFromFile(fileName);
  SetStrings(&lines);
}

AnsiString TMemIniFile::ReadString(const AnsiString& section, const AnsiString& ident,
                                   const AnsiString& defaultValue) {
  // The default is for a missing section or key only; a key with nothing after "=" gives an empty
  // string. Quotes around a value are kept here.
  const TSection* found = FindSection(section);
  if (!found)
    return defaultValue;
  const Integer index = FindKey(*found, ident);
  if (index < 0)
    return defaultValue;
  AnsiString key;
  AnsiString value;
  // The result needs no check, since FindKey returns only lines that parse.
  ParseKeyLine(found->Lines[index], key, value);
  return value;
}

void TMemIniFile::WriteString(const AnsiString& section, const AnsiString& ident,
                              const AnsiString& value) {
  TSection* found = FindSection(section);
  if (!found) {
    FSections.push_back(TSection{section, "[" + section + "]", {}});
    // Taken after push_back, which may move the sections in memory and invalidate earlier pointers
    // to them.
    found = &FSections.back();
  }
  const AnsiString line = ident + "=" + value;
  const Integer index = FindKey(*found, ident);
  if (index >= 0) {
    // The whole line is replaced: "Key = old" becomes "key=new" if the caller passes "key", and
    // text after the old value goes too.
    found->Lines[index] = line;
    return;
  }
  // A new key goes after the section's last non-blank line, so that the
  // blank lines that separate it from the next section stay at its end.
  auto end = found->Lines.end();
  while (end != found->Lines.begin() && Trim(*(end - 1)).empty())
    --end;
  // With the lines "a=1" and "", writing b=2 gives "a=1", "b=2", "". A section of blank lines only
  // gets the key at its top.
  found->Lines.insert(end, line);
}

void TMemIniFile::ReadSection(const AnsiString& section, TStrings* strings) {
  ListKeys(section, strings, false);
}

// Sections without keys are listed as well, although SectionExists gives false for them.
void TMemIniFile::ReadSections(TStrings* strings) {
  WithUpdate(*strings, [&] {
    strings->Clear();
    for (const TSection& section : FSections)
      strings->Add(section.Name);
  });
}

void TMemIniFile::ReadSectionValues(const AnsiString& section, TStrings* strings) {
  ListKeys(section, strings, true);
}

void TMemIniFile::ListKeys(const AnsiString& section, TStrings* strings, bool withValues) {
  WithUpdate(*strings, [&] {
    // Cleared before the lookup, so an unknown section leaves an empty list rather than the old
    // content.
    strings->Clear();
    const TSection* found = FindSection(section);
    if (!found)
      return;
    AnsiString key;
    AnsiString value;
    for (const AnsiString& line : found->Lines)
      if (ParseKeyLine(line, key, value))
        strings->Add(withValues ? key + "=" + value : key);
  });
}

void TMemIniFile::EraseSection(const AnsiString& section) {
  // Removes every section of that name with its comments, whereas FindSection, and so reading and
  // writing, stops at the first.
  std::erase_if(FSections, [&](const TSection& s) { return AnsiSameText(s.Name, section); });
}

void TMemIniFile::DeleteKey(const AnsiString& section, const AnsiString& ident) {
  TSection* found = FindSection(section);
  if (!found)
    return;
  const Integer index = FindKey(*found, ident);
  // Only the first matching line goes; if the key stands again further down, that line's value is
  // what ReadString then finds.
  if (index >= 0)
    found->Lines.erase(found->Lines.begin() + index);
}

void TMemIniFile::UpdateFile() {
  TStringList lines;
  GetStrings(&lines);
  lines.SaveToFile(FileName());
}

void TMemIniFile::Clear() {
  FPreamble.clear();
  FSections.clear();
}

void TMemIniFile::GetStrings(TStrings* list) const {
  WithUpdate(*list, [&] {
    list->Clear();
    for (const AnsiString& line : FPreamble)
      list->Add(line);
    for (const TSection& section : FSections) {
      // The stored header line is used, not one rebuilt from Name, so spacing and a comment after
      // the bracket survive a load and save.
      list->Add(section.Header);
      for (const AnsiString& line : section.Lines)
        list->Add(line);
    }
  });
}

// Trimming serves only to recognize headers; the lines are stored untouched. Lines before the
// first header go to the preamble, which FindSection does not search, so a key there can't be read
// but is still written back.
void TMemIniFile::SetStrings(TStrings* list) {
  Clear();
  for (Integer i = 0; i < list->Count(); ++i) {
    const AnsiString line = list->Strings(i);
    AnsiString name;
    if (IsSectionHeader(Trim(line), name))
      FSections.push_back(TSection{name, line, {}});
    else if (FSections.empty())
      FPreamble.push_back(line);
    else
      FSections.back().Lines.push_back(line);
  }
}

// The pointer leads into FSections and holds only until a section is added or removed.
TMemIniFile::TSection* TMemIniFile::FindSection(const AnsiString& name) {
  for (TSection& section : FSections)
    if (AnsiSameText(section.Name, name))
      return &section;
  return nullptr;
}

Integer TMemIniFile::FindKey(const TSection& section, const AnsiString& ident) {
  AnsiString key;
  AnsiString value;
  for (std::size_t i = 0; i < section.Lines.size(); ++i)
    if (ParseKeyLine(section.Lines[i], key, value) && AnsiSameText(key, ident))
      return static_cast<Integer>(i);
  return -1;
}

// TIniFile

AnsiString TIniFile::ReadString(const AnsiString& section, const AnsiString& ident,
                                const AnsiString& defaultValue) {
  TMemIniFile ini(FileName());
  // Checking first returns the caller's default exactly as given; passed through Unquoted, a
  // default in quotes would lose them.
  if (!ini.ValueExists(section, ident))
    return defaultValue;
  return Unquoted(ini.ReadString(section, ident, defaultValue));
}

void TIniFile::WriteString(const AnsiString& section, const AnsiString& ident,
                           const AnsiString& value) {
  // A missing file loads as empty, so the first write creates it with just this section and key.
  TMemIniFile ini(FileName());
  ini.WriteString(section, ident, value);
  Save(ini);
}

void TIniFile::ReadSection(const AnsiString& section, TStrings* strings) {
  TMemIniFile(FileName()).ReadSection(section, strings);
}

void TIniFile::ReadSections(TStrings* strings) {
  TMemIniFile(FileName()).ReadSections(strings);
}

void TIniFile::EraseSection(const AnsiString& section) {
  TMemIniFile ini(FileName());
  TStringList sections;
  ini.ReadSections(&sections);
  // Tests the section names and not SectionExists, so that a section holding only comments can be
  // erased too. When the name is absent the file is not rewritten.
  if (sections.IndexOf(section) < 0)
    return;
  ini.EraseSection(section);
  Save(ini);
}

void TIniFile::DeleteKey(const AnsiString& section, const AnsiString& ident) {
  TMemIniFile ini(FileName());
  // Without the key there is nothing to change, and the file is not rewritten.
  if (!ini.ValueExists(section, ident))
    return;
  ini.DeleteKey(section, ident);
  Save(ini);
}

void TIniFile::Save(TMemIniFile& ini) {
  try {
    // Only stream errors are turned into EIniFileException; other exceptions pass unchanged.
    ini.UpdateFile();
  } catch (const EStreamError&) {
    throw EIniFileException("Unable to write to " + FileName());
  }
}
