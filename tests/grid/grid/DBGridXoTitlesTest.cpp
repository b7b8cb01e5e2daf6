// Multi-line titles: the caption tree built from "|"-separated captions,
// its errors, its heights, and title painting with bands and sort markers.
#include <gtest/gtest.h>

#include <QImage>

#include <set>

#include "grid/grid/DBGridXo.h"
#include "grid/grid/DBGridXoDrawing.h"
#include "platform/data/FieldTypes.h"
#include "platform/ui/Forms.h"
#include "platform/ui/WidgetBridge.h"
#include "tests/platform/data/MemoryDataSet.h"
#include "tests/platform/ui/WindowSystemInput.h"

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

}  // namespace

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
