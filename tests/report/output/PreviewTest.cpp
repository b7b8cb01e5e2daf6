#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Registry.h"
#include "platform/runtime/SysUtils.h"
#include "platform/runtime/TypInfo.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edits.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WidgetBridge.h"
#include "report/output/ktxPreview.h"
#include "report/output/ktxPreviewControls.h"
#include "report/output/ktxSearchDialog.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/platform/ui/UiTestControls.h"
#include "tests/report/output/OwnPrinters.h"
#include "tests/report/output/PDFExportSupport.h"
#include "tests/support/OnScreen.h"
#include "tests/support/StreamTable.h"

namespace {

// A store of A4 pages, each showing its title and a total line; it records
// the clicks it gets.
class TTextPages : public TOutlineOnlyPages {
 public:
  explicit TTextPages(Integer count,
                      std::vector<TTestOutline::TEntry> outline = {{0, "Раздел"_a, 1, 100}})
      : TOutlineOnlyPages(count, std::make_unique<TTestOutline>(std::move(outline))) {
    for (Integer i = 0; i < count; ++i)
      FPages.push_back(MakeA4Page());
  }
  // Pages prepared so far: a run makes them one after the other.
  Integer GetCount() override { return std::min(Integer(FPages.size()), Prepared); }
  Integer Prepared = 1 << 30;
  TktxReportPage* GetPage(Integer index) override {
    return index >= 0 && index < GetCount() ? FPages[size_t(index)].get() : nullptr;
  }
  TPoint GetPageSize(Integer index) override {
    return index >= 0 && index < GetCount() ? TPoint{794, 1123} : TPoint{0, 0};
  }
  void DrawPage(Integer index, TCanvas* canvas, Extended, Extended, Extended offsetX,
                Extended offsetY) override {
    canvas->Font()->SetName("Arial");
    canvas->Font()->SetSize(10);
    canvas->TextOut(Integer(offsetX) + 40, Integer(offsetY) + 40,
                    "Страница "_a + IntToStr(index + 1));
    canvas->TextOut(Integer(offsetX) + 40, Integer(offsetY) + 80, "Итого за квартал"_a);
  }
  void DeletePage(Integer index) override {
    if (GetCount() > 1)
      FPages.erase(FPages.begin() + index);
  }
  // The page's title is a link: the hand points at it.
  void MouseOverPage(Integer index, Integer x, Integer y, TMouseButton, TShiftState, Extended zoom,
                     Extended offsetX, Extended offsetY, bool click, TCursor& cursor,
                     bool doubleClick) override {
    if (click)
      Clicks.push_back({index, doubleClick});
    else if (index >= 0 && y - offsetY >= 30 * zoom && y - offsetY < 60 * zoom &&
             x - offsetX >= 40 * zoom && x - offsetX < 200 * zoom)
      cursor = crHandPoint;
  }
  std::vector<std::pair<Integer, bool>> Clicks;

 private:
  std::vector<std::unique_ptr<TktxReportPage>> FPages;
};

// A preview on a shown form, bound to a store.
struct TShownPreview {
  explicit TShownPreview(TktxCustomPreviewPages* pages) {
    Form.reset(TCustomForm::Create<TForm>(nullptr));
    Form->SetBounds(0, 0, 900, 700);
    Preview = new TktxPreview(Form.get());
    Preview->SetParent(Form.get());
    Preview->SetAlign(alClient);
    Form->Show();
    Preview->PreviewPages = pages;
    Preview->Init();
    Application->ProcessMessages();
  }
  std::unique_ptr<TForm> Form;
  TktxPreview* Preview;
};

}  // namespace

TEST(PreviewPageList, RowsAreCentredTenPixelsApart) {
  TktxPageList list;
  for (int i = 0; i < 3; ++i)
    list.AddPage(200, 300, 1);
  list.CalcBounds(500);
  EXPECT_EQ(55, list.Items(0).Left);
  EXPECT_EQ(265, list.Items(1).Left);
  EXPECT_EQ(10, list.Items(0).Top);
  EXPECT_EQ(160, list.Items(2).Left);
  EXPECT_EQ(320, list.Items(2).Top);
  EXPECT_EQ(420, list.MaxWidth);
  EXPECT_EQ(TPoint(420, 620), list.GetMaxBounds());

  TktxPageList wide;
  wide.AddPage(794, 1123, 1);
  wide.CalcBounds(300);
  EXPECT_EQ(10, wide.Items(0).Left);
  const TRect placeholder = wide.GetPageBounds(-1, 1000, 0.5, false);
  EXPECT_EQ(TRect(302, 5, 699, 567), placeholder);
  EXPECT_EQ(300 - 794 - 10, wide.GetPageBounds(0, 300, 1, true).Left);
}

TEST(PreviewPageList, FindPageByOffsetAndPoint) {
  TktxPageList column;  // one page a row: tops 10, 1143, 2276, 3409
  TktxPageList rows;    // two pages a row
  for (int i = 0; i < 4; ++i) {
    column.AddPage(200, 1123, 1);
    rows.AddPage(200, 1123, 1);
  }
  column.CalcBounds(250);
  rows.CalcBounds(500);
  const struct {
    const TktxPageList* List;
    Integer OffsetY, X, Page;
  } cases[] = {{&column, 0, 0, 0},    {&column, 917, 0, 0},  {&column, 918, 0, 1},
               {&column, 5000, 0, 3}, {&rows, 0, 0, 1},      {&rows, 20, 300, 1},
               {&rows, 20, 60, 0},    {&rows, 1150, 100, 2}, {&rows, 20, 5, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(c.Page, c.List->FindPage(c.OffsetY, c.X)) << c.OffsetY << " " << c.X;
  TktxPageList small;
  small.AddPage(20, 20, 1);
  small.CalcBounds(100);
  EXPECT_EQ(-1, small.FindPage(5, 0));
}

TEST(PreviewControls, ScrollPositionsStayInRange) {
  struct TCounting : TktxScrollWin {
    using TktxScrollWin::TktxScrollWin;
    void VertPositionChanged() override { ++Changes; }
    Integer Changes = 0;
  } win(nullptr);
  win.SetVertRange(100);
  win.SetVertPage(20);
  win.SetVertPosition(-5);
  EXPECT_EQ(0, win.VertPosition());
  win.SetVertPosition(30);
  win.SetVertPosition(30);
  EXPECT_EQ(1, win.Changes);
  win.SetVertPosition(500);
  EXPECT_EQ(80, win.VertPosition());
  win.SetVertPage(120);
  win.SetVertPosition(10);
  EXPECT_EQ(0, win.VertPosition());
}

TEST(PreviewControls, MixColors) {
  EXPECT_EQ(RGB(0, 0, 0), ktxMixColors(clWhite, clBlack, 0));
  // From 100 on the percentage is per mille: 100 gives a tenth.
  EXPECT_EQ(RGB(26, 26, 26), ktxMixColors(clWhite, clBlack, 100));
  EXPECT_EQ(RGB(77, 0, 179), ktxMixColors(RGB(255, 0, 0), RGB(0, 0, 255), 30));
}

TEST(Preview, ZoomByValueModeAndWheel) {
  TTextPages pages(3);
  TShownPreview shown(&pages);
  TktxPreview* preview = shown.Preview;
  preview->SetZoomMode(zmPageWidth);
  const Extended width = preview->Workspace()->Width() - GetSystemMetrics(SM_CXVSCROLL) - 26;
  EXPECT_NEAR(width / 794, preview->Zoom(), 1e-9);
  preview->SetZoom(0.1);
  EXPECT_EQ(0.25L, preview->Zoom());
  EXPECT_EQ(zmDefault, preview->ZoomMode());
  const struct {
    Extended From;
    Integer Delta;
    Extended To;
  } wheel[] = {{0.35, -120, 0.3}, {0.3, -120, 0.3}, {1.0, 120, 1.1}, {1.0, 360, 1.1}};
  for (const auto& c : wheel) {
    preview->SetZoom(c.From);
    preview->MouseWheelScroll(c.Delta, false, true);
    EXPECT_NEAR(c.To, preview->Zoom(), 1e-9) << c.From << " " << c.Delta;
  }
  preview->SetZoom(1);
  EXPECT_EQ(Integer(std::lround(1123 * 1.0)), preview->Workspace()->PageList().Items(0).Height);
  preview->Workspace()->SetVertPosition(100);
  preview->MouseWheelScroll(120, false, false);
  EXPECT_EQ(80, preview->Workspace()->VertPosition());
  preview->MouseWheelScroll(0, false, false);
  EXPECT_EQ(80, preview->Workspace()->VertPosition());
}

TEST(Preview, PagingScrollsAndReports) {
  TTextPages pages(3);
  TShownPreview shown(&pages);
  TktxPreview* preview = shown.Preview;
  std::vector<Integer> changes;
  preview->OnPageChanged = [&](TObject*, Integer pageNo) { changes.push_back(pageNo); };
  preview->Last();
  EXPECT_EQ(3, preview->PageNo());
  EXPECT_EQ(preview->Workspace()->PageBounds(2).Top - 10, preview->Workspace()->VertPosition());
  // Next on the last page keeps it and still reports it.
  changes.clear();
  preview->Next();
  EXPECT_EQ(3, preview->PageNo());
  EXPECT_EQ((std::vector<Integer>{3}), changes);
  preview->First();
  preview->Prior();
  EXPECT_EQ(1, preview->PageNo());
  EXPECT_EQ(0, preview->Workspace()->VertPosition());
  EXPECT_EQ(1, changes.back());
  // Scrolling the page area makes the page in view current.
  preview->Workspace()->SetVertPosition(preview->Workspace()->PageBounds(1).Top);
  EXPECT_EQ(2, preview->PageNo());
  // Keys: End, Ctrl+Page Up.
  preview->Perform(WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(3, preview->PageNo());
  // Deleting the last page while it is current goes to the new last page.
  preview->DeletePage();
  EXPECT_EQ(2, preview->PageNo());
  EXPECT_EQ(2, preview->Workspace()->PageList().Count());
}

TEST(Preview, OutlineNodesPositionTheView) {
  TTextPages pages(3, {{0, "Раздел I"_a, 0, 0}, {1, "Доходы"_a, 1, 100}, {0, "Итоги"_a, 2, 0}});
  TShownPreview shown(&pages);
  TktxPreview* preview = shown.Preview;
  TTreeNodes* nodes = preview->OutlineTree()->Items();
  ASSERT_EQ(3, nodes->Count());
  TTreeNode* first = nodes->GetFirstNode();
  EXPECT_EQ("Раздел I"_a, first->Text());
  ASSERT_EQ(1, first->Count());
  EXPECT_EQ(2, first->Item(0)->ImageIndex());
  EXPECT_EQ(100, first->Item(0)->StateIndex());
  preview->OutlineTree()->SetSelected(first->Item(0));
  preview->OutlineTree()->Click();
  EXPECT_EQ(2, preview->PageNo());
}

TEST(Preview, FindGoesFromHitToHitAndReportsTheEnd) {
  TTextPages pages(2);
  TShownPreview shown(&pages);
  TktxPreview* preview = shown.Preview;
  LastSearchText() = "";
  preview->Workspace()->SetFocus();
  // Ctrl+F asks for the text: typed in Cyrillic lower case, from the top,
  // any case; Enter finds it.
  auto watcher = std::make_unique<ModalWatcher<TktxSearchDialog>>([&](TktxSearchDialog* dialog) {
    EXPECT_EQ(GetFocus(), dialog->TextE->Handle()) << "the text box has no keyboard";
    UserType("итого"_a);
    if (!dialog->TopCB->Checked())
      UserClick(dialog->TopCB, 4, 4);
    EXPECT_TRUE(dialog->TopCB->Checked());
    UserKey(Qt::Key_Return);
  });
  UserKey(Qt::Key_F, Qt::ControlModifier);
  ASSERT_EQ(1, watcher->Count()) << "Ctrl+F showed no search dialog";
  watcher.reset();
  const TktxPreviewSearch& search = PreviewSearch();
  ASSERT_TRUE(search.Found);
  EXPECT_EQ(0, search.LastFoundPage);
  EXPECT_EQ(1, search.LastFoundRecord);
  EXPECT_LT(search.Hit.Left, search.Hit.Right);
  UserKey(Qt::Key_F3);
  EXPECT_TRUE(search.Found);
  EXPECT_EQ(1, search.LastFoundPage);
  AnswerNextDialog({mrOk});
  UserKey(Qt::Key_F3);
  EXPECT_FALSE(search.Found);
  EXPECT_EQ("Текст не найден"_a, LastShownDialog().Text);

  // The second time the box holds the text found, all of it selected: what
  // is typed replaces it; Esc keeps the text found for the third time.
  AnsiString inBox, typed;
  ModalWatcher<TktxSearchDialog> again([&](TktxSearchDialog* dialog) {
    inBox = dialog->TextE->Text();
    if (!typed.empty())
      return UserKey(Qt::Key_Escape);
    UserType("квартал"_a);
    typed = dialog->TextE->Text();
    UserKey(Qt::Key_Escape);
  });
  UserKey(Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ("итого"_a, inBox) << "the search box forgot the text found";
  EXPECT_EQ("квартал"_a, typed) << "the text found was not selected for typing over";
  UserKey(Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(2, again.Count());
  EXPECT_EQ("итого"_a, inBox) << "a cancelled search changed the text kept";
}

TEST(Preview, SeveralPreviewsKeepTheirOwnPages) {
  TTextPages first(4), second(2);
  TShownPreview a(&first), b(&second);
  a.Preview->Last();
  b.Preview->SetZoom(0.5);
  EXPECT_EQ(4, a.Preview->PageNo());
  EXPECT_EQ(1, b.Preview->PageNo());
  EXPECT_EQ(1, a.Preview->Zoom());
  EXPECT_EQ(2, b.Preview->Workspace()->PageList().Count());
  // A click in the main view reaches the store as a click, then a double
  // click; the third is a click again.
  TDateTime now = 46000;
  SetNowSource([&] { return now; });
  TktxPreviewWorkspace* view = b.Preview->Workspace();
  const TRect page = view->PageBounds(0);
  for (int i = 0; i < 3; ++i) {
    SystemClientClick(view->Handle(), page.Left + 50, page.Top + 50);
    Application->ProcessMessages();
    now += 0.1 / 86400;
  }
  SetNowSource(nullptr);
  EXPECT_EQ((std::vector<std::pair<Integer, bool>>{{0, false}, {0, true}, {0, false}}),
            second.Clicks);
  EXPECT_TRUE(first.Clicks.empty());
}

TEST(Preview, PaintsPagesOnTheBackground) {
  TTextPages pages(2);
  TShownPreview shown(&pages);
  TktxPreviewWorkspace* view = shown.Preview->Workspace();
  const QImage image = view->Handle()->grab().toImage();
  const TRect page = view->PageBounds(0);
  EXPECT_EQ(QColor(Qt::white).rgb(), image.pixel(page.Left + 5, page.Top + 300));
  EXPECT_EQ(QColor(128, 128, 128).rgb(), image.pixel(2, page.Top + 300));
}

namespace {

// Chooses an item as the closing list does.
struct TTestFontBox : TktxFontComboBox {
  using TktxFontComboBox::TktxFontComboBox;
  void Choose(Integer index) {
    SetItemIndex(index);
    CloseUp();
  }
};

// The registry stand-in in a folder of the test's own.
class RegistryFolder {
 public:
  RegistryFolder() {
    if (const char* old = std::getenv("XDG_CONFIG_HOME"))
      FOld = old;
    setenv("XDG_CONFIG_HOME", FDir.path().toUtf8().constData(), 1);
  }
  ~RegistryFolder() {
    if (FOld.empty())
      unsetenv("XDG_CONFIG_HOME");
    else
      setenv("XDG_CONFIG_HOME", FOld.c_str(), 1);
  }

 private:
  QTemporaryDir FDir;
  std::string FOld;
};

}  // namespace

TEST(PreviewControls, FontBoxKeepsFiveRecentFonts) {
  RegistryFolder registry;
  TTestFontBox box(nullptr);
  box.RebuildList();
  const Integer fonts = box.Items()->Count();
  ASSERT_GE(fonts, 7);
  EXPECT_EQ(-1, box.MRUIndex());
  std::vector<AnsiString> chosen;
  for (Integer k = 1; k <= 6; ++k) {
    const Integer index = box.MRUIndex() + 1 + k;
    chosen.push_back(box.Items()->Strings(index));
    box.Choose(index);
    EXPECT_EQ(chosen.back(), box.Text());
  }
  EXPECT_EQ(4, box.MRUIndex());
  EXPECT_EQ(fonts + 5, box.Items()->Count());
  for (Integer n = 0; n < 5; ++n)
    EXPECT_EQ(chosen[size_t(5 - n)], box.Items()->Strings(n)) << n;
  // A recent font chosen again moves to the top; the block does not grow.
  box.Choose(3);
  EXPECT_EQ(chosen[2], box.Items()->Strings(0));
  EXPECT_EQ(4, box.MRUIndex());
  EXPECT_EQ(fonts + 5, box.Items()->Count());
  box.Choose(0);
  EXPECT_EQ(chosen[2], box.Items()->Strings(0));

  // Another box reads the same recent fonts back.
  TTestFontBox again(nullptr);
  again.RebuildList();
  EXPECT_EQ(4, again.MRUIndex());
  for (Integer n = 0; n < 5; ++n)
    EXPECT_EQ(box.Items()->Strings(n), again.Items()->Strings(n)) << n;
}

TEST(Preview, RunLaysOutTheFirstFiftyPagesThenAll) {
  TTextPages pages(120);
  TShownPreview shown(&pages);
  TktxPreview* preview = shown.Preview;
  pages.Prepared = 0;
  preview->ReportProgressStart(nullptr, ptRunning, 0);
  EXPECT_TRUE(preview->Running());
  // Commands that read or change the whole store wait for the run.
  preview->DeletePage();
  pages.Prepared = 1000;
  EXPECT_EQ(120, pages.GetCount());
  pages.Prepared = 0;
  for (Integer i = 0; i < 120; ++i) {
    pages.Prepared = i + 1;
    preview->ReportProgress(nullptr, ptRunning, i);
  }
  EXPECT_EQ(50, preview->Workspace()->PageList().Count());
  EXPECT_EQ(0, preview->Thumbnail()->PageList().Count());
  preview->ReportProgressStop(nullptr, ptRunning, 0);
  EXPECT_FALSE(preview->Running());
  EXPECT_EQ(120, preview->Workspace()->PageList().Count());
  EXPECT_EQ(120, preview->Thumbnail()->PageList().Count());
}

namespace {

QImage Rendered(TWinControl* control) {
  HWND handle = control->Handle();
  Application->ProcessMessages();
  handle->PaintNow();
  return handle->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QRgb Rgb(TColor color) {
  const TColor c = ColorToRGB(color);
  return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

}  // namespace

// The zoom box's flat look: a button-face frame and button at rest; with
// the focus a highlight frame and the button 30 % highlight; disabled a
// button-shadow frame; the edit between the frame and the narrow button.
TEST(PreviewControls, FlatComboBoxPaintsItsStates) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 100);
  auto* box = new TktxComboBox(&form);
  box->SetParent(&form);
  box->SetBounds(10, 10, 100, 21);
  box->Items()->Add("100%");
  box->SetItemIndex(0);
  auto* other = new TktxComboBox(&form);
  other->SetParent(&form);
  other->SetBounds(10, 50, 100, 21);
  form.Show();
  other->SetFocus();
  const Integer buttonX = 100 - TktxCustomComboBox::kButtonWidth;  // inside the button
  QImage image = Rendered(box);
  const int dpr = int(image.devicePixelRatio());
  EXPECT_EQ(Rgb(clBtnFace), image.pixel(0, 0));
  EXPECT_EQ(Rgb(clBtnFace), image.pixel(buttonX * dpr, 10 * dpr));
  EXPECT_EQ(TRect(3, 3, 100 - 11 - 8 + 3, 18), box->EditPart()->BoundsRect());

  box->SetFocus();
  image = Rendered(box);
  EXPECT_EQ(Rgb(clHighlight), image.pixel(0, 0));
  EXPECT_EQ(Rgb(ktxMixColors(clHighlight, clWindow, 30)), image.pixel(buttonX * dpr, 10 * dpr));

  other->SetFocus();
  box->SetEnabled(false);
  image = Rendered(box);
  EXPECT_EQ(Rgb(clBtnShadow), image.pixel(0, 0));
  EXPECT_EQ(Rgb(clBtnFace), image.pixel(buttonX * dpr, 10 * dpr));
  // The item height follows the font.
  box->Font()->SetSize(14);
  EXPECT_EQ(FontCacheOf(*box->Font()).Height(), box->ItemHeight());
}

namespace {

// Whether the picture of a resource stands in the image at (x, y) as drawn
// transparently: its own pixels there, the background where it has the
// mask colour of its bottom-left corner.
testing::AssertionResult GlyphAt(const QImage& image, const char* resource, int x, int y,
                                 QRgb background) {
  const QImage glyph =
      QImage(QString(":/report/") + resource).convertToFormat(QImage::Format_RGB32);
  if (glyph.isNull())
    return testing::AssertionFailure() << "no picture " << resource;
  const QRgb mask = glyph.pixel(0, glyph.height() - 1);
  for (int gy = 0; gy < glyph.height(); ++gy)
    for (int gx = 0; gx < glyph.width(); ++gx) {
      const QRgb expected = glyph.pixel(gx, gy) == mask ? background : glyph.pixel(gx, gy);
      if (image.pixel(x + gx, y + gy) != expected)
        return testing::AssertionFailure()
               << QColor(image.pixel(x + gx, y + gy)).name().toStdString() << " instead of "
               << QColor(expected).name().toStdString() << " at " << x + gx << "," << y + gy;
    }
  return testing::AssertionSuccess();
}

}  // namespace

// Opened with F4, the list shows each name after the glyph of its kind (a
// recent font kept as a device font shows the device glyph) and a line in
// the button-shadow colour under the recent fonts; the sample window opens
// beside the box and follows the highlighted name; the edit's image area
// shows the glyph of the current font. The fonts are named ones the setup
// installs, and no printer adds fonts of its own.
TEST(PreviewControls, FontBoxDrawsGlyphsTheLineAndTheSample) {
  RegistryFolder registry;
  OwnPrinters printers({}, "");
  {
    TRegistry keys;
    ASSERT_TRUE(keys.OpenKey("\\Software\\FontBoxTest", true));
    keys.WriteString("Font0", "DejaVu Sans");
    keys.WriteInteger("FontType0", 2);
  }
  TForm form(nullptr);
  form.SetBounds(0, 0, 400, 400);
  auto* box = new TTestFontBox(&form);
  box->SetParent(&form);
  box->SetBounds(10, 10, 150, 21);
  box->SetMRURegKey("\\Software\\FontBoxTest");
  form.Show();
  box->RebuildList();
  // A second recent font, a TrueType one, on top of the device one.
  const AnsiString chosen = "Liberation Sans";
  box->Choose(box->Items()->IndexOf(chosen));
  ASSERT_EQ(1, box->MRUIndex());
  ASSERT_EQ(chosen, box->Items()->Strings(0));
  box->SetFocus();
  PressKey(VK_F4);
  ASSERT_TRUE(box->DroppedDown());

  // The list's selection moved to the first item; the sample shows it,
  // right of the box's bottom-right corner.
  TComboListBox* list = box->ListPart();
  QImage image = Rendered(list);
  EXPECT_EQ(0, list->ItemIndex());
  EXPECT_TRUE(box->Sample()->Visible());
  EXPECT_EQ(chosen, box->Sample()->Panel()->Caption());
  TRect boxRect, sampleRect;
  GetWindowRect(box->Handle(), boxRect);
  GetWindowRect(box->Sample()->Handle(), sampleRect);
  EXPECT_EQ(boxRect.Right + 1, sampleRect.Left);
  EXPECT_EQ(boxRect.Bottom, sampleRect.Top);

  const int dpr = int(image.devicePixelRatio());
  ASSERT_EQ(1, dpr);
  const Integer height = list->ItemHeight();
  ASSERT_GE(height, 13);
  const auto glyphTop = [&](Integer index) {
    return list->ItemRect(index).Top + (height - 12) / 2;
  };
  const QRgb window = Rgb(clWindow);
  // Item 2, the first of the alphabetical list: no line.
  const TRect first = list->ItemRect(2);
  EXPECT_EQ(window, image.pixel(first.Right - 4, first.Bottom - 1));
  // The older recent font, kept as a device font, and the line under it.
  const TRect last = list->ItemRect(1);
  EXPECT_TRUE(GlyphAt(image, "KTXDEVICE_FNT", last.Left + 1, glyphTop(1), window));
  for (const int x : {int(last.Left) + 1, int(last.Right) / 2, int(last.Right) - 4})
    EXPECT_EQ(Rgb(clBtnShadow), image.pixel(x, last.Bottom - 1)) << x;

  // Down highlights the next name, its glyph on the highlight colour, and
  // the sample follows.
  PressKey(VK_DOWN);
  image = Rendered(list);
  EXPECT_TRUE(GlyphAt(image, "KTXDEVICE_FNT", last.Left + 1, glyphTop(1), Rgb(clHighlight)));
  EXPECT_EQ(box->Items()->Strings(1), box->Sample()->Panel()->Caption());
  EXPECT_EQ(box->Items()->Strings(1), box->Sample()->Panel()->Font()->Name());
  // The chosen font in the alphabetical list, scrolled into the second row:
  // the TrueType glyph.
  Integer listed = box->MRUIndex() + 1;
  while (listed < box->Items()->Count() && box->Items()->Strings(listed) != chosen)
    ++listed;
  ASSERT_LT(listed, box->Items()->Count());
  list->SetTopIndex(listed - 1);
  image = Rendered(list);
  EXPECT_TRUE(
      GlyphAt(image, "KTXTRUETYPE_FNT", list->ItemRect(listed).Left + 1, glyphTop(listed), window));

  // Esc closes the list and the sample; the edit shows the current font's
  // glyph in its image area.
  PressKey(VK_ESCAPE);
  EXPECT_FALSE(box->DroppedDown());
  EXPECT_FALSE(box->Sample()->Visible());
  image = Rendered(box);
  EXPECT_TRUE(GlyphAt(image, "KTXTRUETYPE_FNT", 3 + (16 - 12) / 2, 3 + (21 - 6 - 12) / 2, window));
}

// The system's font change rebuilds the list: a text that names no font
// any more selects the first item, and the rebuild fires no click.
TEST(PreviewControls, FontBoxRebuildsOnTheFontChange) {
  RegistryFolder registry;
  TTestFontBox box(nullptr);
  int clicks = 0;
  box.OnClick = [&clicks](TObject*) { ++clicks; };
  box.RebuildList();
  const Integer fonts = box.Items()->Count();
  box.SetText("Шрифт, которого нет"_a);
  Q_EMIT qGuiApp->fontDatabaseChanged();
  EXPECT_EQ(fonts, box.Items()->Count());
  EXPECT_EQ(0, box.ItemIndex());
  EXPECT_EQ(box.Items()->Strings(0), box.Text());
  // A font that is still there stays chosen.
  box.SetItemIndex(3);
  const AnsiString kept = box.Text();
  Q_EMIT qGuiApp->fontDatabaseChanged();
  EXPECT_EQ(kept, box.Text());
  EXPECT_EQ(0, clicks);
}

// The author picks fonts as the designer's font box offers them: the list
// opened by a click on the box's button, a name reached with Down and
// taken with Enter; the list opened with F4 and left with Esc; a name
// clicked in the list. The names taken go to the top in the order taken,
// the registry keeps them, and Esc takes nothing.
TEST(PreviewControls, FontsPickedFromTheListByKeysAndMouseBecomeRecent) {
  RegistryFolder registry;
  OwnPrinters printers({}, "");
  {
    // A recent font kept from before that is no longer installed.
    TRegistry keys;
    ASSERT_TRUE(keys.OpenKey("\\Software\\FontBoxTest", true));
    keys.WriteString("Font0", "Шрифт, которого нет"_a);
    keys.WriteInteger("FontType0", 4);
  }
  TForm form(nullptr);
  form.SetBounds(0, 0, 400, 400);
  auto* box = new TktxFontComboBox(&form);
  box->SetParent(&form);
  box->SetBounds(10, 10, 150, 21);
  box->SetMRURegKey("\\Software\\FontBoxTest");
  form.Show();
  box->RebuildList();
  box->SetItemIndex(0);
  ASSERT_EQ(-1, box->MRUIndex()) << "a font that is gone stayed among the recent ones";
  ASSERT_GE(box->Items()->Count(), 8);

  UserClick(box, box->Width() - 6, box->Height() / 2);
  ASSERT_TRUE(box->DroppedDown()) << "a click on the button did not open the list";
  for (int i = 0; i < 3; ++i)
    UserKey(Qt::Key_Down);
  const AnsiString third = box->Items()->Strings(3);
  UserKey(Qt::Key_Return);
  EXPECT_FALSE(box->DroppedDown());
  EXPECT_EQ(third, box->Text());
  EXPECT_EQ(0, box->MRUIndex()) << "the name taken with Enter did not become recent";
  EXPECT_EQ(third, box->Items()->Strings(0));

  UserKey(Qt::Key_F4);
  ASSERT_TRUE(box->DroppedDown()) << "F4 did not open the list";
  UserKey(Qt::Key_Down);
  UserKey(Qt::Key_Down);
  UserKey(Qt::Key_Escape);
  EXPECT_FALSE(box->DroppedDown());
  EXPECT_EQ(third, box->Text()) << "Esc took a name";
  EXPECT_EQ(0, box->MRUIndex());

  UserClick(box, box->Width() - 6, box->Height() / 2);
  ASSERT_TRUE(box->DroppedDown());
  TComboListBox* list = box->ListPart();
  const Integer clicked = 5;
  const AnsiString name = box->Items()->Strings(clicked);
  list->SetTopIndex(0);
  const TRect item = list->ItemRect(clicked);
  UserClick(list, item.Left + 20, (item.Top + item.Bottom) / 2);
  EXPECT_FALSE(box->DroppedDown()) << "a click on a name did not close the list";
  EXPECT_EQ(name, box->Text());
  EXPECT_EQ(1, box->MRUIndex()) << "the clicked name did not become recent";
  EXPECT_EQ(name, box->Items()->Strings(0));
  EXPECT_EQ(third, box->Items()->Strings(1));

  TRegistry keys;
  ASSERT_TRUE(keys.OpenKey("\\Software\\FontBoxTest", false));
  EXPECT_EQ(name, keys.ReadString("Font0"));
  EXPECT_EQ(third, keys.ReadString("Font1"));
  EXPECT_EQ("", keys.ReadString("Font2"));

  // At the bottom of the screen the list opens above the box, and the
  // sample's bottom stands at the box's top.
  form.SetTop(Screen->Height() - 60);
  Application->ProcessMessages();
  UserKey(Qt::Key_F4);
  ASSERT_TRUE(box->DroppedDown());
  EXPECT_TRUE(box->DropUp());
  TRect boxRect, sampleRect;
  GetWindowRect(box->Handle(), boxRect);
  GetWindowRect(box->Sample()->Handle(), sampleRect);
  EXPECT_EQ(boxRect.Top, sampleRect.Bottom);
  UserKey(Qt::Key_Escape);
}

namespace {

// A point of the workspace's client area as the window system sees it.
QPoint ViewPoint(TktxPreviewWorkspace* view, Integer x, Integer y) {
  return view->Handle()->ClientRectInWidget().topLeft() + QPoint(x, y);
}

}  // namespace

// The reader works the pages with the mouse through the window system: a
// drag with the hand, moved in steps, takes the pages with the pointer; at
// a quarter of the size several pages share a row; the right button makes
// the page under it the current one and reaches no object; left clicks do
// both, two in the double-click time being a click and a double click and
// the third a click again; a click on a thumbnail changes the page and
// reaches no object.
TEST(Preview, TheReaderDragsAndClicksThePagesWithTheMouse) {
  TTextPages pages(6);
  TShownPreview shown(&pages);
  TktxPreview* preview = shown.Preview;
  TktxPreviewWorkspace* view = preview->Workspace();
  const auto settle = [] { Application->ProcessMessages(); };
  ASSERT_EQ(0, view->VertPosition());
  SystemDrag(view->Handle(), ViewPoint(view, 300, 500), ViewPoint(view, 300, 200), settle);
  EXPECT_EQ(300, view->VertPosition()) << "the pages did not follow the hand";
  SystemDrag(view->Handle(), ViewPoint(view, 300, 200), ViewPoint(view, 300, 300), settle);
  EXPECT_EQ(200, view->VertPosition()) << "the second drag did not follow the hand";
  pages.Clicks.clear();

  preview->SetZoom(0.25);
  settle();
  const TRect first = view->PageBounds(0), second = view->PageBounds(1);
  EXPECT_EQ(first.Top, second.Top) << "the first two pages are not side by side";
  EXPECT_EQ(first.Right + 10, second.Left);
  const auto middleOf = [view](Integer index) {
    const TRect r = view->PageBounds(index);
    return ViewPoint(view, (r.Left + r.Right) / 2 - view->HorzPosition(),
                     (r.Top + r.Bottom) / 2 - view->VertPosition());
  };
  SystemClick(view->Handle(), middleOf(2), Qt::RightButton);
  settle();
  EXPECT_EQ(3, preview->PageNo());
  EXPECT_TRUE(pages.Clicks.empty()) << "the right button reached an object";

  TDateTime now = 46000;
  SetNowSource([&] { return now; });
  for (int i = 0; i < 3; ++i) {
    SystemClick(view->Handle(), middleOf(1));
    settle();
    now += 0.1 / 86400;
  }
  now += 10.0 / 86400;
  SystemClick(view->Handle(), middleOf(4));
  settle();
  SetNowSource(nullptr);
  EXPECT_EQ(5, preview->PageNo());
  EXPECT_EQ((std::vector<std::pair<Integer, bool>>{{1, false}, {1, true}, {1, false}, {4, false}}),
            pages.Clicks);

  // The pointer over the title of page 2 is the store's hand, elsewhere the
  // workspace's own; a locked workspace takes no click.
  const TRect titled = view->PageBounds(1);
  const auto onPage = [&](Integer x, Integer y) {
    return ViewPoint(view, titled.Left + x - view->HorzPosition(),
                     titled.Top + y - view->VertPosition());
  };
  SystemMouse(view->Handle(), QEvent::MouseMove, onPage(20, 11));
  settle();
  EXPECT_EQ(crHandPoint, view->Cursor()) << "the store's cursor over a link";
  SystemMouse(view->Handle(), QEvent::MouseMove, onPage(20, 100));
  settle();
  EXPECT_EQ(view->DefaultCursor, view->Cursor());
  pages.Clicks.clear();
  view->Locked = true;
  SystemClick(view->Handle(), middleOf(2));
  settle();
  view->Locked = false;
  EXPECT_EQ(5, preview->PageNo()) << "a locked workspace changed the page";
  EXPECT_TRUE(pages.Clicks.empty());

  pages.Clicks.clear();
  preview->SetOutlineWidth(120);  // as the report's options give it
  preview->SetThumbnailVisible(true);
  settle();
  TktxPreviewWorkspace* thumbnails = preview->Thumbnail();
  ASSERT_TRUE(thumbnails->Visible());
  const TRect thumb = thumbnails->PageBounds(3);
  SystemClick(thumbnails->Handle(),
              ViewPoint(thumbnails, (thumb.Left + thumb.Right) / 2,
                        (thumb.Top + thumb.Bottom) / 2 - thumbnails->VertPosition()));
  settle();
  EXPECT_EQ(4, preview->PageNo()) << "a click on a thumbnail did not change the page";
  EXPECT_TRUE(pages.Clicks.empty()) << "a click on a thumbnail reached an object";
}

// The edit with a button inside, on a dialog shown modally: a click on its
// button fires the handler and gives the box the keyboard, so that typing
// goes into it; with the button disabled a click does nothing; Enter in the
// box closes the dialog through its default button, Esc through its cancel
// button.
TEST(PreviewControls, ComboEditButtonAndTheDialogsKeys) {
  for (const auto& [key, result] : {std::pair{Qt::Key_Return, mrOk}, {Qt::Key_Escape, mrCancel}}) {
    std::unique_ptr<TForm> dialog(TCustomForm::Create<TForm>(nullptr));
    dialog->SetBounds(100, 100, 320, 140);
    auto* other = new TEdit(dialog.get());
    other->SetParent(dialog.get());
    other->SetBounds(10, 40, 200, 21);
    auto* box = new TktxComboEdit(dialog.get());
    box->SetParent(dialog.get());
    box->SetBounds(10, 10, 200, 21);
    auto* ok = new TButton(dialog.get());
    ok->SetParent(dialog.get());
    ok->SetBounds(10, 80, 75, 25);
    ok->SetModalResult(mrOk);
    ok->SetDefault(true);
    auto* cancel = new TButton(dialog.get());
    cancel->SetParent(dialog.get());
    cancel->SetBounds(100, 80, 75, 25);
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    dialog->SetActiveControl(other);
    Integer clicks = 0;
    box->OnButtonClick = [&clicks](TObject*) { ++clicks; };
    ModalWatcher<TForm> user([&](TForm*) {
      UserClick(box->Button());
      EXPECT_EQ(1, clicks) << "the button's click did not reach the handler";
      UserType("Пример"_a);
      box->SetButtonEnabled(false);
      UserClick(box->Button());
      EXPECT_EQ(1, clicks) << "a disabled button fired";
      UserKey(key);
    });
    EXPECT_EQ(result, dialog->ShowModal()) << "the key did not reach the dialog's button";
    EXPECT_EQ(1, user.Count());
    EXPECT_EQ("Пример"_a, box->Text()) << "the typing did not go into the box";
    EXPECT_EQ("", other->Text());
    if (HasFailure())
      break;
  }
}

// The reader works the preview's vertical scroll bar with the mouse: its
// down arrow moves the pages by the small step, a click below the thumb by
// the large step, the thumb dragged in steps to the end shows the end, and
// its up arrow moves back by the small step.
TEST(Preview, TheScrollBarMovesThePagesByItsStepsAndItsThumb) {
  TTextPages pages(4);
  TShownPreview shown(&pages);
  TktxPreviewWorkspace* view = shown.Preview->Workspace();
  const auto settle = [] { Application->ProcessMessages(); };
  QScrollBar* bar = nullptr;
  for (QScrollBar* candidate : view->Handle()->findChildren<QScrollBar*>())
    if (candidate->orientation() == Qt::Vertical && candidate->isVisible())
      bar = candidate;
  ASSERT_NE(nullptr, bar) << "the pages have no vertical scroll bar";
  const int width = bar->width(), height = bar->height();
  ASSERT_EQ(0, view->VertPosition());

  SystemClick(bar, QPoint(width / 2, height - 4));
  settle();
  EXPECT_EQ(8, view->VertPosition()) << "the down arrow";
  SystemClick(bar, QPoint(width / 2, height - 40));
  settle();
  EXPECT_EQ(308, view->VertPosition()) << "a click below the thumb";

  const Integer end = view->VertRange() - view->VertPage();
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.orientation = Qt::Vertical;
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.sliderPosition = bar->sliderPosition();
  option.sliderValue = bar->value();
  option.pageStep = bar->pageStep();
  const QRect thumb =
      bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
  SystemDrag(bar, thumb.center(), QPoint(thumb.center().x(), height + 50), settle);
  EXPECT_EQ(end, view->VertPosition()) << "the thumb dragged to the end";
  EXPECT_EQ(4, shown.Preview->PageNo());

  SystemClick(bar, QPoint(width / 2, 4));
  settle();
  EXPECT_EQ(end - 8, view->VertPosition()) << "the up arrow";
}

// With "Различать регистр" ticked the search tells Cyrillic capitals from
// small letters: "итого" is not on the pages, "Итого" is.
TEST(Preview, FindWithTheCaseTickedTellsCyrillicCapitals) {
  TTextPages pages(2);
  TShownPreview shown(&pages);
  LastSearchText() = "";
  shown.Preview->Workspace()->SetFocus();
  const TktxPreviewSearch& search = PreviewSearch();
  const struct {
    const char* text;
    bool found;
  } cases[] = {{"итого", false}, {"Итого", true}};
  for (const auto& c : cases) {
    ModalWatcher<TktxSearchDialog> user([&](TktxSearchDialog* dialog) {
      UserType(Utf8ToAnsi(c.text));
      for (TCheckBox* box : {dialog->CaseCB, dialog->TopCB})
        if (!box->Checked())
          UserClick(box, 4, 4);
      UserKey(Qt::Key_Return);
    });
    if (!c.found)
      AnswerNextDialog({mrOk});
    UserKey(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(1, user.Count()) << c.text;
    EXPECT_EQ(c.found, search.Found) << c.text;
    if (!c.found)
      EXPECT_EQ("Текст не найден"_a, LastShownDialog().Text);
    else
      EXPECT_EQ(0, search.LastFoundPage);
  }
}

// The preview and its small controls publish the properties a form or the
// object inspector sets on them, each with its default; a preview written
// with a changed colour, border and font box setting reads back the same,
// its defaults left unwritten.
TEST(Preview, PublishedPropertiesOfThePreviewAndItsControls) {
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  TktxPreview preview(form.get());
  TktxComboBox combo(form.get());
  TktxFontComboBox fonts(form.get());
  TktxComboEdit comboEdit(form.get());
  const struct {
    TObject* Object;
    const char* Name;
  } cases[] = {{&preview, "ActiveFrameColor"},
               {&preview, "BackColor"},
               {&preview, "FrameColor"},
               {&preview, "BorderStyle"},
               {&preview, "OutlineColor"},
               {&preview, "OutlineVisible"},
               {&preview, "OutlineWidth"},
               {&preview, "ThumbnailVisible"},
               {&preview, "UseReportHints"},
               {&preview, "OnClick"},
               {&preview, "OnDblClick"},
               {&preview, "OnMouseDown"},
               {&preview, "OnPageChanged"},
               {&combo, "ListWidth"},
               {&combo, "ReadOnly"},
               {&combo, "DropDownCount"},
               {&fonts, "ShowMRU"},
               {&fonts, "MRURegKey"},
               {&comboEdit, "Glyph"},
               {&comboEdit, "ButtonEnabled"},
               {&comboEdit, "ButtonHint"},
               {&comboEdit, "OnButtonClick"}};
  for (const auto& c : cases)
    EXPECT_TRUE(IsPublishedProp(c.Object, c.Name)) << c.Object->ClassName() << "." << c.Name;
  EXPECT_EQ(8421504, GetOrdProp(&preview, "BackColor"));
  EXPECT_EQ(8405024, GetOrdProp(&preview, "ActiveFrameColor"));
  EXPECT_EQ("bsSingle", GetEnumProp(&preview, "BorderStyle"));

  preview.SetBackColor(clWhite);
  preview.SetBorderStyle(bsNone);
  fonts.ShowMRU = false;
  const stream_table::TRecords written = stream_table::Write(form.get(), &preview);
  const std::set<std::string> names = stream_table::NamesOf(written);
  for (const char* changed : {"BackColor", "BorderStyle"})
    EXPECT_EQ(1u, names.count(changed)) << changed << " not written";
  for (const char* unchanged : {"ActiveFrameColor", "FrameColor", "OutlineColor"})
    EXPECT_EQ(0u, names.count(unchanged)) << unchanged << " written at its default";
  TktxPreview readBack(form.get());
  stream_table::Read(form.get(), &readBack, written);
  EXPECT_EQ(clWhite, readBack.BackColor());
  EXPECT_EQ(bsNone, readBack.BorderStyle());
  EXPECT_EQ(8405024, readBack.ActiveFrameColor());
  EXPECT_EQ(1u, stream_table::NamesOf(stream_table::Write(form.get(), &fonts)).count("ShowMRU"));
}

// The whole-page mode shows the current page whole: its top at the top of
// the page area, laid out at the new zoom, the page number kept.
TEST(Preview, WholePageModeShowsTheCurrentPageFromItsTop) {
  TTextPages pages(6);
  TShownPreview shown(&pages);
  TktxPreview* preview = shown.Preview;
  preview->SetPageNo(3);
  preview->SetZoomMode(zmWholePage);
  Application->ProcessMessages();
  TktxPreviewWorkspace* view = preview->Workspace();
  EXPECT_EQ(3, preview->PageNo());
  EXPECT_EQ(view->PageBounds(2).Top - 10, view->VertPosition());
  EXPECT_LE(view->PageBounds(2).Height(), view->ClientHeight()) << "the page shows whole";
}

// Another current page that is in view already only moves the frame: the
// pages' contents are not drawn again, and the screen shows the frame
// around the new page alone, the pages as they were.
TEST(Preview, AChangeOfPageInViewRedrawsOnlyTheFrames) {
  class TCountingPages : public TTextPages {
   public:
    using TTextPages::TTextPages;
    void DrawPage(Integer index, TCanvas* canvas, Extended sx, Extended sy, Extended x,
                  Extended y) override {
      ++Drawn;
      TTextPages::DrawPage(index, canvas, sx, sy, x, y);
    }
    Integer Drawn = 0;
  } pages(3);
  TShownPreview shown(&pages);
  TktxPreview* preview = shown.Preview;
  preview->SetZoom(0.25);
  Application->ProcessMessages();
  TktxPreviewWorkspace* view = preview->Workspace();
  ASSERT_LE(view->VertRange(), view->VertPage()) << "all pages are in view";
  // A page's place in the picture of the view, and the colour just left of
  // it, where the frame of the current page runs.
  const QPoint client = view->WindowHandle()->ClientRectInWidget().topLeft();
  const auto place = [&](Integer index) {
    const TRect r = view->PageBounds(index);
    return QRect(r.Left - view->Offset.X, r.Top - view->Offset.Y, r.Width(), r.Height())
        .translated(client);
  };
  const auto leftOf = [&](const QImage& image, Integer index) {
    const QRect r = place(index);
    return image.pixel(r.left() - 1, r.center().y()) & 0xFFFFFF;
  };
  const QRgb active = ColorToQColor(view->ActiveFrameColor).rgb() & 0xFFFFFF;
  ASSERT_TRUE(ShownOnScreen(view, "the pages"));
  const QImage before = OnScreen(view);
  pages.Drawn = 0;
  preview->SetPageNo(2);
  Application->ProcessMessages();
  EXPECT_EQ(2, preview->PageNo());
  EXPECT_EQ(0, pages.Drawn);
  ASSERT_TRUE(ShownOnScreen(view, "the new frame"));
  const QImage after = OnScreen(view);
  EXPECT_EQ(active, leftOf(before, 0));
  EXPECT_NE(active, leftOf(after, 0));
  EXPECT_EQ(active, leftOf(after, 1));
  for (Integer index : {0, 1, 2})
    EXPECT_EQ(before.copy(place(index)), after.copy(place(index))) << "page " << index + 1;
}

// The frame of the current page follows it in the main view and in the
// thumbnails, whether the page is in view or the views scroll to it, from
// the keys, a click on a thumbnail and the programmer's call, each twice,
// left to right and right to left: on the screen one page of each view has
// the frame, on all four sides, and no other page shows a piece of it.
TEST(Preview, TheFrameFollowsTheCurrentPageInBothViewsThroughScrolls) {
  TTextPages pages(12);
  TShownPreview shown(&pages);
  TktxPreview* preview = shown.Preview;
  preview->SetOutlineWidth(120);
  preview->SetThumbnailVisible(true);
  preview->SetZoom(0.25);
  Application->ProcessMessages();
  TktxPreviewWorkspace* view = preview->Workspace();
  TktxPreviewWorkspace* thumbnails = preview->Thumbnail();
  ASSERT_TRUE(thumbnails->Visible());
  ASSERT_GT(view->VertRange(), view->VertPage()) << "the pages need no scrolling";
  const QRgb active = ColorToQColor(view->ActiveFrameColor).rgb() & 0xFFFFFF;
  // The pages shown whole with the band of three pixels around them where
  // the frame runs, and of them those framed: +n for a page framed on all
  // four sides, -n for one showing the frame's colour on some sides only.
  struct TFrames {
    std::vector<Integer> Whole, Framed;
  };
  const auto frames = [&](TktxPreviewWorkspace* w) {
    const QImage image = OnScreen(w);
    const QRect client(w->WindowHandle()->ClientRectInWidget().topLeft(),
                       QSize(w->ClientWidth(), w->ClientHeight()));
    TFrames found;
    for (Integer i = 0; i < w->PageList().Count(); ++i) {
      const TRect r = w->PageBounds(i);
      const QRect at = QRect(r.Left - w->Offset.X, r.Top - w->Offset.Y, r.Width(), r.Height())
                           .translated(client.topLeft());
      if (!client.contains(at.adjusted(-3, -3, 3, 3)))
        continue;
      found.Whole.push_back(i + 1);
      const QPoint middle = at.center();
      const QPoint sides[4][3] = {
          {{at.left() - 1, middle.y()}, {at.left() - 2, middle.y()}, {at.left() - 3, middle.y()}},
          {{at.right() + 1, middle.y()},
           {at.right() + 2, middle.y()},
           {at.right() + 3, middle.y()}},
          {{middle.x(), at.top() - 1}, {middle.x(), at.top() - 2}, {middle.x(), at.top() - 3}},
          {{middle.x(), at.bottom() + 1},
           {middle.x(), at.bottom() + 2},
           {middle.x(), at.bottom() + 3}}};
      int sidesFramed = 0;
      for (const auto& side : sides)
        sidesFramed += std::any_of(std::begin(side), std::end(side), [&](const QPoint& p) {
          return (image.pixel(p) & 0xFFFFFF) == active;
        });
      if (sidesFramed == 4)
        found.Framed.push_back(i + 1);
      else if (sidesFramed > 0)
        found.Framed.push_back(-(i + 1));
    }
    return found;
  };
  // The current page is framed where it shows whole, and no other page is.
  const auto expectFramed = [&](const char* step) {
    SCOPED_TRACE(step);
    Application->ProcessMessages();
    ASSERT_TRUE(ShownOnScreen(view, std::string("the pages after ") + step));
    ASSERT_TRUE(ShownOnScreen(thumbnails, std::string("the thumbnails after ") + step));
    const Integer current = preview->PageNo();
    for (TktxPreviewWorkspace* w : {view, thumbnails}) {
      const TFrames found = frames(w);
      const bool whole = std::count(found.Whole.begin(), found.Whole.end(), current) > 0;
      EXPECT_EQ(whole ? std::vector<Integer>{current} : std::vector<Integer>{}, found.Framed)
          << (w == view ? "main view" : "thumbnails") << ", page " << current;
    }
    const TFrames shown = frames(thumbnails);
    EXPECT_EQ(1, std::count(shown.Whole.begin(), shown.Whole.end(), current))
        << "the thumbnails show the current page " << current;
  };
  // Right to left the main view's pages are mirrored, and their frames with them.
  for (const bool rtl : {false, true}) {
    SCOPED_TRACE(rtl ? "right to left" : "left to right");
    view->RightToLeft = rtl;
    view->Invalidate();
    view->SetFocus();
    for (int pass = 0; pass < 2; ++pass) {
      UserKey(Qt::Key_End);
      expectFramed("End");
      UserKey(Qt::Key_Home);
      expectFramed("Home");
      for (int step = 0; step < 5; ++step) {
        UserKey(Qt::Key_PageDown, Qt::ControlModifier);
        expectFramed("Ctrl+PgDn");
      }
      const Integer next = std::min<Integer>(preview->PageNo() + 2, 12);
      const TRect thumb = thumbnails->PageBounds(next - 1);
      SystemClick(thumbnails->Handle(),
                  ViewPoint(thumbnails, (thumb.Left + thumb.Right) / 2,
                            (thumb.Top + thumb.Bottom) / 2 - thumbnails->VertPosition()));
      expectFramed("a click on a thumbnail");
      EXPECT_EQ(next, preview->PageNo());
      preview->SetPageNo(3);
      expectFramed("SetPageNo(3)");
    }
  }
}

// At a quarter of the size several pages share a row and the pages need
// scrolling: Home makes the first page current, End the last, Ctrl+PgDn the
// next one and Ctrl+PgUp the one before, whether or not the view has to
// scroll for it. The reader's own scroll (PgDn) still changes the page.
TEST(Preview, HomeEndAndCtrlPageKeysMakeThatPageCurrent) {
  TTextPages pages(12);
  TShownPreview shown(&pages);
  TktxPreview* preview = shown.Preview;
  preview->SetZoom(0.25);
  Application->ProcessMessages();
  TktxPreviewWorkspace* view = preview->Workspace();
  ASSERT_GT(view->VertRange(), view->VertPage()) << "the pages need no scrolling";
  ASSERT_EQ(view->PageBounds(0).Top, view->PageBounds(1).Top) << "the pages do not share rows";
  view->SetFocus();
  const struct {
    int Key;
    Qt::KeyboardModifiers Modifiers;
    Integer Page;
  } steps[] = {{Qt::Key_End, Qt::NoModifier, 12},          {Qt::Key_Home, Qt::NoModifier, 1},
               {Qt::Key_PageDown, Qt::ControlModifier, 2}, {Qt::Key_End, Qt::NoModifier, 12},
               {Qt::Key_PageUp, Qt::ControlModifier, 11},  {Qt::Key_Home, Qt::NoModifier, 1}};
  for (const auto& step : steps) {
    UserKey(step.Key, step.Modifiers);
    Application->ProcessMessages();
    EXPECT_EQ(step.Page, preview->PageNo()) << "after the key " << step.Key;
  }
  UserKey(Qt::Key_PageDown, Qt::NoModifier);
  Application->ProcessMessages();
  EXPECT_GT(view->VertPosition(), 0);
  EXPECT_GT(preview->PageNo(), 1) << "the reader's scroll left the first page current";
}

// A new zoom keeps the current page in view, the one the page counter names.
TEST(Preview, ANewZoomKeepsTheCurrentPageInView) {
  for (Extended zoom : {0.5L, 1.5L, 2.0L}) {
    SCOPED_TRACE(double(zoom));
    TTextPages pages(6);
    TShownPreview shown(&pages);
    TktxPreview* preview = shown.Preview;
    preview->SetPageNo(3);
    preview->SetZoom(zoom);
    Application->ProcessMessages();
    TktxPreviewWorkspace* view = preview->Workspace();
    const TRect page = view->PageBounds(2);
    EXPECT_EQ(3, preview->PageNo());
    EXPECT_LT(page.Top, view->VertPosition() + view->ClientHeight())
        << "page 3 lies below the view";
    EXPECT_GT(page.Bottom, view->VertPosition()) << "page 3 lies above the view";
  }
}
