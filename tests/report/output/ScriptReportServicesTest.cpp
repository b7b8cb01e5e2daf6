// What a report's script reaches of the report beyond its texts and bands:
// the measures and places of its objects, their free text, the engine's
// position and columns, the outline's levels, the dataset's fields, a
// picture loaded from a file, the engine options and the report's stop.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxChBox.h"
#include "report/engine/ktxPictureView.h"
#include "report/output/ktxExportXLS.h"
#include "tests/report/engine/EngineSupport.h"
#include "tests/report/output/CommandOutput.h"

namespace {

// Runs scripts against a small report. A script leaves its findings in report variables, and the
// test reads them back through Value once the run is over.
class ScriptReportServices : public EngineFixture {
 protected:
  // The literals here are UTF-8 while the script text is kept in the ANSI code page, so the script
  // and the variable names in Value must both be converted or Cyrillic names would not match.
  void SetScript(const std::string& text) { Report.ScriptText()->SetText(Utf8ToAnsi(text)); }
  // A variable the script never assigned reads as Null, which the check for a stopped script
  // relies on.
  Variant Value(const char* name) { return Report.Variables.GetVariable(Utf8ToAnsi(name)); }
};

}  // namespace

TEST_F(ScriptReportServices, TheMainProgramMeasuresReadsAndSetsTheReport) {
  QTemporaryDir folder;
  // The Cyrillic file name reaches LoadFromFile through the ANSI script text, so the load also
  // checks that such a name still finds the file.
  const QString picture = folder.filePath(QStringLiteral("логотип.png"));
  QImage logo(30, 20, QImage::Format_RGB32);
  logo.fill(Qt::red);
  ASSERT_TRUE(logo.save(picture));

  auto* rows = AddBand<TktxMasterData>("Rows", 40, 60);
  // AbsLeft adds the band's left to the text's own, so the band is put at 0 to make the expected
  // value plain.
  rows->SetLeft(0);
  rows->SetRowCount(1);
  // The numbers are top 5, height 20, left 30 and width 200. In the band at top 40 this gives
  // AbsLeft 0 + 30 = 30 and AbsTop 40 + 5 = 45.
  auto* text = AddText(rows, "Long", "первая строка\nвторая\nтретья", 5, 20, 30, 200);
  text->TagStr = "метка"_a;
  auto* image = new TktxPictureView(&Report);
  image->SetParent(rows);
  image->SetName("Logo");
  image->SetBounds(300, 0, 60, 40);
  auto* flag = new TktxCheckBoxView(&Report);
  flag->SetParent(rows);
  flag->SetName("Flag");
  flag->SetBounds(400, 0, 20, 20);
  AddData("Книга"_a, TTableData{{"Сумма"_a, "Клиент"_a}, {{Variant(10), Variant("ООО"_a)}}});

  // The order of statements matters: TagStr is read before it is replaced, so the old value lands
  // in the variable and the new one stays in the object. The assignment after Terminated is there
  // to show that it does not run.
  SetScript(
      "var Fields: TStringList; Src: TktxDataset;\n"
      "begin\n"
      "  Report.Variables['Высота'] := Long.CalcHeight;\n"
      "  Report.Variables['Ширина'] := Long.CalcWidth;\n"
      "  Report.Variables['Слева'] := Long.AbsLeft;\n"
      "  Report.Variables['Сверху'] := Long.AbsTop;\n"
      "  Report.Variables['Метка'] := Long.TagStr;\n"
      "  Long.TagStr := 'новая';\n"
      "  Report.Variables['Текст'] := Long.AnsiText;\n"
      "  Report.Variables['Лист'] := Long.Page.Name;\n"
      "  Report.Variables['Всего'] := Page1.AllObjects.Count;\n"
      "  Report.Variables['Формы'] := Report.EngineOptions.DestroyForms;\n"
      "  Flag.Checked := False;\n"
      "  Flag.CheckStyle := csPlus;\n"
      "  Report.Variables['Флажок'] := Flag.CheckStyle;\n"
      "  Logo.LoadFromFile('" +
      folder.path().toStdString() +
      "/логотип.png');\n"
      "  Src := Report.GetDataset('Книга');\n"
      "  Fields := TStringList.Create;\n"
      "  Src.GetFieldList(Fields);\n"
      "  Report.Variables['Поля'] := Fields.CommaText;\n"
      "  Fields.Free;\n"
      "  Report.Variables['Блоб'] := Src.IsBlobField('Сумма');\n"
      "  Report.Variables['Записей'] := Src.RecordCount;\n"
      "  Report.Terminated := True;\n"
      "  Report.Variables['После'] := 1;\n"
      "end.");
  EXPECT_FALSE(Run()) << "the script stopped the report";
  // Stopping a report from its script makes Run return false but is not recorded as an error.
  EXPECT_EQ("", ErrorsText());
  EXPECT_GT(double(Value("Высота")), 40.0) << "three lines need more than two lines' height";
  EXPECT_GT(double(Value("Ширина")), 50.0);
  // The text object is 200 wide and 20 high, so a width below 200 and a height above 40 show that
  // the text itself was measured, not the object's bounds.
  EXPECT_LT(double(Value("Ширина")), 200.0);
  EXPECT_EQ(Variant(30.0), Value("Слева"));
  EXPECT_EQ(Variant(45.0), Value("Сверху"));
  EXPECT_EQ(Variant("метка"_a), Value("Метка"));
  EXPECT_EQ("новая"_a, text->TagStr);
  // The text was set with bare line feeds, but the script reads its lines separated by CR LF.
  EXPECT_EQ(Variant("первая строка\r\nвторая\r\nтретья"_a), Value("Текст"));
  EXPECT_EQ(Variant("Page1"), Value("Лист"));
  // The band counts as well: Rows, Long, Logo and Flag make four.
  EXPECT_EQ(Variant(4), Value("Всего"));
  EXPECT_FALSE(flag->Checked);
  EXPECT_EQ(csPlus, flag->CheckStyle);
  // A script enumeration value stored in a variable arrives as its ordinal, here 3 for csPlus.
  EXPECT_EQ(Variant(3), Value("Флажок")) << "the check box's styles as the script sees them";
  EXPECT_EQ(Variant(false), Value("Формы"));
  ASSERT_NE(nullptr, image->Picture()->Graphic());
  // This is the width of the loaded image, not the 60 of the view that shows it.
  EXPECT_EQ(30, image->Picture()->Width());
  EXPECT_EQ(Variant("Сумма,Клиент"_a), Value("Поля"));
  EXPECT_EQ(Variant(false), Value("Блоб"));
  EXPECT_EQ(Variant(1), Value("Записей"));
  EXPECT_TRUE(VarIsNull(Value("После"))) << "the script went on after the report was stopped";
}

// A handler places the rows by the engine's position, starts a new column
// and builds the outline two levels deep and back.
TEST_F(ScriptReportServices, HandlersReadThePositionAndWorkColumnsAndTheOutline) {
  Page->SetColumns(2);
  // Two columns of 90 leave room for the text of 80 in each.
  Page->ColumnWidth = 90;
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(3);
  rows->OnBeforePrint = "RowsBeforePrint";
  AddText(rows, "Row", "[Line]", 0, 18, 0, 80);
  // The handler runs before each of the three rows and stores CurY under Y1, Y2 and Y3. The
  // outline part is limited to the second row, so its four items are added once, not three times.
  SetScript(
      "procedure RowsBeforePrint(Sender: TObject);\n"
      "begin\n"
      "  Report.Variables['Y' + IntToStr(<Line>)] := Engine.CurY;\n"
      "  if <Line> = 2 then begin\n"
      "    Engine.NewColumn;\n"
      "    Outline.AddItem('Раздел');\n"
      "    Outline.AddItem('Подраздел');\n"
      "    Outline.LevelUp;\n"
      "    Outline.AddItem('Второй раздел');\n"
      "    Outline.LevelRoot;\n"
      "    Outline.AddItem('Корень');\n"
      "  end;\n"
      "end;\n"
      "begin\n"
      "end.");
  ASSERT_TRUE(Run()) << ErrorsText();
  const double y1 = double(Value("Y1")), y2 = double(Value("Y2"));
  // Y2 is stored before NewColumn is called, so both positions belong to the first column and
  // differ by the band height of 20.
  EXPECT_EQ(20.0, y2 - y1) << "the second row stands a row below the first";
  ASSERT_EQ(1, Pages->GetCount());
  // OutlineItems is a flat list in the order of adding, whatever the level, so the nested item
  // stands at index 1.
  ASSERT_EQ(4u, Pages->OutlineItems.size());
  EXPECT_EQ("Подраздел", Pages->OutlineItems[1].Text);
}

// The spreadsheet application the program brings with its export, driven by
// a report's script: values written into cells are read back and saved, as
// the office suite then finds them in the workbook.
TEST_F(ScriptReportServices, TheSpreadsheetApplicationKeepsTheValuesItsCellsAreGiven) {
  REQUIRE_TOOLS("soffice");
  TktxXLSExport filter(nullptr);
  QTemporaryDir folder;
  const std::string book = folder.path().toStdString() + "/итоги.xlsx";
  // Cells of a Range count from the range's own corner: Cells(2, 2) of C3:D4 is D4. The type 0
  // expected of the untouched cell E5 is that of an empty variant.
  SetScript(
      "var Excel, Sheet, Block: Variant;\n"
      "begin\n"
      "  Excel := CreateOleObject('Excel.Application');\n"
      "  Excel.Workbooks.Add;\n"
      "  Sheet := Excel.ActiveSheet;\n"
      "  Sheet.Cells(1, 1).Value := 'Доход';\n"
      "  Sheet.Cells(1, 2).Value := 1500;\n"
      "  Sheet.Cells(2, 2).Value := 2.5;\n"
      "  Block := Sheet.Range('C3:D4');\n"
      "  Block.Cells(2, 2).Value := 'угол';\n"
      "  Report.Variables['Прочитано'] := Sheet.Cells(1, 1).Value;\n"
      "  Report.Variables['Число'] := Sheet.Cells(1, 2).Value;\n"
      "  Report.Variables['Пусто'] := VarType(Sheet.Cells(5, 5).Value) = 0;\n"
      "  Excel.ActiveWorkbook.SaveAs('" +
      book +
      "');\n"
      "end.");
  // The workbook is written by the script, so converting it makes sense only after a successful
  // run.
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ("Доход"_a, VarToStr(Value("Прочитано")));
  EXPECT_EQ(1500.0, double(Value("Число")));
  EXPECT_TRUE(bool(Value("Пусто")));

  const std::string csv = OfficeConvert(folder.path().toStdString(), "итоги.xlsx",
                                        "csv:\"Text - txt - csv (StarCalc)\":44,34,76", "csv");
  const TCommandOutput rows = RunCommand("cat '" + csv + "'");
  // The rows are four columns wide and end at row 4 because D4 is the farthest cell written.
  // Reading E5 did not add a row or a column.
  EXPECT_EQ("Доход,1500,,\n,2.5,,\n,,,\n,,,угол\n", rows.Text);
}
