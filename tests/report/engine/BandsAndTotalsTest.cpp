// Data bands, groups, band output and totals as a report author meets them:
// templates built in code, run, and the recorded sheets checked.
#include <gtest/gtest.h>

#include <functional>

#include "platform/runtime/SysUtils.h"
#include "tests/report/engine/EngineSupport.h"

namespace {

using Strings = std::vector<std::string>;

class BandsAndTotals : public EngineFixture {
 protected:
  void SetScript(const char* text) { Report.ScriptText()->SetText(Utf8ToAnsi(text)); }

  // A dataset of one field "V" whose rows follow the master's current
  // record: rows[master's record number].
  TktxUserDataSet* AddDetailData(const AnsiString& name, TktxDataSet* master,
                                 std::vector<std::vector<Variant>> rows) {
    TktxUserDataSet* data = AddData(name, TTableData{{"V"_a}, {}});
    TTableData* table = Tables.back().get();
    data->OnFirst = [=](TObject*) {
      table->Rows.clear();
      for (const Variant& value : rows.at(size_t(master->RecNo)))
        table->Rows.push_back({value});
      data->RangeEndCount = Integer(table->Rows.size());
    };
    return data;
  }

  // The text of the named object on any sheet, or "<none>".
  std::string TextOf(const std::string& name) {
    for (Integer sheet = 0; sheet < Pages->GetCount(); ++sheet)
      if (const TRecordedText* text = Pages->FindText(sheet, name))
        return text->Text;
    return "<none>";
  }
};

TTableData Small() {
  return {{"n"_a, "flag"_a, "name"_a},
          {{Variant(1), Variant(false), Variant("b"_a)},
           {Null(), Variant(true), Variant("a"_a)},
           {Variant(3), Variant(true), Variant("c"_a)}}};
}

}  // namespace

// Every total a footer can hold, each in a text object of its own.
TEST_F(BandsAndTotals, FooterTotalsOfEveryKindAndSpelling) {
  Report.EngineOptions()->ConvertNulls = false;
  TktxUserDataSet* data = AddData("D"_a, Small());
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetDataSet(data);
  Report.Variables.SetVariable("Total"_a, Variant("SUM(<D.\"n\">)"_a));
  auto* foot = AddBand<TktxFooter>("Foot", 40, 400);
  const struct {
    const char* Text;
    const char* Expected;
  } cases[] = {
      {"[SUM(<D.\"n\">)]", "4"},
      {"[AVG(<D.\"n\">)]", "2"},  // the Null row counts neither in sum nor in count
      {"[COUNT()]", "3"},
      {"[MIN(<D.\"n\">)]", "1"},
      {"[MAX(<D.\"name\">)]", "c"},
      {"[SUM(<D.\"flag\">)]", "2"},  // rows where it is True
      {"[sum(<D.\"n\">)]", "4"},
      {"[Sum( <D.\"n\"> )]", "4"},
      {"[SUM(<D.\"n\">, Rows)]", "4"},
      {"[COUNT(Rows)]", "3"},
      {"[SUM(<D.\"n\"> * 2) + COUNT()]", "11"},
      {"[MIN(<D.\"name\"> + '(')]", "a("},  // a parenthesis inside quotes
      {"[Total]", "4"},                     // a variable holding the call
  };
  Extended top = 0;
  for (const auto& c : cases) {
    AddText(foot, ("T" + std::to_string(Integer(top / 20))).c_str(), c.Text, top, 18, 0, 400);
    top += 20;
  }
  ASSERT_TRUE(Run()) << ErrorsText();
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(cases[i].Expected, TextOf("T" + std::to_string(i))) << cases[i].Text;
}

// A closing parenthesis inside quotes does not end the total's call.
TEST_F(BandsAndTotals, AQuotedClosingParenthesisStaysInTheTotal) {
  TktxUserDataSet* data = AddData("D"_a, Small());
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetDataSet(data);
  AddText(AddBand<TktxFooter>("Foot", 40, 20), "Last", "[MAX(<D.\"name\"> + ')')]");
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ((Strings{"c)"}), Pages->Texts());
}

// A total written as a reference, <SUM(...)>, is computed as the total.
TEST_F(BandsAndTotals, ATotalWrittenAsAReference) {
  TktxUserDataSet* data = AddData("D"_a, Small());
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetDataSet(data);
  AddText(AddBand<TktxFooter>("Foot", 40, 20), "Sum", "[<SUM(<D.\"n\">)>]");
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ((Strings{"4"}), Pages->Texts());
}

// Rows hidden by their band's script count only with flag 1.
TEST_F(BandsAndTotals, HiddenRowsCountOnlyWhenAskedTo) {
  TktxUserDataSet* data =
      AddData("D"_a, TTableData{{"n"_a}, {{Variant(1)}, {Variant(2)}, {Variant(4)}}});
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetDataSet(data);
  rows->OnBeforePrint = "RowsBeforePrint";
  AddText(rows, "Row", "[D.\"n\"]");
  SetScript(
      "procedure RowsBeforePrint(Sender: TObject);\n"
      "begin\n"
      "  Rows.Visible := <Line> <> 2;\n"
      "end;\n"
      "begin end.");
  auto* foot = AddBand<TktxFooter>("Foot", 40, 100);
  AddText(foot, "Visible", "[SUM(<D.\"n\">)]/[COUNT()]", 0);
  AddText(foot, "All", "[SUM(<D.\"n\">, Rows, 1)]/[COUNT(Rows, 1)]", 20);
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ((Strings{"1", "4", "5/2", "7/3"}), Pages->Texts());
}

// Detail footers restart for each master row; a master footer may total
// the detail rows by naming their band; masters without details are
// skipped unless they print anyway.
TEST_F(BandsAndTotals, DetailTotalsAndMastersWithoutDetails) {
  TktxUserDataSet* masters =
      AddData("M"_a, TTableData{{"k"_a}, {{Variant("A"_a)}, {Variant("B"_a)}, {Variant("C"_a)}}});
  TktxUserDataSet* details =
      AddDetailData("Det"_a, masters, {{Variant(1), Variant(2)}, {}, {Variant(10)}});
  auto* master = AddBand<TktxMasterData>("MasterRows", 10, 20);
  master->SetDataSet(masters);
  AddText(master, "Key", "[M.\"k\"]");
  // A total without a band argument is looked up among all the text's
  // totals of its kind, whatever their band: COUNT() comes first so that it
  // finds its own.
  AddText(AddBand<TktxFooter>("MasterFoot", 40, 20), "MasterTotal",
          "[COUNT()] [SUM(<Det.\"V\">, DetailRows)] [COUNT(DetailRows)]");
  auto* detail = AddBand<TktxDetailData>("DetailRows", 70, 20);
  detail->SetDataSet(details);
  AddText(detail, "Value", "[Det.\"V\"]");
  AddText(AddBand<TktxFooter>("DetailFoot", 100, 20), "DetailTotal", "= [SUM(<Det.\"V\">)]");
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ((Strings{"A", "1", "2", "= 3", "C", "10", "= 10", "2 13 3"}), Pages->Texts());

  master->PrintIfDetailEmpty = true;
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ((Strings{"A", "1", "2", "= 3", "B", "C", "10", "= 10", "3 13 3"}), Pages->Texts());
}

// How misplaced bands, bands sharing a position and data bands without
// data end up in the tree.
TEST_F(BandsAndTotals, TheBandTreeLinksWhatIsDirectlyAboveAndBelow) {
  const struct {
    const char* What;
    std::function<void(BandsAndTotals&)> Build;
    std::string Message;  // empty: the run succeeds
    Strings Bands;        // of the one sheet when it succeeds
  } cases[] = {
      {"two headers: the one directly above is linked",
       [](BandsAndTotals& f) {
         f.AddBand<TktxHeader>("Head1", 10, 20);
         f.AddBand<TktxHeader>("Head2", 40, 20);
         f.AddBand<TktxMasterData>("Rows", 70, 20)->SetRowCount(1);
       },
       "Не подключенный header/footer Head1",
       {}},
      {"a footer with no data band above",
       [](BandsAndTotals& f) {
         f.AddBand<TktxFooter>("Foot", 10, 20);
         f.AddBand<TktxMasterData>("Rows", 70, 20)->SetRowCount(1);
       },
       "Не подключенный header/footer Foot",
       {}},
      {"a master band with neither data nor a row count",
       [](BandsAndTotals& f) {
         f.AddBand<TktxReportTitle>("Title", 0, 10);
         f.AddBand<TktxHeader>("Head", 10, 20);
         f.AddBand<TktxMasterData>("Rows", 40, 20);
         f.AddBand<TktxFooter>("Foot", 70, 20);
       },
       "",
       {"Title"}},
      {"of two bands at one position only the first is in the tree",
       [](BandsAndTotals& f) {
         f.AddBand<TktxMasterData>("Rows", 40, 20)->SetRowCount(2);
         f.AddBand<TktxFooter>("Foot", 40.004, 20);
       },
       "",
       {"Rows", "Rows"}},
      {"master, detail and subdetail nest",
       [](BandsAndTotals& f) {
         f.AddBand<TktxMasterData>("Rows", 10, 20)->SetRowCount(1);
         f.AddBand<TktxDetailData>("Det", 40, 20)->SetRowCount(1);
         f.AddBand<TktxSubdetailData>("Sub", 70, 20)->SetRowCount(1);
       },
       "",
       {"Rows", "Det", "Sub"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    for (TktxComponent* child : std::vector<TktxComponent*>(Page->Objects()))
      delete child;
    c.Build(*this);
    const bool ran = Run();
    if (c.Message.empty()) {
      ASSERT_TRUE(ran) << ErrorsText();
      ASSERT_EQ(1, Pages->GetCount());
      EXPECT_EQ(c.Bands, Pages->BandNames(0));
    } else {
      EXPECT_FALSE(ran);
      EXPECT_NE(std::string::npos, ErrorsText().find(c.Message)) << ErrorsText();
    }
  }
}

TEST_F(BandsAndTotals, AFooterAfterEachRecordAndNotAtTheEnd) {
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(3);
  rows->FooterAfterEach = true;
  AddText(rows, "Row", "[Line]");
  AddText(AddBand<TktxFooter>("Foot", 40, 20), "Total", "F[COUNT()]");
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ((Strings{"1", "F1", "2", "F1", "3", "F1"}), Pages->Texts());
}

// Groups one inside the other: row numbers restart in each group, running
// numbers do not; each group starts a sheet with its own page numbers;
// outline entries nest.
TEST_F(BandsAndTotals, NestedGroupsNumberRowsStartSheetsAndNestTheOutline) {
  TTableData table{{"g"_a, "h"_a, "n"_a}, {}};
  const char* keys[][2] = {{"A", "x"}, {"A", "x"}, {"A", "y"}, {"B", "x"}, {"B", "x"}};
  for (Integer i = 0; i < 5; ++i)
    table.Rows.push_back(
        {Variant(AnsiString(keys[i][0])), Variant(AnsiString(keys[i][1])), Variant(i + 1)});
  TktxUserDataSet* data = AddData("D"_a, table);
  auto* outer = AddBand<TktxGroupHeader>("Outer", 10, 20);
  outer->Condition = "D.\"g\""_a;
  outer->StartNewPage = true;
  outer->ResetPageNumbers = true;
  outer->OutlineText = "<D.\"g\">"_a;
  AddText(outer, "OuterText", "[D.\"g\"] [Line#] p[Page]");
  auto* inner = AddBand<TktxGroupHeader>("Inner", 40, 20);
  inner->Condition = "D.\"h\""_a;
  inner->OutlineText = "<D.\"h\">"_a;
  AddText(inner, "InnerText", "[D.\"h\"] [Line]");
  auto* rows = AddBand<TktxMasterData>("Rows", 70, 20);
  rows->SetDataSet(data);
  AddText(rows, "Row", "[Line]/[Line#]");
  AddText(AddBand<TktxGroupFooter>("InnerFoot", 100, 20), "InnerSum", "i[SUM(<D.\"n\">)]");
  AddText(AddBand<TktxGroupFooter>("OuterFoot", 130, 20), "OuterSum", "o[SUM(<D.\"n\">)]");
  ASSERT_TRUE(Run()) << ErrorsText();
  ASSERT_EQ(2, Pages->GetCount());
  EXPECT_EQ((Strings{"A 1 p1", "x 1", "1/1", "2/2", "i3", "y 2", "1/3", "i3", "o6"}),
            Pages->Texts(0));
  EXPECT_EQ((Strings{"B 2 p1", "x 1", "1/4", "2/5", "i9", "o9"}), Pages->Texts(1));
  std::vector<std::pair<std::string, Integer>> outline;
  for (const TRecordedOutlineItem& item : Pages->OutlineItems)
    outline.emplace_back(item.Text, item.Level);
  EXPECT_EQ((std::vector<std::pair<std::string, Integer>>{
                {"A", 0}, {"x", 1}, {"y", 1}, {"B", 0}, {"x", 1}}),
            outline);
  ASSERT_EQ(5u, Pages->OutlineItems.size());
  EXPECT_EQ(1, Pages->OutlineItems[3].Page);
  EXPECT_EQ(0, Pages->OutlineItems[3].Top) << "the group starts the new sheet";
}

// Three columns of rows of different heights: the fourth row starts below
// the lowest of the three.
TEST_F(BandsAndTotals, AColumnRowStartsBelowTheLowestOfTheRowBefore) {
  TktxUserDataSet* data = AddData(
      "D"_a,
      TTableData{
          {"t"_a},
          {{Variant("a"_a)}, {Variant("b\r\nb\r\nb\r\nb"_a)}, {Variant("c"_a)}, {Variant("d"_a)}}});
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetDataSet(data);
  rows->Columns = 3;
  rows->ColumnWidth = 100;
  rows->ColumnGap = 10;
  rows->Stretched = true;
  AddText(rows, "Cell", "[D.\"t\"]", 0, 18, 0, 90)->StretchMode = smActualHeight;
  AddText(AddBand<TktxFooter>("Foot", 40, 20), "Below", "end");
  ASSERT_TRUE(Run()) << ErrorsText();
  const auto& bands = Pages->Sheets[0].Bands;
  ASSERT_EQ(5u, bands.size());
  ASSERT_GT(bands[1].Height, 40);
  EXPECT_NEAR(bands[0].Top, bands[1].Top, 0.001);
  EXPECT_NEAR(bands[0].Top, bands[2].Top, 0.001);
  EXPECT_NEAR(bands[1].Top + bands[1].Height, bands[3].Top, 0.001);
  EXPECT_NEAR(0, bands[3].Left, 0.001);
  EXPECT_NEAR(bands[3].Top + bands[3].Height, bands[4].Top, 0.001) << "the footer below";
}

// A header kept with the first row moves with it when the row does not fit.
TEST_F(BandsAndTotals, AKeptHeaderMovesWithTheFirstRow) {
  Page->SetPaperHeight(60);  // about 151 pixels of body
  AddBand<TktxReportTitle>("Title", 0, 120);
  AddBand<TktxHeader>("Head", 130, 20);
  auto* rows = AddBand<TktxMasterData>("Rows", 160, 20);
  rows->SetRowCount(2);
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    rows->KeepHeader = keep;
    ASSERT_TRUE(Run()) << ErrorsText();
    ASSERT_EQ(2, Pages->GetCount());
    EXPECT_EQ((keep ? Strings{"Title"} : Strings{"Title", "Head"}), Pages->BandNames(0));
    EXPECT_EQ((keep ? Strings{"Head", "Rows", "Rows"} : Strings{"Rows", "Rows"}),
              Pages->BandNames(1));
  }
}

// A band hidden by its own script takes no space and computes nothing.
TEST_F(BandsAndTotals, ABandHiddenByItsScriptTakesNoSpaceAndFetchesNothing) {
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(3);
  rows->OnBeforePrint = "RowsBeforePrint";
  AddText(rows, "Row", "[Line]");
  auto* note = AddText(rows, "Note", "n", 0, 18, 300, 100);
  note->OnAfterPrint = "NoteAfterPrint";
  SetScript(
      "var Printed: Integer;\n"
      "procedure RowsBeforePrint(Sender: TObject);\n"
      "begin\n"
      "  Rows.Visible := <Line> = 2;\n"
      "end;\n"
      "procedure NoteAfterPrint(Sender: TObject);\n"
      "begin\n"
      "  Printed := Printed + 1;\n"
      "  Set('Printed', Printed);\n"
      "end;\n"
      "begin Printed := 0; end.");
  // Row 2 alone is shown, where row 1 would have been.
  ASSERT_TRUE(Run()) << ErrorsText();
  ASSERT_EQ((Strings{"Rows"}), Pages->BandNames(0));
  EXPECT_NEAR(0, Pages->Sheets[0].Bands[0].Top, 0.001);
  EXPECT_EQ((Strings{"2", "n"}), Pages->Texts());
  EXPECT_EQ(Variant(1), Report.Variables.GetVariable("Printed"_a))
      << "the script events of a hidden band's objects do not run";
  // The hidden rows' unknown name is never computed.
  note->SetText(u"[Unknown]");
  SetScript(
      "procedure RowsBeforePrint(Sender: TObject);\n"
      "begin\n"
      "  Rows.Visible := False;\n"
      "end;\n"
      "procedure NoteAfterPrint(Sender: TObject); begin end;\n"
      "begin end.");
  ASSERT_TRUE(Run()) << ErrorsText();
}

// A growing text pushes an object that overlaps it only as far as its
// bottom; an object of the band's whole height reaches the lowest object
// even though the band keeps its height.
TEST_F(BandsAndTotals, OverlappedObjectsMoveToTheBottomAndMaxHeightReachesTheLowest) {
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 60);
  rows->SetRowCount(1);
  TktxMemoView* grows =
      AddText(rows, "Grows", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8", 0, 18, 0, 120);
  grows->StretchMode = smActualHeight;
  TktxMemoView* under = AddText(rows, "Under", "u", 24, 18, 0, 120);
  under->ShiftMode = smWhenOverlapped;
  TktxMemoView* side = AddText(rows, "Side", "s", 0, 18, 200, 100);
  side->StretchMode = smMaxHeight;
  ASSERT_TRUE(Run()) << ErrorsText();
  const Extended bandTop = Pages->Sheets[0].Bands[0].Top;
  const TRecordedText* grown = Pages->FindText(0, "Grows");
  ASSERT_GT(grown->Height, 60);
  EXPECT_NEAR(grown->Top + grown->Height, Pages->FindText(0, "Under")->Top, 0.001);
  EXPECT_NEAR(60, Pages->Sheets[0].Bands[0].Height, 0.001) << "not a stretched band";
  EXPECT_NEAR(grown->Height + 18, Pages->FindText(0, "Side")->Height, 0.001);
  EXPECT_NEAR(bandTop, Pages->FindText(0, "Side")->Top, 0.001);
}

// A run stopped by the script ends after the current row and still prints
// the footer of the rows printed.
TEST_F(BandsAndTotals, AStoppedRunStillPrintsTheFooter) {
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(5);
  rows->OnAfterPrint = "RowsAfterPrint";
  AddText(rows, "Row", "[Line]");
  AddText(AddBand<TktxFooter>("Foot", 40, 20), "Total", "= [COUNT()]");
  SetScript(
      "procedure RowsAfterPrint(Sender: TObject);\n"
      "begin\n"
      "  if <Line> = 2 then Engine.StopReport;\n"
      "end;\n"
      "begin end.");
  Run();
  EXPECT_EQ((Strings{"1", "2", "= 2"}), Pages->Texts());
}

// A group whose drill-down state is kept under the master row holding it.
TEST_F(BandsAndTotals, ADrillDownNameIncludesTheMasterRows) {
  TktxUserDataSet* masters = AddData("M"_a, TTableData{{"k"_a}, {{Variant(1)}, {Variant(2)}}});
  TktxUserDataSet* details =
      AddDetailData("Det"_a, masters, {{Variant(1), Variant(2)}, {Variant(3), Variant(4)}});
  auto* master = AddBand<TktxMasterData>("MasterRows", 10, 20);
  master->SetDataSet(masters);
  AddText(master, "Key", "m[M.\"k\"]");
  auto* group = AddBand<TktxGroupHeader>("Group", 40, 20);
  group->Condition = "Det.\"V\""_a;
  group->DrillDown = true;
  AddText(group, "GroupText", "g[Det.\"V\"]");
  auto* detail = AddBand<TktxDetailData>("DetailRows", 70, 20);
  detail->SetDataSet(details);
  AddText(detail, "Value", "v[Det.\"V\"]");
  Report.DrillState->Add("MasterRows.2.Group.1");
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ((Strings{"m1", "g1", "g2", "m2", "g3", "v3", "g4"}), Pages->Texts());
  EXPECT_EQ("MasterRows.2.Group.2", AnsiToUtf8(group->DrillName));
}

// Flags that are no number stop the run before any row.
TEST_F(BandsAndTotals, FlagsThatAreNoNumberStopTheRun) {
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(2);
  AddText(rows, "Row", "[Line]");
  AddText(AddBand<TktxFooter>("Foot", 40, 20), "Total", "[SUM(<Line>, Rows, two)]");
  EXPECT_FALSE(Run());
  EXPECT_NE(std::string::npos, ErrorsText().find("two")) << ErrorsText();
  EXPECT_EQ(0, Pages->GetCount());
}

// A dataset that cannot step back still gets its group footers, which then
// see the new group's record.
TEST_F(BandsAndTotals, GroupFootersOfADatasetThatCannotStepBack) {
  TktxUserDataSet* data =
      AddData("D"_a, TTableData{{"g"_a}, {{Variant("A"_a)}, {Variant("A"_a)}, {Variant("B"_a)}}});
  data->OnPrior = [](TObject*) { throw Exception("no way back"); };
  auto* group = AddBand<TktxGroupHeader>("Group", 10, 20);
  group->Condition = "D.\"g\""_a;
  auto* rows = AddBand<TktxMasterData>("Rows", 40, 20);
  rows->SetDataSet(data);
  AddText(rows, "Row", "[D.\"g\"]");
  AddText(AddBand<TktxGroupFooter>("GroupFoot", 70, 20), "Foot", "end [D.\"g\"] [COUNT()]");
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ((Strings{"A", "A", "end B 2", "B", "end B 1"}), Pages->Texts());
}

// Objects below a text that splits over sheets follow its last line.
TEST_F(BandsAndTotals, ObjectsBelowASplitTextFollowItsEnd) {
  Page->SetPaperHeight(60);  // about 151 pixels of body
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 40);
  rows->SetRowCount(1);
  rows->AllowSplit = true;
  rows->Stretched = true;
  AnsiString many;
  for (Integer line = 1; line <= 25; ++line)
    many += "Line "_a + IntToStr(line) + "\r\n";
  TktxMemoView* text = AddText(rows, "Long", "", 0, 18, 0, 200);
  text->SetText(AnsiToWide(many));
  text->StretchMode = smActualHeight;
  AddText(rows, "After", "after", 20, 18, 0, 200);
  AddText(rows, "Beside", "beside", 0, 18, 300, 100);
  ASSERT_TRUE(Run()) << ErrorsText();
  ASSERT_GE(Pages->GetCount(), 2);
  Integer afters = 0, besides = 0, lastSheetOfText = -1;
  Extended textEnd = 0;
  for (Integer sheet = 0; sheet < Pages->GetCount(); ++sheet)
    for (const TRecordedBand& band : Pages->Sheets[size_t(sheet)].Bands)
      for (const TRecordedText& t : band.Texts) {
        if (t.Name == "Long") {
          lastSheetOfText = sheet;
          textEnd = t.Top + t.Height;
        }
        afters += t.Name == "After";
        besides += t.Name == "Beside";
      }
  EXPECT_EQ(1, afters);
  EXPECT_EQ(1, besides);
  const TRecordedText* after = Pages->FindText(lastSheetOfText, "After");
  ASSERT_NE(nullptr, after) << "on the sheet where the text ends";
  EXPECT_NEAR(textEnd + 2, after->Top, 0.001) << "two pixels below, as designed";
  EXPECT_NE(nullptr, Pages->FindText(0, "Beside")) << "beside the text's start";
}
