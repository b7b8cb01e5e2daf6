#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/ComponentStreams.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxWideStrings.h"

namespace {

std::vector<WideString> Lines(const TktxWideStrings& list) {
  std::vector<WideString> lines;
  for (Integer i = 0; i < list.Count(); ++i)
    lines.push_back(list.Strings(i));
  return lines;
}

void LoadBytes(TktxWideStrings& list, const std::string& bytes) {
  TMemoryStream stream;
  if (!bytes.empty())
    stream.WriteBuffer(bytes.data(), LongInt(bytes.size()));
  stream.SetPosition(0);
  list.LoadFromStream(&stream);
}

}  // namespace

TEST(WideStrings, InsertReplacesAppendsOrRefuses) {
  TktxWideStrings list;
  TObject marker;
  list.AddObject(u"Доходы", &marker);
  list.Add(u"Расходы");
  list.Add(u"Итого");
  list.SetStrings(0, u"Приход");
  EXPECT_EQ(3, list.Count());
  EXPECT_EQ(&marker, list.Objects(0));  // the entry keeps its object
  list.SetStrings(3, u"Сальдо");
  EXPECT_EQ(4, list.Count());
  list.InsertObject(1, u"Расход", nullptr);  // replaces too
  EXPECT_EQ((std::vector<WideString>{u"Приход", u"Расход", u"Итого", u"Сальдо"}), Lines(list));
  try {
    list.SetStrings(5, u"x");
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ("Wide String Out of Bounds", e.Message());
  }
  EXPECT_EQ(4, list.Count());
  EXPECT_EQ(u"", list.Strings(-1));
  EXPECT_EQ(u"", list.Strings(4));
  EXPECT_EQ(nullptr, list.Objects(4));
  EXPECT_THROW(list.Delete(4), EStringListError);
  EXPECT_EQ(-1, list.IndexOf(u"итого"));
  EXPECT_EQ(2, list.IndexOf(u"Итого"));
}

TEST(WideStrings, TextBreaksLinesAsTheListDoes) {
  const std::pair<WideString, std::vector<WideString>> cases[] = {
      {u"a\r\nb\r\n", {u"a", u"b"}},    {u"a\n\nb", {u"a", u"", u"b"}},
      {u"a\n\rb", {u"a", u"", u"b"}},   {u"a\rb\u2028c", {u"a", u"b", u"c"}},
      {WideString(u"a\0b", 3), {u"a"}}, {u"", {}},
  };
  for (const auto& [text, lines] : cases) {
    TktxWideStrings list;
    list.SetText(text);
    EXPECT_EQ(lines, Lines(list));
  }
  TktxWideStrings list;
  list.Add(u"a");
  list.Add(u"b");
  EXPECT_EQ(u"a\r\nb\r\n", list.Text());
}

TEST(WideStrings, StreamsKnowOnlyTheLittleEndianMark) {
  TktxWideStrings list;
  LoadBytes(list, std::string("\xFF\xFE\x41\x00", 4));
  EXPECT_EQ((std::vector<WideString>{u"A"}), Lines(list));
  LoadBytes(list, "AB");
  EXPECT_EQ((std::vector<WideString>{u"AB"}), Lines(list));
  LoadBytes(list, "\xCE\xF2\xF7\xB8\xF2");  // "Отчёт" in Windows-1251
  EXPECT_EQ((std::vector<WideString>{u"Отчёт"}), Lines(list));
  LoadBytes(list, "");
  EXPECT_EQ(0, list.Count());

  // Saved text carries no mark, so it reads back as ANSI bytes and the zero
  // byte after 'A' ends the text.
  list.Add(u"AB");
  list.Add(u"C");
  TMemoryStream stream;
  list.SaveToStream(&stream);
  EXPECT_EQ(14, stream.Size());
  stream.SetPosition(0);
  TktxWideStrings back;
  back.LoadFromStream(&stream);
  EXPECT_EQ((std::vector<WideString>{u"A"}), Lines(back));
}

TEST(WideStrings, AssignConvertsBetweenAnsiAndWideLists) {
  TStringList ansi;
  ansi.Add("Книга учёта"_a);
  TktxWideStrings wide;
  wide.Assign(&ansi);
  EXPECT_EQ(u"Книга учёта", wide.Strings(0));
  wide.Add(u"Ω");
  TStringList back;
  back.Assign(&wide);
  EXPECT_EQ("Книга учёта"_a, back.Strings(0));
  EXPECT_EQ("?", back.Strings(1));
}

TEST(WideStrings, CharsetsCodePagesAndLocales) {
  EXPECT_EQ(u"\u0430", AnsiToWideByCharset("\xE0", RUSSIAN_CHARSET, 0));
  EXPECT_EQ(u"\u0430", AnsiToWideByCharset("\xA0", OEM_CHARSET, 0));
  EXPECT_EQ(u"\u00E0", AnsiToWideByCharset("\xE0", ANSI_CHARSET, 0));
  EXPECT_EQ("\xE0", WideToAnsiByCharset(u"\u0430", DEFAULT_CHARSET, 0));
  EXPECT_EQ("\xA0", WideToAnsiByCharset(u"\u0430", OEM_CHARSET, 0));
  // What a code page cannot hold becomes "?"; the Macintosh page is the
  // Cyrillic one.
  EXPECT_EQ("a?b?", WideToAnsiByCharset(u"a\u0436b\U0001F600", ANSI_CHARSET, 0));
  EXPECT_EQ("\x8F\xF0\xE8?", WideToAnsiByCharset(u"\u041F\u0440\u0438\u4E2D", MAC_CHARSET, 0));
  EXPECT_EQ(u"\u041F\u0440\u0438", AnsiToWideByCharset("\x8F\xF0\xE8", MAC_CHARSET, 0));
  EXPECT_EQ(u"", AnsiToWideByCharset("", RUSSIAN_CHARSET, 0));
  EXPECT_EQ("Итог"_a, OemToAnsiStr("\x88\xE2\xAE\xA3"));
  EXPECT_EQ(1251, CodePageOfCharset(DEFAULT_CHARSET));
  EXPECT_EQ(1, CodePageOfCharset(OEM_CHARSET));
  EXPECT_EQ(2, CodePageOfCharset(MAC_CHARSET));
  EXPECT_EQ(1250, CodePageOfCharset(EASTEUROPE_CHARSET));
  EXPECT_THROW(CodePageOfCharset(99), EOSError);
  EXPECT_THROW(AnsiToWideByCharset("x", 99, 0), EOSError);
  EXPECT_EQ(0x0419, LocaleOfCharset(RUSSIAN_CHARSET));
  EXPECT_EQ(0x3401, LocaleOfCharset(ARABIC_CHARSET));
  EXPECT_EQ(GetThreadLocale(), LocaleOfCharset(ANSI_CHARSET));
}

TEST(WideStrings, WideTextFromAMemoField) {
  TMemoryStream stream;
  const std::string bytes("\x1E\x04\x42\x04\r\0\n\0x", 9);  // "От", CR LF, an odd byte
  stream.WriteBuffer(bytes.data(), 9);
  stream.SetPosition(0);
  TktxWideStrings list;
  list.Add(u"old");
  LoadWideTextFromStream(&list, &stream);
  EXPECT_EQ((std::vector<WideString>{u"От"}), Lines(list));
}

// Files under Cyrillic names: text with the mark reads back whole, a saved
// list holds its text without one; a missing file or folder raises the file
// stream's error and leaves the list as it was.
TEST(WideStrings, FilesUnderCyrillicNames) {
  QTemporaryDir dir;
  const AnsiString name = FromQPath(dir.path()) + "/Отчёт за год.txt"_a;
  {
    const std::u16string text = u"Итого\r\nКасса";
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
      bytes += char(c & 0xFF);
      bytes += char(c >> 8);
    }
    TFileStream file(name, fmCreate);
    file.WriteBuffer(bytes.data(), LongInt(bytes.size()));
  }
  TktxWideStrings list;
  list.LoadFromFile(name);
  EXPECT_EQ((std::vector<WideString>{u"Итого", u"Касса"}), Lines(list));

  list.SaveToFile(name);
  {
    TFileStream file(name, fmOpenRead);
    std::string bytes(size_t(file.Size()), '\0');
    file.ReadBuffer(bytes.data(), LongInt(bytes.size()));
    EXPECT_EQ(28u, bytes.size());
    EXPECT_EQ(std::string("\x18\x04", 2), bytes.substr(0, 2));  // 'И', no mark
  }
  EXPECT_THROW(list.LoadFromFile(FromQPath(dir.path()) + "/нет.txt"_a), EFOpenError);
  EXPECT_THROW(list.SaveToFile(FromQPath(dir.path()) + "/нет/отчёт.txt"_a), EFCreateError);
  EXPECT_EQ(2, list.Count());
}

// Text in the code pages of other font charsets converts both ways.
TEST(WideStrings, OtherCharsetsConvertBothWays) {
  const struct {
    Byte charset;
    std::string ansi;
    WideString wide;
  } cases[] = {
      {GREEK_CHARSET, "\xE1\xE2", u"αβ"},   {TURKISH_CHARSET, "\xFE", u"ş"},
      {HEBREW_CHARSET, "\xE0", u"א"},       {ARABIC_CHARSET, "\xC7", u"ا"},
      {BALTIC_CHARSET, "\xE0", u"ą"},       {EASTEUROPE_CHARSET, "\xE8", u"č"},
      {THAI_CHARSET, "\xA1", u"ก"},         {SHIFTJIS_CHARSET, "\x82\xA0", u"あ"},
      {GB2312_CHARSET, "\xC4\xE3", u"你"},  {CHINESEBIG5_CHARSET, "\xA7\x41", u"你"},
      {HANGEUL_CHARSET, "\xB0\xA1", u"가"}, {VIETNAMESE_CHARSET, "\xE0", u"à"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.wide, AnsiToWideByCharset(c.ansi, c.charset, 0)) << int(c.charset);
    EXPECT_EQ(c.ansi, WideToAnsiByCharset(c.wide, c.charset, 0)) << int(c.charset);
  }
}

// Johab (code page 1361) text converts both ways, and a character Johab
// cannot hold becomes "?".
TEST(WideStrings, JohabTextConvertsBothWays) {
  EXPECT_EQ(u"가", AnsiToWideByCharset("\x88\x61", JOHAB_CHARSET, 0));
  EXPECT_EQ("\x88\x61", WideToAnsiByCharset(u"가", JOHAB_CHARSET, 0));
  EXPECT_EQ("A\x88\x61?B", WideToAnsiByCharset(u"A가\u0e01B", JOHAB_CHARSET, 0));
  EXPECT_EQ(u"A가B", AnsiToWideByCharset("A\x88\x61"
                                         "B",
                                         JOHAB_CHARSET, 0));
}

// Johab text longer than one conversion step, with Latin letters and line
// breaks, converts both ways; a character outside the basic plane becomes
// one "?"; a lead byte the text ends on becomes one replacement character;
// an explicit code page 1361 converts whatever the charset.
TEST(WideStrings, JohabTextOfEveryLengthAndItsEdges) {
  WideString wide;
  std::string johab;
  for (int i = 0; i < 300; ++i) {
    wide += i % 50 == 49 ? u"\r\n" : u"가A";
    johab += i % 50 == 49 ? "\r\n"
                          : "\x88\x61"
                            "A";
  }
  EXPECT_EQ(johab, WideToAnsiByCharset(wide, JOHAB_CHARSET, 0));
  EXPECT_EQ(wide, AnsiToWideByCharset(johab, JOHAB_CHARSET, 0));
  EXPECT_EQ("A?B", WideToAnsiByCharset(u"A\U0001F600B", JOHAB_CHARSET, 0));
  EXPECT_EQ(u"A\uFFFD", AnsiToWideByCharset("A\x88", JOHAB_CHARSET, 0));
  EXPECT_EQ(u"가", AnsiToWideByCharset("\x88\x61", DEFAULT_CHARSET, 1361));
  EXPECT_EQ("\x88\x61", WideToAnsiByCharset(u"가", RUSSIAN_CHARSET, 1361));
  EXPECT_EQ(1361, CodePageOfCharset(JOHAB_CHARSET));
  EXPECT_EQ(0x0812, LocaleOfCharset(JOHAB_CHARSET));
}

// In a component stream the list goes as "UTF8" and reads back whole,
// Cyrillic and characters beyond the code page alike; an older stream's
// "Strings" of ANSI and wide values is read too; an empty list writes
// neither.
TEST(WideStrings, ComponentStreamsCarryTheListAsUTF8) {
  TktxWideStrings list;
  list.Add(u"Касса");
  list.Add(u"Ω€");
  TMemoryStream stream;
  TWriter writer(&stream);
  writer.WriteProperties(&list);
  const std::string written(static_cast<const char*>(stream.Memory()), size_t(stream.Size()));
  EXPECT_NE(std::string::npos, written.find("UTF8"));
  EXPECT_EQ(std::string::npos, written.find("Strings"));
  stream.SetPosition(0);
  TktxWideStrings back;
  back.Add(u"old");
  TReader reader(&stream);
  while (!reader.AtEnd())
    reader.ReadProperty(&back);
  EXPECT_EQ((std::vector<WideString>{u"Касса", u"Ω€"}), Lines(back));

  TMemoryStream old;
  TWriter oldWriter(&old);
  oldWriter.WritePropName("Strings");
  oldWriter.WriteListBegin();
  oldWriter.WriteString("Итого"_a);
  oldWriter.WriteWideString(u"Ω");
  oldWriter.WriteListEnd();
  old.SetPosition(0);
  TktxWideStrings fromOld;
  TReader oldReader(&old);
  while (!oldReader.AtEnd())
    oldReader.ReadProperty(&fromOld);
  EXPECT_EQ((std::vector<WideString>{u"Итого", u"Ω"}), Lines(fromOld));

  TktxWideStrings empty;
  TMemoryStream none;
  TWriter noneWriter(&none);
  noneWriter.WriteProperties(&empty);
  EXPECT_EQ(0, none.Size());
}
