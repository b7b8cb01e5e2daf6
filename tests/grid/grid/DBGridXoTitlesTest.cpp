// Multi-line titles: the caption tree built from "|"-separated captions,
// its errors, its heights, and title painting with bands and sort markers.
#include <gtest/gtest.h>

#include <QImage>

#include <set>

#include "grid/editors/ButtonPainting.h"
#include "grid/grid/DBGridXo.h"
#include "grid/grid/DBGridXoDrawing.h"
#include "platform/data/FieldTypes.h"
#include "platform/ui/Forms.h"
#include "platform/ui/WidgetBridge.h"
#include "tests/platform/data/MemoryDataSet.h"
#include "tests/platform/ui/UiTestControls.h"
#include "tests/platform/ui/WindowSystemInput.h"
#include "tests/support/OnScreen.h"

namespace {

int TitleDarkPixels(const QImage& image, const TRect& rect) {
  int count = 0;
  for (int y = std::max(rect.Top, 0); y < std::min(rect.Bottom, image.height()); ++y)
    for (int x = std::max(rect.Left, 0); x < std::min(rect.Right, image.width()); ++x)
      if (QColor(image.pixel(x, y)).lightness() < 110)
        ++count;
  return count;
}

// The tree below a node as text: "caption(children)" with siblings
// separated by commas.
std::string Shape(const THeadTreeNode* node) {
  std::string text;
  const THeadTreeNode* child = node->Child;
  if (!child)
    return text;
  do {
    if (!text.empty())
      text += ",";
    text += child->Text;
    if (child->Child)
      text += "(" + Shape(child) + ")";
    child = child->Next;
  } while (child != node->Child);
  return text;
}

// A grid that paints its titles plainly, in one call each.
class TPlainTitleGrid : public TDBGridXo {
  RUNTIME_CLASS(TPlainTitleGrid, TDBGridXo)
 public:
  using TDBGridXo::TDBGridXo;
  Integer PlainCells = 0;

 protected:
  void PaintTitleCell(Integer aCol, Integer aRow, TGridCoord areaCell, TGridDrawState state,
                      const TRect& rect, Integer dataRow, Integer dataCol) override {
    ++PlainCells;
    PaintTitleCellPlain(aCol, aRow, areaCell, state, rect, dataRow, dataCol);
  }
};

struct DBGridTitlesTest : testing::Test {
  TForm* Form = nullptr;
  TMemoryDataSet* Data = nullptr;
  TDataSource* Source = nullptr;
  TDBGridXo* Grid = nullptr;

  void SetUp() override {
    SetThemesEnabled(false);
    Form = TCustomForm::Create<TForm>(nullptr);
    Form->SetClientSize(520, 300);
    Form->Font()->SetName("DejaVu Sans");
    Form->Font()->SetHeight(-12);
    Data = new TMemoryDataSet(Form);
    for (const char* name : {"A", "B", "C", "D"})
      Data->FieldDefs()->Add(name, ftInteger);
    Data->Open();
    Data->AppendRecord({Variant(1), Variant(2), Variant(3), Variant(4)});
    Source = new TDataSource(Form);
    Source->SetDataSet(Data);
    Grid = new TDBGridXo(Form);
    Grid->SetBorderStyle(bsNone);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 500, 280);
    Grid->SetDataSource(Source);
    Form->Show();
  }
  void TearDown() override {
    delete Form;
    SetThemesEnabled(true);
  }
  void Titles(std::initializer_list<AnsiString> captions) {
    Grid->BeginUpdate();
    Grid->Columns()->Clear();
    const char* fields[] = {"A", "B", "C", "D"};
    Integer i = 0;
    for (const AnsiString& caption : captions) {
      TColumnXo* column = Grid->Columns()->Add();
      column->SetFieldName(fields[i++]);
      column->Title()->SetCaption(caption);
    }
    Grid->EndUpdate();
  }
  QImage Render() {
    HWND handle = Grid->Handle();
    Grid->Invalidate();
    handle->PaintNow();
    return handle->Backing().copy(handle->ClientRectInWidget());
  }
};

TEST_F(DBGridTitlesTest, CaptionsSplitIntoBandsOfNeighbours) {
  Grid->SetUseMultiTitle(true);
  struct Case {
    std::vector<AnsiString> Captions;
    std::string Tree;
  };
  const Case cases[] = {
      {{"A|x", "A|y"}, "A(x,y)"},
      {{"A|x", "B|y", "A|z"}, "A(x),B(y),A(z)"},
      {{"A|B|1", "A|B|2", "C"}, "A(B(1,2)),C"},
      {{"A||x", "A|y"}, "A(x,y)"},
      {{"a|x", "A|y"}, "a(x),A(y)"},
      {{"A|x", "A|y|1", "A|y|2"}, "A(x,y(1,2))"},
  };
  for (const Case& c : cases) {
    Grid->BeginUpdate();
    Grid->Columns()->Clear();
    const char* fields[] = {"A", "B", "C", "D"};
    for (size_t i = 0; i < c.Captions.size(); ++i) {
      TColumnXo* column = Grid->Columns()->Add();
      column->SetFieldName(fields[i]);
      column->Title()->SetCaption(c.Captions[i]);
    }
    Grid->EndUpdate();
    EXPECT_EQ(Shape(Grid->HeadTree()), c.Tree) << c.Tree;
  }
  // The titles' own captions stay whole.
  EXPECT_EQ((*Grid->Columns())[1]->Title()->Caption(), "A|y|1");
}

// Neighbours whose second parts agree under different first parts get a
// band each: the layout must not fail on them.
TEST_F(DBGridTitlesTest, EqualSubCaptionsUnderOtherBandsStayApart) {
  Grid->SetUseMultiTitle(true);
  try {
    Titles({"Доход|Сумма|Нал"_a, "Расход|Сумма|Нал"_a});
  } catch (const Exception& e) {
    FAIL() << e.Message();
  }
  EXPECT_EQ(Shape(Grid->HeadTree()), "Доход(Сумма(Нал)),Расход(Сумма(Нал))"_a);
}

TEST_F(DBGridTitlesTest, BandWidthsHeightsAndTreeErrors) {
  Grid->SetUseMultiTitle(true);
  Titles({"Сумма|Доход"_a, "Сумма|Расход"_a, "Итог"_a});
  const THeadTreeNode* band = Grid->HeadTree()->Child;
  ASSERT_TRUE(band->Child);
  const Integer w0 = (*Grid->Columns())[0]->Width();
  const Integer w1 = (*Grid->Columns())[1]->Width();
  EXPECT_EQ(band->Width, w0 + w1 + 1);  // with the column line between them
  // Two caption lines are taller than one.
  const Integer multiHeight = Grid->TitleRowHeight();
  Grid->SetUseMultiTitle(false);
  EXPECT_LT(Grid->TitleRowHeight(), multiHeight);

  // A hidden column adds nothing but its line's -1.
  Grid->SetUseMultiTitle(true);
  (*Grid->Columns())[1]->SetVisible(false);
  EXPECT_EQ(Grid->HeadTree()->Child->Width, w0 - 1 + 1);

  THeadTreeNode other("Другое"_a, 10, 10);
  THeadTreeNode* stranger = other.AddChild(&other, "x", 1, 1);
  try {
    Grid->HeadTree()->AddChild(stranger, "y", 1, 1);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Node not in Tree");
  }
  THeadTreeNode* first = Grid->HeadTree()->Child;
  THeadTreeNode* last = first->Next;
  try {
    Grid->HeadTree()->Union(last, first, 5, "z");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "ATo not in level");
  }
}

TEST_F(DBGridTitlesTest, BandCaptionIsPaintedOverBothCells) {
  Grid->SetUseMultiTitle(true);
  Titles({"Поступления|Наличные"_a, "Поступления|Безнал"_a, "Прочее"_a});
  const QImage image = Render();
  image.save(QString::fromStdString(std::string(ORVEK_BINARY_DIR) + "/dbgrid-multititle.png"));
  const TRect left = Grid->CellRect(1, 0);
  const TRect right = Grid->CellRect(2, 0);
  const THeadTreeNode* band = Grid->HeadTree()->Child;
  // The band caption, centred over both cells, reaches into each of them.
  const Integer bandBottom = left.Top + band->Height;
  const TRect bandArea = Rect(left.Left, left.Top, right.Right, bandBottom);
  EXPECT_GT(TitleDarkPixels(image, bandArea), 30);
  EXPECT_GT(TitleDarkPixels(image, Rect(left.Right - 30, left.Top, left.Right, bandBottom)), 3);
  EXPECT_GT(TitleDarkPixels(image, Rect(right.Left, right.Top, right.Left + 30, bandBottom)), 3);
  // The leaf captions sit below it.
  EXPECT_GT(TitleDarkPixels(image, Rect(left.Left, bandBottom, left.Right, left.Bottom)), 10);
  EXPECT_GT(TitleDarkPixels(image, Rect(right.Left, bandBottom, right.Right, right.Bottom)), 10);
}

TEST_F(DBGridTitlesTest, ThemedTitlesKeepTheirCaptionsAndBands) {
  SetThemesEnabled(true);
  Grid->SetUseMultiTitle(true);
  Titles({"Поступления|Наличные"_a, "Поступления|Безнал"_a, "Прочее"_a});
  const QImage image = Render();
  image.save(QString::fromStdString(std::string(ORVEK_BINARY_DIR) + "/dbgrid-themed.png"));
  const TRect left = Grid->CellRect(1, 0);
  const TRect right = Grid->CellRect(2, 0);
  const Integer bandBottom = left.Top + Grid->HeadTree()->Child->Height;
  EXPECT_GT(TitleDarkPixels(image, Rect(left.Left, left.Top, right.Right, bandBottom)), 30);
  EXPECT_GT(TitleDarkPixels(image, Rect(left.Left, bandBottom, left.Right, left.Bottom)), 10);
  EXPECT_GT(TitleDarkPixels(image, Grid->CellRect(3, 0)), 10);
}

TEST_F(DBGridTitlesTest, SortMarkersShowTheirIndexWhenSeveral) {
  Titles({"Дата"_a, "Сумма"_a});
  Grid->SetOptionsXo(Grid->OptionsXo() + TDBGridXoOptions{dghMultiSortMarking});
  TColumnXo* date = (*Grid->Columns())[0];
  TColumnXo* sum = (*Grid->Columns())[1];
  date->Title()->SetSortMarker(smDownXo);
  TRect r = Grid->CellRect(1, 0);
  QImage image = Render();
  const TRect markerArea = Rect(r.Right - 20, r.Top, r.Right - 2, r.Bottom);
  const int single = TitleDarkPixels(image, markerArea);
  EXPECT_GT(single, 5);
  sum->Title()->SetSortMarker(smUpXo);
  EXPECT_EQ(sum->Title()->SortIndex(), 2);
  image = Render();
  // The index number joins the marker.
  EXPECT_GT(TitleDarkPixels(image, Rect(r.Right - 30, r.Top, r.Right - 2, r.Bottom)), single);
}

// A node holds itself, its siblings from it on round the ring, and all that
// lies below them; nothing of another tree, nor its own parent.
TEST_F(DBGridTitlesTest, ANodeContainsItsSiblingsAndWhatLiesBelowThem) {
  THeadTreeNode root("Root", 0, 10);
  THeadTreeNode* a = root.AddChild(&root, "a", 10, 10);
  THeadTreeNode* b = root.AddChild(&root, "b", 10, 10);
  THeadTreeNode* below = root.AddChild(b, "c", 10, 10);
  THeadTreeNode other("Другое"_a, 10, 10);
  THeadTreeNode* stranger = other.AddChild(&other, "x", 1, 1);
  struct Case {
    const char* what;
    const THeadTreeNode* node;
    const THeadTreeNode* sought;
    bool contained;
  };
  const Case cases[] = {
      {"itself", a, a, true},
      {"a later sibling", a, b, true},
      {"an earlier sibling", b, a, true},
      {"below a sibling", a, below, true},
      {"the parent", below, b, false},
      {"the root from a child", a, &root, false},
      {"all from the root", &root, below, true},
      {"another tree", &root, stranger, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.node->Contains(c.sought), c.contained) << c.what;
  // A node adds beside and below its siblings.
  EXPECT_EQ(a->AddAfter(b, "d", 1, 1)->Host, &root);
  EXPECT_EQ(a->AddChild(below, "e", 1, 1)->Host, below);
}

}  // namespace

// Where a title's filter button is drawn, and only there, a click opens the
// column's filter list: not on the band above a column, not above or below
// the button drawn in the middle of a tall title; and in the titles of the
// row panel too.
TEST_F(DBGridTitlesTest, TitleFilterButtonsTakeTheClicksWhereTheyAreDrawn) {
  Titles({"Сумма|Доход"_a, "Сумма|Расход"_a, "Итог"_a});
  Grid->STFilter()->SetVisible(true);
  Grid->STFilter()->SetLocation(stflInTitleFilterXo);
  Grid->SetFocus();
  const auto opens = [&](TPoint p) {
    ClickAt(Grid->Handle(), p.X, p.Y);
    const bool open = Grid->TitleFilterListOpen();
    if (open)
      PressKey(VK_ESCAPE);
    return open;
  };
  struct Case {
    const char* what;
    std::function<void()> set;
    // The click on the button, and one beside it at the button's x.
    std::function<TPoint()> onButton;
    std::function<TPoint()> besideButton;
  };
  const auto title = [&](Integer dataCol) { return Grid->CellRect(dataCol + 1, 0); };
  const Case cases[] = {
      {"multi-titled", [&] { Grid->SetUseMultiTitle(true); },
       [&] {
         const TRect r = title(0);
         const Integer leafTop = r.Bottom - Grid->LeafOfColumn(0)->Height + 1;
         return TPoint{r.Right - 5, (leafTop + r.Bottom) / 2};
       },
       [&] {
         return TPoint{title(0).Right - 5, title(0).Top + 3};
       }},
      {"three title lines",
       [&] {
         Grid->SetUseMultiTitle(false);
         Grid->SetTitleLines(3);
       },
       [&] {
         return TPoint{title(0).Right - 5, (title(0).Top + title(0).Bottom) / 2};
       },
       [&] {
         return TPoint{title(0).Right - 5, title(0).Top + 3};
       }},
      {"row panel",
       [&] {
         Grid->SetTitleLines(0);
         Grid->RowPanel()->SetActive(true);
       },
       [&] {
         const TRect r = Grid->CellRect(Grid->IndicatorOffset(), 0);
         const TRect cell = (*Grid->Columns())[1]->PanelCell();
         return TPoint{r.Left + cell.Right - 5, r.Top + (cell.Top + cell.Bottom) / 2};
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    Application->ProcessMessages();
    EXPECT_TRUE(opens(c.onButton())) << "a click on the button";
    if (c.besideButton) {
      EXPECT_FALSE(opens(c.besideButton())) << "a click beside the button";
    }
  }
}

// A title the mouse is over fades its filter button in; over the band above
// it the column's button stays faded out.
TEST_F(DBGridTitlesTest, AHotTrackedTitleFadesItsFilterButtonIn) {
  Titles({"Сумма|Доход"_a, "Сумма|Расход"_a, "Итог"_a});
  for (Integer i = 0; i < 3; ++i)
    (*Grid->Columns())[i]->Title()->SetColor(clWhite);
  Grid->SetOptionsXo(Grid->OptionsXo() + TDBGridXoOptions{dghHotTrack});
  Grid->STFilter()->SetVisible(true);
  Grid->STFilter()->SetLocation(stflInTitleFilterXo);
  Application->ProcessMessages();
  // The darkest pixel the screen shows in the right part of the title,
  // where the button is.
  const auto darkest = [&](Integer dataCol) {
    const TRect r = Grid->CellRect(dataCol + 1, 0);
    const THeadTreeNode* leaf = Grid->IsMultiTitleActive() ? Grid->LeafOfColumn(dataCol) : nullptr;
    const Integer middle = leaf ? r.Bottom - leaf->Height / 2 : (r.Top + r.Bottom) / 2;
    const QImage seen = OnScreen(Grid);
    Integer lightness = 255;
    for (Integer x = r.Right - 10; x < r.Right - 2; ++x)
      for (Integer y = middle - 3; y < middle + 3; ++y)
        lightness = std::min(lightness, QColor(seen.pixel(x, y)).lightness());
    return lightness;
  };
  const auto hover = [&](TPoint p) {
    SystemMouseMessage(Grid->Handle(), WM_MOUSEMOVE, p.X, p.Y);
    Application->ProcessMessages();
  };
  struct Case {
    const char* what;
    bool multiTitle;
    Integer dataCol;
    bool overBand;
    bool fadesIn;
  };
  const Case cases[] = {
      {"over the title", false, 2, false, true},
      {"over the leaf's caption", true, 1, false, true},
      {"over the band", true, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Grid->SetUseMultiTitle(c.multiTitle);
    const TRect r = Grid->CellRect(c.dataCol + 1, 0);
    hover(TPoint{r.Left + 5, Grid->CellRect(1, 1).Bottom - 3});
    ASSERT_TRUE(ShownOnScreen(Grid, "the grid"));
    const Integer away = darkest(c.dataCol);
    hover(TPoint{r.Left + 5, c.overBand ? r.Top + 3 : r.Bottom - 5});
    ASSERT_EQ(Grid->HotTrackCell().X, c.dataCol + 1);
    if (c.fadesIn)
      EXPECT_TRUE(
          WaitUntil("the button to fade in", [&] { return darkest(c.dataCol) < away - 40; }));
    else
      EXPECT_TRUE(ShownOnScreen(Grid, "the grid") && darkest(c.dataCol) >= away - 5);
  }
}

// With themes and the row panel, the title of the current column is 10 per
// cent darker than the others.
TEST_F(DBGridTitlesTest, TheRowPanelDarkensTheCurrentTitleWithThemes) {
  SetThemesEnabled(true);
  Titles({"Счёт"_a, "Сумма"_a, "Дата"_a});
  Grid->SetOptionsXo(Grid->OptionsXo() - TDBGridXoOptions{dghFixed3D});
  const TColor color = RGB(200, 220, 240);
  for (Integer i = 0; i < 3; ++i)
    (*Grid->Columns())[i]->Title()->SetColor(color);
  Grid->RowPanel()->SetActive(true);
  Grid->SetSelectedIndex(1);
  const auto shade = [](TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); };
  const auto titleColour = [&](Integer dataCol) {
    const TRect r = Grid->CellRect(Grid->IndicatorOffset(), 0);
    const TRect cell = (*Grid->Columns())[dataCol]->PanelCell();
    return OnScreen(Grid).pixelColor(r.Left + cell.Right - 4, r.Top + cell.Top + 2);
  };
  ASSERT_TRUE(ShownOnScreen(Grid, "the grid"));
  EXPECT_EQ(titleColour(0), shade(color));
  EXPECT_EQ(titleColour(1), shade(MixColors(color, clBlack, 10)));
  EXPECT_EQ(titleColour(2), shade(color));
}

// A flat grid with themes paints a band above its columns as it paints
// their titles: light at the top, darker below.
TEST_F(DBGridTitlesTest, AFlatThemedGridPaintsItsBandsWithAGradient) {
  SetThemesEnabled(true);
  Grid->SetFlat(true);
  Grid->SetUseMultiTitle(true);
  Titles({"Сумма|Доход"_a, "Сумма|Расход"_a, "Итог"_a});
  ASSERT_TRUE(Grid->OptionsXo().Contains(dghFixed3D));
  ASSERT_TRUE(ShownOnScreen(Grid, "the grid"));
  const QImage seen = OnScreen(Grid);
  const TRect r = Grid->CellRect(1, 0);
  const Integer bandHeight = Grid->HeadTree()->Child->Height;
  const Integer x = r.Left + 4;
  EXPECT_GT(QColor(seen.pixel(x, r.Top + 2)).lightness(),
            QColor(seen.pixel(x, r.Top + bandHeight - 4)).lightness());
}

// The title held down by the mouse, and only it, is painted down; the press
// keeps the grid column, the painting works in data columns.
TEST_F(DBGridTitlesTest, OnlyTheHeldTitleIsPaintedDown) {
  Titles({"Счёт"_a, "Сумма"_a, "Дата"_a});
  (*Grid->Columns())[0]->Title()->SetTitleButton(true);
  // The window system may paint the grid between the press and the test's
  // own painting: what counts is which titles are painted down.
  std::set<AnsiString> down;
  Grid->OnGetBtnParams = [&](TObject*, TColumnXo* column, TFont*, TColor&, TSortMarkerXo&,
                             bool isDown) {
    if (isDown)
      down.insert(column->FieldName());
  };
  const TRect r = Grid->CellRect(1, 0);
  const TPoint p{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  SystemMouseMessage(Grid->Handle(), WM_MOUSEMOVE, p.X, p.Y);
  SystemMouseMessage(Grid->Handle(), WM_LBUTTONDOWN, p.X, p.Y, MK_LBUTTON);
  ASSERT_EQ(Grid->PressedTitleCol(), 1);
  Render();
  SystemMouseMessage(Grid->Handle(), WM_LBUTTONUP, p.X, p.Y);
  EXPECT_EQ(down, (std::set<AnsiString>{"A"}));
}

// A title painted plainly, in one call, looks as the grid paints it itself:
// bands, captions, sort markers with their numbers, and the filter buttons.
TEST_F(DBGridTitlesTest, APlainlyPaintedTitleLooksAsTheGridPaintsIt) {
  const auto setUp = [&](TDBGridXo* grid) {
    grid->SetUseMultiTitle(true);
    grid->SetOptionsXo(grid->OptionsXo() + TDBGridXoOptions{dghMultiSortMarking});
    grid->STFilter()->SetVisible(true);
    grid->STFilter()->SetLocation(stflInTitleFilterXo);
    const char* fields[] = {"A", "B", "C"};
    const AnsiString captions[] = {"Сумма|Доход"_a, "Сумма|Расход"_a, "Итог"_a};
    for (Integer i = 0; i < 3; ++i) {
      TColumnXo* column = grid->Columns()->Add();
      column->SetFieldName(fields[i]);
      column->Title()->SetCaption(captions[i]);
    }
    (*grid->Columns())[1]->Title()->SetSortMarker(smDownXo);
    (*grid->Columns())[2]->Title()->SetSortMarker(smUpXo);
  };
  setUp(Grid);
  ASSERT_TRUE(ShownOnScreen(Grid, "the grid"));
  const QRect titles(0, 0, Grid->CellRect(3, 0).Right + 1, Grid->CellRect(1, 0).Bottom + 1);
  const QImage own = OnScreen(Grid).copy(titles);
  EXPECT_GT(TitleDarkPixels(own, Rect(0, 0, titles.width(), titles.height())), 100);

  Grid->SetVisible(false);
  auto* plain = new TPlainTitleGrid(Form);
  plain->SetBorderStyle(bsNone);
  plain->SetParent(Form);
  plain->SetBounds(0, 0, 500, 280);
  plain->SetDataSource(Source);
  setUp(plain);
  ASSERT_TRUE(ShownOnScreen(plain, "the grid with plain titles"));
  EXPECT_GT(plain->PlainCells, 0);
  ASSERT_EQ(plain->CellRect(3, 0), Grid->CellRect(3, 0));
  const QImage painted = OnScreen(plain).copy(titles);
  if (painted != own) {
    own.save(QStringLiteral(ORVEK_BINARY_DIR "/dbgrid-titles-own.png"));
    painted.save(QStringLiteral(ORVEK_BINARY_DIR "/dbgrid-titles-plain.png"));
  }
  EXPECT_TRUE(painted == own) << "the plain titles differ: see dbgrid-titles-*.png";
}
