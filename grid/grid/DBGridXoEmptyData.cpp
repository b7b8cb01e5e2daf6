// The notice that an open dataset holds no record, drawn in the middle of
// the grid's empty data area.
#include "grid/grid/DBGridXo.h"
#include "grid/grid/DBGridXoDrawing.h"
#include "grid/grid/DBGridXoRoutines.h"

// Keeps the switch, text and font of the empty-data notice and paints it in the grid. ShouldShow
// decides by the switch and the dataset's state, and Paint centres the text between the fixed
// cells. The font either follows the grid's, while FParentFont is set, or is its own: a change
// reported by FFont's OnChange ends the following, except while FCopyingFont marks the class's own
// copying.
TGridEmptyDataInfoXo::TGridEmptyDataInfoXo(TCustomDBGridXo* grid)
    : FGrid(grid), FFont(std::make_unique<TFont>()) {
  FFont->Assign(grid->Font());
  FFont->SetColor(clGray);
  FFont->OnChange = [this](TObject*) { FontChanged(); };
}

TGridEmptyDataInfoXo::~TGridEmptyDataInfoXo() = default;

void TGridEmptyDataInfoXo::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TGridEmptyDataInfoXo*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  FActive = other->FActive;
  FText = other->FText;
  FFont->Assign(other->Font());
  // Must come last: assigning the font can call FontChanged, which clears FParentFont. The call
  // also repaints for the fields set directly above.
  SetParentFont(other->FParentFont);
}

void TGridEmptyDataInfoXo::SetActive(bool value) {
  if (value == FActive)
    return;
  FActive = value;
  FGrid->Invalidate();
}

void TGridEmptyDataInfoXo::SetText(const AnsiString& value) {
  if (value == FText)
    return;
  FText = value;
  FGrid->Invalidate();
}

void TGridEmptyDataInfoXo::SetParentFont(bool value) {
  FParentFont = value;
  RefreshDefaultFont();
  FGrid->Invalidate();
}

void TGridEmptyDataInfoXo::FontChanged() {
  if (FCopyingFont)
    return;
  FParentFont = false;
  FGrid->Invalidate();
}

void TGridEmptyDataInfoXo::RefreshDefaultFont() {
  if (!FParentFont)
    return;
  // Without the flag, the setters below would reach FontChanged and end the very following they
  // serve. Colour and style are not copied, so the gray stays.
  TFlagSetter copying(FCopyingFont);
  const TFont* gridFont = FGrid->Font();
  FFont->SetName(gridFont->Name());
  FFont->SetHeight(gridFont->Height());
  FFont->SetCharset(gridFont->Charset());
}

AnsiString TGridEmptyDataInfoXo::GetText() const {
  // An empty FText stands for the built-in caption.
  return FText.empty() ? "Нет данных"_a : FText;
}

bool TGridEmptyDataInfoXo::ShouldShow() const {
  if (!FActive || GetText().empty())
    return false;
  const TDataSource* source = FGrid->DataSource();
  const TDataSet* dataSet = source ? source->DataSet() : nullptr;
  return dataSet && dataSet->Active() && dataSet->IsEmpty();
}

void TGridEmptyDataInfoXo::Paint() {
  TGridDrawInfoXo info;
  FGrid->CalcDrawInfo(info);
  // The middle of the area between the fixed cells and the far fixed ones.
  const auto centre = [](const TGridAxisDrawInfoXo& axis) {
    const Cardinal nearEdge = static_cast<Cardinal>(axis.FixedEnd);
    const Cardinal farEdge = static_cast<Cardinal>(axis.ContraStart);
    return static_cast<Integer>((nearEdge + farEdge) / 2);
  };
  TCanvas* canvas = FGrid->Canvas();
  canvas->Font()->Assign(FFont.get());
  const AnsiString text = GetText();
  const TSize size = canvas->TextExtent(text);
  const Integer width = size.cx;
  const Integer height = size.cy + 2;
  // Half the width is taken off the centre: centre 100 and width 40 give (200 - 40) / 2 = 80.
  const Integer left =
      static_cast<Integer>(static_cast<Cardinal>(2 * centre(info.Horz) - width) / 2);
  const Integer top =
      static_cast<Integer>(static_cast<Cardinal>(2 * centre(info.Vert) - height) / 2);
  TRect box = Rect(left - 5, top - 5, left + width + 5, top + height + 5);
  canvas->Brush()->SetColor(FGrid->Color());
  canvas->Brush()->SetStyle(bsSolid);
  DrawCellText(canvas, box, true, false, 0, 0, false, false, tlCenter, taCenter, text, 0, 0);
  if (FGrid->OptionsXo().Contains(dghExtendVertLines)) {
    box = Rect(box.Left - 1, box.Top - 1, box.Right + 1, box.Bottom + 1);
    // FrameRect draws with the brush, so the brush carries the line colour for the frame and gets
    // the grid's colour back afterwards.
    canvas->Brush()->SetColor(ApproachColor(canvas->Font()->Color(), FGrid->Color(), 192));
    canvas->FrameRect(box);
    canvas->Brush()->SetColor(FGrid->Color());
  }
}
