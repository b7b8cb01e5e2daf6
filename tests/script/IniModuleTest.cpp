// Ini files from scripts: typed values in the Russian format settings,
// string lists as numbered keys, section values, and the whole text moved
// through streams, for the file-backed and the in-memory ini file.
#include <QTemporaryDir>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/IniFiles.h"
#include "tests/script/HostModulesSupport.h"

namespace {

using script_test::HostModulesTest;
using script_test::Source;

using IniModule = HostModulesTest;

// Compiles the text, runs it at once and hands back the script, so that a test can read the
// script's variables with ValueOf afterwards. The scripts use Path without declaring it, so the
// host declares it as a String through the callback. An exception raised while the script runs is
// not caught here and ends the calling test.
std::unique_ptr<TmvScript> RunWithPath(const AnsiString& text, const AnsiString& path) {
  auto script = HostModulesTest::Compiled(
      "PascalScript", text, [&path](TmvScript& s) { s.DeclareVariable("Path", "String", path); });
  script->Execute();
  return script;
}

TEST_F(IniModule, FileIniWritesWhatTheHostReadsBack) {
  // The expected texts below hold a decimal comma, so the test stops here if the settings differ.
  ASSERT_EQ(FormatSettings.DecimalSeparator, ',');
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // The Cyrillic file name also takes the path through FromQPath with letters outside ASCII.
  const AnsiString path = FromQPath(folder.filePath("настройки.ini"));
  // The list goes out as x and y, is refilled with another line and then read back, so what the
  // read does with old lines shows in the variable lines. The script frees ini before it ends, and
  // the host opens the file after that.
  auto script = RunWithPath(
      Source({
          "var ini: TIniFile; l: TStringList; kind, lines, values: String; d: TDateTime;",
          "  f: Double; n: Integer; b: Boolean;",
          "begin",
          "  ini := TIniFile.Create(Path);",
          "  kind := ini.ClassName;",
          "  ini.WriteString('Организация', 'Название', 'ООО Ромашка');",
          "  ini.WriteFloat('Ставки', 'УСН', 6.5);",
          "  ini.WriteDate('Период', 'Начало', EncodeDate(2026, 1, 1));",
          "  ini.WriteBool('Период', 'Закрыт', True);",
          "  l := TStringList.Create;",
          "  l.Add('x'); l.Add('y');",
          "  ini.WriteTStrings('S', l);",
          "  l.Clear; l.Add('старое');",
          "  ini.ReadTStrings('S', l);",
          "  lines := l.CommaText;",
          "  ini.WriteString('V', 'a', '1'); ini.WriteString('V', 'b', '2');",
          "  ini.ReadSectionValuesEx('V', l);",
          "  values := l.CommaText;",
          "  f := ini.ReadFloat('Ставки', 'УСН', 0);",
          "  d := ini.ReadDate('Период', 'Начало', 0);",
          "  b := ini.ReadBool('Период', 'Закрыт', False) and ini.SectionExists('S') and",
          "    not ini.ValueExists('S', 'Items2');",
          "  n := ini.ReadInteger('Нет', 'Ключа', 42);",
          "  l.Free; ini.Free",
          "end.",
      }),
      path);
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "kind"), "TIniFile"));
  // The line put into the list before reading is gone: without a third argument ReadTStrings
  // replaces the list's content.
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "lines"), "x,y"));
  // The values come without their keys: a=1 and b=2 give 1,2.
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "values"), "1,2"));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "f"), 6.5));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "d"), EncodeDate(2026, 1, 1)));
  // One flag joins three checks: the stored True, the existence of section S, and the absence of
  // Items2, since two lines are numbered from 0 and end at Items1.
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "b"), true));
  // The section does not exist, so the default passed by the script comes back.
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "n"), 42));

  // A second ini object on the same path reads the keys as plain strings, which shows the stored
  // form and not just that typed writes and reads agree.
  TMemIniFile written(path);
  // Two lines give Items0, Items1 and a Count of 2, and 6.5 is stored as 6,5.
  const std::pair<AnsiString, AnsiString> keys[] = {
      {"Items0", "x"}, {"Items1", "y"}, {"Count", "2"}, {"УСН"_a, "6,5"}};
  for (const auto& [key, value] : keys) {
    // The rate is the one key outside section S; a key added from another section needs its own
    // case here.
    const AnsiString section = key == "УСН"_a ? "Ставки"_a : AnsiString("S");
    // The default differs from each expected value, so a missing key fails the check. The key is
    // turned into UTF-8 for the failure message.
    EXPECT_EQ(written.ReadString(section, key, "?"), value) << AnsiToUtf8(key);
  }
  EXPECT_EQ(written.ReadString("Период"_a, "Начало"_a, "?"), "01.01.2026");
}

// The in-memory ini file hands its text to a stream and takes one back; the
// file on disk changes only for the file-backed one.
TEST_F(IniModule, WholeTextMovesThroughStreams) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // No file is made at this path before the script runs; the size of 0 checked at the end depends
  // on that.
  const AnsiString path = FromQPath(folder.filePath("книга.ini"));
  // Both rewinds of s matter: saving leaves the position at the end, and so does the first load.
  // The line added after GetStrings lands in the last section of the text, so it becomes a second
  // key there. Saving to nil must pass quietly, because an exception would leave RunWithPath.
  auto script = RunWithPath(Source({
                                "var m: TMemIniFile; f: TIniFile; s: TMemoryStream;",
                                "  l: TStringList; text, fromFile: String;",
                                "  empty: TMemoryStream; missing: Integer;",
                                "begin",
                                "  s := TMemoryStream.Create;",
                                "  m := TMemIniFile.Create(Path);",
                                "  m.WriteString('Доходы', 'Январь', '1000,50');",
                                "  m.SaveIniFileToStream(s);",
                                "  m.Clear;",
                                "  s.Position := 0;",
                                "  m.LoadIniFileFromStream(s);",
                                "  text := m.ReadString('Доходы', 'Январь', '?');",
                                "  f := TIniFile.Create(Path);",
                                "  empty := TMemoryStream.Create;",
                                "  f.SaveIniFileToStream(empty);",
                                "  missing := empty.Size;",
                                "  empty.Free;",
                                "  s.Position := 0;",
                                "  f.LoadIniFileFromStream(s);",
                                "  fromFile := f.ReadString('Доходы', 'Январь', '?');",
                                "  l := TStringList.Create;",
                                "  m.GetStrings(l);",
                                "  l.Add('Расходы=5');",
                                "  m.SetStrings(l);",
                                "  m.ReadSection('Доходы', l);",
                                "  text := text + '|' + l.Text;",
                                "  m.SaveIniFileToStream(nil);",
                                "  l.Free; s.Free; m.Free; f.Free",
                                "end.",
                            }),
                            path);
  // The part before the bar survived Clear through the stream. The rest is the section's key
  // names, one per line; the text lines that GetStrings had put in the list are gone, so
  // ReadSection replaces its content.
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "text"), "1000,50|Январь\r\nРасходы\r\n"_a));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "fromFile"), "1000,50"));
  // The file did not exist yet: its text was empty.
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "missing"), 0));
}

TEST_F(IniModule, TheAbstractIniFileIsNotCreated) {
  // Compiling stands outside the expected throw: the script is accepted as text, and the refusal
  // comes when Create runs.
  auto script = Compiled("PascalScript", Source({"var i: TCustomIniFile;", "begin",
                                                 "  i := TCustomIniFile.Create('x.ini')", "end."}));
  EXPECT_THROW(script->Execute(), Exception);
}

// Lines written without clearing join what the section held; read without
// clearing they follow the list's own lines. A stream written under a key
// comes back byte for byte; the in-memory ini file starts with the file's
// text.
TEST_F(IniModule, ListsAppendAndStreamsRoundTrip) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const AnsiString path = FromQPath(folder.filePath("списки.ini"));
  {
    // The key has to be on disk before the script opens the file, hence UpdateFile; the block ends
    // this object's life before the script starts.
    TMemIniFile before(path);
    before.WriteString("S", "Другое"_a, "есть"_a);
    before.UpdateFile();
  }
  // The third argument False turns off clearing, for the section when writing and for the list
  // when reading. The literal written to s has seven characters and the count of 6 drops the final
  // 1. Reading asks for up to 100 bytes and gets what the stream holds. The in-memory file is
  // created while ini is still open, so the earlier writes must already be visible at the path.
  auto script = RunWithPath(
      Source({
          "var ini: TIniFile; m: TMemIniFile; l: TStringList; s, back: TMemoryStream;",
          "  lines, kept, bytes, loaded: String; n: Integer;",
          "begin",
          "  ini := TIniFile.Create(Path);",
          "  l := TStringList.Create;",
          "  l.Add('x'); l.Add('y');",
          "  ini.WriteTStrings('S', l, False);",
          "  kept := ini.ReadString('S', 'Другое', '?');",
          "  l.Clear; l.Add('старое');",
          "  ini.ReadTStrings('S', l, False);",
          "  lines := l.CommaText;",
          "  s := TMemoryStream.Create;",
          "  s.Write('Итог' + #0 + '=1', 6);",
          "  s.Position := 0;",
          "  ini.WriteBinaryStream('Поток', 'Данные', s);",
          "  back := TMemoryStream.Create;",
          "  n := ini.ReadBinaryStream('Поток', 'Данные', back);",
          "  back.Position := 0;",
          "  back.Read(bytes, 100);",
          "  m := TMemIniFile.Create(Path);",
          "  loaded := m.ReadString('S', 'Items1', '?') + m.ReadString('S', 'Другое', '?');",
          "  l.Free; s.Free; back.Free; m.Free; ini.Free",
          "end.",
      }),
      path);
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "kept"), "есть"_a))
      << AnsiToUtf8(VarToStr(ValueOf(*script, "kept")));
  // The list's own line stays first and the stored lines follow in order.
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "lines"), "старое,x,y"_a));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "n"), 6));
  // The length is given because the data holds a zero byte, where a plain C string would end after
  // four bytes. The four bytes before it are the Cyrillic letters in Windows-1251.
  EXPECT_EQ(static_cast<AnsiString>(ValueOf(*script, "bytes")),
            AnsiString("\xC8\xF2\xEE\xE3\0=", 6));
  // This joins Items1, written by the script, and the key the host stored before it.
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "loaded"), "yесть"_a))
      << AnsiToUtf8(VarToStr(ValueOf(*script, "loaded")));
}

}  // namespace
