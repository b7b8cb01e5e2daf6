/*
 * Checks the engine's order of printing and its arithmetic: titles, headers and footers, groups,
 * totals, page breaks, drill-down, double pass, and the errors that stop a run. A test adds
 * datasets and bands to the fixture's Page, calls Run and reads the result from the recording
 * store, or from real preview pages where fonts or paper sizes matter. Several tests change a
 * property and run the same template again, which relies on the fixture keeping the objects after
 * a run.
 */
#include <gtest/gtest.h>

#include "report/engine/ktxPreviewPages.h"
#include "tests/report/engine/EngineSupport.h"

namespace {

using Strings = std::vector<std::string>;

// Three records whose sums add up to 10000 + 2500.25 + 4000.5 = 16500.75. The first two share a
// client, so a band that dropped repeated values would be noticed.
TTableData Book() {
  return {{"Дата"_a, "Клиент"_a, "Сумма"_a},
          {{Variant("15.01.2024"_a), Variant("АЛЬФА"_a), Variant(10000.0)},
           {Variant("20.03.2024"_a), Variant("АЛЬФА"_a), Variant(2500.25)},
           {Variant("02.04.2024"_a), Variant("БЕТА"_a), Variant(4000.5)}}};
}

class Engine : public EngineFixture {};

}  // namespace

TEST_F(Engine, MasterBandPrintsEachRecordWithHeaderFooterAndTotals) {
  TktxUserDataSet* book = AddData("Книга"_a, Book());
  AddText(AddBand<TktxReportTitle>("Title", 0, 30), "TitleText", "Книга учёта доходов");
  AddText(AddBand<TktxHeader>("Head", 40, 20), "HeadText", "Клиент");
  auto* rows = AddBand<TktxMasterData>("Rows", 70, 20);
  rows->SetDataSet(book);
  AddText(rows, "Client", "[Книга.\"Клиент\"]");
  AddText(AddBand<TktxFooter>("Foot", 100, 20), "Total", "Итого: [SUM(<Книга.\"Сумма\">)]");
  ASSERT_TRUE(Run()) << ErrorsText();
  ASSERT_EQ(1, Pages->GetCount());
  // The order of the bands follows their roles: the title and header come once, the data band once
  // per record, and the footer after the last record.
  EXPECT_EQ((Strings{"Title", "Head", "Rows", "Rows", "Rows", "Foot"}), Pages->BandNames(0));
  EXPECT_EQ((Strings{"Книга учёта доходов", "Клиент", "АЛЬФА", "АЛЬФА", "БЕТА", "Итого: 16500,75"}),
            Pages->Texts());
}

namespace {

// Rows of the ledger's book of one year: date, client, sum.
TTableData Ledger(Integer count) {
  // Rows come sorted by client, as groups start anew when the condition's value changes from one
  // record to the next.
  TTableData table{{"Nmr"_a, "Клиент"_a, "Сумма"_a}, {}};
  const char* clients[] = {"АЛЬФА", "БЕТА", "ЁЛКА"};
  // i * 3 / count divides the rows into thirds: with six rows, i = 0 and 1 give client 0, 2 and 3
  // give 1, 4 and 5 give 2. Since i stays below count, the index stays below 3. Sums run 100.5,
  // 200.5 and so on.
  for (Integer i = 0; i < count; ++i)
    table.Rows.push_back({Variant(i + 1), Variant(Utf8ToAnsi(clients[i * 3 / count])),
                          Variant(Double(100 * (i + 1)) + 0.5)});
  return table;
}

}  // namespace

TEST_F(Engine, GroupsPrintHeadersAndFootersWithTheirOwnTotals) {
  TktxUserDataSet* book = AddData("Книга"_a, Ledger(6));
  auto* group = AddBand<TktxGroupHeader>("Group", 10, 20);
  group->Condition = "Книга.\"Клиент\""_a;
  AddText(group, "GroupText", "Клиент: [Книга.\"Клиент\"]");
  auto* rows = AddBand<TktxMasterData>("Rows", 40, 20);
  rows->SetDataSet(book);
  AddText(rows, "Row", "[Line]. [Книга.\"Сумма\"]");
  auto* groupFooter = AddBand<TktxGroupFooter>("GroupFoot", 70, 20);
  // COUNT and SUM in the group footer start over with each group, as [Line] does: 100.5 + 200.5 =
  // 301, then 701 and 1101. The summary's SUM covers all the rows and gives 2103.
  AddText(groupFooter, "GroupSum", "[COUNT()] на [SUM(<Книга.\"Сумма\">)]");
  AddText(AddBand<TktxReportSummary>("Summary", 100, 20), "Total",
          "Всего [SUM(<Книга.\"Сумма\">)]");
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ((Strings{"Клиент: АЛЬФА", "1. 100,5", "2. 200,5", "2 на 301", "Клиент: БЕТА",
                     "1. 300,5", "2. 400,5", "2 на 701", "Клиент: ЁЛКА", "1. 500,5", "2. 600,5",
                     "2 на 1101", "Всего 2103"}),
            Pages->Texts());
}

TEST_F(Engine, GroupFooterOfASingleRecordGroupCanBeHidden) {
  TTableData table{{"Клиент"_a, "Сумма"_a},
                   {{Variant("АЛЬФА"_a), Variant(1)},
                    {Variant("БЕТА"_a), Variant(2)},
                    {Variant("БЕТА"_a), Variant(3)}}};
  TktxUserDataSet* book = AddData("Книга"_a, table);
  auto* group = AddBand<TktxGroupHeader>("Group", 10, 20);
  group->Condition = "Книга.\"Клиент\""_a;
  auto* rows = AddBand<TktxMasterData>("Rows", 40, 20);
  rows->SetDataSet(book);
  AddText(rows, "Row", "[Книга.\"Сумма\"]");
  auto* footer = AddBand<TktxGroupFooter>("GroupFoot", 70, 20);
  // The first client has a single record, so its footer is left out and the next group follows at
  // once. The second has two records and prints 2 + 3 = 5; a total that kept the hidden group's
  // row would show 6.
  footer->HideIfSingleDataRecord = true;
  AddText(footer, "Sum", "= [SUM(<Книга.\"Сумма\">)]");
  ASSERT_TRUE(Run()) << ErrorsText();
  // The hidden footer's total restarts: the second group sums only its rows.
  EXPECT_EQ((Strings{"1", "2", "3", "= 5"}), Pages->Texts());
}

TEST_F(Engine, LongDataBreaksIntoSheetsWithHeadersFootersAndPageTotals) {
  // The body of 302 pixels loses 20 to the page header and 20 to the page footer. In the 262 that
  // remain, 13 rows take 260, so thirty rows fall as 13, 13 and 4.
  Page->SetPaperHeight(100);  // 80 mm of body: about 302 pixels
  TktxUserDataSet* book = AddData("Книга"_a, Ledger(30));
  AddText(AddBand<TktxPageHeader>("PageHead", 0, 20), "Head", "Лист [Page#]");
  auto* rows = AddBand<TktxMasterData>("Rows", 30, 20);
  rows->SetDataSet(book);
  AddText(rows, "Row", "[Книга.\"Nmr\"]");
  auto* footer = AddBand<TktxPageFooter>("PageFoot", 200, 20);
  AddText(footer, "PageSum", "[SUM(<Книга.\"Nmr\">)]");
  // The third argument, 2, keeps this total going from sheet to sheet, while PageSum beside it
  // starts again on each. On the second sheet they show 351 for rows 1 to 26 and 260 for rows 14
  // to 26.
  AddText(footer, "Running", "[SUM(<Книга.\"Nmr\">,Rows,2)]", 0, 18, 300);
  ASSERT_TRUE(Run()) << ErrorsText();
  // 302 pixels less header and footer leave room for 13 rows a sheet.
  ASSERT_EQ(3, Pages->GetCount());
  for (Integer sheet = 0; sheet < 3; ++sheet) {
    const Strings bands = Pages->BandNames(sheet);
    EXPECT_EQ("PageHead", bands.front());
    EXPECT_EQ("PageFoot", bands.back());
    EXPECT_EQ("Лист " + std::to_string(sheet + 1), Pages->FindText(sheet, "Head")->Text);
  }
  // Thirteen rows with the page header and the page footer make 15 bands.
  EXPECT_EQ(15, Pages->BandNames(0).size());
  EXPECT_EQ("91", Pages->FindText(0, "PageSum")->Text);   // 1..13
  EXPECT_EQ("260", Pages->FindText(1, "PageSum")->Text);  // 14..26
  EXPECT_EQ("114", Pages->FindText(2, "PageSum")->Text);  // 27..30
  EXPECT_EQ("351", Pages->FindText(1, "Running")->Text);  // 1..26
  EXPECT_EQ("465", Pages->FindText(2, "Running")->Text);
  // The design top of 200 does not decide where the footer lands: it is set against the bottom of
  // the body, its height of 20 above the end.
  const TRecordedText* footerText = Pages->FindText(0, "PageSum");
  EXPECT_NEAR(80 * 3.77953 - 20, footerText->Top, 0.001) << "the footer sits at the sheet's foot";
}

TEST_F(Engine, DoublePassKnowsTheTotalPageCount) {
  Page->SetPaperHeight(100);
  Report.EngineOptions()->DoublePass = true;
  TktxUserDataSet* book = AddData("Книга"_a, Ledger(30));
  auto* rows = AddBand<TktxMasterData>("Rows", 30, 20);
  rows->SetDataSet(book);
  AddText(rows, "Row", "[Книга.\"Nmr\"]");
  // TotalPages# is an operand here, so its value is needed while the expression is computed, when
  // later sheets do not exist yet. The first pass counts them: 14 rows of 20 fit above the footer,
  // and thirty rows need three sheets.
  AddText(AddBand<TktxPageFooter>("PageFoot", 200, 20), "Of", "[Page#] из [<TotalPages#> + 0]");
  ASSERT_TRUE(Run()) << ErrorsText();
  ASSERT_EQ(3, Pages->GetCount());
  EXPECT_EQ("1 из 3", Pages->FindText(0, "Of")->Text);
  EXPECT_EQ("3 из 3", Pages->FindText(2, "Of")->Text);
}

// Each case builds one wrong arrangement of bands and expects the run to fail with a message
// naming the band, before any sheet is made.
TEST_F(Engine, MisplacedBandsStopTheRunWithTheirNames) {
  const struct {
    const char* What;
    std::function<void(EngineFixture&)> Build;
    std::string Message;
  } cases[] = {
      {"detail above any master",
       [](EngineFixture& f) { f.AddBand<TktxDetailData>("Detail1", 10, 20)->SetRowCount(1); },
       "Неправильно расположен бэнд: Detail1"},
      {"header without data band",
       [](EngineFixture& f) { f.AddBand<TktxHeader>("Header1", 10, 20); },
       "Не подключенный header/footer Header1"},
      {"group footer without header",
       [](EngineFixture& f) {
         // The data band is there so that the missing group header is the one thing wrong with the
         // template.
         f.AddBand<TktxMasterData>("Master1", 10, 20)->SetRowCount(1);
         f.AddBand<TktxGroupFooter>("GroupFooter1", 40, 20);
       },
       "Нет заголовка группы GroupFooter1"},
      {"group header without data band",
       [](EngineFixture& f) { f.AddBand<TktxGroupHeader>("GroupHeader1", 10, 20); },
       "Нет дата-бэнда для группы GroupHeader1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // The bands of the case before are removed so that they cannot add errors of their own. The
    // loop goes over a copy of the list, since deleting a child may change the page's own list.
    for (TktxComponent* child : std::vector<TktxComponent*>(Page->Objects()))
      delete child;
    c.Build(*this);
    EXPECT_FALSE(Run());
    // The message is searched for in the error text, so other wording around it does not matter,
    // and the full text is shown on a mismatch.
    EXPECT_NE(std::string::npos, ErrorsText().find(c.Message)) << ErrorsText();
    EXPECT_EQ(0, Pages->GetCount());
  }
}

TEST_F(Engine, RowCountBandAndEmptyPages) {
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(3);
  AddText(rows, "Row", "Строка [Line]");
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ((Strings{"Строка 1", "Строка 2", "Строка 3"}), Pages->Texts());

  // A page whose data has no rows gives no sheet unless asked to.
  rows->SetRowCount(0);
  TktxUserDataSet* empty = AddData("Пусто"_a, TTableData{{"X"_a}, {}});
  rows->SetDataSet(empty);
  AddBand<TktxReportTitle>("Title", 0, 10);
  Report.EngineOptions()->PrintIfEmpty = false;
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ(0, Pages->GetCount());
  Report.EngineOptions()->PrintIfEmpty = true;
  ASSERT_TRUE(Run()) << ErrorsText();
  ASSERT_EQ(1, Pages->GetCount());
  // With PrintIfEmpty on, the title still makes a sheet, and the data band stays out as it has no
  // record to print.
  EXPECT_EQ((Strings{"Title"}), Pages->BandNames(0));
}

TEST_F(Engine, StartNewPageBreaksBeforeEveryRowButTheFirst) {
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(3);
  // The first row stays on the sheet the page opens with; a break before it too would give four
  // sheets with an empty one in front.
  rows->StartNewPage = true;
  AddText(rows, "Row", "[Line]");
  ASSERT_TRUE(Run()) << ErrorsText();
  ASSERT_EQ(3, Pages->GetCount());
  EXPECT_EQ((Strings{"2"}), Pages->Texts(1));
}

TEST_F(Engine, TitleAndHeaderOrderAndAPageContinuingOnThePreviousSheet) {
  AddBand<TktxPageHeader>("PageHead", 0, 20);
  AddBand<TktxReportTitle>("Title", 30, 20);
  AddBand<TktxMasterData>("Rows", 60, 20)->SetRowCount(1);
  AddBand<TktxPageFooter>("PageFoot", 200, 20);
  // With this off the page header is printed ahead of the report title, as the expected band order
  // shows.
  Page->TitleBeforeHeader = false;
  auto* second = new TktxReportPage(&Report);
  second->SetName("Page2");
  second->LeftMargin = second->RightMargin = second->TopMargin = second->BottomMargin = 10;
  // The second page's bands are appended to the sheet the first page ended on, even after that
  // page's footer has been printed.
  second->PrintOnPreviousPage = true;
  AddBand<TktxReportTitle>("Title2", 0, 20, second);
  AddBand<TktxMasterData>("Rows2", 30, 20, second)->SetRowCount(1);
  ASSERT_TRUE(Run()) << ErrorsText();
  ASSERT_EQ(1, Pages->GetCount()) << "the second page goes on the first page's sheet";
  EXPECT_EQ((Strings{"PageHead", "Title", "Rows", "PageFoot", "Title2", "Rows2"}),
            Pages->BandNames(0));
  const auto& bands = Pages->Sheets[0].Bands;
  // bands[4] is Title2. Page header, title and row take 20 pixels each, so it starts at 60. The
  // page footer at the foot of the sheet does not count, or nothing would fit below it.
  EXPECT_NEAR(60, bands[4].Top, 0.001) << "below the first page's lowest band";
}

TEST_F(Engine, SubreportsSideBySideContinueBelowTheLongerOne) {
  auto* holder = AddBand<TktxMasterData>("Holder", 10, 30);
  holder->SetRowCount(1);
  // Makes a page holding one data band with the given number of rows and a subreport in the holder
  // that prints it. All object names are built from the prefix, so the two calls do not clash.
  auto makeSub = [&](const char* name, Extended left, Integer rows) {
    auto* page = new TktxReportPage(&Report);
    page->SetName(AnsiString(name) + "Page");
    auto* data = AddBand<TktxMasterData>((std::string(name) + "Rows").c_str(), 0, 20, page);
    data->SetRowCount(rows);
    AddText(data, (std::string(name) + "Text").c_str(), (std::string(name) + " [Line]").c_str());
    auto* sub = new TktxSubreport(&Report);
    sub->SetParent(holder);
    sub->SetName(name);
    sub->SetBounds(left, 5, 200, 20);
    sub->SetPage(page);
  };
  makeSub("Left", 0, 2);
  makeSub("Right", 300, 4);
  AddText(AddBand<TktxReportSummary>("Summary", 100, 20), "End", "Конец");
  ASSERT_TRUE(Run()) << ErrorsText();
  ASSERT_EQ(1, Pages->GetCount());
  const TRecordedText* end = Pages->FindText(0, "End");
  const TRecordedText* lastRight = nullptr;
  // The rows of the right subreport share one object name, so the last is found by its text
  // instead.
  for (const TRecordedBand& band : Pages->Sheets[0].Bands)
    for (const TRecordedText& text : band.Texts)
      if (text.Text == "Right 4")
        lastRight = &text;
  ASSERT_NE(nullptr, lastRight);
  // The right side ends two rows lower than the left, so the summary has to wait for it: it starts
  // 20 pixels below the top of row 4, not under the left side's second row.
  EXPECT_NEAR(lastRight->Top + 20, end->Top, 0.001);
  const TRecordedText* firstLeft = Pages->FindText(0, "LeftText");
  const TRecordedText* firstRight = Pages->FindText(0, "RightText");
  EXPECT_NEAR(firstLeft->Top, firstRight->Top, 0.001) << "both start at the subreport's place";
}

TEST_F(Engine, DrillDownGroupsShowTheirRowsOnlyWhenToggled) {
  TktxUserDataSet* book = AddData("Книга"_a, Ledger(6));
  auto* group = AddBand<TktxGroupHeader>("Group", 10, 20);
  group->Condition = "Книга.\"Клиент\""_a;
  group->DrillDown = true;
  AddText(group, "GroupText", "[Книга.\"Клиент\"]");
  auto* rows = AddBand<TktxMasterData>("Rows", 40, 20);
  rows->SetDataSet(book);
  AddText(rows, "Row", "[Книга.\"Nmr\"]");
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ((Strings{"АЛЬФА", "БЕТА", "ЁЛКА"}), Pages->Texts());
  // Groups are named by the band and their running number, so after three clients the band is left
  // with the name of the last.
  EXPECT_EQ("Group.3", AnsiToUtf8(group->DrillName));

  // DrillState lists toggled groups, and naming the second opens it alone: its rows 3 and 4 appear
  // between the headers of the other groups.
  Report.DrillState->Add("Group.2");
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ((Strings{"АЛЬФА", "БЕТА", "3", "4", "ЁЛКА"}), Pages->Texts());

  group->ExpandDrillDown = true;  // listed groups are the collapsed ones now
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ((Strings{"АЛЬФА", "1", "2", "БЕТА", "ЁЛКА", "5", "6"}), Pages->Texts());
}

TEST_F(Engine, PageFooterRulesOnTheFirstAndLastSheets) {
  Page->SetPaperHeight(100);  // about 302 pixels of body: 14 rows above the footer
  auto* rows = AddBand<TktxMasterData>("Rows", 30, 20);
  // Fourteen rows of 20 take 280 of the 282 pixels above the footer, so twenty rows go on to a
  // second sheet.
  rows->SetRowCount(20);
  AddText(rows, "Row", "[Line]");
  auto* footer = AddBand<TktxPageFooter>("PageFoot", 200, 20);
  footer->PrintOnFirstPage = false;
  footer->PrintOnLastPage = false;
  AddBand<TktxReportSummary>("Summary", 300, 20);
  ASSERT_TRUE(Run()) << ErrorsText();
  ASSERT_EQ(2, Pages->GetCount());
  EXPECT_EQ("Rows", Pages->BandNames(0).back()) << "no footer on the first sheet";
  EXPECT_EQ("Summary", Pages->BandNames(1).back()) << "nor on the last";

  // The summary that does not fit leaves a sheet that ends inside it: that
  // sheet keeps its footer.
  footer->PrintOnFirstPage = true;
  rows->SetRowCount(14);
  ASSERT_TRUE(Run()) << ErrorsText();
  ASSERT_EQ(2, Pages->GetCount());
  EXPECT_EQ("PageFoot", Pages->BandNames(0).back());
  EXPECT_EQ((Strings{"Summary"}), Pages->BandNames(1));
}

TEST_F(Engine, RunningTotalsStartAgainInTheSecondPass) {
  Report.EngineOptions()->DoublePass = true;
  TktxUserDataSet* book = AddData("Книга"_a, Ledger(3));
  auto* rows = AddBand<TktxMasterData>("Rows", 30, 20);
  rows->SetDataSet(book);
  AddText(AddBand<TktxReportSummary>("Summary", 100, 20), "Running",
          "[SUM(<Книга.\"Nmr\">,Rows,2)]");
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ((Strings{"6"}), Pages->Texts());
}

// The five totals of a footer over rows with a missing sum, dates and a
// paid flag (a True counts as 1), printed with the Russian formats.
TEST_F(Engine, FooterTotalsSkipMissingSumsAndKeepTheirFormats) {
  // Each column tests something different: dates for MIN and MAX, a Null among the sums for SUM
  // and AVG, and a flag that is summed to count the paid records.
  TTableData table{{"Дата"_a, "Сумма"_a, "Оплачено"_a},
                   {{Variant(TDateTime(45306)), Variant(1500.5), Variant(true)},    // 15.01.2024
                    {Variant(TDateTime(45371)), Null(), Variant(false)},            // 20.03.2024
                    {Variant(TDateTime(45384)), Variant(2500.0), Variant(true)}}};  // 02.04.2024
  TktxUserDataSet* book = AddData("Книга"_a, table);
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetDataSet(book);
  auto* foot = AddBand<TktxFooter>("Foot", 40, 200);
  const char* totals[] = {
      "Итого: [SUM(<Книга.\"Сумма\">) #n%2,2n] руб.",
      "Средняя: [AVG(<Книга.\"Сумма\">) #n%2,2f]",
      "Записей: [COUNT()], оплачено: [SUM(<Книга.\"Оплачено\">)]",
      "Период: [MIN(<Книга.\"Дата\">) #ddd.mm.yyyy] - [MAX(<Книга.\"Дата\">) #ddd.mm.yyyy]",
  };
  // The running top both stacks the texts and makes their names unique: Total0, Total20, Total40
  // and Total60, all inside the footer's height of 200.
  Extended top = 0;
  for (const char* total : totals) {
    AddText(foot, ("Total" + std::to_string(Integer(top))).c_str(), total, top, 18, 0, 400);
    top += 20;
  }
  // A missing sum counts as 0 in the average unless nulls are kept.
  for (const bool convertNulls : {true, false}) {
    // The sum of 1500.5 + 2500 = 4000.5 is the same both ways, but the average is not: with nulls
    // converted it is 4000.5 / 3 = 1333.5, otherwise 4000.5 / 2 = 2000.25. COUNT() stays at 3, as
    // it counts records.
    Report.EngineOptions()->ConvertNulls = convertNulls;
    ASSERT_TRUE(Run()) << ErrorsText();
    // The thousands separator printed by the n format is a no-break space, so it is written as an
    // escape to be told from an ordinary one.
    EXPECT_EQ((Strings{"Итого: 4\u00a0000,50 руб.",
                       convertNulls ? "Средняя: 1333,50" : "Средняя: 2000,25",
                       "Записей: 3, оплачено: 2", "Период: 15.01.2024 - 02.04.2024"}),
              Pages->Texts());
  }
}

// The names of the system variables are the report's list: a name changed
// between runs is read by its new name from then on.
TEST_F(Engine, ARenamedSystemVariableIsReadByItsNewName) {
  TktxMemoView* sheet = AddText(AddBand<TktxReportTitle>("Title", 0, 20), "Sheet", "Лист [Page#]");
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ((Strings{"Лист 1"}), Pages->Texts());
  // Entry 3 is the one that held Page#: once it is replaced the old name fails and the new one
  // gives the page number.
  Report.SystemVariables->SetStrings(3, "Лист#"_a);
  EXPECT_FALSE(Run()) << "[Page#] no longer names the page";
  EXPECT_NE(std::string::npos, ErrorsText().find("Page#")) << ErrorsText();
  sheet->SetText(u"Лист [Лист#]");
  // The same report prints again after a failed run, once its text uses the name now in the list.
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ((Strings{"Лист 1"}), Pages->Texts());
}

TEST_F(Engine, ObjectsPlacedOnThePageKeepTheirOrderAndPrintInThePagesFont) {
  // The real store is used here because the height of a printed object is compared. Pages pointed
  // to the store being replaced, so it is cleared and store takes its place.
  Report.SetPreviewPages(std::make_unique<TktxPreviewPages>(&Report));
  auto* store = static_cast<TktxPreviewPages*>(Report.PreviewPages());
  Pages = nullptr;
  Page->Font()->SetName("DejaVu Serif");
  Page->Font()->SetSize(20);
  const auto placeOnPage = [&](const char* name, Extended top) {
    auto* memo = new TktxMemoView(&Report);
    memo->SetParent(Page);
    memo->SetName(name);
    memo->SetBounds(0, top, 300, 18);
    memo->SetText(u"Индивидуальный предприниматель\r\nИванов И. И.");
    memo->StretchMode = smActualHeight;
    return memo;
  };
  TktxMemoView* stamp = placeOnPage("Stamp", 0);
  AddBand<TktxMasterData>("Rows", 100, 20)->SetRowCount(1);
  placeOnPage("Sign", 300);
  // A copy of the list taken before the run, with the two texts around the band, to show that
  // printing leaves the page's objects in the order they were added.
  const std::vector<TktxComponent*> order = Page->Objects();
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ(order, Page->Objects());
  // Stretched by the text in the page's font, as it prints.
  const Extended expected = stamp->CalcHeight();
  ASSERT_GT(expected, 18);
  TktxComponent* printed = nullptr;
  for (TktxComponent* obj : store->GetPage(0)->AllObjects())
    if (obj->Name() == "Stamp")
      printed = obj;
  ASSERT_NE(nullptr, printed);
  EXPECT_NEAR(expected, printed->Height(), 0.01);
}

TEST_F(Engine, AKeptBlockMovesToTheNextColumnWithoutAReprintedHeader) {
  // Two orders of four lines; the second order does not fit in the first
  // column and moves whole to the top of the second.
  Page->SetPaperHeight(75.5);
  Page->SetColumns(2);
  auto* orders = AddBand<TktxMasterData>("Orders", 0, 20);
  orders->SetRowCount(2);
  orders->KeepTogether = true;
  AddBand<TktxHeader>("LinesHead", 30, 20);
  AddBand<TktxDetailData>("Lines", 60, 20)->SetRowCount(4);
  ASSERT_TRUE(Run()) << ErrorsText();
  ASSERT_EQ(1, Pages->GetCount());
  const Strings order{"Orders", "LinesHead", "Lines", "Lines", "Lines", "Lines"};
  Strings expected = order;
  // The expected list is the same six bands twice: the header comes once per order, and moving the
  // block must not print it again at the top of the column.
  expected.insert(expected.end(), order.begin(), order.end());
  EXPECT_EQ(expected, Pages->BandNames(0));
  const auto& bands = Pages->Sheets[0].Bands;
  ASSERT_EQ(12u, bands.size());
  // bands[6] is the second order's first band. It starts one column width to the right, turned
  // from millimetres into pixels, and at the top of the same sheet.
  EXPECT_NEAR(Page->ColumnWidth * 3.77953, bands[6].Left, 0.01);
  EXPECT_NEAR(0, bands[6].Top, 0.001);
}

TEST_F(Engine, EachCopyOfAnEndlessPageIsAsHighAsItsOwnContent) {
  Report.SetPreviewPages(std::make_unique<TktxPreviewPages>(&Report));
  auto* store = static_cast<TktxPreviewPages*>(Report.PreviewPages());
  Pages = nullptr;
  Page->EndlessHeight = true;
  // One copy of the page per client, with ten rows and with two.
  TktxUserDataSet* clients =
      AddData("Клиенты"_a, TTableData{{"Строк"_a}, {{Variant(10)}, {Variant(2)}}});
  Page->SetDataSet(clients);
  TktxUserDataSet* rows = AddData("Строки"_a, TTableData{{"X"_a}, {}});
  // This dataset has no rows of its own, so its range is raised well above what is needed and the
  // end is left to the handler below.
  rows->RangeEndCount = 1000;
  // The end of the rows depends on the client being printed: RecNo starts at 0, so ten rows have
  // passed when it reaches 10. The handler holds references to local pointers, so it must not be
  // called after the test returns.
  rows->OnCheckEOF = [&](TObject*, bool& eof) {
    eof = rows->RecNo >= Integer(clients->GetValue("Строк"_a));
  };
  auto* band = AddBand<TktxMasterData>("Rows", 30, 20);
  band->SetDataSet(rows);
  ASSERT_TRUE(Run()) << ErrorsText();
  ASSERT_EQ(2, store->GetCount());
  // The height is the rows in millimetres plus the two margins: 200 / 3.77953 + 20 = 72.92 for ten
  // rows and 40 / 3.77953 + 20 = 30.58 for two. A height carried over from the first copy would
  // fail the second. The band's design top of 30 adds nothing.
  for (const auto& [sheet, count] : {std::pair{0, 10}, std::pair{1, 2}}) {
    TktxReportPage* page = store->GetPage(sheet);
    EXPECT_EQ(256, page->PaperSize) << sheet;
    EXPECT_NEAR(count * 20 / 3.77953 + 20, double(page->PaperHeight), 0.01) << sheet;
  }
}
