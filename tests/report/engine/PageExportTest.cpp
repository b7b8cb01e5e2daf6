#include <gtest/gtest.h>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPreviewPages.h"
#include "report/engine/ktxReport.h"

namespace {

// A filter that notes the protocol: "[n" and "]n" around page n, each
// object's name (a text object's text after "="), and "finish".
class TRecordingFilter : public TktxCustomExportFilter {
 public:
  TRecordingFilter() : TktxCustomExportFilter(nullptr, true) { ShowDialog = false; }
  bool Start() override {
    Log += "start;";
    return StartResult;
  }
  void StartPage(TktxReportPage*, Integer index) override { Log += "[" + IntToStr(index) + ";"; }
  void ExportObject(TktxComponent* obj) override {
    Log += obj->Name();
    if (auto* memo = dynamic_cast<TktxCustomMemoView*>(obj))
      Log += "=" + WideToAnsi(memo->Text().substr(0, memo->Text().size() - 2));
    Log += ";";
    if (OnObject)
      OnObject(obj);
  }
  void FinishPage(TktxReportPage*, Integer index) override { Log += "]" + IntToStr(index) + ";"; }
  void Finish() override { Log += "finish;"; }

  AnsiString Log;
  bool StartResult = true;
  std::function<void(TktxComponent*)> OnObject;
};

// A preview that notes where it was told to go.
class TTestPreview : public TktxCustomPreview {
 public:
  TTestPreview() : TktxCustomPreview(nullptr) {}
  void Init() override {}
  void Lock() override { ++Locks; }
  void Unlock() override {}
  void RefreshReport() override { ++Refreshed; }
  void ReportProgressStart(TObject*, TktxProgressType, Integer) override {}
  void ReportProgress(TObject*, TktxProgressType, Integer) override {}
  void ReportProgressStop(TObject*, TktxProgressType, Integer) override {}
  void SetPageNo(Integer value) override { PageNo = value; }
  void SetPosition(Integer pageN, Integer top) override {
    PageNo = pageN;
    Top = top;
  }
  Integer PageNo = 0, Top = -1, Refreshed = 0, Locks = 0;
};

TktxMemoView* AddMemo(TktxComponent* band, const char* name, Extended left) {
  auto* memo = new TktxMemoView(band);
  memo->SetName(name);
  memo->SetBounds(left, 0, 150, 18);
  return memo;
}

// Pages with a page header, one data row and a page footer; the row's text
// tells the page and the footer shows the page count macro.
class TExportBook {
 public:
  // With a drill-down page, one more page holds a group header that
  // drills down.
  explicit TExportBook(Integer pages, bool drillDownPage = false) {
    Report.EngineOptions()->NewSilentMode = simSilent;
    Page = new TktxReportPage(&Report);
    Page->SetName("Page1");
    Page->LeftMargin = 20;
    Page->TopMargin = 10;
    Header = new TktxPageHeader(Page);
    Header->SetName("PageHeader1");
    Header->SetBounds(0, 0, 700, 30);
    AddMemo(Header, "Title", 0)->SetText(u"Книга доходов");
    Data = new TktxMasterData(Page);
    Data->SetName("MasterData1");
    Data->SetBounds(0, 40, 700, 20);
    Row = AddMemo(Data, "Row", 0);
    Group = new TktxGroupHeader(Page);
    Group->SetName("GroupHeader1");
    Group->SetBounds(0, 70, 700, 20);
    Group->DrillDown = true;
    Group->DrillName = "Январь"_a;
    Link = AddMemo(Data, "Link", 300);
    Footer = new TktxPageFooter(Page);
    Footer->SetName("PageFooter1");
    Footer->SetBounds(0, 1000, 700, 20);
    AddMemo(Footer, "Count", 0)->SetText(u"из [TotalPages#]");
    Store = static_cast<TktxPreviewPages*>(Report.PreviewPages());
    Store->AddSourcePage(Page);
    for (Integer i = 1; i <= pages; ++i) {
      Store->AddPage(Page);
      Store->AddObject(Header);
      Row->SetText(u"Строка " + AnsiToWide(IntToStr(i)));
      Link->URL = i == 1 ? "#Итоги"_a : i == 2 ? "@3" : "";
      Store->AddObject(Data);
      if (i == 3)
        Store->AddAnchor("Итоги"_a);
      Store->AddObject(Footer);
    }
    if (drillDownPage) {
      Store->AddPage(Page);
      Store->AddObject(Group);
    }
    Store->FinishPreparing();
  }

  TktxReport Report{nullptr};
  TktxReportPage* Page;
  TktxPageHeader* Header;
  TktxMasterData* Data;
  TktxGroupHeader* Group;
  TktxPageFooter* Footer;
  TktxMemoView *Row, *Link;
  TktxPreviewPages* Store;
};

}  // namespace

TEST(PageExport, ProtocolOrderBackgroundAndMacros) {
  TExportBook book(3);
  TRecordingFilter filter;
  EXPECT_TRUE(book.Store->Export(&filter));
  const AnsiString first = filter.Log.substr(0, filter.Log.find("]0;") + 3);
  EXPECT_EQ(
      "start;[0;_pagebackground;PageHeader1;Title=Книга доходов;MasterData1;Row=Строка 1;Link=;"
      "PageFooter1;Count=из 3;]0;"_a,
      first);
  EXPECT_EQ(filter.Log.size() - 7, filter.Log.rfind("finish;"));
  EXPECT_EQ(filter.Report, &book.Report);

  TRecordingFilter refused;
  refused.StartResult = false;
  EXPECT_TRUE(book.Store->Export(&refused));
  EXPECT_EQ("start;", refused.Log);
  EXPECT_FALSE(book.Store->Export(nullptr));
}

TEST(PageExport, RangesHeadersFootersAndDataOnly) {
  TExportBook book(3);
  TRecordingFilter range;
  range.PageNumbers = "2";
  book.Store->Export(&range);
  EXPECT_EQ(AnsiString::npos, range.Log.find("[0;"));
  EXPECT_NE(AnsiString::npos, range.Log.find("[1;"));
  EXPECT_EQ(AnsiString::npos, range.Log.find("[2;"));

  TRecordingFilter current;
  current.CurrentPageOnly = true;
  book.Store->Export(&current);
  EXPECT_NE(AnsiString::npos, current.Log.find("Строка 1"_a));
  EXPECT_EQ(AnsiString::npos, current.Log.find("Строка 2"_a));

  TRecordingFilter suppressed;
  suppressed.SuppressPageHeadersFooters = true;
  book.Store->Export(&suppressed);
  auto count = [&](const char* what) {
    Integer n = 0;
    for (size_t at = suppressed.Log.find(what); at != AnsiString::npos;
         at = suppressed.Log.find(what, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(1, count("PageHeader1;"));
  EXPECT_EQ(1, count("PageFooter1;"));
  EXPECT_LT(suppressed.Log.find("PageHeader1;"), suppressed.Log.find("]0;"));
  EXPECT_GT(suppressed.Log.find("PageFooter1;"), suppressed.Log.find("[2;"));

  TRecordingFilter data;
  data.DataOnly = true;
  book.Store->Export(&data);
  EXPECT_EQ(
      "start;[0;Row=Строка 1;Link=;]0;[1;Row=Строка 2;Link=;]1;[2;Row=Строка 3;Link=;]2;finish;"_a,
      data.Log);
}

TEST(PageExport, TerminationAndFailures) {
  TExportBook book(3);
  TRecordingFilter stopping;
  stopping.OnObject = [&](TktxComponent* obj) {
    if (obj->Name() == "Row")
      book.Report.SetTerminated(true);
  };
  EXPECT_TRUE(book.Store->Export(&stopping));
  EXPECT_NE(AnsiString::npos, stopping.Log.find("Row=Строка 1;]0;finish;"_a));

  TRecordingFilter failing;
  failing.OnObject = [&](TktxComponent* obj) {
    if (obj->Name() == "Row")
      throw Exception("Диск переполнен"_a);
  };
  EXPECT_FALSE(book.Store->Export(&failing));
  EXPECT_NE(AnsiString::npos, failing.Log.find("]0;finish;"));
  EXPECT_GE(book.Report.Errors->IndexOf("Диск переполнен"_a), 0);
  // A second failure reports itself alone.
  TRecordingFilter refused;
  refused.OnObject = [&](TktxComponent*) { throw Exception("Нет доступа к файлу"_a); };
  EXPECT_FALSE(book.Store->Export(&refused));
  EXPECT_EQ("Нет доступа к файлу"_a, Trim(book.Report.Errors->Text()));
}

// An export from a preview locks it and writes the pages it shows: the
// report is not prepared again.
TEST(PageExport, ThePreviewIsLockedNotPreparedAgain) {
  TExportBook book(3);
  TTestPreview preview;
  book.Report.SetPreview(&preview);
  Integer runs = 0;
  book.Report.OnBeginDoc = [&runs](TObject*) { ++runs; };
  TRecordingFilter filter;
  EXPECT_TRUE(book.Store->Export(&filter));
  EXPECT_EQ(1, preview.Locks);
  EXPECT_EQ(0, preview.Refreshed);
  EXPECT_EQ(0, runs);
  EXPECT_NE(AnsiString::npos, filter.Log.find("[2;"));
  book.Report.SetPreview(nullptr);
}

TEST(PageExport, MouseOverLinksAnchorsAndDrillDown) {
  TExportBook book(3, true);
  TTestPreview preview;
  book.Report.SetPreview(&preview);
  // The link of the first page's row lies at (300, 40) on the page, which
  // starts 20 mm and 10 mm in: at scale 1 it is under (380, 80).
  TCursor cursor = crDefault;
  std::vector<TktxView*> over;
  book.Report.OnMouseOverObject = [&](TktxView* view) { over.push_back(view); };
  book.Store->MouseOverPage(0, 380, 80, mbLeft, TShiftState{}, 1, 0, 0, false, cursor, false);
  EXPECT_EQ(crHandPoint, cursor);
  ASSERT_EQ(1u, over.size());
  EXPECT_EQ("Link", over[0]->Name());
  book.Store->MouseOverPage(0, 380, 80, mbLeft, TShiftState{}, 1, 0, 0, true, cursor, false);
  EXPECT_EQ(3, preview.PageNo);  // the anchor "Итоги" is on the third page
  EXPECT_EQ(0, preview.Top);
  book.Store->MouseOverPage(1, 380, 80, mbLeft, TShiftState{}, 1, 0, 0, true, cursor, false);
  EXPECT_EQ(3, preview.PageNo);
  EXPECT_EQ(1u, over.size());  // clicks outside drill groups fire no hover event

  // At scale 2 with the paper at (10, 10) the same link is under (770, 170).
  cursor = crDefault;
  book.Store->MouseOverPage(0, 770, 170, mbLeft, TShiftState{}, 2, 10, 10, false, cursor, false);
  EXPECT_EQ(crHandPoint, cursor);
  cursor = crDefault;
  book.Store->MouseOverPage(0, 20, 20, mbLeft, TShiftState{}, 1, 0, 0, false, cursor, false);
  EXPECT_EQ(crDefault, cursor);

  // The group header with drill-down is toggled by clicks.
  TktxPreviewPages* store = book.Store;
  const Integer last = store->GetCount() - 1;
  for (Integer click = 1; click <= 2; ++click) {
    cursor = crDefault;
    store->MouseOverPage(last, 100, 120, mbLeft, TShiftState{}, 1, 0, 0, true, cursor, false);
    EXPECT_EQ(crHandPoint, cursor);
    EXPECT_EQ(click == 1 ? 0 : -1, book.Report.DrillState->IndexOf("Январь"_a)) << click;
    EXPECT_EQ(click, preview.Refreshed);
  }
  book.Report.SetPreview(nullptr);
}

TEST(PageExport, ClickHandlerEditsThePage) {
  TExportBook book(2);
  book.Report.OnClickObject = [](TktxView* view, TMouseButton, TShiftState, bool& modified) {
    static_cast<TktxMemoView*>(view)->SetText(u"Проверено");
    modified = true;
  };
  TCursor cursor = crDefault;
  book.Store->MouseOverPage(1, 90, 80, mbLeft, TShiftState{}, 1, 0, 0, true, cursor, false);
  EXPECT_EQ("TktxReportPage", book.Store->Section("previewpages")->GetChild(1)->Name);
  auto* row = static_cast<TktxMemoView*>(book.Store->GetPage(1)->Objects()[1]->Objects()[0]);
  EXPECT_EQ(u"Проверено", row->Memo()->Strings(0));
}

TEST(PageExport, AppendedReportFollowsWithItsAnchorsAndOutline) {
  TExportBook first(1);
  TExportBook second(3);
  second.Store->CurPage = 1;
  second.Store->Outline->AddItem("Февраль"_a, 40);
  first.Store->AppendPagesFrom(&second.Report);
  EXPECT_EQ(4, first.Store->GetCount());
  EXPECT_EQ(3, first.Store->CurPage);
  EXPECT_EQ(4, first.Store->GetAnchorPage("Итоги"_a));  // the second report's third page
  AnsiString text;
  Integer page = -1, top = -1;
  first.Store->Outline->LevelRoot();
  first.Store->Outline->GetItem(0, text, page, top);
  EXPECT_EQ("Февраль"_a, text);
  EXPECT_EQ(2, page);
  EXPECT_EQ(40, top);
  EXPECT_EQ(60, first.Store->LastY);  // the data row's bottom; page footers do not count
  EXPECT_EQ(u"Строка 2",
            static_cast<TktxMemoView*>(first.Store->GetPage(2)->Objects()[1]->Objects()[0])
                ->Memo()
                ->Strings(0));
}

namespace {

// A filter whose options dialog answers as its user does.
class TAskingFilter : public TRecordingFilter {
 public:
  TModalResult ShowModal() override {
    Log += Report ? "dialog;" : "dialog without report;";
    return Answer;
  }
  TModalResult Answer = mrCancel;
};

// A cancelled options dialog ends the export before anything else; an
// accepted one starts it after the begin-export event, with the time of the
// export set; a filter is in the export menus' list while it lives.
TEST(PageExport, OptionsDialogAndFilterList) {
  TExportBook book(2);
  const auto listed = [](TktxCustomExportFilter* filter) {
    const auto& items = ktxExportFilters().Items();
    return std::find(items.begin(), items.end(), filter) != items.end();
  };
  {
    TAskingFilter cancelled;
    cancelled.ShowDialog = true;
    int begun = 0;
    cancelled.OnBeginExport = [&begun](TObject*) { ++begun; };
    EXPECT_FALSE(book.Store->Export(&cancelled));
    EXPECT_EQ("dialog;", cancelled.Log);
    EXPECT_EQ(0, begun);
    EXPECT_FALSE(listed(&cancelled)) << "made not to register";

    TAskingFilter accepted;
    accepted.ShowDialog = true;
    accepted.Answer = mrOk;
    accepted.OnBeginExport = [&](TObject* sender) {
      ++begun;
      accepted.Log += sender == &accepted ? "begin;" : "begin elsewhere;";
    };
    const TDateTime before = Now();
    EXPECT_TRUE(book.Store->Export(&accepted));
    EXPECT_EQ(0u, accepted.Log.find("dialog;begin;start;[0;"));
    EXPECT_EQ(1, begun);
    EXPECT_GE(double(accepted.CreationTime), double(before) - 1.0 / 86400);
  }
  class TListedFilter : public TktxCustomExportFilter {
   public:
    TListedFilter() : TktxCustomExportFilter(nullptr) {}
    void ExportObject(TktxComponent*) override {}
  };
  TktxCustomExportFilter* gone = nullptr;
  {
    TListedFilter filter;
    gone = &filter;
    EXPECT_TRUE(listed(&filter));
    EXPECT_TRUE(filter.ShowDialog && filter.UseFileCache && filter.ShowProgress);
    EXPECT_FALSE(filter.OverwritePrompt || filter.NestedExport || filter.OutputFiles);
    EXPECT_TRUE(filter.DefaultPath.empty());
  }
  EXPECT_FALSE(listed(gone));
}

}  // namespace

namespace {

// A mirrored page is moved by its right margin on the back (odd index): the
// background and the page object stand there while the page is exported,
// and go back to the corner afterwards when a preview keeps the page.
TEST(PageExport, MirroredMarginsPlaceTheBackPages) {
  TExportBook book(2);
  for (Integer i = 0; i < 2; ++i) {
    TktxReportPage* page = book.Store->GetPage(i);
    page->MirrorMargins = true;
    page->RightMargin = 5;
    book.Store->ModifyPage(i, page);
  }
  TTestPreview preview;
  book.Report.SetPreview(&preview);
  std::vector<Extended> lefts;
  TRecordingFilter filter;
  filter.OnObject = [&](TktxComponent* obj) {
    if (obj->Name() == "_pagebackground")
      lefts.push_back(obj->Left());
  };
  EXPECT_TRUE(book.Store->Export(&filter));
  ASSERT_EQ(2u, lefts.size());
  EXPECT_NEAR(20 * 3.77953, lefts[0], 1e-6);
  EXPECT_NEAR(5 * 3.77953, lefts[1], 1e-6);
  EXPECT_EQ(0, book.Store->GetPage(1)->Left());
  EXPECT_EQ(0, book.Store->GetPage(1)->Top());
  book.Report.SetPreview(nullptr);
}

// The current page of an export from a preview is the page it shows.
TEST(PageExport, TheCurrentPageIsThePageThePreviewShows) {
  TExportBook book(3);
  TTestPreview preview;
  book.Report.SetPreview(&preview);
  book.Store->ShownPageIndex = 2;
  TRecordingFilter current;
  current.CurrentPageOnly = true;
  EXPECT_TRUE(book.Store->Export(&current));
  EXPECT_EQ("2", current.PageNumbers);
  EXPECT_EQ(AnsiString::npos, current.Log.find("[0;"));
  EXPECT_NE(AnsiString::npos, current.Log.find("Строка 2"_a));
  EXPECT_EQ(AnsiString::npos, current.Log.find("[2;"));
  book.Report.SetPreview(nullptr);
}

// A page that fails to start is not finished, but the export is; a text
// with an active highlight goes out in the highlight's font.
TEST(PageExport, AFailingStartOfAPageAndAHighlightedText) {
  class TStartFailing : public TRecordingFilter {
   public:
    void StartPage(TktxReportPage* page, Integer index) override {
      TRecordingFilter::StartPage(page, index);
      throw Exception("Нет места"_a);
    }
  };
  TExportBook book(2);
  TStartFailing failing;
  EXPECT_FALSE(book.Store->Export(&failing));
  EXPECT_EQ("start;[0;finish;", failing.Log);

  TExportBook lit(1);
  TktxMemoView* row = static_cast<TktxMemoView*>(lit.Store->GetPage(0)->Objects()[1]->Objects()[0]);
  row->Highlight()->Active = true;
  row->Highlight()->Font()->SetStyle(TFontStyles{fsBold});
  TRecordingFilter filter;
  TFontStyles exported;
  filter.OnObject = [&](TktxComponent* obj) {
    if (obj->Name() == "Row")
      exported = static_cast<TktxMemoView*>(obj)->Font()->Style();
  };
  TTestPreview preview;
  lit.Report.SetPreview(&preview);  // the page stays in the cache
  EXPECT_TRUE(lit.Store->Export(&filter));
  EXPECT_EQ(TFontStyles{fsBold}, exported);
  lit.Report.SetPreview(nullptr);
}

// A page link whose number is no number fails with the conversion error;
// a view's hint goes to the preview in its two parts.
TEST(PageExport, ABrokenPageLinkAndAHint) {
  TExportBook book(1);
  TTestPreview preview;
  book.Report.SetPreview(&preview);
  auto* link = static_cast<TktxMemoView*>(book.Store->GetPage(0)->Objects()[1]->Objects()[1]);
  link->URL = "@три"_a;
  link->Hint = "Итоги|Итоги за месяц"_a;
  link->ShowHint = true;
  book.Store->ModifyPage(0, book.Store->GetPage(0));
  TCursor cursor = crDefault;
  book.Store->MouseOverPage(0, 380, 80, mbLeft, TShiftState{}, 1, 0, 0, false, cursor, false);
  EXPECT_EQ(crHandPoint, cursor);
  EXPECT_EQ("Итоги"_a, preview.Hint());
  EXPECT_TRUE(preview.ShowHint());
  EXPECT_THROW(
      book.Store->MouseOverPage(0, 380, 80, mbLeft, TShiftState{}, 1, 0, 0, true, cursor, false),
      EConvertError);
  book.Report.SetPreview(nullptr);
}

}  // namespace
