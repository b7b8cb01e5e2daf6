// The data grid's mouse cursors: a down arrow over the part of a title that
// selects its column, and an arrow pointing at the row (right, or left for
// right-to-left reading) over the indicator cells that select records.
#include <QCursor>
#include <QPixmap>

#include "grid/grid/DBGridXo.h"
#include "platform/ui/Forms.h"

namespace {

// An arrow in a 16 x 16 picture, black with a white edge, on white made
// transparent; points are given for the down arrow and turned for the
// other directions.
QCursor ArrowCursor(Integer quarterTurns) {
  const std::vector<TPoint> down{{6, 1}, {9, 1}, {9, 8}, {13, 8}, {7, 14}, {1, 8}, {6, 8}};
  std::vector<TPoint> points;
  for (TPoint p : down) {
    for (Integer i = 0; i < quarterTurns; ++i)
      p = TPoint{15 - p.Y, p.X};
    points.push_back(p);
  }
  TBitmap bitmap;
  bitmap.SetSize(16, 16);
  TCanvas* canvas = bitmap.Canvas();
  canvas->Brush()->SetColor(clFuchsia);
  canvas->FillRect(Rect(0, 0, 16, 16));
  canvas->Brush()->SetColor(clBlack);
  canvas->Pen()->SetColor(clWhite);
  canvas->Polygon(points);
  QPixmap pixmap = QPixmap::fromImage(bitmap.Image());
  pixmap.setMask(pixmap.createMaskFromColor(QColor(255, 0, 255)));
  const TPoint hot = points[4];
  return QCursor(pixmap, hot.X, hot.Y);
}

void RegisterGridCursors() {
  static bool registered = false;
  if (registered || !Screen)
    return;
  registered = true;
  Screen->SetCursors(crColumnSelectXo, ArrowCursor(0));
  Screen->SetCursors(crRowSelectXo, ArrowCursor(3));
  Screen->SetCursors(crRowSelectRtlXo, ArrowCursor(1));
}

}  // namespace

TCursor TCustomDBGridXo::GestureCursorAt(Integer x, Integer y) {
  if (IsDesigning() || !FDataLink->Active() || !FOptions.Contains(dgMultiSelect))
    return crDefault;
  if (IsColumnSelectZone(x, y))
    return crColumnSelectXo;
  const TGridCoord cell = CellAtPos(x, y);
  if (cell.X >= 0 && cell.X < FIndicatorOffset && cell.Y >= GetTopDataOffset() &&
      cell.Y < RowCount() && !FDataLink->DataSet()->IsEmpty() && !CheckBeginRecordsDrag(x, y, true))
    return IsRightToLeft() ? crRowSelectRtlXo : crRowSelectXo;
  return crDefault;
}

void TCustomDBGridXo::UpdateGestureCursor(Integer x, Integer y) {
  RegisterGridCursors();
  const TCursor wanted = GestureCursorAt(x, y);
  if (wanted == crDefault && !FGestureCursorShown)
    return;
  if (!FGestureCursorShown)
    FCursorBeforeGesture = Cursor();
  FGestureCursorShown = wanted != crDefault;
  SetCursor(FGestureCursorShown ? wanted : FCursorBeforeGesture);
}
