/*
 * Checks where the report engine puts things on its sheets: stretched and shifted texts, split
 * bands, columns, vertical bands, groups and subreports. A test builds a template in code on the
 * fixture's Page, calls Run, then compares the sheets, bands and texts the store took down. Bands
 * and texts are sized in pixels but paper in millimetres, so expected breaks rest on 3.77953
 * pixels per millimetre, with the fixture's margins taking 20 mm off the paper's height and width.
 * Changing a paper size, a band height or a column width therefore changes the expected lists as
 * well.
 */
#include <gtest/gtest.h>

#include <regex>

#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxPreviewPages.h"
#include "tests/report/engine/EngineSupport.h"

namespace {

using Strings = std::vector<std::string>;

// Must wrap into several lines at a width of 120 pixels: the shift test asks for more than 30
// pixels of growth, so a shorter text can fail it.
const char* const kLongText =
    "Оплата по договору поставки с учётом возврата товара ненадлежащего качества, "
    "частичной предоплаты, пеней за просрочку и расходов на доставку до склада покупателя";

// Adds a helper for texts whose height follows their content; the tests that use it also set
// Stretched on the band, so that the band grows along with the text.
class EngineOutput : public EngineFixture {
 protected:
  // A text object that grows with its text.
  TktxMemoView* AddGrowingText(TktxBand* band, const char* name, const char* text, Extended top) {
    // The narrow width of 120 is what makes a long text wrap; the height of 18 is the one-line
    // starting size from which growth is measured.
    TktxMemoView* memo = AddText(band, name, text, top, 18, 0, 120);
    memo->StretchMode = smActualHeight;
    return memo;
  }
};

}  // namespace

// The growth of the first text depends on font metrics, so it is measured from the output and the
// other expected positions are written in terms of it, not as fixed pixels.
TEST_F(EngineOutput, ObjectsBelowAGrowingTextMoveByTheirShiftMode) {
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 100);
  rows->SetRowCount(1);
  rows->Stretched = true;
  AddGrowingText(rows, "Grows", kLongText, 0);
  TktxMemoView* always = AddText(rows, "Always", "всегда", 20, 18, 0, 120);
  TktxMemoView* never = AddText(rows, "Never", "на месте", 40, 18, 0, 120);
  never->ShiftMode = smDontShift;
  TktxMemoView* below = AddText(rows, "BelowNever", "ниже", 60, 18, 0, 120);
  // Left 130 lies beyond the growing text's right edge at 120, so the two do not meet however tall
  // that text gets, and smWhenOverlapped has no reason to move this one.
  TktxMemoView* overlapped = AddText(rows, "Overlapped", "если мешает", 80, 18, 130, 100);
  overlapped->ShiftMode = smWhenOverlapped;
  ASSERT_TRUE(Run()) << ErrorsText();
  const TRecordedText* grows = Pages->FindText(0, "Grows");
  const Extended grown = grows->Height - 18;
  ASSERT_GT(grown, 30) << "the long text wraps into several lines";
  // Recorded tops count from the sheet's body while design tops count from the band, so the band's
  // own top is added before comparing.
  const Extended bandTop = Pages->Sheets[0].Bands[0].Top;
  EXPECT_NEAR(bandTop + 20 + grown, Pages->FindText(0, "Always")->Top, 0.001);
  EXPECT_NEAR(bandTop + 40, Pages->FindText(0, "Never")->Top, 0.001);
  EXPECT_NEAR(bandTop + 60 + grown, Pages->FindText(0, "BelowNever")->Top, 0.001)
      << "an object that stays passes the amount on";
  EXPECT_NEAR(bandTop + 80, Pages->FindText(0, "Overlapped")->Top, 0.001)
      << "beside the growing text: nothing to move away from";
  // BelowNever ends lowest: 60 + grown + 18 is over 108 once grown passes 30, which beats both
  // Overlapped's end at 98 and the design height of 100.
  EXPECT_NEAR(60 + grown + 18, Pages->Sheets[0].Bands[0].Height, 0.001)
      << "a stretched band is as high as its lowest object";
  // The template keeps its design sizes.
  EXPECT_EQ(20, always->Top());
  EXPECT_EQ(100, rows->Height());
  EXPECT_EQ(18, below->Height());
}

TEST_F(EngineOutput, ABandThatMayNotSplitMovesWholeAndASplittingBandContinues) {
  // Less the two margins of 10, 60 mm leaves 40 mm, or 151.18 pixels. Seven rows of 20 take 140
  // and an eighth would need 160, so row 8 moves whole to the next sheet.
  Page->SetPaperHeight(60);  // 40 mm of body: about 151 pixels
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(9);
  AddText(rows, "Row", "[Line]");
  ASSERT_TRUE(Run()) << ErrorsText();
  ASSERT_EQ(2, Pages->GetCount());
  EXPECT_EQ((Strings{"1", "2", "3", "4", "5", "6", "7"}), Pages->Texts(0));
  EXPECT_EQ((Strings{"8", "9"}), Pages->Texts(1));
  EXPECT_NEAR(0, Pages->Sheets[1].Bands[0].Top, 0.001) << "the moved row starts the sheet";

  // A long text in a band that may split goes on over the next sheets.
  rows->SetRowCount(1);
  // The same band object is changed and run again, which works because the fixture turns
  // DestroyForms off and the template outlives the first run.
  rows->AllowSplit = true;
  rows->Stretched = true;
  TktxMemoView* text = AddGrowingText(rows, "Long", "", 0);
  AnsiString many;
  for (Integer line = 1; line <= 20; ++line)
    many += "Строка "_a + IntToStr(line) + "\r\n";
  text->SetText(AnsiToWide(many));
  ASSERT_TRUE(Run()) << ErrorsText();
  ASSERT_GE(Pages->GetCount(), 2);
  std::string all;
  // The newline added after each piece lets a line that ends a piece be found like one in its
  // middle. Searching with the newline also tells numbers apart: "Строка 1" is not satisfied by
  // "Строка 10".
  for (const std::string& part : Pages->Texts())
    all += part + "\n";
  for (Integer line = 1; line <= 20; ++line)
    EXPECT_NE(std::string::npos, all.find("Строка " + std::to_string(line) + "\n")) << line;
}

// Six rows take 120 pixels and the footer 40, together 160 against a body of 151. The footer alone
// would go over to the next sheet; with KeepFooter row 6 goes with it, leaving five rows behind.
// COUNT() still gives 6, as the move does not count the row again.
TEST_F(EngineOutput, KeptFooterTakesTheLastRowAlong) {
  Page->SetPaperHeight(60);  // about 151 pixels of body
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(6);
  rows->KeepFooter = true;
  AddText(rows, "Row", "[Line]");
  AddText(AddBand<TktxFooter>("Foot", 40, 40), "Total", "Итого [COUNT()]");
  ASSERT_TRUE(Run()) << ErrorsText();
  ASSERT_EQ(2, Pages->GetCount());
  EXPECT_EQ((Strings{"1", "2", "3", "4", "5"}), Pages->Texts(0));
  EXPECT_EQ((Strings{"6", "Итого 6"}), Pages->Texts(1));
}

TEST_F(EngineOutput, ColumnsOfADataBandFillLeftToRight) {
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(4);
  rows->Columns = 3;
  // A column starts every ColumnWidth + ColumnGap pixels, so lefts are 0, 110 and 220. The fourth
  // record finds no column left and starts a new line at left 0, one band height of 20 lower.
  rows->ColumnWidth = 100;
  rows->ColumnGap = 10;
  AddText(rows, "Cell", "[Line]", 0, 18, 0, 90);
  ASSERT_TRUE(Run()) << ErrorsText();
  const auto& bands = Pages->Sheets[0].Bands;
  ASSERT_EQ(4u, bands.size());
  EXPECT_EQ((std::vector<Extended>{0, 110, 220, 0}),
            (std::vector<Extended>{bands[0].Left, bands[1].Left, bands[2].Left, bands[3].Left}));
  EXPECT_NEAR(bands[0].Top, bands[2].Top, 0.001);
  EXPECT_NEAR(bands[0].Top + 20, bands[3].Top, 0.001);
}

TEST_F(EngineOutput, VerticalRecordsSpreadOverSheetsOfThePageWidth) {
  // The two side margins are added back so that exactly 150 pixels remain. Columns of 40 fit three
  // times (120); a fourth would end at 160, so the last two months go to a second sheet.
  Page->SetPaperWidth(150 / 3.77953 + 20);  // 150 pixels between the margins
  TTableData months{{"Месяц"_a}, {}};
  for (const char* name : {"янв", "фев", "мар", "апр", "май"})
    months.Rows.push_back({Variant(Utf8ToAnsi(name))});
  TktxUserDataSet* data = AddData("Месяцы"_a, months);
  // One horizontal row crossed with five vertical records: the cell is printed once per record of
  // the vertical band, with that record current when its expression is computed.
  auto* row = AddBand<TktxMasterData>("Row", 10, 20);
  row->SetRowCount(1);
  AddText(row, "Cell", "[Месяцы.\"Месяц\"]", 0, 18, 0, 40);
  auto* column = AddBand<TktxMasterData>("Column", 0, 0);
  column->Vertical = true;
  // AddBand makes bands 600 wide, so the vertical band gets its bounds again: 40 is the width of
  // one record's column, and the height of 300 reaches down across the row it crosses.
  column->SetBounds(0, 0, 40, 300);
  column->SetDataSet(data);
  ASSERT_TRUE(Run()) << ErrorsText();
  ASSERT_EQ(2, Pages->GetCount());
  EXPECT_EQ((Strings{"янв", "фев", "мар"}), Pages->Texts(0));
  EXPECT_EQ((Strings{"апр", "май"}), Pages->Texts(1));
}

// A vertical header marked to be printed again comes back at the left of
// the second vertical sheet; a second row writes over the same sheets; on
// a page of endless width every cell stays on the one sheet, which grows.
TEST_F(EngineOutput, VerticalHeadersComeBackOnEachSheetAndAnEndlessPageWidens) {
  // Each run starts from the template as it was built.
  Report.EngineOptions()->DestroyForms = true;
  // The header's 30 and three columns of 40 add up to exactly 150 pixels, so three months share
  // the first sheet. The second has room for the header again and the two months that remain.
  Page->SetPaperWidth(150 / 3.77953 + 20);  // 150 pixels between the margins
  TTableData months{{"Месяц"_a}, {}};
  for (const char* name : {"янв", "фев", "мар", "апр", "май"})
    months.Rows.push_back({Variant(Utf8ToAnsi(name))});
  TktxUserDataSet* data = AddData("Месяцы"_a, months);
  auto* row = AddBand<TktxMasterData>("Row", 10, 20);
  row->SetRowCount(1);
  AddText(row, "HeadCell", "Месяц:", 0, 18, 0, 30);
  AddText(row, "Cell", "[Месяцы.\"Месяц\"]", 0, 18, 30, 40);
  auto* head = AddBand<TktxHeader>("Head", 0, 0);
  head->Vertical = true;
  head->ReprintOnNewPage = true;
  head->SetBounds(0, 0, 30, 300);
  auto* column = AddBand<TktxMasterData>("Column", 0, 0);
  column->Vertical = true;
  column->SetBounds(30, 0, 40, 300);
  column->SetDataSet(data);
  ASSERT_TRUE(Run()) << ErrorsText();
  ASSERT_EQ(2, Pages->GetCount());
  EXPECT_EQ((Strings{"Месяц:", "янв", "фев", "мар"}), Pages->Texts(0));
  EXPECT_EQ((Strings{"Месяц:", "апр", "май"}), Pages->Texts(1));

  // The template read back after the run has lost the handler set in code.
  auto run = [&] {
    // The new handler returns the first value of the row whatever field is asked for, which is
    // enough because the table has one field. It takes the rows from Tables.back(), so a dataset
    // added later in this test would feed the wrong table.
    for (TktxComponent* obj : Report.AllObjects())
      if (auto* reloaded = dynamic_cast<TktxUserDataSet*>(obj))
        reloaded->OnGetValue = [reloaded, rows = Tables.back().get()](const AnsiString&,
                                                                      Variant& value) {
          if (reloaded->RecNo < Integer(rows->Rows.size()))
            value = rows->Rows[size_t(reloaded->RecNo)][0];
        };
    return Run();
  };
  // Bands are looked up by name before each change instead of through the pointers kept from
  // building, since the template is read back after a run. The cast is unchecked, so the name must
  // belong to a band.
  auto band = [&](const char* name) { return static_cast<TktxBand*>(Report.FindObject(name)); };
  band("Head")->ReprintOnNewPage = false;
  ASSERT_TRUE(run()) << ErrorsText();
  ASSERT_EQ(2, Pages->GetCount());
  EXPECT_EQ((Strings{"апр", "май"}), Pages->Texts(1)) << "a header not reprinted";

  band("Head")->ReprintOnNewPage = true;
  // Both rows appear on the first sheet before the second sheet's part of either: the second row
  // goes back to the sheets the first row made and adds its cells there, so the count stays at
  // two.
  static_cast<TktxDataBand*>(band("Row"))->SetRowCount(2);
  ASSERT_TRUE(run()) << ErrorsText();
  ASSERT_EQ(2, Pages->GetCount());
  EXPECT_EQ((Strings{"Месяц:", "янв", "фев", "мар", "Месяц:", "янв", "фев", "мар"}),
            Pages->Texts(0));
  EXPECT_EQ((Strings{"Месяц:", "апр", "май", "Месяц:", "апр", "май"}), Pages->Texts(1));
  EXPECT_NEAR(Pages->Sheets[0].Bands[1].Top, Pages->Sheets[1].Bands[1].Top, 0.001);

  // The prepared pages of the report hold the same.
  Report.SetPreviewPages(std::make_unique<TktxPreviewPages>(&Report));
  Pages = nullptr;
  ASSERT_TRUE(run()) << ErrorsText();
  TktxCustomPreviewPages* store = Report.PreviewPages();
  // Gathers the texts of a prepared sheet in object order, trimmed and turned into UTF-8, so they
  // compare with the same lists as the recorded ones. Objects that are not texts are passed over.
  auto textsOf = [&](Integer sheet) {
    Strings texts;
    for (TktxComponent* obj : store->GetPage(sheet)->AllObjects())
      if (auto* memo = dynamic_cast<TktxCustomMemoView*>(obj))
        texts.push_back(AnsiToUtf8(Trim(WideToAnsi(memo->Text()))));
    return texts;
  };
  ASSERT_EQ(2, store->GetCount());
  EXPECT_EQ((Strings{"Месяц:", "янв", "фев", "мар", "Месяц:", "янв", "фев", "мар"}), textsOf(0));
  EXPECT_EQ((Strings{"Месяц:", "апр", "май", "Месяц:", "апр", "май"}), textsOf(1));

  static_cast<TktxDataBand*>(band("Row"))->SetRowCount(1);
  static_cast<TktxReportPage*>(Report.FindObject("Page1"))->EndlessWidth = true;
  ASSERT_TRUE(run()) << ErrorsText();
  ASSERT_EQ(1, store->GetCount());
  EXPECT_EQ((Strings{"Месяц:", "янв", "фев", "мар", "апр", "май"}), textsOf(0));
  // Margins of 10 + 10 mm and 230 pixels of header and columns, 230 / 3.77953 = 60.85 mm, give a
  // width of about 80.85 mm.
  EXPECT_NEAR(10 + 10 + (30 + 5 * 40) / 3.77953, store->GetPage(0)->PaperWidth, 0.5)
      << "the sheet widens to hold every cell";
}

// Vertical records in groups: each group's header column comes before its
// records, its footer column after them, and the footer's total counts the
// group's columns.
TEST_F(EngineOutput, VerticalGroupsPutTheirHeaderAndTotalColumnsAroundTheirRecords) {
  // Two group headers and two footers of 30 and five columns of 40 need 320 pixels side by side;
  // the endless width keeps them on one sheet whatever the paper.
  Page->EndlessWidth = true;
  TTableData months{{"Квартал"_a, "Месяц"_a}, {}};
  for (const char* name : {"янв", "фев", "мар"})
    months.Rows.push_back({Variant("I"_a), Variant(Utf8ToAnsi(name))});
  for (const char* name : {"апр", "май"})
    months.Rows.push_back({Variant("II"_a), Variant(Utf8ToAnsi(name))});
  TktxUserDataSet* data = AddData("Месяцы"_a, months);
  auto* row = AddBand<TktxMasterData>("Row", 10, 20);
  row->SetRowCount(1);
  // The lefts tie the cells to the vertical bands set up below: 0 to 30 lies under the group
  // header, 30 to 70 under the records and 70 to 100 under the group footer. Move a cell and its
  // band has to move with it.
  AddText(row, "GroupCell", "[Месяцы.\"Квартал\"]:", 0, 18, 0, 30);
  AddText(row, "Cell", "[Месяцы.\"Месяц\"]", 0, 18, 30, 40);
  // COUNT names the vertical band, so it counts the group's columns, 3 and then 2, and not the
  // single horizontal row.
  AddText(row, "TotalCell", "[COUNT(Column)]", 0, 18, 70, 30);
  auto* group = AddBand<TktxGroupHeader>("Group", 0, 0);
  group->Vertical = true;
  group->Condition = "Месяцы.\"Квартал\""_a;
  group->SetBounds(0, 0, 30, 300);
  auto* column = AddBand<TktxMasterData>("Column", 0, 0);
  column->Vertical = true;
  column->SetBounds(30, 0, 40, 300);
  column->SetDataSet(data);
  auto* total = AddBand<TktxGroupFooter>("GroupTotal", 0, 0);
  total->Vertical = true;
  total->SetBounds(70, 0, 30, 300);
  ASSERT_TRUE(Run()) << ErrorsText();
  ASSERT_EQ(1, Pages->GetCount());
  EXPECT_EQ((Strings{"I:", "янв", "фев", "мар", "3", "II:", "апр", "май", "2"}), Pages->Texts(0));
}

// A subreport printed on its parent puts its rows into the band that holds
// it: a stretched band grows to hold them all, and they are not split over
// sheets on their own.
TEST_F(EngineOutput, ASubreportOnItsParentGrowsTheStretchedBand) {
  auto* holder = AddBand<TktxMasterData>("Holder", 10, 30);
  holder->SetRowCount(1);
  holder->Stretched = true;
  AddText(holder, "Caption", "Остатки", 0, 18, 0, 100);
  auto* page = new TktxReportPage(&Report);
  page->SetName("SubPage");
  // These rows belong to the subreport's own page, passed as the parent; without that argument
  // they would land on the main page as ordinary data.
  auto* rows = AddBand<TktxMasterData>("SubRows", 0, 20, page);
  rows->SetRowCount(3);
  AddText(rows, "SubText", "Строка [Line]");
  auto* sub = new TktxSubreport(&Report);
  sub->SetParent(holder);
  sub->SetName("Sub");
  // The subreport's top of 5 offsets its rows inside the holder, and its left of 120 keeps them
  // clear of the caption, which ends at 100.
  sub->SetBounds(120, 5, 200, 20);
  sub->SetPage(page);
  sub->PrintOnParent = true;
  AddText(AddBand<TktxReportSummary>("Summary", 100, 20), "End", "Конец");
  ASSERT_TRUE(Run()) << ErrorsText();
  ASSERT_EQ(1, Pages->GetCount());
  // The subreport's rows do not show up as bands of their own: their texts are recorded inside the
  // holder, after its caption.
  EXPECT_EQ((Strings{"Holder", "Summary"}), Pages->BandNames(0));
  const TRecordedBand& band = Pages->Sheets[0].Bands[0];
  Strings inBand;
  for (const TRecordedText& text : band.Texts)
    inBand.push_back(text.Text);
  EXPECT_EQ((Strings{"Остатки", "Строка 1", "Строка 2", "Строка 3"}), inBand);
  // The third row starts at 5 + 2 * 20 = 45 and its text is 18 high, so the band has to reach at
  // least 63, over twice its design height of 30.
  EXPECT_GE(band.Height, 5 + 2 * 20 + 18 - 0.001) << "the band holds the three rows";
  EXPECT_NEAR(band.Top + band.Height, Pages->FindText(0, "End")->Top, 0.001);
  EXPECT_EQ(30, holder->Height()) << "the template keeps its size";
}

TEST_F(EngineOutput, ACrossBandAskedToStartANewPageDoesSoAfterItsFirstRow) {
  TTableData months{{"Месяц"_a}, {}};
  for (const char* name : {"янв", "фев"})
    months.Rows.push_back({Variant(Utf8ToAnsi(name))});
  TktxUserDataSet* data = AddData("Месяцы"_a, months);
  auto* row = AddBand<TktxMasterData>("Row", 10, 20);
  row->SetRowCount(2);
  // The break belongs to the horizontal band, so it comes between the two rows, not between the
  // months: each sheet carries both columns.
  row->StartNewPage = true;
  AddText(row, "Cell", "[Месяцы.\"Месяц\"]", 0, 18, 0, 40);
  auto* column = AddBand<TktxMasterData>("Column", 0, 0);
  column->Vertical = true;
  column->SetBounds(0, 0, 40, 300);
  column->SetDataSet(data);
  ASSERT_TRUE(Run()) << ErrorsText();
  ASSERT_EQ(2, Pages->GetCount()) << "the second row did not start a new page";
  EXPECT_EQ((Strings{"янв", "фев"}), Pages->Texts(0));
  EXPECT_EQ((Strings{"янв", "фев"}), Pages->Texts(1));
}

TEST_F(EngineOutput, ARepeatedValueIsPrintedAgainAtTheTopOfTheNextSheet) {
  Page->SetPaperHeight(60);  // seven rows of 20 a sheet
  TTableData table{{"Клиент"_a}, {}};
  for (Integer i = 0; i < 9; ++i)
    table.Rows.push_back({Variant("АЛЬФА"_a)});
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetDataSet(AddData("Книга"_a, table));
  // Nine equal values in a row print once and then as empty texts, which are still recorded. The
  // eighth row opens the second sheet, where the value is printed anew, so a sheet can be read by
  // itself.
  AddText(rows, "Client", "[Книга.\"Клиент\"]")->SuppressRepeated = true;
  ASSERT_TRUE(Run()) << ErrorsText();
  ASSERT_EQ(2, Pages->GetCount());
  EXPECT_EQ((Strings{"АЛЬФА", "", "", "", "", "", ""}), Pages->Texts(0));
  EXPECT_EQ((Strings{"АЛЬФА", ""}), Pages->Texts(1));
}

TEST_F(EngineOutput, ALineTallerThanASheetIsPrintedOnceInsteadOfForever) {
  Page->SetPaperHeight(60);  // about 151 pixels of body
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(1);
  rows->AllowSplit = true;
  rows->Stretched = true;
  TktxMemoView* huge = AddGrowingText(rows, "Huge", "Ж", 0);
  // The text gives up the inherited font first, so that the size set next is its own and leaves
  // the band's other settings alone.
  huge->SetParentFont(false);
  huge->Font()->SetSize(200);
  AddText(AddBand<TktxReportSummary>("Summary", 100, 20), "End", "Конец");
  ASSERT_TRUE(Run()) << ErrorsText();
  // A single line higher than the body cannot be divided. Splitting has to print it somewhere and
  // move on, or it would ask for new sheets without end; the limit of three leaves room for a
  // sheet before it and one for the summary.
  EXPECT_LE(Pages->GetCount(), 3);
  const Strings texts = Pages->Texts();
  EXPECT_EQ(1, std::count(texts.begin(), texts.end(), "Ж"));
  EXPECT_EQ("Конец", texts.back());
}

// Texts that wrap rather than break: a paragraph of many words in a band that
// splits goes on over the sheets word for word, none lost or printed twice,
// and the amount beside it and the group's total count the row once.
TEST_F(EngineOutput, AWrappedParagraphSplitsWordForWordAndItsRowCountsOnce) {
  Page->SetPaperHeight(80);
  std::string paragraph;
  // The numbers make each word unique, so a lost, doubled or swapped word shows up in the
  // comparison; the comma after every seventh varies where lines may break.
  for (Integer word = 1; word <= 160; ++word)
    paragraph += "слово" + std::to_string(word) + (word % 7 == 0 ? ", " : " ");
  TTableData table{{"Группа"_a, "Текст"_a, "Сумма"_a}, {}};
  // Rows 1 and 2 form group А, rows 3 and 4 group Б. The row number put before the paragraph tells
  // the four texts apart once the pieces are joined.
  for (Integer i = 1; i <= 4; ++i)
    table.Rows.push_back({Variant(i <= 2 ? "А"_a : "Б"_a),
                          Variant(IntToStr(i) + ": "_a + Utf8ToAnsi(paragraph.c_str())),
                          Variant(1000.25 * i)});
  TktxUserDataSet* data = AddData("Книга"_a, table);
  auto* head = AddBand<TktxGroupHeader>("Head", 10, 20);
  head->Condition = "Книга.\"Группа\""_a;
  AddText(head, "Group", "Группа [Книга.\"Группа\"]");
  auto* rows = AddBand<TktxMasterData>("Rows", 40, 20);
  rows->SetDataSet(data);
  rows->AllowSplit = true;
  rows->Stretched = true;
  AddGrowingText(rows, "Long", "[Книга.\"Текст\"]", 0);
  AddText(rows, "Sum", "[Книга.\"Сумма\" #n%2,2f]", 0, 18, 130, 100);
  AddText(AddBand<TktxGroupFooter>("Foot", 70, 20), "Total",
          "Итого [SUM(<Книга.\"Сумма\">,Rows) #n%2,2f]");
  ASSERT_TRUE(Run()) << ErrorsText();
  ASSERT_GE(Pages->GetCount(), 4);
  std::string words;
  std::vector<std::string> sums, totals;
  for (const TRecordedSheet& sheet : Pages->Sheets)
    for (const TRecordedBand& band : sheet.Bands)
      for (const TRecordedText& text : band.Texts) {
        // Pieces are joined with a space, so a word cut in two at a sheet's end would come out as
        // two words and fail the comparison.
        if (text.Name == "Long")
          words += text.Text + " ";
        // Empty amounts are skipped: the parts of a row that go on over later sheets may carry the
        // object without its text. An amount printed twice would still show as an extra entry.
        if (text.Name == "Sum" && !text.Text.empty())
          sums.push_back(text.Text);
        if (text.Name == "Total")
          totals.push_back(text.Text);
      }
  std::string expected;
  for (Integer i = 1; i <= 4; ++i)
    expected += std::to_string(i) + ": " + paragraph;
  // Line breaks depend on wrapping, so runs of white space become one space and the ends are
  // trimmed before the two texts are compared.
  const auto normal = [](std::string text) {
    text = std::regex_replace(text, std::regex("[\\s]+"), " ");
    return std::regex_replace(text, std::regex("^ | $"), "");
  };
  EXPECT_EQ(normal(expected), normal(words));
  EXPECT_EQ((Strings{"1000,25", "2000,50", "3000,75", "4001,00"}), sums);
  // 1000.25 + 2000.50 = 3000.75 and 3000.75 + 4001.00 = 7001.75. Adding a row again for each of
  // its parts would make these larger.
  EXPECT_EQ((Strings{"Итого 3000,75", "Итого 7001,75"}), totals);
}
