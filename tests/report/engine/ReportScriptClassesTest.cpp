// The report's classes as a report author's script reaches them: the report
// functions evaluated from their texts, totals found by their expression,
// styles, variables, memo texts in a Cyrillic code page, components moved
// and measured, and dataset fields.
#include <gtest/gtest.h>

#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxClassRTTI.h"
#include "script/HostModules.h"
#include "script/Script.h"
#include "tests/report/engine/EngineSupport.h"

namespace {

using TextList = std::vector<std::string>;

class ReportScriptClasses : public EngineFixture {
 protected:
  void SetScript(const char* text) { Report.ScriptText()->SetText(Utf8ToAnsi(text)); }
  std::string Var(const char* name) {
    return AnsiToUtf8(VarToStr(Report.Variables.GetVariable(Utf8ToAnsi(name))));
  }
};

}  // namespace

// Only the chosen branch of IIF is evaluated, with the calling procedure's
// local names visible, in each language.
TEST_F(ReportScriptClasses, IifEvaluatesOnlyTheChosenBranch) {
  const std::pair<const char*, const char*> scripts[] = {
      {"PascalScript",
       "var Ticks: Integer;\n"
       "function Tick: String;\n"
       "begin\n"
       "  Ticks := Ticks + 1;\n"
       "  Result := 'тик';\n"
       "end;\n"
       "procedure RowsBeforePrint(Sender: TObject);\n"
       "var x: Integer;\n"
       "begin\n"
       "  x := 5;\n"
       "  Report.Variables['Знак'] := IIF(x > 0, 'плюс', Tick) + IIF(x < 0, Tick, 'минус') +\n"
       "    IntToStr(Ticks);\n"
       "end;\n"
       "begin Ticks := 0 end."},
      {"JScript",
       "var Ticks = 0;\n"
       "function Tick() { Ticks = Ticks + 1; return \"тик\"; }\n"
       "function RowsBeforePrint(Sender) {\n"
       "  var x = 5;\n"
       "  Report.Variables[\"Знак\"] = IIF(x > 0, \"плюс\", Tick()) + IIF(x < 0, Tick(), "
       "\"минус\") + IntToStr(Ticks);\n"
       "}\n"},
  };
  for (const auto& [language, text] : scripts) {
    Report.Clear();
    Report.EnsureDataPage();
    Page = new TktxReportPage(&Report);
    Page->SetName("Page1");
    auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
    rows->SetRowCount(1);
    rows->OnBeforePrint = "RowsBeforePrint";
    Report.ScriptLanguage = language;
    SetScript(text);
    ASSERT_TRUE(Run()) << language << ": " << ErrorsText();
    EXPECT_EQ("плюсминус0", Var("Знак")) << language;
  }
}

// A script's SUM finds the total a text object declares by its expression
// text in any letter case; an expression no object totals gives Null.
TEST_F(ReportScriptClasses, ScriptTotalsAreFoundByTheirExpressionText) {
  TTableData table{{"Сумма"_a}, {{Variant(10.0)}, {Variant(20.5)}}};
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetDataSet(AddData("Книга"_a, table));
  auto* summary = AddBand<TktxReportSummary>("Summary", 40, 20);
  summary->OnBeforePrint = "SummaryBeforePrint";
  AddText(summary, "Sums", "[SUM(<Книга.\"Сумма\">)]");
  SetScript(
      "procedure SummaryBeforePrint(Sender: TObject);\n"
      "begin\n"
      "  Report.Variables['Итог'] := SUM(<книга.\"СУММА\">);\n"
      "  Report.Variables['Нет'] := VarToStr(SUM(<Книга.\"Сумма\"> * 2)) = '';\n"
      "end;\n"
      "begin end.");
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ("30,5", Pages->FindText(0, "Sums")->Text);
  EXPECT_EQ("30,5", Var("Итог"));
  EXPECT_EQ("True", Var("Нет"));
}

// Outside the report, the catalogue's report functions give 0 and the date
// parts come from the date.
TEST(ReportClassesModule, CatalogueFunctionsOutsideTheReportGiveZero) {
  mvRegisterHostModules();
  {
    TmvScript script;
    script.AddRTTI();
    script.Lines()->SetText(Utf8ToAnsi(
        "var s, c, i, d: Variant;\n"
        "begin\n"
        "  s := SUM(1); c := COUNT; i := IIF(True, 1, 2);\n"
        "  d := IntToStr(DayOf(EncodeDate(2024, 3, 7))) + '.' + IntToStr(MonthOf(EncodeDate(2024, "
        "3, 7))) + '.' + IntToStr(YearOf(EncodeDate(2024, 3, 7)))\n"
        "end."));
    ASSERT_TRUE(script.Compile()) << script.LastError;
    script.Execute();
    for (const char* name : {"s", "c", "i"})
      EXPECT_TRUE(VarSameValue(script.Find(name)->GetValue(), 0)) << name;
    EXPECT_TRUE(VarSameValue(script.Find("d")->GetValue(), "7.3.2024"));
  }
  mvUnregisterHostModules();
}

// Writing a style list's item changes nothing; variables read Null for an
// unknown name and take a new name by appending it; the global list is
// reached by its name.
TEST_F(ReportScriptClasses, StylesVariablesAndGlobalVariables) {
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(1);
  SetScript(
      "var s: TktxStyles; v: TktxVariables; n: String;\n"
      "begin\n"
      "  s := TktxStyles.Create(Report);\n"
      "  s.Add.Name := 'Первый';\n"
      "  s.Add.Name := 'Второй';\n"
      "  s.Items[0] := s.Items[1];\n"
      "  n := s.Items[0].Name + ',' + IntToStr(s.Count);\n"
      "  s.Free;\n"
      "  v := TktxVariables.Create;\n"
      "  v['Новая'] := 7;\n"
      "  n := n + ',' + IntToStr(v.Count) + ',' + VarToStr(v['Новая']) + ',' +\n"
      "    BoolToStr(VarToStr(v['Нет']) = '');\n"
      "  v.Free;\n"
      "  ktxGlobalVariables['Общая'] := 'да';\n"
      "  Report.Variables['Итог'] := n + ',' + ktxGlobalVariables['общая'];\n"
      "end.");
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ("Первый,2,1,7,-1,да", Var("Итог"));
}

// A memo whose font holds the Cyrillic character set keeps the letters of an
// 8-bit text written from the script; its text reads back without the line
// end after the last line.
TEST_F(ReportScriptClasses, AMemoTextFromTheScriptKeepsItsCyrillicLetters) {
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(1);
  auto* memo = AddText(rows, "Row", "");
  memo->Font()->SetCharset(RUSSIAN_CHARSET);
  SetScript(
      "begin\n"
      "  Row.Text := 'Итого по книге';\n"
      "  Report.Variables['Прочитано'] := Row.Text + '|' + Row.AnsiText;\n"
      "end.");
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ((TextList{"Итого по книге"}), Pages->Texts(0));
  EXPECT_EQ("Итого по книге|Итого по книге", Var("Прочитано"));
}

// A script moves a text to another band, places it, reads its absolute
// position and finds it by name; a wide list it creates is usable.
TEST_F(ReportScriptClasses, ComponentsMovedPlacedAndFound) {
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(1);
  auto* other = AddBand<TktxReportSummary>("Other", 50, 20);
  AddText(rows, "Moved", "перенесён");
  (void)other;
  SetScript(
      "var w: TWideStrings; s: String;\n"
      "begin\n"
      "  Moved.Parent := Other;\n"
      "  Moved.SetBounds(5, 2, 100, 18);\n"
      "  s := TktxComponent(Report.FindObject('Moved')).Parent.Name + ',' +\n"
      "    FloatToStr(Moved.AbsLeft) + ',' + FloatToStr(Moved.AbsTop) + ',' +\n"
      "    IntToStr(Rows.Objects.Count) + ',' + IntToStr(Other.Objects.Count);\n"
      "  w := TWideStrings.Create;\n"
      "  w.Add('один'); w.Add('два');\n"
      "  s := s + ',' + w[1] + ',' + IntToStr(w.IndexOf('один')) + ',' + IntToStr(w.Count);\n"
      "  w.Free;\n"
      "  Report.Variables['Итог'] := s;\n"
      "end.");
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ("Other,5,52,0,1,два,0,2", Var("Итог"));
}

// Dataset fields as a script reads them: type, display text, value and the
// record number while walking.
TEST_F(ReportScriptClasses, DatasetFieldsByName) {
  TTableData table{{"Клиент"_a, "Сумма"_a},
                   {{Variant("Иванов"_a), Variant(10.5)}, {Variant("Петров"_a), Variant(2.0)}}};
  AddData("Книга"_a, table);
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(1);
  SetScript(
      "var d: TktxDataSet; s: String; l: TStringList;\n"
      "begin\n"
      "  d := Report.GetDataset('Книга');\n"
      "  d.Open; d.First; d.Next;\n"
      "  l := TStringList.Create;\n"
      "  d.GetFieldList(l);\n"
      "  s := l.CommaText + ',' + IntToStr(d.RecNo) + ',' + d.Value['клиент'] + ',' +\n"
      "    d.DisplayText['Клиент'] + ',' + BoolToStr(d.HasField('Сумма')) + ',' +\n"
      "    BoolToStr(d.HasField('Нет')) + ',' + IntToStr(d.FieldsCount);\n"
      "  l.Free;\n"
      "  Report.Variables['Итог'] := s;\n"
      "end.");
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ("Клиент,Сумма,1,Петров,Петров,-1,0,2", Var("Итог"));
}

// A report asked from a script to load a file that does not exist says so
// and keeps what it held.
TEST_F(ReportScriptClasses, LoadingAMissingTemplateAnswersFalse) {
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(1);
  SetScript(
      "var other: TktxReport;\n"
      "begin\n"
      "  other := TktxReport.Create(nil);\n"
      "  Report.Variables['Загружен'] := other.LoadFromFile('/нет/такого/файла.kt3');\n"
      "  other.Free;\n"
      "end.");
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ("False", Var("Загружен"));
}

// An outline entry added while a band prints stands at the engine's current
// position rounded to whole pixels.
TEST_F(ReportScriptClasses, OutlineEntriesStandAtTheRoundedPosition) {
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20.4);
  rows->SetRowCount(3);
  rows->OnBeforePrint = "RowsBeforePrint";
  SetScript(
      "procedure RowsBeforePrint(Sender: TObject);\n"
      "begin\n"
      "  Outline.AddItem('Строка ' + IntToStr(<Line>));\n"
      "end;\n"
      "begin end.");
  ASSERT_TRUE(Run()) << ErrorsText();
  ASSERT_EQ(3u, Pages->OutlineItems.size());
  EXPECT_EQ("Строка 3", Pages->OutlineItems[2].Text);
  EXPECT_EQ(0, Pages->OutlineItems[0].Top);
  EXPECT_EQ(20, Pages->OutlineItems[1].Top);
  EXPECT_EQ(41, Pages->OutlineItems[2].Top);
}
