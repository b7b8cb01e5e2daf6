// Painting of the data grid: data cells with their events and colours,
// check boxes, duplicate hiding, the required mark, the indicator column,
// footers and the empty-data notice, probed on the rendered pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPalette>

#include "grid/editors/ButtonPainting.h"
#include "grid/grid/DBGridXo.h"
#include "grid/grid/DBGridXoDrawing.h"
#include "grid/grid/DBGridXoRoutines.h"
#include "grid/grid/DBGridXoStyle.h"
#include "platform/data/FieldTypes.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/WidgetBridge.h"
#include "tests/platform/data/MemoryDataSet.h"
#include "tests/platform/ui/UiTestControls.h"
#include "tests/platform/ui/WindowSystemInput.h"
#include "tests/support/OnScreen.h"

namespace {

QColor Pixel(const QImage& image, int x, int y) {
  return QColor(image.pixel(x, y));
}

// Pixels inside rect much darker than the background: the drawn text.
int DarkPixels(const QImage& image, const TRect& rect) {
  int count = 0;
  for (int y = std::max(rect.Top, 0); y < std::min(rect.Bottom, image.height()); ++y)
    for (int x = std::max(rect.Left, 0); x < std::min(rect.Right, image.width()); ++x)
      if (QColor(image.pixel(x, y)).lightness() < 110)
        ++count;
  return count;
}

int PixelsOf(const QImage& image, const TRect& rect, TColor color) {
  const QRgb wanted = ColorToQColor(color).rgb();
  int count = 0;
  for (int y = std::max(rect.Top, 0); y < std::min(rect.Bottom, image.height()); ++y)
    for (int x = std::max(rect.Left, 0); x < std::min(rect.Right, image.width()); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (wanted & 0xFFFFFF))
        ++count;
  return count;
}

// A data grid over six payments: name, sum, paid flag and a note.
struct DBGridPaintTest : testing::Test {
  TForm* Form = nullptr;
  TMemoryDataSet* Data = nullptr;
  TDataSource* Source = nullptr;
  TDBGridXo* Grid = nullptr;

  void SetUp() override {
    SetThemesEnabled(false);
    Form = TCustomForm::Create<TForm>(nullptr);
    Form->SetClientSize(520, 320);
    Form->Font()->SetName("DejaVu Sans");
    Form->Font()->SetHeight(-12);
    Data = new TMemoryDataSet(Form);
    Data->FieldDefs()->Add("NAME", ftString, 30);
    Data->FieldDefs()->Add("SUMMA", ftInteger);
    Data->FieldDefs()->Add("PAID", ftBoolean);
    Data->FieldDefs()->Add("NOTE", ftString, 20);
    Data->Open();
    const AnsiString names[] = {"Аренда"_a, "Аренда"_a, "Связь"_a, "Налог"_a, "Налог"_a, "Налог"_a};
    for (Integer i = 0; i < 6; ++i)
      Data->AppendRecord({names[i], Variant(Integer(100 * (i + 1))),
                          i == 2 ? Variant() : Variant(i % 2 == 0), Variant("прим."_a)});
    Data->First();
    Source = new TDataSource(Form);
    Source->SetDataSet(Data);
    Grid = new TDBGridXo(Form);
    Grid->SetBorderStyle(bsNone);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 500, 300);
    Grid->SetDataSource(Source);
    Form->Show();
    Grid->SetFocus();
  }
  void TearDown() override {
    delete Form;
    SetThemesEnabled(true);
  }

  QImage Render() {
    HWND handle = Grid->Handle();
    Grid->Invalidate();
    handle->PaintNow();
    return handle->Backing().copy(handle->ClientRectInWidget());
  }
  static void SavePng(const QImage& image, const std::string& name) {
    image.save(QStringLiteral(ORVEK_BINARY_DIR "/") + QString::fromStdString(name));
  }
  TColumnXo* Column(Integer i) { return (*Grid->Columns())[i]; }
  // The rectangle of a data cell (data column, data row).
  TRect DataCell(Integer dataCol, Integer dataRow) {
    return Grid->CellRect(Grid->DataToRawColumn(dataCol), Grid->GetTopDataOffset() + dataRow);
  }
  static TRect Inner(const TRect& r) {
    return Rect(r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2);
  }
};

TEST_F(DBGridPaintTest, LineColoursFollowTheLookAndAFlatGridDrawsItsBorder) {
  auto* colors = dynamic_cast<TDBGridhLineColorsXo*>(Grid->GridLineColors());
  ASSERT_NE(colors, nullptr);
  // Fixed-cell lines: classic, themed, themed fixed cells, flat.
  EXPECT_EQ(colors->GetFixedLinesColor(), clBlack);
  SetThemesEnabled(true);
  EXPECT_EQ(colors->GetFixedLinesColor(), TColor(0xB8C7CB));
  Grid->SetOptionsXo(Grid->OptionsXo() - TDBGridXoOptions{dghFixed3D});
  EXPECT_EQ(colors->GetFixedLinesColor(), cl3DDkShadow);
  Grid->SetFlat(true);
  EXPECT_EQ(colors->GetFixedLinesColor(), clGray);
  // Footer lines: plain footers take the data lines' colour, raised or
  // coloured ones the fixed cells'.
  EXPECT_EQ(colors->GetContraRowsLinesColor(), colors->GetDataLinesColor());
  Grid->SetFooterColor(clYellow);
  EXPECT_EQ(colors->GetContraRowsLinesColor(), clGray);
  colors->SetStored(TGridLineColorXo::FixedLines, clRed);
  EXPECT_EQ(colors->GetFixedLinesColor(), clRed);
  EXPECT_EQ(colors->GetContraRowsLinesColor(), clRed);

  // A flat grid with a single border draws one sunken pixel around itself;
  // the 3D look keeps the two-pixel client edge.
  Grid->SetBorderStyle(bsSingle);
  Application->ProcessMessages();
  HWND handle = Grid->Handle();
  EXPECT_EQ(handle->ClientRectInWidget().topLeft(), QPoint(1, 1));
  handle->PaintNow();
  const QImage whole = handle->Backing();
  EXPECT_EQ(whole.pixelColor(0, 40), ColorToQColor(clBtnShadow));
  EXPECT_EQ(whole.pixelColor(40, 0), ColorToQColor(clBtnShadow));
  EXPECT_EQ(whole.pixelColor(whole.width() - 1, 40), ColorToQColor(clBtnHighlight));
  EXPECT_EQ(whole.pixelColor(40, whole.height() - 1), ColorToQColor(clBtnHighlight));
  Grid->SetFlat(false);
  Application->ProcessMessages();
  EXPECT_EQ(Grid->Handle()->ClientRectInWidget().topLeft(), QPoint(2, 2));
}

TEST_F(DBGridPaintTest, DataCellsShowTextColoursAndAlternatingRows) {
  Grid->SetOddRowColor(clWhite);
  Grid->SetEvenRowColor(clInfoBk);
  Column(1)->SetColor(clMoneyGreen);
  const QImage image = Render();
  SavePng(image, "dbgrid-cells.png");
  // Row 0 is the current row; rows 1 and 2 hold records 2 and 3.
  EXPECT_EQ(Pixel(image, DataCell(0, 1).Right - 3, DataCell(0, 1).Top + 2),
            ColorToQColor(clInfoBk));
  EXPECT_EQ(Pixel(image, DataCell(0, 2).Right - 3, DataCell(0, 2).Top + 2), ColorToQColor(clWhite));
  // A column of its own colour does not alternate.
  EXPECT_EQ(Pixel(image, DataCell(1, 1).Left + 2, DataCell(1, 1).Top + 2),
            ColorToQColor(clMoneyGreen));
  EXPECT_EQ(Pixel(image, DataCell(1, 2).Left + 2, DataCell(1, 2).Top + 2),
            ColorToQColor(clMoneyGreen));
  EXPECT_GT(DarkPixels(image, Inner(DataCell(0, 2))), 10);
  // The focused current cell is highlighted.
  EXPECT_GT(PixelsOf(image, DataCell(0, 0), clHighlight), 20);
  // Below the last record nothing is written.
  EXPECT_EQ(DarkPixels(image, Inner(DataCell(0, 7))), 0);
}

TEST_F(DBGridPaintTest, CellEventsChangeAndReplaceTheDefaultDrawing) {
  Integer columnCells = 0;
  Grid->OnDrawColumnCell = [&](TObject*, const TRect&, Integer, TColumnXo*, TGridDrawState) {
    ++columnCells;
  };
  Grid->OnGetCellParams = [](TObject*, TColumnXo* column, TFont*, TColor& background,
                             TGridDrawState) {
    if (column->FieldName() == "NOTE")
      background = clYellow;
  };
  Column(0)->SetOnGetCellParams([&](TObject*, bool, TColCellParamsXo* params) {
    if (params->Text == "Связь"_a)
      params->BlankCell = true;
  });
  Grid->OnAdvDrawDataCell = [](TCustomDBGridXo*, TGridCoord, TGridCoord areaCell, TColumnXo*,
                               const TRect&, TColCellParamsXo*,
                               bool& processed) { processed = areaCell.X == 1 && areaCell.Y == 3; };
  const QImage image = Render();
  SavePng(image, "dbgrid-events.png");
  EXPECT_EQ(Pixel(image, DataCell(3, 2).Right - 3, DataCell(3, 2).Top + 3),
            ColorToQColor(clYellow));
  // The blank cell is fixed-coloured and empty.
  EXPECT_EQ(Pixel(image, DataCell(0, 2).Left + 4, DataCell(0, 2).Top + 4),
            ColorToQColor(clBtnFace));
  EXPECT_EQ(DarkPixels(image, Inner(DataCell(0, 2))), 0);
  // The processed cell was not drawn by default, nor reported to
  // OnDrawColumnCell.
  EXPECT_EQ(DarkPixels(image, Inner(DataCell(1, 3))), 0);
  EXPECT_GT(DarkPixels(image, Inner(DataCell(1, 2))), 5);
  const Integer rows = Grid->GetDataRecordCount();
  EXPECT_EQ(columnCells, 4 * rows - 1);

  // A handler that throws leaves the grid's record where it was.
  Data->MoveBy(3);
  Column(0)->SetOnGetCellParams(
      [](TObject*, bool, TColCellParamsXo*) { throw Exception("сбой обработчика"_a); });
  const Integer active = Grid->DataLink()->ActiveRecord();
  EXPECT_THROW(
      {
        Grid->Invalidate();
        Grid->Handle()->PaintNow();
      },
      Exception);
  EXPECT_EQ(Grid->DataLink()->ActiveRecord(), active);
  EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "Налог"_a);
  Column(0)->SetOnGetCellParams(nullptr);
}

TEST_F(DBGridPaintTest, CheckBoxesFollowTheValue) {
  TColumnXo* paid = Column(2);
  EXPECT_EQ(paid->GetValueKind(), cvkCheckbox);
  const QImage image = Render();
  TRect checked = DataCell(2, 0);
  TRect unchecked = DataCell(2, 1);
  TRect grayed = DataCell(2, 2);
  CenterCheckBoxRect(checked);
  CenterCheckBoxRect(unchecked);
  CenterCheckBoxRect(grayed);
  // A tick adds dark pixels inside the box; the grayed box differs from both.
  const int tick = DarkPixels(image, Inner(checked));
  const int empty = DarkPixels(image, Inner(unchecked));
  EXPECT_GT(tick, empty + 5);
  EXPECT_NE(image.copy(grayed.Left, grayed.Top, grayed.Width(), grayed.Height()),
            image.copy(unchecked.Left, unchecked.Top, unchecked.Width(), unchecked.Height()));
}

TEST_F(DBGridPaintTest, DuplicatesAreHiddenAndTheirLinesTakeTheColumnColour) {
  Column(0)->SetHideDuplicates(true);
  Data->Last();
  const QImage image = Render();
  SavePng(image, "dbgrid-duplicates.png");
  EXPECT_GT(DarkPixels(image, Inner(DataCell(0, 0))), 10);  // Аренда
  EXPECT_EQ(DarkPixels(image, Inner(DataCell(0, 1))), 0);   // Аренда again
  EXPECT_GT(DarkPixels(image, Inner(DataCell(0, 3))), 10);  // Налог
  EXPECT_EQ(DarkPixels(image, Inner(DataCell(0, 4))), 0);
  EXPECT_EQ(DarkPixels(image, Inner(DataCell(0, 5))), 0);
  // The line between the two Налог rows is in the column colour.
  const TRect r = DataCell(0, 4);
  EXPECT_EQ(Pixel(image, r.Left + 5, r.Top - 1), ColorToQColor(Column(0)->Color()));
  // Other columns keep their texts and lines.
  EXPECT_GT(DarkPixels(image, Inner(DataCell(1, 4))), 5);
}

TEST_F(DBGridPaintTest, RequiredEmptyFieldGetsARedMarkWhileEditing) {
  // Another record without a note is not the one being edited.
  Data->MoveBy(2);
  Data->Edit();
  Data->FieldByName("NOTE")->Clear();
  Data->Post();
  Data->First();
  Data->FieldByName("NOTE")->SetRequired(true);
  Column(3)->SetHighlightRequired(true);
  Data->Edit();
  Data->FieldByName("NOTE")->Clear();
  QImage image = Render();
  const TRect r = DataCell(3, 0);
  EXPECT_GT(PixelsOf(image, Rect(r.Left, r.Bottom - 3, r.Right, r.Bottom), clRed), 10);
  // Not on other rows, and no more once the value is there.
  EXPECT_EQ(PixelsOf(image, DataCell(3, 1), clRed), 0);
  EXPECT_EQ(PixelsOf(image, DataCell(3, 2), clRed), 0);
  Data->FieldByName("NOTE")->SetAsString("есть"_a);
  image = Render();
  EXPECT_EQ(PixelsOf(image, r, clRed), 0);
  Data->Cancel();
}

TEST_F(DBGridPaintTest, IndicatorShowsStateAndRecordNumbers) {
  TRect indicator = Grid->CellRect(0, Grid->GetTopDataOffset());
  QImage image = Render();
  const QImage browse =
      image.copy(indicator.Left, indicator.Top, indicator.Width(), indicator.Height());
  EXPECT_GT(DarkPixels(image, indicator), 5);
  // The next row's indicator is empty.
  EXPECT_EQ(DarkPixels(image, Grid->CellRect(0, Grid->GetTopDataOffset() + 1)), 0);
  Data->Edit();
  image = Render();
  EXPECT_NE(image.copy(indicator.Left, indicator.Top, indicator.Width(), indicator.Height()),
            browse);
  Data->Cancel();

  Grid->SetOptionsXo(Grid->OptionsXo() + TDBGridXoOptions{dghShowRecNo});
  Grid->SetFooterRowCount(1);
  image = Render();
  SavePng(image, "dbgrid-recno.png");
  indicator = Grid->CellRect(0, Grid->GetTopDataOffset() + 4);
  EXPECT_GT(DarkPixels(image, indicator), 5);
  // The footer row of the indicator shows the record count.
  EXPECT_GT(DarkPixels(image, Grid->CellRect(0, Grid->RowCount())), 5);
}

TEST_F(DBGridPaintTest, EditButtonsAreFadedOutsideTheFocusedCell) {
  TColumnXo* name = Column(0);
  name->SetButtonStyle(cbsEllipsis);
  name->SetAlwaysShowEditButton(true);
  const QImage image = Render();
  SavePng(image, "dbgrid-buttons.png");
  const Integer width = GetSystemMetrics(SM_CXVSCROLL);
  auto buttonArea = [&](Integer dataRow) {
    const TRect r = DataCell(0, dataRow);
    return Rect(r.Right - width, r.Top, r.Right, r.Bottom);
  };
  // Opaque in the focused cell, 20 percent elsewhere: the face colour shows
  // only where it is opaque.
  EXPECT_GT(PixelsOf(image, buttonArea(0), clBtnFace), 30);
  EXPECT_LT(PixelsOf(image, buttonArea(1), clBtnFace), 5);
  EXPECT_NE(Pixel(image, buttonArea(1).Left + width / 2, buttonArea(1).Top + 3),
            ColorToQColor(Column(0)->Color()));
  // The text keeps clear of the button.
  TEditButtonStyleXo style = ebsGlyphXo;
  EXPECT_TRUE(Grid->GetCellButtonStyle(name, style));
  EXPECT_EQ(style, ebsEllipsisXo);
  name->SetButtonStyle(cbsAuto);
  EXPECT_FALSE(Grid->GetCellButtonStyle(name, style));
  name->PickList()->Add("Аренда"_a);
  EXPECT_TRUE(Grid->GetCellButtonStyle(name, style));
  EXPECT_EQ(style, ebsDropDownXo);
}

// The column's extra button follows its own button in the cells, the mouse
// finds either, and EditButtonsShowOptions keeps them to the current row or
// to a record being edited.
TEST_F(DBGridPaintTest, ExtraEditButtonsFollowTheOwnButtonWhereTheOptionsAllow) {
  Grid->SetOptionsXo(Grid->OptionsXo().Include(dghHotTrack));
  TColumnXo* name = Column(0);
  name->SetButtonStyle(cbsEllipsis);
  name->SetAlwaysShowEditButton(true);
  name->SetWidth(150);
  TEditButtonXo* extra = name->EditButtons()->Add();
  extra->SetVisible(true);
  extra->SetWidth(20);
  extra->SetStyle(ebsDropDownXo);
  const Integer own = GetSystemMetrics(SM_CXVSCROLL);
  EXPECT_EQ(Grid->GetCellButtonsWidth(name), own + 20);
  auto extraArea = [&](Integer dataRow) {
    const TRect r = DataCell(0, dataRow);
    return Rect(r.Right - 20, r.Top, r.Right, r.Top + Grid->EditButtonHeight());
  };
  auto drawn = [&](const QImage& image, Integer dataRow) {
    const TRect area = extraArea(dataRow);
    return area.Width() * area.Height() - PixelsOf(image, area, clWindow);
  };
  QImage image = Render();
  SavePng(image, "dbgrid-extra-buttons.png");
  EXPECT_GT(PixelsOf(image, extraArea(0), clBtnFace), 30);
  EXPECT_GT(drawn(image, 1), 10) << "faded, but there";

  const TRect cell = DataCell(0, 0);
  auto hover = [&](Integer x) {
    // The pointer comes in from the left, as a hand moves it.
    for (Integer step = 2; step >= 0; --step)
      SystemMouseMessage(Grid->Handle(), WM_MOUSEMOVE, x - step, cell.Top + 3);
    Application->ProcessMessages();
    return Grid->HotCellButton();
  };
  EXPECT_EQ(hover(cell.Right - 10), 1);
  EXPECT_EQ(hover(cell.Right - 20 - own / 2), 0);
  EXPECT_EQ(hover(cell.Left + 10), -1);

  Grid->SetEditButtonsShowOptions({sebShowOnlyForCurRowXo});
  image = Render();
  EXPECT_GT(PixelsOf(image, extraArea(0), clBtnFace), 30);
  EXPECT_EQ(drawn(image, 1), 0);
  Grid->SetEditButtonsShowOptions({sebShowOnlyWhenDataEditingXo});
  EXPECT_LT(PixelsOf(Render(), extraArea(0), clBtnFace), 5);
  Data->Edit();
  EXPECT_GT(PixelsOf(Render(), extraArea(0), clBtnFace), 30);
  Data->Cancel();
}

TEST_F(DBGridPaintTest, DetailButtonsOpenOnlyOnTheCurrentRow) {
  Grid->RowDetailPanel()->SetActive(true);
  Grid->OnCheckRowHaveDetailPanel = [&](TCustomDBGridXo*, bool& has) {
    has = Data->FieldByName("NAME")->AsString() != "Связь"_a;
  };
  auto strip = [&](Integer dataRow) {
    const TRect r = DataCell(0, dataRow);
    return Rect(r.Left, r.Top, r.Left + 18, r.Bottom);
  };
  auto pixels = [](const QImage& image, const TRect& r) {
    return image.copy(r.Left, r.Top, r.Width(), r.Height());
  };
  QImage image = Render();
  SavePng(image, "dbgrid-detail.png");
  EXPECT_GT(DarkPixels(image, strip(0)), 5);
  EXPECT_EQ(pixels(image, strip(0)), pixels(image, strip(1)));
  // A row without a panel keeps an empty strip.
  EXPECT_EQ(DarkPixels(image, strip(2)), 0);
  // Opened: minus on the current row only.
  Grid->RowDetailPanel()->SetShown(true);
  image = Render();
  EXPECT_NE(pixels(image, strip(0)), pixels(image, strip(1)));
  EXPECT_LT(DarkPixels(image, strip(0)), DarkPixels(image, strip(1)));
  // The cell text starts after the button.
  EXPECT_EQ(
      DarkPixels(image, Rect(strip(1).Right, strip(1).Top, strip(1).Right + 2, strip(1).Bottom)),
      0);
}

TEST_F(DBGridPaintTest, ScrollingPaintsWhatAFullRepaintPaints) {
  for (Integer i = 0; i < 40; ++i)
    Data->AppendRecord({Variant("Запись "_a + IntToStr(i)), Variant(Integer(i)),
                        Variant(i % 2 == 0), Variant("х"_a)});
  Grid->SetFooterRowCount(1);
  Column(1)->Footer()->SetValueType(fvtFieldValue);
  Column(1)->Footer()->SetFieldName("NAME");
  Column(0)->SetHideDuplicates(true);
  Data->First();
  HWND handle = Grid->Handle();
  Render();
  auto current = [&] {
    handle->PaintNow();
    return handle->Backing().copy(handle->ClientRectInWidget());
  };
  // One record at a time past the bottom of the buffer, then a page back.
  for (Integer step = 0; step < 14; ++step)
    Data->Next();
  const QImage scrolled = current();
  EXPECT_EQ(scrolled, Render());
  // A one-record scroll repaints the uncovered row and the rows whose look
  // changed, not the whole grid (with duplicate hiding the first row too).
  Column(0)->SetHideDuplicates(false);
  current();
  Integer painted = 0;
  Grid->OnDrawColumnCell = [&](TObject*, const TRect&, Integer, TColumnXo*, TGridDrawState) {
    ++painted;
  };
  Data->Next();
  current();
  EXPECT_GT(painted, 0);
  EXPECT_LE(painted, 4 * 3);
  EXPECT_EQ(current(), Render());
  Data->MoveBy(-3);
  const QImage back = current();
  EXPECT_EQ(back, Render());
  SavePng(back, "dbgrid-scrolled.png");
}

TEST_F(DBGridPaintTest, EmptyDataNoticeShowsOnlyForAnOpenEmptyDataset) {
  TGridEmptyDataInfoXo* info = Grid->EmptyDataInfo();
  info->SetActive(true);
  EXPECT_EQ(info->GetText(), "Нет данных"_a);
  EXPECT_FALSE(info->ShouldShow());
  while (!Data->IsEmpty())
    Data->Delete();
  EXPECT_TRUE(info->ShouldShow());
  QImage image = Render();
  SavePng(image, "dbgrid-empty.png");
  TGridDrawInfoXo draw;
  Grid->CalcDrawInfo(draw);
  const Integer cx = (draw.Horz.FixedEnd + draw.Horz.ContraStart) / 2;
  const Integer cy = (draw.Vert.FixedEnd + draw.Vert.ContraStart) / 2;
  const TRect middle = Rect(cx - 30, cy - 8, cx + 30, cy + 8);
  EXPECT_GT(PixelsOf(image, middle, clGray) + DarkPixels(image, middle), 10);
  // With the vertical lines running through the empty area the box is
  // framed.
  EXPECT_TRUE(Grid->OptionsXo().Contains(dghExtendVertLines));

  // Setting the colour takes the notice off the grid's font; ParentFont
  // brings the grid's size back but keeps the colour.
  info->Font()->SetColor(clRed);
  EXPECT_FALSE(info->ParentFont());
  info->Font()->SetSize(20);
  info->SetParentFont(true);
  EXPECT_EQ(info->Font()->Height(), Grid->Font()->Height());
  EXPECT_EQ(info->Font()->Color(), clRed);
  Data->Close();
  EXPECT_FALSE(info->ShouldShow());
}

// The notice takes the grid's font as it changes, in its own colour, until
// its font is set apart.
TEST_F(DBGridPaintTest, EmptyDataNoticeFollowsTheGridsFont) {
  TGridEmptyDataInfoXo* info = Grid->EmptyDataInfo();
  Form->Font()->SetName("DejaVu Serif");
  Form->Font()->SetHeight(-20);
  EXPECT_EQ(Grid->Font()->Height(), -20);
  EXPECT_EQ(info->Font()->Height(), -20);
  EXPECT_EQ(info->Font()->Name(), "DejaVu Serif");
  EXPECT_EQ(info->Font()->Color(), clGray);
  info->Font()->SetHeight(-9);
  Grid->Font()->SetHeight(-14);
  EXPECT_EQ(info->Font()->Height(), -9);
}

// The title images the grid shows are redrawn when their image list changes.
TEST_F(DBGridPaintTest, ATitleImageIsRedrawnWhenItsListChanges) {
  auto* images = new TImageList(Form);
  TBitmap bitmap;
  bitmap.SetSize(16, 16);
  bitmap.Canvas()->Brush()->SetColor(clRed);
  bitmap.Canvas()->FillRect(Rect(0, 0, 16, 16));
  images->AddMasked(&bitmap, clNone);
  Grid->SetTitleImages(images);
  TColumnXo* name = Grid->Columns()->Add();
  name->SetFieldName("NAME");
  name->Title()->SetImageIndex(0);
  const TRect title = Grid->CellRect(Grid->DataToRawColumn(0), 0);
  const auto showsImageIn = [&](TColor color) {
    return PixelsOf(OnScreen(Grid), title, color) > 100;
  };
  ASSERT_TRUE(WaitUntil("the red title image on screen", [&] { return showsImageIn(clRed); }));
  bitmap.Canvas()->Brush()->SetColor(clBlue);
  bitmap.Canvas()->FillRect(Rect(0, 0, 16, 16));
  images->ReplaceMasked(0, &bitmap, clNone);
  EXPECT_TRUE(WaitUntil("the blue title image on screen", [&] { return showsImageIn(clBlue); }));
}

// Right to left the incremental search marks the typed prefix where it stands, as left to right.
TEST_F(DBGridPaintTest, TheSearchMatchCoversThePrefixRightToLeft) {
  Grid->SetBiDiMode(bdRightToLeft);
  Grid->SetReadOnly(true);
  Grid->SetOptionsXo(Grid->OptionsXo() + TDBGridXoOptions{dghIncSearch, dghPreferIncSearch});
  const Integer savedTimeout = GridIncrementalSearchTimeout;
  GridIncrementalSearchTimeout = -1;
  Application->ProcessMessages();
  for (QChar ch : QString::fromUtf8("св"))
    RealKey(Grid->Handle(), ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
  GridIncrementalSearchTimeout = savedTimeout;
  ASSERT_EQ(Data->RecNo(), 3);
  ASSERT_TRUE(Grid->IncSearching());
  ASSERT_TRUE(ShownOnScreen(Grid, "the grid with the search match"));
  const QImage seen = OnScreen(Grid);
  // The cell where the screen shows it, its text at its right end.
  const TRect cell = Inner(Grid->CellRect(Grid->Col(), Grid->Row()));
  const QRgb background = seen.pixel(cell.Left + 1, cell.Top + 1);
  Integer inkLeft = cell.Right;
  Integer yellowLeft = cell.Right;
  Integer yellowRight = cell.Left;
  for (Integer y = cell.Top; y < cell.Bottom; ++y)
    for (Integer x = cell.Left; x < cell.Right; ++x) {
      const QRgb p = seen.pixel(x, y);
      if (p != background)
        inkLeft = std::min(inkLeft, x);
      if ((p & 0xFFFFFF) == (ColorToQColor(clYellow).rgb() & 0xFFFFFF)) {
        yellowLeft = std::min(yellowLeft, x);
        yellowRight = std::max(yellowRight, x);
      }
    }
  ASSERT_LT(yellowLeft, yellowRight) << "no match drawn";
  EXPECT_NEAR(yellowLeft, inkLeft, 2) << "the match starts where the text starts";
  EXPECT_LT(yellowRight, cell.Right - 10) << "the match covers the prefix only";
}

// Without hot tracking for all cells, the titles that hold their filter's
// button still follow the mouse (the button lights up under it), as the
// indicator does.
TEST_F(DBGridPaintTest, TitlesWithAFilterButtonFollowTheMouse) {
  ASSERT_FALSE(Grid->OptionsXo().Contains(dghHotTrack));
  Grid->STFilter()->SetLocation(stflInTitleFilterXo);
  Grid->STFilter()->SetVisible(true);
  Application->ProcessMessages();
  const TRect title = Grid->CellRect(Grid->DataToRawColumn(0), 0);
  const TPoint at{(title.Left + title.Right) / 2, (title.Top + title.Bottom) / 2};
  for (Integer step = 3; step >= 0; --step)
    SystemMouseMessage(Grid->Handle(), WM_MOUSEMOVE, at.X - step, at.Y);
  Application->ProcessMessages();
  EXPECT_EQ(Grid->HotTrackCell(), (TGridCoord{Grid->DataToRawColumn(0), 0}));
}

// A record being inserted has no number yet; while it is inserted on the
// first row the record count under the data waits too.
TEST_F(DBGridPaintTest, AnInsertedRecordShowsNoNumber) {
  Grid->SetOptionsXo(Grid->OptionsXo() + TDBGridXoOptions{dghShowRecNo});
  Grid->SetFooterRowCount(1);
  const auto numberArea = [&](Integer row) {
    const TRect r = Grid->CellRect(0, row);
    return Rect(r.Left + 1, r.Top + 1, r.Right - 10, r.Bottom - 1);
  };
  const Integer first = Grid->GetTopDataOffset();
  QImage image = Render();
  ASSERT_GT(DarkPixels(image, numberArea(first)), 5) << "the first record's number";
  ASSERT_GT(DarkPixels(image, numberArea(Grid->RowCount())), 5) << "the record count";
  Data->Insert();
  image = Render();
  EXPECT_EQ(DarkPixels(image, numberArea(first)), 0) << "a number on the inserted record";
  EXPECT_EQ(DarkPixels(image, numberArea(Grid->RowCount())), 0) << "the count while inserting";
  Data->Cancel();
}

}  // namespace

namespace {

// Rows the user selects with Ctrl+click: in a focused grid the current row
// takes the highlight and the other selected rows a lighter blend of it;
// once the focus has gone, the current row is grey and the others a
// lighter grey.
TEST_F(DBGridPaintTest, SelectedRowsAreBlendedWhileFocusedAndGreyWithout) {
  auto* other = new TTestButton(Form);
  other->SetParent(Form);
  other->SetBounds(0, 305, 75, 14);
  Grid->SetOptions(Grid->Options() +
                   TDBGridOptions{dgMultiSelect, dgRowSelect, dgAlwaysShowSelection});
  Application->ProcessMessages();
  const auto middle = [this](Integer dataRow) {
    const TRect cell = DataCell(3, dataRow);
    return QPoint(cell.Right - 4, (cell.Top + cell.Bottom) / 2);
  };
  SystemClientClick(Grid->Handle(), middle(1).x(), middle(1).y());
  SystemClientClick(Grid->Handle(), middle(3).x(), middle(3).y(), MK_CONTROL);
  Application->ProcessMessages();
  ASSERT_EQ(Data->RecNo(), 4);
  ASSERT_TRUE(Grid->Focused());
  TDBGridXoStyle* style = GridStyle();
  struct Case {
    const char* focus;
    TColor current, selected;
  };
  const Case cases[] = {
      {"focused", clHighlight, style->ShadeSelectionColor(clWindow, clHighlight, true)},
      {"unfocused", clBtnShadow, style->ShadeSelectionColor(clWindow, clBtnShadow, false)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focus);
    if (&c != cases)
      other->SetFocus();
    Application->ProcessMessages();
    const QImage image = Render();
    EXPECT_EQ(image.pixelColor(middle(3)), ColorToQColor(c.current));
    EXPECT_EQ(image.pixelColor(middle(1)), ColorToQColor(c.selected));
    EXPECT_EQ(image.pixelColor(middle(2)), ColorToQColor(clWindow));
  }
}

// The pointer over a row that is neither current nor selected shades the
// cell under it; with row highlighting the rest of the row takes a third of
// that shade.
TEST_F(DBGridPaintTest, ThePointerShadesTheCellOrTheRowUnderIt) {
  TDBGridXoStyle* style = GridStyle();
  const TColor shade = style->ShadeSelectionColor(clWindow, clHighlight, true);
  const auto middle = [this](Integer dataCol) {
    const TRect cell = DataCell(dataCol, 2);
    return QPoint(cell.Right - 4, (cell.Top + cell.Bottom) / 2);
  };
  struct Case {
    const char* options;
    TDBGridXoOptions optionsXo;
    TColor other;
  };
  const Case cases[] = {{"hot tracking", {dghHotTrack}, clWindow},
                        {"and row highlighting",
                         {dghHotTrack, dghRowHighlight},
                         MixColorsByAmount(shade, clWindow, 170.66666666666666)}};
  const TDBGridXoOptions plain = Grid->OptionsXo();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    Grid->SetOptionsXo(plain + c.optionsXo);
    SystemMouseMessage(Grid->Handle(), WM_MOUSEMOVE, middle(0).x() - 20, middle(0).y() + 1);
    SystemMouseMessage(Grid->Handle(), WM_MOUSEMOVE, middle(0).x() - 20, middle(0).y());
    Application->ProcessMessages();
    ASSERT_EQ(Grid->HotTrackCell().Y, Grid->GetTopDataOffset() + 2);
    const QImage image = Render();
    EXPECT_EQ(image.pixelColor(middle(0)), ColorToQColor(shade));
    EXPECT_EQ(image.pixelColor(middle(3)), ColorToQColor(c.other));
  }
}

// A change of the system colours while the program runs: the style
// measures the screen again and the edit buttons are drawn anew.
TEST_F(DBGridPaintTest, ASystemColourChangeRefreshesTheColourModeAndButtonBitmaps) {
  GridStyle();
  Column(0)->SetButtonStyle(cbsEllipsis);
  Render();
  ASSERT_GT(ButtonsBitmapCacheCount(), 0);
  SetScreenColorMode(256);
  const QPalette saved = QApplication::palette();
  QPalette changed = saved;
  changed.setColor(QPalette::Highlight, QColor(0, 120, 40));
  QApplication::setPalette(changed);
  Application->ProcessMessages();
  EXPECT_EQ(ScreenColorMode(), -1);
  EXPECT_EQ(ButtonsBitmapCacheCount(), 0);
  QApplication::setPalette(saved);
  Application->ProcessMessages();
}

}  // namespace
