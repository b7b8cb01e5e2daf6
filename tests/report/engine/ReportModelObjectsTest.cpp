/*
 * Checks data sets, bands and views on small object trees built by hand; apart from the prepared
 * page in the last test, no report is run. Objects created with new belong to the report or page
 * passed to them and go with it, so a test deletes one itself only to see what happens to the
 * links that point at it. The last test saves a template as text, loads it into fresh reports and
 * measures through TFreeProbe's shared counters in what order objects are freed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/SysUtils.h"
#include "platform/runtime/TypInfo.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPreviewPages.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxView.h"

namespace {

// Calc returns its expression in angle brackets instead of evaluating it, so a test sees exactly
// which text was taken for an expression.
class TEchoReport : public TktxReport {
  RUNTIME_CLASS(TEchoReport, TktxReport)
 public:
  using TktxReport::TktxReport;
  Variant Calc(const AnsiString& expression) override { return Variant("<" + expression + ">"); }
};

}  // namespace

TEST(ReportDataSets, ACountedRangeYieldsExactlyItsRecords) {
  for (Integer count : {0, 1, 3}) {
    TktxDataSet data(nullptr);
    data.RangeEnd = reCount;
    data.RangeEndCount = count;
    Integer nextCalls = 0;
    data.OnNext = [&](TObject*) { ++nextCalls; };
    data.First();
    Integer records = 0;
    while (!data.Eof()) {
      ++records;
      data.Next();
    }
    EXPECT_EQ(count, records);
    // For a count of 3, Next is called three times but OnNext only twice, since the last step
    // merely reaches the end. An empty range never enters the loop, which is why the expectation
    // is clamped at 0.
    EXPECT_EQ(std::max(count - 1, 0), nextCalls) << "the step past the end calls nothing";
    // RecNo stays on the last record, index 2 for three records, and does not move past it.
    EXPECT_EQ(count == 0 ? 0 : count - 1, data.RecNo);
    EXPECT_EQ(count, data.RecordCount());
    // A range that begins at the current record counts as 0 records, although RangeEndCount is
    // still set.
    data.RangeBegin = rbCurrent;
    EXPECT_EQ(0, data.RecordCount());
  }
}

TEST(ReportDataSets, OnCheckEOFHasTheLastWord) {
  TktxDataSet data(nullptr);
  EXPECT_FALSE(data.Eof());  // reLast: the host decides
  data.OnCheckEOF = [](TObject*, bool& eof) { eof = true; };
  EXPECT_TRUE(data.Eof());
}

TEST(ReportDataSets, UserNamesAndRenames) {
  TktxDataSet data(nullptr);
  // A name of blanks alone is refused, but blanks around a real name are kept as given.
  EXPECT_THROW(data.SetUserName("   "), Exception);
  data.SetUserName(" Доходы "_a);
  EXPECT_EQ(" Доходы "_a, data.UserName());
  // SetName supplies the user name only while none has been set, as the fresh data set below
  // shows.
  data.SetName("Data2");
  EXPECT_EQ(" Доходы "_a, data.UserName());
  TktxDataSet fresh(nullptr);
  fresh.SetName("Data3");
  EXPECT_EQ("Data3", fresh.UserName());
}

TEST(ReportDataSets, UserDataSetAsksItsEvents) {
  TktxUserDataSet data(nullptr);
  EXPECT_TRUE(VarIsNull(data.GetValue("Сумма"_a)));
  EXPECT_EQ(u"", data.GetDisplayText("Сумма"_a));
  data.Fields()->Add("Сумма"_a);
  data.Fields()->Add("Дата"_a);
  EXPECT_EQ(2, data.FieldsCount());
  EXPECT_TRUE(data.HasField("сумма"_a));
  data.OnGetValue = [](const AnsiString&, Variant& value) { value = Variant(10); };
  // This handler runs after OnGetValue and sees its result, so GetValue gives 10 + 1 = 11. For the
  // display text it finds Null instead and answers with the field's name; had the 10 carried over,
  // the text would be 11.
  data.OnNewGetValue = [](TObject*, const AnsiString& name, Variant& value) {
    value = VarIsNull(value) ? Variant(name) : Variant(Integer(value) + 1);
  };
  EXPECT_EQ(11, Integer(data.GetValue("Сумма"_a)));
  EXPECT_EQ(u"Сумма", data.GetDisplayText("Сумма"_a));  // each event on a fresh Null
}

TEST(ReportDataSets, FieldAliasesAndGlobalLookup) {
  TktxCustomDBDataSet data(nullptr);
  data.FieldAliases()->Add("NAME=Покупатель"_a);
  data.FieldAliases()->Add("SUMMA=Сумма"_a);
  // The alias is matched without regard to case and gives the field name left of the equals sign;
  // a name that is no alias comes back unchanged.
  EXPECT_EQ("NAME", data.ConvertAlias("покупатель"_a));
  EXPECT_EQ("Дата"_a, data.ConvertAlias("Дата"_a));

  data.SetUserName("Книга"_a);
  TktxReport report(nullptr);
  TktxReport other(nullptr);
  auto* own = new TktxDataSet(&other);
  own->SetUserName("Своя"_a);
  // An empty name finds nothing, even when a data set is passed along.
  EXPECT_EQ(nullptr, FindGlobalDataSet(&data, "", &report));
  // With a name given, the data set passed in wins, although the name belongs to another one.
  EXPECT_EQ(&data, FindGlobalDataSet(&data, "Своя"_a, nullptr));
  // Without one, the user name decides, ignoring case. A data set that has no owner is found from
  // any report.
  EXPECT_EQ(&data, FindGlobalDataSet(nullptr, "КНИГА"_a, &report));
  EXPECT_EQ(nullptr, FindGlobalDataSet(nullptr, "Своя"_a, &report));  // another report's
  EXPECT_EQ(own, FindGlobalDataSet(nullptr, "Своя"_a, &other));
  TStringList names;
  ListGlobalDataSets(&names);
  EXPECT_GE(names.IndexOf("Книга"_a), 0);
  own->Enabled = false;
  ListGlobalDataSets(&names);
  EXPECT_LT(names.IndexOf("Своя"_a), 0);
}

TEST(ReportDataSets, ViewsFindTheirDatasetAndForgetItWhenItGoes) {
  TktxReport report(nullptr);
  auto* page = new TktxReportPage(&report);
  auto* data = new TktxUserDataSet(page);
  data->SetUserName("Книга"_a);
  report.DataSets->Add(data);
  auto* shape = new TktxShapeView(page);
  shape->SetDataSetName("книга"_a);
  EXPECT_EQ(data, shape->DataSet());
  // While linked, the view reports the data set's own spelling of the name; once the data set is
  // gone, the spelling first given to the view comes back.
  EXPECT_EQ("Книга"_a, shape->DataSetName());
  shape->DataField = "Сумма"_a;
  EXPECT_TRUE(shape->HasDataBinding());
  delete data;
  EXPECT_EQ(nullptr, shape->DataSet());
  EXPECT_EQ("книга"_a, shape->DataSetName());
}

TEST(ReportBands, ChildChainsMayNotCloseACircle) {
  TktxReportPage page(nullptr);
  auto* a = new TktxChild(&page);
  auto* b = new TktxChild(&page);
  auto* c = new TktxChild(&page);
  EXPECT_THROW(a->SetChild(a), Exception);
  a->SetChild(b);
  // a already leads to b, so this link would make a chain without end. The refusal leaves b
  // without a child, and c may still lead to a because that chain ends at b.
  EXPECT_THROW(b->SetChild(a), Exception);
  EXPECT_EQ(nullptr, b->Child());
  c->SetChild(a);
  EXPECT_EQ(a, c->Child());
  // Deleting a band in the middle of a chain must clear the link to it, or c would keep a dangling
  // pointer.
  delete a;
  EXPECT_EQ(nullptr, c->Child());
}

TEST(ReportBands, KindNamesAndIndexes) {
  TktxReportPage page(nullptr);
  const struct {
    TktxBand* Band;
    const char* Name;
    // The index alone does not identify a kind: the report title and the null band both give 0.
    Integer Index;
  } cases[] = {{new TktxReportTitle(&page), "ReportTitle", 0},
               {new TktxMasterData(&page), "MasterData", 6},
               {new TktxDataBand4(&page), "DataBand4", 9},
               {new TktxOverlay(&page), "Overlay", 17},
               {new TktxNullBand(&page), "Null", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.Name, c.Band->GetKindName());
    EXPECT_EQ(c.Index, c.Band->GetKindIndex()) << c.Name;
  }
}

TEST(ReportBands, DataBandRowsAndColumns) {
  TktxMasterData band(nullptr);
  band.SetRowCount(3);
  EXPECT_EQ(3, band.RowDataSet()->RecordCount());
  band.SetRowCount(4);
  EXPECT_EQ(4, band.RowDataSet()->RecordCount());
  TktxDetailData early(nullptr);
  // The row data set is fetched before any count is set, and the same object must show the later
  // count.
  TktxUserDataSet* rows = early.RowDataSet();
  early.SetRowCount(2);
  EXPECT_EQ(2, rows->RecordCount());
  band.Columns = 2;
  band.ColumnWidth = 300;
  band.ColumnGap = 10;
  band.SetCurColumn(2);
  // The second column starts one width and one gap to the right: 300 + 10 = 310.
  EXPECT_EQ(310.0L, band.Left());
  // A mark that must be gone after the wrap to the first column, which resets that column's state
  // to 0.
  band.ColumnState[0] = 5;
  band.SetCurColumn(3);  // past the last column
  EXPECT_EQ(1, band.CurColumn());
  EXPECT_EQ(0.0L, band.Left());
  EXPECT_EQ(0.0L, band.ColumnState[0]);
}

TEST(ReportBands, DifferenceTexts) {
  TktxGroupHeader source(nullptr), group(nullptr);
  EXPECT_EQ(" t=\"0\"", group.Diff(&source));  // a band always writes its top
  group.DrillDown = true;
  group.DrillName = "a&b";
  // DrillDown was changed as well, but only DrillName gets an entry.
  EXPECT_EQ(" t=\"0\" DrillName=\"a&b\"", group.Diff(&source));
}

TEST(ReportViews, DifferenceTextOfFramesAndFlags) {
  TktxShapeView source(nullptr), view(nullptr);
  view.Frame()->Typ = TktxFrameTypes{ftLeft, ftBottom};
  view.Printable = false;
  // A shift this small counts as no difference and is left out of the text; the 0.0002 set further
  // down is large enough to be written.
  view.SetLeft(0.00005L);
  // The set of frame sides is written as a sum of bits: two sides give 1 + 8 = 9.
  EXPECT_EQ(" Frame.Typ=\"9\" Printable=\"0\"", view.Diff(&source));
  view.SetLeft(0.0002L);
  EXPECT_EQ(0u, view.Diff(&source).find(" l=\"" + FloatToStr(0.0002L) + "\""));

  TktxShapeView wide(nullptr);
  wide.Frame()->SetWidth(2);
  wide.Frame()->TopLine()->Width = 3;
  // The frame's width was written: lines only where they differ from it.
  EXPECT_EQ(" Frame.Width=\"2\" Frame.TopLine.Width=\"3\"", wide.Diff(&source));
  wide.Shape = skEllipse;
  EXPECT_NE(AnsiString::npos, wide.Diff(&source).find(" Shape=\"2\""));
}

TEST(ReportViews, FrameWidthSetsEveryLine) {
  TktxFrame frame;
  frame.SetWidth(2);
  // A line's width is stored only if it differs from the frame's: 4 against 2 is, while the top
  // line's 2 is not.
  frame.LeftLine()->Width = 4;
  EXPECT_EQ(2.0L, frame.TopLine()->Width);
  EXPECT_TRUE(frame.LeftLine()->IsWidthStored());
  EXPECT_FALSE(frame.TopLine()->IsWidthStored());
}

TEST(ReportViews, TagAndUrlExpressionsLastOnePrint) {
  TEchoReport report(nullptr);
  auto* view = new TktxShapeView(&report);
  // The inner brackets stand in quotes, so they open no expression of their own: the whole quoted
  // text goes to Calc as one.
  view->TagStr = "Счёт [Номер] от ['[дата]']"_a;
  view->URL = "http://host/[id]";
  view->BeforePrint();
  view->GetData();
  EXPECT_EQ("Счёт <Номер> от <'[дата]'>"_a, view->TagStr);
  EXPECT_EQ("http://host/<id>", view->URL);
  // The results last from GetData until here; afterwards the tag holds its expressions again,
  // ready for the next print.
  view->AfterPrint();
  EXPECT_EQ("Счёт [Номер] от ['[дата]']"_a, view->TagStr);
}

TEST(ReportViews, AlignChildrenPlacesViewsBesideEachOther) {
  TktxReportPage page(nullptr);
  page.SetBounds(0, 0, 500, 300);
  auto make = [&](Extended left, Extended width, TktxAlign align) {
    auto* view = new TktxShapeView(&page);
    view->SetBounds(left, 10, width, 20);
    view->Align = align;
    return view;
  };
  auto* filler = make(100, 50, baWidth);
  // The qualified name calls the base class's version directly, even if the page class overrides
  // it.
  page.TktxComponent::AlignChildren();
  EXPECT_EQ(0.0L, filler->Left());
  EXPECT_EQ(500.0L, filler->Width());

  auto* left = make(30, 40, baLeft);
  auto* right = make(300, 60, baRight);
  filler->SetBounds(100, 10, 50, 20);
  auto* centre = make(0, 100, baCenter);
  // The other views lie between 10 and 30, so at 100 this one shares no height with them and is
  // centred on the full page width: (500 - 100) / 2 = 200.
  centre->SetTop(100);  // not beside the others
  auto* bottom = make(0, 10, baBottom);
  bottom->SetTop(200);
  // The left view takes 0 to 40 and the right one starts at 500 - 60 = 440, which leaves the
  // filler 40 to 440, a width of 400. The bottom view ends at the page's edge: 300 - 20 = 280.
  page.TktxComponent::AlignChildren();
  EXPECT_EQ(0.0L, left->Left());
  EXPECT_EQ(440.0L, right->Left());
  EXPECT_EQ(40.0L, filler->Left());
  EXPECT_EQ(400.0L, filler->Width());
  EXPECT_EQ(200.0L, centre->Left());
  EXPECT_EQ(280.0L, bottom->Top());
  // A client view covers the whole page, whatever the other views already occupy.
  auto* client = make(5, 5, baClient);
  page.TktxComponent::AlignChildren();
  EXPECT_EQ(500.0L, client->Width());
  EXPECT_EQ(300.0L, client->Height());
}

TEST(ReportViews, AlignChildrenOrdersNegativeLeftsByMagnitude) {
  // Two left-aligned views overlapping vertically: the one at -1 sorts
  // before the one at -10 and so is placed first.
  TktxReportPage page(nullptr);
  page.SetBounds(0, 0, 500, 300);
  auto* a = new TktxShapeView(&page);
  a->SetBounds(-10, 0, 30, 20);
  a->Align = baLeft;
  auto* b = new TktxShapeView(&page);
  b->SetBounds(-1, 0, 40, 20);
  b->Align = baLeft;
  page.AlignChildren();
  // b takes 0 to 40 and a follows at 40. In plain numeric order a would come first and b would
  // land at 30.
  EXPECT_EQ(0.0L, b->Left());
  EXPECT_EQ(40.0L, a->Left());
}

TEST(ReportViews, PageIsTheNearestPageAbove) {
  TktxReport report(nullptr);
  auto* page = new TktxReportPage(&report);
  auto* band = new TktxMasterData(page);
  auto* shape = new TktxShapeView(band);
  EXPECT_EQ(page, shape->Page());
  EXPECT_EQ(page, page->Page());
  // The report stands above its pages, so the search upwards finds none.
  EXPECT_EQ(nullptr, report.Page());
}

// A font given to a page reaches every level below that takes its parent's
// font, and none that has its own.
TEST(ReportViews, APagesFontReachesTheTextsOfItsBands) {
  TktxReport report(nullptr);
  auto* page = new TktxReportPage(&report);
  auto* band = new TktxMasterData(page);
  auto* text = new TktxMemoView(band);
  auto* own = new TktxMemoView(band);
  // Setting its own font name detaches this text from the page's font as a whole: the size set on
  // the page does not reach it either, and it stays at 10.
  own->Font()->SetName("Times New Roman");
  page->Font()->SetName("Courier New");
  page->Font()->SetSize(14);
  for (TktxComponent* follower :
       {static_cast<TktxComponent*>(band), static_cast<TktxComponent*>(text)}) {
    EXPECT_EQ("Courier New", follower->Font()->Name()) << follower->ClassName();
    EXPECT_EQ(14, follower->Font()->Size()) << follower->ClassName();
    EXPECT_TRUE(follower->ParentFont()) << follower->ClassName();
  }
  EXPECT_EQ("Times New Roman", own->Font()->Name());
  EXPECT_EQ(10, own->Font()->Size());
}

namespace {

// A text object that notes, as it is freed, how many entries follow it in
// its parent's list of objects and in its owner's list of components: the
// entries that taking it out of each list has to pass or move. Freeing
// objects from the end of their lists costs the same for each object,
// whatever their number; freeing them from the front costs the square.
class TFreeProbe : public TktxMemoView {
  RUNTIME_CLASS(TFreeProbe, TktxMemoView)
 public:
  using TktxMemoView::TktxMemoView;
  ~TFreeProbe() override {
    ++Freed;
    // At this point the base destructors have not yet run, so the object is still in both lists.
    // The last entry adds 0; the first of three adds 3 - 1 - 0 = 2.
    if (TktxComponent* parent = Parent())
      Behind += Integer(parent->Objects().size()) - 1 -
                Integer(std::find(parent->Objects().begin(), parent->Objects().end(), this) -
                        parent->Objects().begin());
    if (Owner())
      Behind += Owner()->ComponentCount() - 1 - ComponentIndex();
  }
  // The totals are static because they are read after the probes are gone; they must be zeroed
  // before each measurement.
  static inline Integer Freed = 0;
  static inline Integer Behind = 0;
};

// A template of two pages of two bands, each holding probes.
std::string ProbeTemplate(Integer probesPerBand) {
  TktxReport report(nullptr);
  for (Integer p = 1; p <= 2; ++p) {
    auto* page = new TktxReportPage(&report);
    page->SetName("Page" + IntToStr(p));
    for (Integer b = 1; b <= 2; ++b) {
      // The report owns every object, while page and band are only parents. A probe therefore sits
      // in two lists, its band's and the report's, and both are measured.
      auto* band = new TktxMasterData(&report);
      band->SetParent(page);
      band->SetName("Rows" + IntToStr(p) + IntToStr(b));
      band->SetBounds(0, 100 * b, 700, 90);
      band->SetRowCount(1);
      for (Integer i = 0; i < probesPerBand; ++i) {
        auto* probe = new TFreeProbe(&report);
        probe->SetParent(band);
        probe->SetName(band->Name() + "Probe" + IntToStr(i));
        probe->SetBounds(i % 7 * 100, 0, 90, 18);
      }
    }
  }
  TStringStream out;
  report.SaveToStream(&out);
  return out.DataString();
}

}  // namespace

// Freeing a large report takes each object out of its parent's and its
// owner's lists at their end, so the work grows with the objects, not with
// their square: freed, cleared, loaded over, and a prepared page freed from
// the page cache.
TEST(ReportFreeing, EachObjectLeavesItsListsAtTheirEnd) {
  // Loading creates objects from the class names in the template text, so the probe class has to
  // be registered first. The guard below unregisters it on every way out, including a failed
  // ASSERT, which returns from the test.
  RegisterClass<TFreeProbe>();
  struct TUnregister {
    ~TUnregister() { UnRegisterClass(TFreeProbe::StaticClass()); }
  } unregister;
  // Four bands make 600 probes. Freed from the front, one band's list alone would add 149 + 148 +
  // ... + 0 = 11175, far above the limit checked at the end.
  constexpr Integer kPerBand = 150;
  const std::string text = ProbeTemplate(kPerBand);
  auto load = [&](TktxReport& report) {
    TStringStream in(text);
    report.LoadFromStream(&in);
  };
  const struct {
    const char* How;
    bool Prepared;
    Integer Freed;
    std::function<void(std::unique_ptr<TktxReport>&)> Free;
  } ways[] = {
      {"the report freed", false, 4 * kPerBand, [](auto& report) { report.reset(); }},
      {"the report cleared", false, 4 * kPerBand, [](auto& report) { report->Clear(); }},
      {"another template loaded", false, 4 * kPerBand, [&](auto& report) { load(*report); }},
      {"a prepared page freed", true, 2 * kPerBand,
       [](auto& report) {
         auto* pages = static_cast<TktxPreviewPages*>(report->PreviewPages());
         // Brings the first prepared page into the cache, so that clearing the cache has its two
         // bands of probes to free.
         pages->GetPage(0);
         TFreeProbe::Freed = TFreeProbe::Behind = 0;  // only the page's objects
         pages->ClearPageCache();
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.How);
    auto report = std::make_unique<TktxReport>(nullptr);
    report->EngineOptions()->NewSilentMode = simSilent;
    load(*report);
    const auto& loaded = report->AllObjects();
    // Makes sure the objects really came back as probes; otherwise the counts below would say
    // nothing.
    ASSERT_EQ(4 * kPerBand, std::count_if(loaded.begin(), loaded.end(), [](TktxComponent* obj) {
                return dynamic_cast<TFreeProbe*>(obj) != nullptr;
              }));
    if (way.Prepared) {
      report->SetPreviewPages(std::make_unique<TktxPreviewPages>(report.get()));
      ASSERT_TRUE(report->PrepareReport()) << AnsiToUtf8(report->Errors->Text());
    }
    // Zeroed directly before freeing, because preparing a report and the end of the previous round
    // may free probes too.
    TFreeProbe::Freed = TFreeProbe::Behind = 0;
    way.Free(report);
    EXPECT_EQ(way.Freed, TFreeProbe::Freed);
    // At most the data page, which the report adds after the template's
    // objects, follows each.
    EXPECT_LE(TFreeProbe::Behind, TFreeProbe::Freed) << "entries passed or moved in the lists";
  }
}
