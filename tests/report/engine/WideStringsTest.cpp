#include <gtest/gtest.h>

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
