/*
 * Runs a report of 25 table rows through the engine into a real page store, then checks what the
 * store holds, draws and reloads. The fixture builds the data and bands, and the test reads the
 * finished pages back by object name. A recording canvas shows which texts reach the drawing, and
 * a second store filled from a stream is compared with the first page by page.
 */
#include <gtest/gtest.h>

#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxPreviewPages.h"
#include "tests/report/engine/EngineSupport.h"

namespace {

// A canvas over a bitmap that notes the texts drawn on it.
class TTextCanvas : public TBitmapCanvas {
 public:
  explicit TTextCanvas(TBitmap* bitmap) : TBitmapCanvas(bitmap) {}
  // Detaches while this class is still whole; a virtual call made from the base destructor would
  // no longer reach TextRecorded.
  ~TTextCanvas() override { Detach(); }
  WideString Drawn;

 protected:
  void TextRecorded(TPoint, const WideString& text, const std::vector<Integer>&, const TRect*,
                    Cardinal) override {
    // The separator keeps a search from matching across two neighbouring texts.
    Drawn += text + u"|";
  }
};

// The book run by the engine into the real store: a page header, rows of
// entries whose contents wrap, and a page footer with the sheet count.
class PreparedBook : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    Report.SetPreviewPages(std::make_unique<TktxPreviewPages>(&Report));
    Pages = nullptr;
    // A borrowed pointer: the report was handed ownership of the store just above.
    Store = static_cast<TktxPreviewPages*>(Report.PreviewPages());
    // A low page makes the 25 rows spill over, which the test needs for its minimum of two pages.
    Page->SetPaperHeight(120);
    TTableData table{{"Nmr"_a, "Содержание"_a, "Сумма"_a}, {}};
    for (Integer i = 1; i <= 25; ++i)
      table.Rows.push_back(
          {Variant(i),
           Variant("Оплата по договору поставки № "_a + IntToStr(i) +
                   (i % 4 == 0 ? " с учётом возврата товара ненадлежащего качества"_a : "")),
           Variant(1000.5 * i)});
    TktxUserDataSet* book = AddData("Книга"_a, table);
    AddText(AddBand<TktxPageHeader>("PageHead", 0, 20), "Head", "Книга учёта доходов и расходов", 0,
            18, 0, 400);
    auto* rows = AddBand<TktxMasterData>("Rows", 30, 20);
    rows->SetDataSet(book);
    rows->Stretched = true;
    AddText(rows, "Nmr", "[Книга.\"Nmr\"]", 0, 18, 0, 30);
    TktxMemoView* content = AddText(rows, "Content", "[Книга.\"Содержание\"]", 0, 18, 30, 200);
    content->StretchMode = smActualHeight;
    AddText(rows, "Sum", "[Книга.\"Сумма\" #n%2,2f]", 0, 18, 230, 100)->HAlign = haRight;
    AddText(AddBand<TktxPageFooter>("PageFoot", 300, 20), "Sheet", "Лист [Page#] из [TotalPages#]");
  }

  // The texts of the objects named name on page index, in order.
  std::vector<WideString> Texts(TktxPreviewPages& store, Integer index, const char* name) {
    // The cast below is unchecked, so name must belong to a memo, as those set up in SetUp do.
    std::vector<WideString> texts;
    for (TktxComponent* obj : store.GetPage(index)->AllObjects())
      if (obj->Name() == name)
        texts.push_back(static_cast<TktxMemoView*>(obj)->Text());
    return texts;
  }

  TktxPreviewPages* Store = nullptr;
};

}  // namespace

TEST_F(PreparedBook, RunFillsTheStoreThatDrawsSavesAndLoads) {
  ASSERT_TRUE(Run()) << ErrorsText();
  const Integer count = Store->GetCount();
  // Stops here on a single page, as the rest is meant to cover a book that breaks across pages.
  ASSERT_GE(count, 2);
  EXPECT_EQ(u"Книга учёта доходов и расходов\r\n", Texts(*Store, 0, "Head").at(0));
  EXPECT_EQ(u"1\r\n", Texts(*Store, 0, "Nmr").at(0));
  EXPECT_EQ(u"1000,50\r\n", Texts(*Store, 0, "Sum").at(0));
  // Every row arrived once and whole.
  Integer rows = 0;
  // Counts number cells over all pages: a row lost at a page break would give 24, a repeated one
  // 26.
  for (Integer i = 0; i < count; ++i)
    rows += Integer(Texts(*Store, i, "Nmr").size());
  EXPECT_EQ(25, rows);
  // Long contents grew with their rows.
  TktxComponent* fourth = nullptr;
  // The space after the 4 matters: only lengthened texts go on after the number, and "№ 14 " or "№
  // 24 " does not match.
  for (TktxComponent* obj : Store->GetPage(0)->AllObjects())
    if (obj->Name() == "Content" &&
        static_cast<TktxMemoView*>(obj)->Text().find(u"№ 4 ") != WideString::npos)
      fourth = obj;
  ASSERT_NE(nullptr, fourth);
  EXPECT_GT(fourth->Height(), 30);

  TBitmap bitmap(800, 500);
  TTextCanvas canvas(&bitmap);
  // Draws the last page, whose footer must show the final page count in place of TotalPages.
  Store->DrawPage(count - 1, &canvas, 1, 1, 0, 0);
  EXPECT_NE(WideString::npos, canvas.Drawn.find(u"из " + AnsiToWide(IntToStr(count))))
      << WideToAnsi(canvas.Drawn);

  TMemoryStream file;
  Store->SaveToStream(&file);
  // Writing left the position at the end, so it is rewound before loading.
  file.SetPosition(0);
  TktxReport other(nullptr);
  TktxPreviewPages loaded(&other);
  loaded.LoadFromStream(&file);
  ASSERT_EQ(count, loaded.GetCount());
  for (Integer i = 0; i < count; ++i)
    EXPECT_EQ(Texts(*Store, i, "Content"), Texts(loaded, i, "Content")) << i;
}
