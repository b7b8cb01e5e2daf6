/*
 * Checks reading and writing of ini files against the exact bytes on disk. Each test works in its
 * own temporary folder: WriteFile seeds the file, the ini objects act on it, and FileBytes or a
 * second ini object shows the outcome. Where TIniFile and TMemIniFile must agree, BothKinds runs
 * the same expectations over both. They part on quoted values and on when a change reaches the
 * disk.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/IniFiles.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/Strings.h"

namespace {

class IniFilesTest : public testing::Test {
 protected:
  // Only the name is formed here. The file does not exist until a test writes it, which the
  // missing-file test relies on.
  void SetUp() override { FFile = FromQPath(FDir.filePath("orvek.ini")); }

  void WriteFile(const std::string& bytes) {
    // Binary mode keeps each \r\n as written on every platform, and the stream closes on return,
    // so the bytes are on disk before an ini object looks for them.
    std::ofstream out(ToNativePath(FFile), std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  std::string FileBytes() const {
    // A file that cannot be opened yields no characters, so a missing file and an empty one both
    // come back as "".
    std::ifstream in(ToNativePath(FFile), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // One ini object of each kind over the test file.
  std::vector<std::unique_ptr<TCustomIniFile>> BothKinds() const {
    std::vector<std::unique_ptr<TCustomIniFile>> result;
    result.push_back(std::make_unique<TIniFile>(FFile));
    result.push_back(std::make_unique<TMemIniFile>(FFile));
    return result;
  }

  QTemporaryDir FDir;
  AnsiString FFile;
};

AnsiString IniJoined(const TStrings& list) {
  AnsiString result;
  // The bar goes before each item but the first, so an empty list gives "".
  for (Integer i = 0; i < list.Count(); ++i)
    result += (i ? "|" : "") + list.Strings(i);
  return result;
}

}  // namespace

TEST_F(IniFilesTest, SectionsAndKeysMatchWithoutRegardToCase) {
  // The spaces around Server and its value must be trimmed, and the _a text is Windows-1251, so
  // ignoring case has to work for Cyrillic letters in that code page too.
  WriteFile("[DB]\r\nMode=fbembed\r\n  Server =  host/3051  \r\n[Раздел]\r\nКлюч=Значение\r\n"_a);
  struct Case {
    AnsiString Section;
    AnsiString Key;
    AnsiString Expected;
  };
  const Case cases[] = {
      {"db", "MODE", "fbembed"},
      {"Db", "server", "host/3051"},
      {"РАЗДЕЛ"_a, "ключ"_a, "Значение"_a},
      {"раздел"_a, "КЛЮЧ"_a, "Значение"_a},
      {"db", "missing", "default"},
      {"nowhere", "mode", "default"},
  };
  for (auto& ini : BothKinds())
    for (const Case& c : cases)
      EXPECT_EQ(ini->ReadString(c.Section, c.Key, "default"), c.Expected)
          << ini->ClassName() << " " << c.Section << "/" << c.Key;
}

TEST_F(IniFilesTest, ValueIsEverythingAfterTheFirstEqualsSignTrimmed) {
  // The first "=" splits the line, so url keeps "a=b=c". A key with nothing after "=" exists and
  // reads as "", not as the default, and a line starting with ";" is never a key, even when asked
  // for as ";k".
  WriteFile("[s]\r\nurl = a=b=c \r\nempty=\r\nquoted=\"  x  \"\r\nhalf=\"x\r\n;k=comment\r\n");
  for (auto& ini : BothKinds()) {
    EXPECT_EQ(ini->ReadString("s", "url", "?"), "a=b=c");
    EXPECT_EQ(ini->ReadString("s", "empty", "?"), "");
    EXPECT_EQ(ini->ReadString("s", "half", "?"), "\"x");
    EXPECT_EQ(ini->ReadString("s", ";k", "?"), "?");
  }
  // The private-profile reader drops one pair of enclosing quotes.
  EXPECT_EQ(TIniFile(FFile).ReadString("s", "quoted", "?"), "  x  ");
  EXPECT_EQ(TMemIniFile(FFile).ReadString("s", "quoted", "?"), "\"  x  \"");
}

TEST_F(IniFilesTest, WritingLeavesCommentsAndUnknownKeysAsTheyStand) {
  // The uneven spacing and mixed comments are deliberate: a writer that rebuilt the file from
  // parsed keys would change them and fail the byte comparison.
  const std::string original =
      "; settings of the program\r\n"
      "[db]\r\n"
      "mode = fbembed\r\n"
      "; the database\r\n"
      "path=\\data\\orvek.fdb\r\n"
      "custom  =  kept   as is\r\n"
      "\r\n"
      "[other]\r\n"
      "x=1\r\n";
  WriteFile(original);
  TIniFile ini(FFile);
  // The key is found without regard to case, but its line is rewritten with the caller's spelling,
  // so "path" turns into "Path".
  ini.WriteString("DB", "Path", "\\data\\new.fdb");
  // A new key goes after the last filled line of its section, ahead of the blank line that parts
  // it from [other].
  ini.WriteString("db", "server", "127.0.0.1");
  ini.WriteString("backup", "dir", "\\backup");
  EXPECT_EQ(FileBytes(),
            "; settings of the program\r\n"
            "[db]\r\n"
            "mode = fbembed\r\n"
            "; the database\r\n"
            "Path=\\data\\new.fdb\r\n"
            "custom  =  kept   as is\r\n"
            "server=127.0.0.1\r\n"
            "\r\n"
            "[other]\r\n"
            "x=1\r\n"
            "[backup]\r\n"
            "dir=\\backup\r\n");

  // These three calls undo the three writes above. The path line had no spaces around "=", so
  // writing it back in lower case restores the file byte for byte.
  ini.DeleteKey("db", "SERVER");
  ini.EraseSection("BACKUP");
  ini.WriteString("db", "path", "\\data\\orvek.fdb");
  EXPECT_EQ(FileBytes(), original);
}

TEST_F(IniFilesTest, MemIniFileWritesOnlyOnUpdateFile) {
  WriteFile("[a]\r\n;note\r\nk=1\r\n");
  TMemIniFile ini(FFile);
  ini.WriteInteger("a", "k", 2);
  // Both changes stay in memory; the file still shows k=1 until UpdateFile runs.
  ini.WriteString("b", "имя"_a, "значение"_a);
  EXPECT_EQ(FileBytes(), "[a]\r\n;note\r\nk=1\r\n");
  ini.UpdateFile();
  EXPECT_EQ(FileBytes(), "[a]\r\n;note\r\nk=2\r\n[b]\r\n" + "имя=значение"_a + "\r\n");

  TStringList lines;
  ini.GetStrings(&lines);
  // The five lines are [a], ;note, k=2, [b] and the Cyrillic pair, so comments are part of the
  // text handed out.
  EXPECT_EQ(lines.Count(), 5);
  lines.SetText("[x]\r\ny=z");
  // SetStrings replaces the whole content instead of merging, so section "a" is gone, and a last
  // line without a line break still counts.
  ini.SetStrings(&lines);
  EXPECT_EQ(ini.ReadString("X", "Y", ""), "z");
  EXPECT_FALSE(ini.SectionExists("a"));
}

TEST_F(IniFilesTest, TypedReadsOfBadValuesGiveTheDefault) {
  WriteFile(
      "[t]\r\nint=42\r\nhex=$1F\r\ncx=0x1f\r\nneg= -7 \r\nbad=12abc\r\nbool=True\r\nzero=0\r\n"
      "float=abc\r\ndate=32.13.2020\r\n");
  struct IntCase {
    const char* Key;
    Integer Expected;
  };
  // Both hex spellings give 1 * 16 + 15 = 31. "12abc" is not read as 12: one bad character makes
  // the whole value invalid and the default 5 comes back.
  const IntCase ints[] = {{"int", 42}, {"hex", 31}, {"cx", 31},    {"neg", -7},
                          {"bad", 5},  {"bool", 5}, {"missing", 5}};
  for (auto& ini : BothKinds()) {
    for (const IntCase& c : ints)
      EXPECT_EQ(ini->ReadInteger("t", c.Key, 5), c.Expected) << c.Key;
    EXPECT_TRUE(ini->ReadBool("t", "int", false));
    EXPECT_FALSE(ini->ReadBool("t", "zero", true));
    // "True" is not a number, so ReadBool returns its default. Asking with both defaults shows
    // that the text itself is not understood as true.
    EXPECT_TRUE(ini->ReadBool("t", "bool", true));
    EXPECT_FALSE(ini->ReadBool("t", "bool", false));
    EXPECT_EQ(ini->ReadFloat("t", "float", 2.5), 2.5);
    // There is no day 32 and no month 13, so the date is refused rather than carried over into a
    // later one.
    EXPECT_EQ(ini->ReadDate("t", "date", 100.0), 100.0);
    EXPECT_EQ(ini->ReadDateTime("t", "missing", 7.0), 7.0);
    EXPECT_EQ(ini->ReadTime("t", "float", 0.25), 0.25);
  }
}

TEST_F(IniFilesTest, TypedValuesRoundTrip) {
  TIniFile ini(FFile);
  const TDateTime day = EncodeDate(2024, 1, 24);
  // A TDateTime counts days, with the time as a fraction: 13:45:30 is 49530 / 86400, about 0.5733.
  // The tolerance of 1e-6 below is therefore under a tenth of a second.
  const TDateTime moment = day + EncodeTime(13, 45, 30, 0);
  ini.WriteInteger("v", "i", -123);
  ini.WriteBool("v", "b", true);
  ini.WriteFloat("v", "f", 1234.5);
  ini.WriteDate("v", "d", day);
  ini.WriteDateTime("v", "dt", moment);
  ini.WriteTime("v", "t", EncodeTime(8, 5, 0, 0));

  // A second object of the other class reads the values back, so each TIniFile write must have
  // reached the file without a separate flush.
  TMemIniFile back(FFile);
  EXPECT_EQ(back.ReadString("v", "b", ""), "1");
  EXPECT_EQ(back.ReadInteger("v", "i", 0), -123);
  EXPECT_TRUE(back.ReadBool("v", "b", false));
  EXPECT_DOUBLE_EQ(back.ReadFloat("v", "f", 0), 1234.5);
  EXPECT_DOUBLE_EQ(back.ReadDate("v", "d", 0), day);
  EXPECT_NEAR(back.ReadDateTime("v", "dt", 0), moment, 1e-6);
  EXPECT_NEAR(back.ReadTime("v", "t", 0), EncodeTime(8, 5, 0, 0), 1e-6);

  const char bytes[] = {'\x00', '\x7F', '\xFF', 'A'};
  TMemoryStream data;
  data.WriteBuffer(bytes, 4);
  // Writing starts at the stream's position, so the zero byte is skipped and three bytes become
  // six hex digits, "7FFF41". The position must be back at 1 afterwards.
  data.SetPosition(1);
  ini.WriteBinaryStream("v", "bin", &data);
  EXPECT_EQ(data.Position(), 1);
  EXPECT_EQ(ini.ReadString("v", "bin", ""), "7FFF41");
  TMemoryStream read;
  EXPECT_EQ(ini.ReadBinaryStream("v", "bin", &read), 3);
  EXPECT_EQ(read.Size(), 3);
  // The literal is split because "A" is a hex digit and would otherwise be taken into the \xFF
  // escape.
  EXPECT_EQ(std::string(static_cast<const char*>(read.Memory()), 3),
            "\x7F\xFF"
            "A");
}

TEST_F(IniFilesTest, SectionListsAndExistence) {
  // A key ahead of the first section belongs to none, and a section name is trimmed with the text
  // after its bracket dropped, so "[ Db2 ] ; note" is "Db2".
  WriteFile(
      "top=ignored\r\n[db]\r\nmode=x\r\n;c=1\r\nport = 3050\r\n[empty]\r\n[ Db2 ] ; "
      "note\r\na=1\r\n");
  for (auto& ini : BothKinds()) {
    TStringList list;
    ini->ReadSections(&list);
    EXPECT_EQ(IniJoined(list), "db|empty|Db2");
    // The list still holds the section names here; the call must replace them, not append.
    ini->ReadSection("DB", &list);
    EXPECT_EQ(IniJoined(list), "mode|port");
    ini->ReadSectionValues("db", &list);
    EXPECT_EQ(IniJoined(list), "mode=x|port=3050");
    EXPECT_EQ(list.Values("PORT"), "3050");
    EXPECT_TRUE(ini->SectionExists("DB2"));
    // A section without keys is listed by ReadSections but does not count as existing.
    EXPECT_FALSE(ini->SectionExists("empty"));
    EXPECT_TRUE(ini->ValueExists("db", "Port"));
    EXPECT_FALSE(ini->ValueExists("db", "c"));
  }
}

TEST_F(IniFilesTest, MissingFileReadsAsEmptyAndIsCreatedOnWrite) {
  TIniFile ini(FFile);
  TStringList list;
  // The old line proves that the list is cleared even when there is no file to read.
  list.Add("stale");
  ini.ReadSectionValues("db", &list);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(ini.ReadString("db", "mode", "none"), "none");
  // Erasing and deleting in a missing file must neither raise nor leave any content behind.
  ini.EraseSection("db");
  ini.DeleteKey("db", "mode");
  EXPECT_EQ(FileBytes(), "");
  ini.WriteString("db", "mode", "fbembed");
  EXPECT_EQ(FileBytes(), "[db]\r\nmode=fbembed\r\n");
}

TEST_F(IniFilesTest, AFailedWriteRaisesTheIniFileError) {
  // The folders in this path are never created, so the file cannot be opened for writing.
  const AnsiString unwritable = FromQPath(FDir.filePath("no/folder/orvek.ini"));
  TIniFile ini(unwritable);
  try {
    ini.WriteString("db", "mode", "x");
    FAIL() << "the write reported success";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(e.Message(), "Unable to write to " + unwritable);
  }
}
