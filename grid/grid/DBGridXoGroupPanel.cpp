// The group panel above the titles: a staircase of buttons, one per active
// grouping level, or a hint to drag a title there.
#include "grid/grid/DBGridXo.h"
#include "grid/grid/DBGridXoRoutines.h"

void TCustomDBGridXo::GroupPanelSpacing(Integer& w, Integer& k) {
  TCanvas* canvas = MeasuringCanvas();
  canvas->Font()->Assign(Font());
  w = canvas->TextWidth("o");
  k = w * 2 / 3;
}

void TCustomDBGridXo::LayoutGroupPanel() {
  Integer w = 0;
  Integer k = 0;
  GroupPanelSpacing(w, k);
  TCanvas* canvas = MeasuringCanvas();
  canvas->Font()->Assign(Font());
  const Integer height = canvas->TextHeight("Wg") + FTitleTextSpacing + 3;
  Integer left = w;
  Integer top = k;
  for (Integer i = 0; i < FDataGrouping->ActiveLevelCount(); ++i) {
    TGridDataGroupLevelXo* level = FDataGrouping->GetActiveLevel(i);
    const Integer width =
        canvas->TextWidth(level->Column()->Title()->Caption()) + FTitleTextSpacing + 3 + 16;
    level->PanelRect = Rect(left, top, left + width, top + height);
    left = level->PanelRect.Right + k;
    top += height / 2;
  }
}

void TCustomDBGridXo::UpdateGroupPanelHeight() {
  Integer height = 0;
  if (FDataGrouping->GroupPanelVisible()) {
    LayoutGroupPanel();
    const Integer count = FDataGrouping->ActiveLevelCount();
    if (count > 0) {
      height = FDataGrouping->GetActiveLevel(count - 1)->PanelRect.Bottom + 5;
    } else {
      Integer w = 0;
      Integer k = 0;
      GroupPanelSpacing(w, k);
      TCanvas* canvas = MeasuringCanvas();
      canvas->Font()->Assign(Font());
      height = k + canvas->TextHeight("Wg") + FTitleTextSpacing + 8;
    }
  }
  if (OutBoundaryData()->TopIndent() == height)
    return;
  OutBoundaryData()->SetTopIndent(height);
  LayoutChanged();
}

void TCustomDBGridXo::DrawOutBoundaryTop(const TRect& rect) {
  TRect top;
  if (!FDataGrouping->GroupPanelVisible() || !OutBoundaryData()->SideRect(top, 0) ||
      !(top == rect)) {
    TCustomGridXo::DrawOutBoundaryTop(rect);
    return;
  }
  TCanvas* canvas = Canvas();
  const TColor dark = GridLineColors()->GetFixedLinesColor();
  canvas->Brush()->SetColor(ApproachColor(FixedColor(), dark, 85));
  canvas->FillRect(rect);
  canvas->Pen()->SetColor(dark);
  canvas->Pen()->SetStyle(psSolid);
  canvas->MoveTo(rect.Left, rect.Bottom - 1);
  canvas->LineTo(rect.Right, rect.Bottom - 1);
  const Integer count = FDataGrouping->ActiveLevelCount();
  if (count == 0) {
    const Integer h = rect.Height();
    canvas->Font()->Assign(Font());
    canvas->Font()->SetColor(cl3DDkShadow);
    canvas->Brush()->SetStyle(bsClear);
    canvas->TextOut(h / 6, h / 6, "Перетащите сюда заголовок, чтобы сгруппировать по столбцу"_a);
    canvas->Brush()->SetStyle(bsSolid);
    return;
  }
  Integer w = 0;
  Integer k = 0;
  GroupPanelSpacing(w, k);
  for (Integer i = 0; i < count; ++i) {
    TGridDataGroupLevelXo* level = FDataGrouping->GetActiveLevel(i);
    PaintGroupPanelItem(level->PanelRect, level);
    if (i + 1 < count) {
      const TRect& r = level->PanelRect;
      canvas->Pen()->SetColor(dark);
      canvas->MoveTo(r.Right - w, r.Bottom);
      canvas->LineTo(r.Right - w, r.Bottom + k);
      canvas->LineTo(r.Right + k, r.Bottom + k);
    }
  }
}

void TCustomDBGridXo::PaintGroupPanelItem(const TRect& rect, TGridDataGroupLevelXo* level) {
  TCanvas* canvas = Canvas();
  const TColor dark = GridLineColors()->GetFixedLinesColor();
  canvas->Brush()->SetColor(dark);
  canvas->FrameRect(rect);
  TColumnXo* column = level->Column();
  TTitlePaintStateXo s;
  s.Is3D = FOptionsXo.Contains(dghFixed3D);
  s.Themed = s.Is3D && ThemesEnabled() && !Flat();
  s.Caption = column->Title()->Caption();
  s.Color = column->Title()->Color();
  s.SortMarker = level->SortOrder() == soAscXo ? smDownXo : smUpXo;
  s.ShowSortIndex = false;
  TFont font;
  font.Assign(Font());
  s.Font = &font;
  PaintColumnTitle(column, Rect(rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1), s,
                   TGridDrawState{gdFixed});
}
