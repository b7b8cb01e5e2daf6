#include <gtest/gtest.h>

#include <set>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPreviewPages.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxXMLSerializer.h"

namespace {

// A template of the book: a page header with the title and a data band
// with the row number, the document and the amount.
class TBookTemplate {
 public:
  TBookTemplate() {
    Page = new TktxReportPage(&Report);
    Page->SetName("Page1");
    Page->SetBounds(0, 0, 794, 1123);
    Header = new TktxPageHeader(Page);
    Header->SetName("PageHeader1");
    Header->SetBounds(0, 20, 718, 40);
    Title = Memo(Header, "Memo1", 0, u"Книга учёта доходов и расходов");
    Data = new TktxMasterData(Page);
    Data->SetName("MasterData1");
    Data->SetBounds(0, 100, 718, 20);
    Number = Memo(Data, "Memo2", 0, u"");
    Document = Memo(Data, "Memo3", 40, u"");
    Amount = Memo(Data, "Memo4", 400, u"");
  }

  // The engine's work for rows of one page: a page header and the rows
  // under it.
  void FillPage(TktxPreviewPages& store, Integer firstRow, Integer rows) {
    store.AddPage(Page);
    store.AddObject(Header);
    for (Integer r = 0; r < rows; ++r) {
      const Integer row = firstRow + r;
      Data->SetTop(100 + 20 * r);
      Number->SetText(AnsiToWide(IntToStr(row)));
      Document->SetText(u"Платёжное поручение № " + AnsiToWide(IntToStr(100 + row)));
      Amount->SetText(AnsiToWide(IntToStr(row * 1000) + ",50"));
      store.AddObject(Data);
    }
  }

  TktxReport Report{nullptr};
  TktxReportPage* Page;
  TktxPageHeader* Header;
  TktxMemoView* Title;
  TktxMasterData* Data;
  TktxMemoView *Number, *Document, *Amount;

 private:
  static TktxMemoView* Memo(TktxComponent* band, const char* name, Extended left,
                            const WideString& text) {
    auto* memo = new TktxMemoView(band);
    memo->SetName(name);
    memo->SetBounds(left, 0, 300, 18);
    memo->SetText(text);
    return memo;
  }
};

TktxCustomMemoView* MemoAt(TktxReportPage* page, Integer band, Integer memo) {
  return dynamic_cast<TktxCustomMemoView*>(
      page->Objects().at(size_t(band))->Objects().at(size_t(memo)));
}

}  // namespace

TEST(PreviewPages, PagesKeepDifferencesAndRebuildWithTheirTexts) {
  TBookTemplate book;
  TktxPreviewPages store(&book.Report);
  store.AddSourcePage(book.Page);
  EXPECT_EQ("m1", book.Title->SourceAlias);
  EXPECT_EQ("b1", book.Header->SourceAlias);
  EXPECT_EQ("Page0.Memo2", store.Dictionary()->GetSourceName(book.Number->SourceAlias));
  book.FillPage(store, 1, 30);
  book.FillPage(store, 31, 5);
  ASSERT_EQ(2, store.GetCount());
  EXPECT_EQ(1, store.CurPage);

  // A data row is stored as a few differences against its source copy.
  const TktxXMLItem* row = store.Section("previewpages")->GetChild(0)->GetChild(3);
  EXPECT_EQ(book.Data->SourceAlias, row->Name);
  EXPECT_EQ(AnsiString::npos, row->Text.find("Height"));
  EXPECT_EQ(book.Amount->SourceAlias, row->GetChild(2)->Name);

  TktxReportPage* second = store.GetPage(1);
  ASSERT_NE(nullptr, second);
  ASSERT_EQ(6u, second->Objects().size());  // header and five rows
  EXPECT_EQ(u"Книга учёта доходов и расходов", MemoAt(second, 0, 0)->Memo()->Strings(0));
  EXPECT_EQ(u"Платёжное поручение № 135", MemoAt(second, 5, 1)->Memo()->Strings(0));
  EXPECT_EQ(u"35000,50", MemoAt(second, 5, 2)->Memo()->Strings(0));
  EXPECT_EQ(180, second->Objects()[5]->Top());
  EXPECT_EQ(400, MemoAt(second, 5, 2)->Left());
  EXPECT_EQ(second, store.GetPage(1));     // from the cache
  EXPECT_EQ(794, store.GetPageSize(1).X);  // A4 from the source page
  EXPECT_EQ(0, store.GetPageSize(2).X);
  store.UpdatePageDimensions(book.Page, 500, 1500);  // an endless page grew
  EXPECT_EQ(500, store.GetPageSize(1).X);
  EXPECT_EQ(1500, store.GetPageSize(1).Y);
  EXPECT_THROW(store.GetPage(2), EListError);

  TktxPreviewPages empty(&book.Report);
  EXPECT_EQ(nullptr, empty.GetPage(0));
}

TEST(PreviewPages, WritingOverAndEditingPages) {
  TBookTemplate book;
  TktxPreviewPages store(&book.Report);
  store.AddEmptyPage(0);  // nothing on an empty store
  EXPECT_EQ(0, store.GetCount());
  store.AddSourcePage(book.Page);
  book.FillPage(store, 1, 2);
  store.DeletePage(0);  // the only page stays
  EXPECT_EQ(1, store.GetCount());
  book.FillPage(store, 3, 2);
  book.FillPage(store, 5, 2);
  ASSERT_EQ(3, store.GetCount());

  // The engine goes back and writes over the second page.
  store.CurPage = 0;
  store.AddPage(book.Page);
  EXPECT_EQ(3, store.GetCount());
  EXPECT_EQ(1, store.CurPage);
  store.AddPageAction = apAdd;
  store.AddPage(book.Page);
  EXPECT_EQ(4, store.GetCount());
  EXPECT_EQ(3, store.CurPage);
  EXPECT_EQ(apWriteOver, store.AddPageAction);

  store.AddEmptyPage(1);
  EXPECT_EQ(5, store.GetCount());
  EXPECT_EQ(0u, store.GetPage(1)->Objects().size());
  store.DeletePage(1);
  EXPECT_EQ(u"Платёжное поручение № 104", MemoAt(store.GetPage(1), 2, 1)->Memo()->Strings(0));
  EXPECT_THROW(store.DeletePage(7), EListError);
}

TEST(PreviewPages, CutObjectsArePastedAtANewPlace) {
  TBookTemplate book;
  TktxPreviewPages store(&book.Report);
  store.AddSourcePage(book.Page);
  store.AddPage(book.Page);
  store.AddObject(book.Header);
  for (auto [left, top] : {std::pair{10, 20}, std::pair{15, 30}}) {
    book.Data->SetLeft(left);
    book.Data->SetTop(top);
    store.AddObject(book.Data);
  }
  EXPECT_EQ(3, store.GetCurPosition());
  store.CutObjects(1);  // the two rows do not fit: they go to the next page
  EXPECT_EQ(1, store.GetCurPosition());
  store.AddPage(book.Page);
  store.PasteObjects(50, 100);
  TktxXMLItem* page = store.Section("previewpages")->GetChild(1);
  ASSERT_EQ(2, page->GetChildCount());
  EXPECT_EQ("50", page->GetChild(0)->GetAttribute("l"));
  EXPECT_EQ("100", page->GetChild(0)->GetAttribute("t"));
  EXPECT_EQ("55", page->GetChild(1)->GetAttribute("l"));
  EXPECT_EQ("110", page->GetChild(1)->GetAttribute("t"));
  EXPECT_EQ(-1, store.Document()->Root()->FindChild("cutted"));
  TktxReportPage* rebuilt = store.GetPage(1);
  ASSERT_EQ(2u, rebuilt->Objects().size());
  EXPECT_EQ(55, rebuilt->Objects()[1]->Left());
  EXPECT_EQ(1u, store.GetPage(0)->Objects().size());

  // An object without a source copy is stored whole under its class.
  TktxShapeView shape(nullptr);
  store.AddObject(&shape);
  EXPECT_EQ("TktxShapeView", page->GetChild(2)->Name);
}

TEST(PreviewPages, BandsOnThePageAndTheirBottom) {
  TBookTemplate book;
  TktxPreviewPages store(&book.Report);
  store.AddSourcePage(book.Page);
  book.FillPage(store, 1, 3);
  EXPECT_TRUE(store.BandExistsOnPage(book.Header));
  EXPECT_TRUE(store.BandExistsOnPage(book.Data));
  TktxPageFooter footer(nullptr);
  EXPECT_FALSE(store.BandExistsOnPage(&footer));
  EXPECT_EQ(160, store.GetLastY(0));  // the third row ends at 140 + 20
  EXPECT_EQ(160, store.GetLastY(0.0005));
  EXPECT_EQ(60, store.GetLastY(300));  // only the page header counts
}

TEST(PreviewPages, UniqueAliases) {
  TktxDictionary dictionary;
  EXPECT_EQ("m1", dictionary.CreateUniqueName("m"));
  for (Integer i = 1; i <= 100; ++i)
    dictionary.Add("m" + IntToStr(i), "Page0.Memo" + IntToStr(i), nullptr);
  EXPECT_EQ("m101", dictionary.CreateUniqueName("m"));
  EXPECT_EQ("b1", dictionary.CreateUniqueName("b"));
  EXPECT_EQ("Page0.Memo7", dictionary.GetSourceName("M7"));
  EXPECT_EQ("", dictionary.GetSourceName("x1"));
  // A damaged file's second spelling of an alias takes its place.
  dictionary.Add("M7", "Page1.Memo7", nullptr);
  EXPECT_EQ("Page1.Memo7", dictionary.GetSourceName("m7"));
  EXPECT_EQ("Page1.Memo7", dictionary.GetSourceName("M7"));
}

// New aliases are the ones a plain scan of the taken numbers finds, however
// the numbers were taken between the requests: new ones, gaps filled later,
// far ones, other spellings of a number.
TEST(PreviewPages, UniqueAliasesFollowEveryTakenNumber) {
  TktxDictionary dictionary;
  std::set<Integer> taken;
  auto expected = [&taken] {
    Integer n = 10000;
    while (n > 1 && !taken.contains(n))
      n /= 2;
    while (taken.contains(n))
      ++n;
    return "m" + IntToStr(n);
  };
  uint32_t seed = 12345;
  for (Integer step = 0; step < 600; ++step) {
    seed = seed * 1103515245u + 12345u;
    const uint32_t pick = (seed >> 8) % 10;
    if (pick < 5) {
      const AnsiString alias = dictionary.AddUnique("m", "", nullptr);
      taken.insert(StrToInt(alias.substr(1)));
    } else {
      // Far numbers, near ones, and a number spelled "M".
      const Integer n =
          pick == 9 ? Integer((seed >> 12) % 12000) + 1 : Integer((seed >> 12) % 260) + 1;
      dictionary.Add((pick == 8 ? "M" : "m") + IntToStr(n), "", nullptr);
      taken.insert(n);
    }
    ASSERT_EQ(expected(), dictionary.CreateUniqueName("m")) << "after step " << step;
  }
}

TEST(PreviewPages, AnchorsAndOutline) {
  TBookTemplate book;
  TktxPreviewPages store(&book.Report);
  store.AddSourcePage(book.Page);
  EXPECT_EQ(1, store.GetAnchorPage("Итоги"_a));
  book.FillPage(store, 1, 1);
  store.AddAnchor("Начало"_a);
  store.Outline->AddItem("Первый квартал"_a, 0);
  store.Outline->AddItem("Январь"_a, 100);
  store.Outline->LevelUp();
  const Integer mark = store.Outline->GetCurPosition();
  const Integer anchorMark = store.GetLastAnchorIndex();
  book.FillPage(store, 2, 1);
  book.FillPage(store, 3, 1);
  store.AddAnchor("Итоги \"года\""_a);
  store.Outline->AddItem("Февраль"_a, 300);
  store.Outline->LevelUp();
  store.Outline->LevelUp();
  EXPECT_EQ(1, store.GetAnchorPage("начало"_a));
  EXPECT_EQ(3, store.GetAnchorPage("ИТОГИ \"ГОДА\""_a));

  // The rows after the marks move to the next page at a new top.
  store.ShiftAnchors(anchorMark, 40);
  EXPECT_EQ(4, store.GetAnchorPage("Итоги \"года\""_a));
  store.Outline->LevelDown(0);
  store.Outline->ShiftItems(mark, 20);
  AnsiString text;
  Integer page = -1, top = -1;
  store.Outline->GetItem(1, text, page, top);
  EXPECT_EQ("Февраль"_a, text);
  EXPECT_EQ(3, page);
  EXPECT_EQ(20, top);
  store.Outline->GetItem(0, text, page, top);
  EXPECT_EQ(0, page);
  EXPECT_EQ(100, top);
  store.Outline->LevelRoot();
  EXPECT_EQ(1, store.Outline->GetCount());
}

TEST(PreviewPages, LogicalPageNumbersRestartPerRun) {
  TBookTemplate book;
  TktxPreviewPages store(&book.Report);
  store.AddSourcePage(book.Page);
  for (Integer i = 0; i < 5; ++i) {
    store.AddPage(book.Page);
    if (i == 1)
      store.EndLogicalPageRun();  // pages 3 to 5 are a new run
  }
  store.EndLogicalPageRun();
  const struct { Integer N, T; } expected[] = {{1, 2}, {2, 2}, {1, 3}, {2, 3}, {3, 3}};
  for (Integer i = 0; i < 5; ++i) {
    store.CurPage = i;
    EXPECT_EQ(expected[i].N, store.GetLogicalPageNo()) << i;
    EXPECT_EQ(expected[i].T, store.GetLogicalTotalPages()) << i;
  }
}

TEST(PreviewPages, DiscardedPassLeavesWhatCameBefore) {
  TBookTemplate book;
  TktxPreviewPages store(&book.Report);
  store.AddSourcePage(book.Page);
  book.FillPage(store, 1, 2);
  store.Outline->AddItem("Январь"_a, 0);
  store.MarkPassStart();
  store.AddObject(book.Data);
  store.Outline->AddItem("Февраль"_a, 10);  // the outline's level is inside the pass
  book.FillPage(store, 3, 2);
  book.FillPage(store, 5, 2);
  store.DiscardPassPages();
  EXPECT_EQ(1, store.GetCount());
  EXPECT_EQ(0, store.CurPage);
  EXPECT_EQ(3u, store.GetPage(0)->Objects().size());
  EXPECT_EQ(1, store.Outline->GetCount());
  store.Outline->AddItem("Март"_a, 20);  // no dangling level
  store.Outline->LevelRoot();
  EXPECT_EQ(2, store.Outline->GetCount());
}

TEST(PreviewPages, EachRunRebuildsFromItsOwnSourceCopies) {
  TBookTemplate book;
  TktxPreviewPages store(&book.Report);
  // The source copies of a run go with the next run's Clear; the new ones,
  // with other texts, may come back at the same addresses.
  for (Integer run = 0; run < 3; ++run) {
    store.Clear();
    book.Amount->Font()->SetSize(8 + run);
    book.Amount->HAlign = run == 1 ? haRight : haLeft;
    store.AddSourcePage(book.Page);
    book.FillPage(store, 1, 3);
    TktxReportPage* page = store.GetPage(0);
    ASSERT_EQ(4u, page->Objects().size());
    EXPECT_EQ(8 + run, MemoAt(page, 3, 2)->Font()->Size()) << "run " << run;
    EXPECT_EQ(run == 1 ? haRight : haLeft, MemoAt(page, 3, 2)->HAlign) << "run " << run;
    EXPECT_EQ(u"3000,50", MemoAt(page, 3, 2)->Memo()->Strings(0));
  }
}
