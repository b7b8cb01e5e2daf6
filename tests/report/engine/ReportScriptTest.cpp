#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <fstream>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "report/engine/ktxPreviewPages.h"
#include "script/Script.h"
#include "tests/report/engine/EngineSupport.h"

namespace {

using Strings = std::vector<std::string>;

class ReportScript : public EngineFixture {
 protected:
  void SetScript(const char* text) { Report.ScriptText()->SetText(Utf8ToAnsi(text)); }
};

}  // namespace

TEST_F(ReportScript, HandlersReachObjectsTheEngineAndTheOutline) {
  Page->SetPaperHeight(100);
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(4);
  rows->OnBeforePrint = "RowsBeforePrint";
  AddText(rows, "Row", "[Line]");
  auto* hidden = AddBand<TktxMasterData>("Hidden", 40, 20);
  hidden->SetRowCount(1);
  AddText(hidden, "Never", "не видно");
  SetScript(
      "procedure RowsBeforePrint(Sender: TObject);\n"
      "begin\n"
      "  if <Line> = 3 then begin\n"
      "    Engine.NewPage;\n"
      "    Outline.AddItem('Третья строка');\n"
      "  end;\n"
      "  if <Line> = 4 then Row.Text := 'четвёртая';\n"
      "  Report.Variables['Последняя'] := <Line>;\n"
      "end;\n"
      "begin\n"
      "  Hidden.Visible := False;\n"
      "end.");
  ASSERT_TRUE(Run()) << ErrorsText();
  ASSERT_EQ(2, Pages->GetCount());
  EXPECT_EQ((Strings{"1", "2"}), Pages->Texts(0));
  EXPECT_EQ((Strings{"3", "четвёртая"}), Pages->Texts(1));
  ASSERT_EQ(1u, Pages->OutlineItems.size());
  EXPECT_EQ("Третья строка", Pages->OutlineItems[0].Text);
  EXPECT_EQ(1, Pages->OutlineItems[0].Page);
  EXPECT_EQ(0, Pages->OutlineItems[0].Top) << "at the top of the new sheet";
  EXPECT_EQ(Variant(4), Report.Variables.GetVariable("Последняя"_a));
}

// A page font the script sets reaches the texts of its bands that take their
// parent's font: a wrapped text grows as one given that size itself.
TEST_F(ReportScript, APageFontSetByTheScriptReachesThePrintedTexts) {
  auto* title = AddBand<TktxReportTitle>("Title", 10, 20);
  title->Stretched = true;
  const char* words = "слово слово слово слово слово слово";
  auto* follower = AddText(title, "Follower", words, 0, 18, 0, 120);
  auto* own = AddText(title, "Own", words, 0, 18, 200, 120);
  own->Font()->SetSize(20);
  for (TktxMemoView* text : {follower, own})
    text->StretchMode = smActualHeight;
  SetScript(
      "begin\n"
      "  Page1.Font.Size := 20;\n"
      "end.");
  ASSERT_TRUE(Run()) << ErrorsText();
  const TRecordedText* shown = Pages->FindText(0, "Follower");
  const TRecordedText* sized = Pages->FindText(0, "Own");
  ASSERT_TRUE(shown && sized);
  EXPECT_EQ(20, follower->Font()->Size());
  EXPECT_EQ(sized->Height, shown->Height) << "the text kept its old font";
}

// Empty brackets hold no expression: they stay as written and the
// expressions after them are still computed. A script reads a text's lines
// joined by CRLF, with no line end after the last, so that a number added
// to the text lands on the same line.
TEST_F(ReportScript, TextsExpandPastEmptyBracketsAndReadWithoutATrailingLineEnd) {
  auto* title = AddBand<TktxReportTitle>("Title", 10, 60);
  AddText(title, "Sums", "x [1+1] y [] z [2+3]", 0, 20);
  AddText(title, "Counted", "", 20, 20);
  AddText(title, "Lines", "первая\nвторая", 40, 20);
  SetScript(
      "var i: Integer;\n"
      "begin\n"
      "  Counted.Text := 'а';\n"
      "  Report.Variables['Длина'] := Length(Counted.Text);\n"
      "  for i := 1 to 3 do\n"
      "    Counted.Text := Counted.Text + IntToStr(i);\n"
      "  Report.Variables['Строки'] := Lines.Text;\n"
      "  Report.Variables['Байты'] := Lines.AnsiText;\n"
      "end.");
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ((Strings{"x 2 y [] z 5", "а123", "первая\nвторая"}), Pages->Texts(0));
  EXPECT_EQ(Variant(1), Report.Variables.GetVariable("Длина"_a));
  EXPECT_EQ("первая\r\nвторая"_a, VarToStr(Report.Variables.GetVariable("Строки"_a)));
  EXPECT_EQ("первая\r\nвторая"_a, VarToStr(Report.Variables.GetVariable("Байты"_a)));
}

// A text in a font of another charset is read by the script in that
// charset's code page: what the page cannot hold becomes "?", and the
// Macintosh charset carries Cyrillic there and back.
TEST_F(ReportScript, ATextsCharsetCodePageHoldsWhatItCanAndMarksTheRest) {
  auto* title = AddBand<TktxReportTitle>("Title", 10, 80);
  struct TCase {
    const char* name;
    Byte charset;
    const char* text;
    const char* shown;
  } cases[] = {
      {"Mac", MAC_CHARSET, "Счёт №5", "Счёт №5"},
      {"East", EASTEUROPE_CHARSET, "Zażółć Счёт", "Zażółć ????"},
      {"West", ANSI_CHARSET, "Café ИНН", "Café ???"},
  };
  AnsiString script = "begin\r\n";
  Extended top = 0;
  for (const TCase& c : cases) {
    AddText(title, c.name, c.text, top, 20)->Font()->SetCharset(c.charset);
    const AnsiString copy = AnsiString(c.name) + "Copy";
    AddText(title, copy.c_str(), "", top + 10, 10)->Font()->SetCharset(c.charset);
    script += "  " + copy + ".AnsiText := " + c.name + ".AnsiText;\r\n";
    top += 20;
  }
  Report.ScriptText()->SetText(script + "end.");
  ASSERT_TRUE(Run()) << ErrorsText();
  for (const TCase& c : cases) {
    const TRecordedText* copy = Pages->FindText(0, std::string(c.name) + "Copy");
    ASSERT_NE(copy, nullptr) << c.name;
    EXPECT_EQ(c.shown, copy->Text) << c.name;
  }
}

TEST_F(ReportScript, ABandPrintedAgainOnTheNextSheetTellsItsScriptSo) {
  Page->SetPaperHeight(60);  // seven rows of 20 a sheet
  TTableData table{{"Клиент"_a}, {}};
  for (Integer i = 0; i < 9; ++i)
    table.Rows.push_back({Variant("АЛЬФА"_a)});
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetDataSet(AddData("Книга"_a, table));
  rows->OnBeforePrint = "RowsBeforePrint";
  AddText(rows, "Client", "[Книга.\"Клиент\"]")->SuppressRepeated = true;
  SetScript(
      "var Seconds: Integer;\n"
      "procedure RowsBeforePrint(Sender: TObject);\n"
      "begin\n"
      "  if Engine.SecondScriptCall then Seconds := Seconds + 1;\n"
      "  Report.Variables['Повторные'] := Seconds;\n"
      "end;\n"
      "begin\n"
      "  Seconds := 0;\n"
      "end.");
  ASSERT_TRUE(Run()) << ErrorsText();
  ASSERT_EQ(2, Pages->GetCount());
  EXPECT_EQ(Variant(1), Report.Variables.GetVariable("Повторные"_a))
      << "the run at the top of the second sheet is the record's second";
  EXPECT_FALSE(Report.Engine()->SecondScriptCall);
}

TEST_F(ReportScript, DatePartsCalcAndStopReport) {
  ASSERT_TRUE(Report.PrepareScript()) << ErrorsText();
  EXPECT_EQ(Variant("7.3.2024"_a), Report.Calc("IntToStr(DayOf(EncodeDate(2024, 3, 7))) + '.' + "
                                               "IntToStr(MonthOf(EncodeDate(2024, 3, 7))) + '.' + "
                                               "IntToStr(YearOf(EncodeDate(2024, 3, 7)))"_a));

  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(5);
  rows->OnAfterPrint = "RowsAfterPrint";
  AddText(rows, "Row", "[Line]");
  SetScript(
      "procedure RowsAfterPrint(Sender: TObject);\n"
      "begin\n"
      "  if Report.Calc('<Line> * 10') = 20 then Engine.StopReport;\n"
      "end;\n"
      "begin end.");
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ((Strings{"1", "2"}), Pages->Texts()) << "the run ends after the stopping row";
}

TEST_F(ReportScript, CalcFromScriptRaisesWithItsOwnPrefix) {
  SetScript(
      "var Text: String;\n"
      "begin\n"
      "  try\n"
      "    Report.Calc('1 +');\n"
      "  except\n"
      "    Text := ExceptionMessage;\n"
      "  end;\n"
      "  Set('Ошибка', '''' + Text + '''');\n"
      "end.");
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(1);
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ(0u, VarToStr(Report.Variables.GetVariable("Ошибка"_a))
                    .rfind("'Error in Calc expression:Ошибка в выражении '1 +'"_a, 0))
      << VarToStr(Report.Variables.GetVariable("Ошибка"_a));
}

TEST_F(ReportScript, ObjectListsOfAComponent) {
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(1);
  AddText(rows, "First", "1");
  AddText(rows, "Second", "2");
  SetScript(
      "begin\n"
      "  Set('Детей', Rows.Objects.Count);\n"
      "  Set('Всех', Page1.AllObjects.Count);\n"
      "  Set('Второй', TktxComponent(Rows.Objects[1]).Name);\n"
      "end.");
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ(Variant(2), Report.Variables.GetVariable("Детей"_a));
  EXPECT_EQ(Variant(3), Report.Variables.GetVariable("Всех"_a));
  EXPECT_EQ(Variant("Second"), Report.Variables.GetVariable("Второй"_a));
}

// Totals of one band over the same data field share the field's value of
// the row; every other expression is computed for each total, in order.
TEST_F(ReportScript, TotalsShareAFieldsValueButComputeEachOtherExpression) {
  TTableData table{
      {"Nmr"_a, "Сумма"_a},
      {{Variant(1), Variant(10.0)}, {Variant(2), Variant(20.5)}, {Variant(3), Variant(30.0)}}};
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetDataSet(AddData("Книга"_a, table));
  auto* summary = AddBand<TktxReportSummary>("Summary", 40, 20);
  AddText(summary, "Sums",
          "[SUM(<Книга.\"Сумма\">)] [MAX(<Книга.\"Сумма\">)] [SUM(<Книга.\"Nmr\">)] "
          "[MIN(<Книга.\"Nmr\">)] [AVG(<Книга.\"Nmr\">)]",
          0, 18, 0, 400);
  AddText(summary, "Ticks", "[SUM(Tick)] и [MAX(Tick)]", 0, 18, 400);
  SetScript(
      "var N: Integer;\n"
      "function Tick: Integer;\n"
      "begin\n"
      "  N := N + 1;\n"
      "  Result := N;\n"
      "end;\n"
      "begin\n"
      "  N := 0;\n"
      "end.");
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ("60,5 30 6 1 2", Pages->FindText(0, "Sums")->Text);
  EXPECT_EQ("9 и 6", Pages->FindText(0, "Ticks")->Text) << "1+3+5 and max(2, 4, 6)";
}

// A field in angle brackets read without the script fails as the script's
// reading would: the error is the report's, named after the object.
TEST_F(ReportScript, AFailingBracketedFieldIsReportedWithItsObject) {
  TktxUserDataSet* book = AddData("Книга"_a, {{"Сумма"_a}, {{Variant(10.0)}, {Variant(20.0)}}});
  book->OnGetValue = [book](const AnsiString&, Variant&) {
    if (book->RecNo == 1)
      throw Exception("нет связи"_a);
  };
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetDataSet(book);
  AddText(rows, "Row", "[<Книга.\"Сумма\">]");
  EXPECT_FALSE(Run());
  EXPECT_NE(std::string::npos, ErrorsText().find("Row: нет связи")) << ErrorsText();
}

// Into the prepared pages the program keeps: a handler leaves an anchor on
// each row, the third on a new sheet; the summary asks for their sheets (an
// unknown one is on the first); the main program walks the dataset by
// itself before the run.
TEST_F(ReportScript, AnchorsAndADatasetWalkOnThePreparedPages) {
  Report.SetPreviewPages(std::make_unique<TktxPreviewPages>(&Report));
  TTableData table{{"Клиент"_a},
                   {{Variant("Иванов"_a)}, {Variant("Петров"_a)}, {Variant("Сидоров"_a)}}};
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetDataSet(AddData("Книга"_a, table));
  rows->OnBeforePrint = "RowsBeforePrint";
  AddText(rows, "Row", "[<Книга.\"Клиент\">]");
  AddBand<TktxReportSummary>("Summary", 40, 20)->OnBeforePrint = "SummaryBeforePrint";
  SetScript(
      "var d: TktxDataSet; s: String;\n"
      "procedure RowsBeforePrint(Sender: TObject);\n"
      "begin\n"
      "  if <Line> = 3 then Engine.NewPage;\n"
      "  Engine.AddAnchor('Строка ' + IntToStr(<Line>));\n"
      "end;\n"
      "procedure SummaryBeforePrint(Sender: TObject);\n"
      "begin\n"
      "  Report.Variables['Якоря'] := IntToStr(Engine.GetAnchorPage('строка 1')) + ',' +\n"
      "    IntToStr(Engine.GetAnchorPage('СТРОКА 3')) + ',' + "
      "IntToStr(Engine.GetAnchorPage('нет'));\n"
      "end;\n"
      "begin\n"
      "  d := Report.GetDataset('книга');\n"
      "  d.Open; d.First; s := '';\n"
      "  while not d.Eof do begin s := s + d.Value['Клиент'] + ';'; d.Next; end;\n"
      "  Report.Variables['Клиенты'] := s + IntToStr(d.RecordCount);\n"
      "end.");
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ(2, Report.PreviewPages()->GetCount());
  EXPECT_EQ(Variant("1,2,1"_a), Report.Variables.GetVariable("Якоря"_a));
  EXPECT_EQ(Variant("Иванов;Петров;Сидоров;3"_a), Report.Variables.GetVariable("Клиенты"_a));
}

// A handler prints a band of its own choosing once more, asks for the room
// left on the sheet, and keeps values in an array keyed by numbers and
// Cyrillic texts.
TEST_F(ReportScript, AHandlerShowsABandAndKeepsAnArray) {
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(2);
  rows->OnBeforePrint = "RowsBeforePrint";
  AddText(rows, "Row", "[Line]");
  auto* extra = AddBand<TktxChild>("Extra", 60, 20);
  AddText(extra, "Note", "дополнительно");
  SetScript(
      "var a: TktxArray; room: Extended;\n"
      "procedure RowsBeforePrint(Sender: TObject);\n"
      "begin\n"
      "  if <Line> = 1 then begin\n"
      "    room := Engine.FreeSpace;\n"
      "    Engine.ShowBand(Extra);\n"
      "    Report.Variables['Место'] := room - Engine.FreeSpace;\n"
      "  end;\n"
      "end;\n"
      "begin\n"
      "  a := TktxArray.Create;\n"
      "  a.Variables[1] := 'один';\n"
      "  a.Variables['ключ'] := 2;\n"
      "  Report.Variables['Массив'] := a.Variables[1] + IntToStr(a.Variables['КЛЮЧ']) +\n"
      "    VarToStr(a.Variables[5]);\n"
      "  a.Free;\n"
      "end.");
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ((Strings{"дополнительно", "1", "2"}), Pages->Texts(0));
  EXPECT_EQ(Variant(20.0), Report.Variables.GetVariable("Место"_a)) << "the band's height";
  EXPECT_EQ(Variant("один2"_a), Report.Variables.GetVariable("Массив"_a));
}

// The main program saves a style list and the report itself under Cyrillic
// file names and reads them back, as a script that keeps a copy would.
TEST_F(ReportScript, AScriptSavesAndReadsStylesAndTheReport) {
  QTemporaryDir folder;
  const std::string at = folder.path().toStdString() + "/";
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(1);
  AddText(rows, "Row", "[Line]");
  SetScript(("var s: TktxStyles; other: TktxReport;\n"
             "begin\n"
             "  s := TktxStyles.Create(Report);\n"
             "  s.Add.Name := 'Заголовок';\n"
             "  s.SaveToFile('" +
             at +
             "стили.kts');\n"
             "  s.Free;\n"
             "  s := TktxStyles.Create(nil);\n"
             "  s.LoadFromFile('" +
             at +
             "стили.kts');\n"
             "  Report.Variables['Стиль'] := s.Find('Заголовок').Name;\n"
             "  s.Free;\n"
             "  Report.SaveToFile('" +
             at +
             "копия.kt3');\n"
             "  other := TktxReport.Create(nil);\n"
             "  Report.Variables['Копия'] := other.LoadFromFile('" +
             at +
             "копия.kt3') and\n"
             "    (other.FindObject('Row') <> nil);\n"
             "  other.Free;\n"
             "end.")
                .c_str());
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ(Variant("Заголовок"_a), Report.Variables.GetVariable("Стиль"_a));
  EXPECT_EQ(Variant(true), Report.Variables.GetVariable("Копия"_a));
}

// A script that loads a template cut short is told that it was not
// loaded (the error box says why), and one that loads a whole template is
// told it was.
TEST_F(ReportScript, AScriptIsToldWhetherATemplateWasLoaded) {
  QTemporaryDir folder;
  const std::string whole = folder.path().toStdString() + "/книга.kt3";
  const std::string cut = folder.path().toStdString() + "/обрезанная.kt3";
  AddText(AddBand<TktxReportTitle>("Title", 10, 20), "Caption", "Книга");
  Report.SaveToFile(Utf8ToAnsi(whole));
  QFile wholeFile(QString::fromStdString(whole)), cutFile(QString::fromStdString(cut));
  ASSERT_TRUE(wholeFile.open(QIODevice::ReadOnly));
  ASSERT_TRUE(cutFile.open(QIODevice::WriteOnly));
  const QByteArray bytes = wholeFile.readAll();
  cutFile.write(bytes.left(bytes.indexOf("<TktxMemoView") + 20));
  cutFile.close();
  SetScript(("var other: TktxReport;\n"
             "begin\n"
             "  other := TktxReport.Create(nil);\n"
             "  Report.Variables['Обрезанная'] := other.LoadFromFile('" +
             cut +
             "');\n"
             "  Report.Variables['Целая'] := other.LoadFromFile('" +
             whole +
             "');\n"
             "  other.Free;\n"
             "end.")
                .c_str());
  AnswerNextDialog({mrOk});
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ(0, PendingDialogAnswers()) << "no error box";
  EXPECT_NE(std::string::npos, AnsiToUtf8(LastShownDialog().Text).find("Invalid file format"));
  EXPECT_EQ(Variant(false), Report.Variables.GetVariable("Обрезанная"_a));
  EXPECT_EQ(Variant(true), Report.Variables.GetVariable("Целая"_a));
  ClearDialogAnswers();
}

namespace {

// A book of two rows, printed by a band whose handler is a script procedure
// and whose text object holds expressions in the report's language.
struct TScriptCase {
  const char* Language;
  const char* Script;
  const char* Row;  // the text object's text; an error in the error cases
};

class ReportLanguage : public ReportScript, public testing::WithParamInterface<TScriptCase> {
 protected:
  void Build(const char* rowText) {
    TTableData table{{"Клиент"_a, "Сумма"_a, "Дата"_a},
                     {{Variant("Иванов"_a), Variant(10.5), VarFromDateTime(45358.0)},
                      {Variant("Петров"_a), Variant(20.25), VarFromDateTime(45359.0)}}};
    auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
    rows->SetDataSet(AddData("Книга"_a, table));
    rows->OnBeforePrint = "RowsBeforePrint";
    AddText(rows, "Row", rowText, 0, 18, 0, 500);
    Report.ScriptLanguage = GetParam().Language;
    SetScript(GetParam().Script);
  }
};

void PrintTo(const TScriptCase& c, std::ostream* os) {
  *os << c.Language << ": " << c.Row;
}

std::string CaseName(const testing::TestParamInfo<TScriptCase>& info) {
  std::string name = info.param.Language;
  std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
  return name + std::to_string(info.index);
}

const char* const kPascalRow =
    "[<Книга.\"Клиент\">] [<Книга.\"Дата\"> + 1] "
    "[IIF(<Книга.\"Сумма\"> > 15, 'много', 'мало')] [Пометка]";
const char* const kQuotedRow =
    "[<Книга.\"Клиент\">] [<Книга.\"Дата\"> + 1] "
    "[IIF(<Книга.\"Сумма\"> > 15, \"много\", \"мало\")] [Пометка]";

// The same report in each language: Cyrillic names, a counter kept by the
// handler, "," read as the decimal separator, a date plus a day, and IIF
// with the language's own quotes.
using ReportInEachLanguage = ReportLanguage;

TEST_P(ReportInEachLanguage, RunsTheHandlerAndTheTextsExpressions) {
  Build(GetParam().Row);
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ(
      (Strings{"Иванов 08.03.2024 мало строка 1 5,25", "Петров 09.03.2024 много строка 2 10,125"}),
      Pages->Texts(0));
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ReportInEachLanguage,
    testing::Values(TScriptCase{"PascalScript",
                                "var Счёт: Integer; Пометка: String;\n"
                                "procedure RowsBeforePrint(Sender: TObject);\n"
                                "begin\n"
                                "  Счёт := Счёт + 1;\n"
                                "  Пометка := 'строка ' + IntToStr(Счёт) + ' ' +\n"
                                "    FloatToStr(<Книга.\"Сумма\"> * StrToFloat('0,5'));\n"
                                "end;\n"
                                "begin\n"
                                "  Счёт := 0;\n"
                                "end.",
                                kPascalRow},
                    TScriptCase{"C++Script",
                                "int Счёт; string Пометка;\n"
                                "void RowsBeforePrint(TObject Sender)\n"
                                "{\n"
                                "  Счёт++;\n"
                                "  Пометка = \"строка \" + IntToStr(Счёт) + \" \" +\n"
                                "    FloatToStr(<Книга.\"Сумма\"> * StrToFloat(\"0,5\"));\n"
                                "}\n"
                                "{\n"
                                "  Счёт = 0;\n"
                                "}\n",
                                kQuotedRow},
                    TScriptCase{"BasicScript",
                                "Dim Счёт As Integer, Пометка As String\n"
                                "Sub RowsBeforePrint(Sender)\n"
                                "  Счёт = Счёт + 1\n"
                                "  Пометка = \"строка \" & Счёт & \" \" & _\n"
                                "    FloatToStr(<Книга.\"Сумма\"> * StrToFloat(\"0,5\"))\n"
                                "End Sub\n"
                                "Счёт = 0\n",
                                kQuotedRow},
                    TScriptCase{"JScript",
                                "var Счёт = 0, Пометка = \"\";\n"
                                "function RowsBeforePrint(Sender)\n"
                                "{\n"
                                "  Счёт++;\n"
                                "  Пометка = \"строка \" + IntToStr(Счёт) + \" \" +\n"
                                "    FloatToStr(<Книга.\"Сумма\"> * StrToFloat(\"0,5\"));\n"
                                "}\n",
                                kQuotedRow}),
    CaseName);

// What the author of a faulty script reads: the compile error in Russian
// with its line and column, or the message of the run-time error; the
// report fails.
using ReportScriptError = ReportLanguage;

TEST_P(ReportScriptError, ReachesTheErrorListAndStopsTheReport) {
  Build("[<Книга.\"Клиент\">]");
  EXPECT_FALSE(Run());
  EXPECT_NE(std::string::npos, ErrorsText().find(GetParam().Row)) << ErrorsText();
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ReportScriptError,
    testing::Values(
        TScriptCase{
            "PascalScript",
            "procedure RowsBeforePrint(Sender: TObject);\nbegin\n  Икс := 1;\nend;\nbegin end.",
            "Ошибка в скрипте 3:6: Неопределенный идентификатор: 'Икс'"},
        TScriptCase{"PascalScript", "var s: Integer;\nbegin\n  s := 'строка';\nend.",
                    "Ошибка в скрипте 3:16: Несовместимые типы: 'Integer', 'String'"},
        TScriptCase{"C++Script",
                    "void RowsBeforePrint(TObject Sender)\n{\n  int n = 1 +;\n}\n{\n}\n",
                    "Ошибка в скрипте 3:13: ';' expected"},
        TScriptCase{"BasicScript", "Sub RowsBeforePrint(Sender)\n  n = 1 +\nEnd Sub\n",
                    "Ошибка в скрипте 2:9: End of line expected"},
        TScriptCase{"JScript", "function RowsBeforePrint(Sender)\n{\n  var n = 1 +;\n}\n",
                    "Ошибка в скрипте 3:13: '}' expected"},
        TScriptCase{"JScript",
                    "function RowsBeforePrint(Sender)\n{\n  var n = StrToInt(\"абв\");\n}\n",
                    "'абв' is not a valid integer value"},
        TScriptCase{"BasicScript",
                    "Sub RowsBeforePrint(Sender)\nEnd Sub\nRaiseException(\"Нет данных\")\n",
                    "Нет данных"},
        TScriptCase{"JScript", "function RowsBeforePrint(Sender)\n{\n  Sender.Nope(1);\n}\n",
                    "Неопределенный идентификатор: 'Nope'"},
        TScriptCase{"PascalScript",
                    "procedure RowsBeforePrint(Sender: TObject);\nvar x: Variant;\nbegin\n"
                    "  x := CreateOleObject('Нет.Такого');\n  x.Visible := True\nend;\nbegin end.",
                    "Объект автоматизации \"Нет.Такого\" не зарегистрирован"},
        TScriptCase{"Lua", "begin end.", "Язык 'Lua' не найден"}),
    CaseName);

}  // namespace

// A handler run by the engine that recurses without end, its call under a
// chain of sums: the report stops with the interpreter's recursion message
// instead of the program going down on a stack overflow.
namespace {

// "Result := Down(n + 1) + 1 + 1 ..." with the call under a chain of sums.
std::string EndlessSum(int terms) {
  std::string sum = "Down(n + 1)";
  for (int i = 0; i < terms; ++i)
    sum += " + 1";
  return sum;
}

}  // namespace

TEST_F(ReportScript, AnEndlessRecursionInAHandlerStopsTheReportWithItsMessage) {
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(1);
  rows->OnBeforePrint = "RowsBeforePrint";
  AddText(rows, "Row", "[Line]");
  const std::string script =
      "function Down(n: Integer): Integer;\n"
      "begin\n"
      "  Result := " +
      EndlessSum(60) +
      "\n"
      "end;\n"
      "procedure RowsBeforePrint(Sender: TObject);\n"
      "begin\n"
      "  Down(0)\n"
      "end;\n"
      "begin\n"
      "end.";
  SetScript(script.c_str());
  EXPECT_FALSE(Run());
  EXPECT_NE(std::string::npos, ErrorsText().find("Слишком глубокая рекурсия")) << ErrorsText();
}

// A table of a million rows resized by SetLength to a million rows stays
// as it is: the report runs (it used to resize the other dimension and fail
// to allocate, past the report's error list).
TEST_F(ReportScript, ATableResizedToItsOwnRowsLeavesTheReportRunning) {
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(1);
  AddText(rows, "Row", "[Total]");
  SetScript(
      "var a: Variant; Total: Integer;\n"
      "begin\n"
      "  a := VarArrayCreate([0, 999999, 0, 0], varByte);\n"
      "  SetLength(a, 1000000);\n"
      "  Total := Length(a);\n"
      "end.");
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ((Strings{"1000000"}), Pages->Texts(0));
}

// A script that asks for more memory than there is, in its main block or in
// a band's handler: the report stops with its message, as for a script
// error, and the next run goes through.
namespace {

// The process's address space held to what it takes now and a margin, so
// that the script's allocations fail on any machine after at most that
// margin is filled.
class TAddressSpaceCeiling {
 public:
  TAddressSpaceCeiling() {
    getrlimit(RLIMIT_AS, &FSaved);
    rlimit ceiling = FSaved;
    ceiling.rlim_cur = std::min<rlim_t>(FSaved.rlim_max, MappedBytes() + (rlim_t{512} << 20));
    setrlimit(RLIMIT_AS, &ceiling);
  }
  ~TAddressSpaceCeiling() { setrlimit(RLIMIT_AS, &FSaved); }
  TAddressSpaceCeiling(const TAddressSpaceCeiling&) = delete;
  TAddressSpaceCeiling& operator=(const TAddressSpaceCeiling&) = delete;

 private:
  static rlim_t MappedBytes() {
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
  }
  rlimit FSaved{};
};

// Tables of the largest size a script may make, one after another, without
// end.
const char* const kEndlessTables =
    "  a := VarArrayCreate([0, 1000], varVariant);\n"
    "  for i := 0 to 1000 do\n"
    "    a[i] := VarArrayCreate([0, 16777215], varVariant);\n";

}  // namespace

TEST_F(ReportScript, AScriptThatAsksForTooMuchMemoryStopsTheReport) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer ends the program on an allocation it cannot make";
#endif
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(1);
  AddText(rows, "Row", "[Total]");
  const std::string head = "var a: Variant; i, Total: Integer;\n";
  const std::string scripts[] = {
      head + "begin\n" + kEndlessTables + "  Total := 1;\nend.",
      head + "procedure RowsBeforePrint(Sender: TObject);\nbegin\n" + kEndlessTables +
          "end;\nbegin\nend.",
  };
  for (const std::string& script : scripts) {
    SCOPED_TRACE(script);
    rows->OnBeforePrint = script.find("RowsBeforePrint") != std::string::npos
                              ? AnsiString("RowsBeforePrint")
                              : AnsiString();
    SetScript(script.c_str());
    bool completed = true;
    {
      TAddressSpaceCeiling ceiling;
      completed = Run();
    }
    EXPECT_FALSE(completed);
    EXPECT_NE(std::string::npos, ErrorsText().find("Недостаточно памяти")) << ErrorsText();
  }
  rows->OnBeforePrint = AnsiString();
  SetScript("var Total: Integer;\nbegin\n  Total := 2;\nend.");
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ((Strings{"2"}), Pages->Texts(0));
}
