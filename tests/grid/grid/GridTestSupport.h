// A small grid over the grid core for the tests: cells show "col:row"
// (Cyrillic in the fixed row), edited texts are kept per cell, and every
// DrawCell call is recorded. The fixture puts it on a shown form with a
// borderless client area of a known size.
#pragma once

#include <gtest/gtest.h>

#include <QImage>

#include <map>
#include <utility>
#include <vector>

#include "grid/grid/GridsXo.h"
#include "platform/runtime/CodePages.h"
#include "platform/ui/Forms.h"
#include "platform/ui/WidgetBridge.h"
#include "tests/platform/ui/UiTestControls.h"
#include "tests/platform/ui/WindowSystemInput.h"

class TTestGrid : public TCustomGridXo {
  RUNTIME_CLASS(TTestGrid, TCustomGridXo)
 public:
  explicit TTestGrid(TComponent* owner) : TCustomGridXo(owner) {}

  struct TDrawn {
    Integer Col;
    Integer Row;
    TRect Rect;
    TGridDrawState State;
  };
  std::vector<TDrawn> Drawn;
  std::map<std::pair<Integer, Integer>, AnsiString> Texts;
  Integer EditLimit = 0;
  AnsiString EditMask;
  Integer SetEditTextCalls = 0;
  std::function<bool(Integer, Integer)> OnSelectCell;
  std::function<bool(TGridCoord)> OnCanDblClick;
  bool HotTracking = false;
  // Cells painted without their text: whatever text shows over one is the
  // editor's.
  bool PlainCells = false;

  AnsiString CellText(Integer col, Integer row) const {
    const auto it = Texts.find({col, row});
    if (it != Texts.end())
      return it->second;
    if (row == 0)
      return "Столбец "_a + std::to_string(col);
    return std::to_string(col) + ":" + std::to_string(row);
  }
  const TDrawn* FindDrawn(Integer col, Integer row) const {
    for (const TDrawn& d : Drawn)
      if (d.Col == col && d.Row == row)
        return &d;
    return nullptr;
  }
  using TCustomGridXo::CalcSizingState;
  using TCustomGridXo::DeleteRow;
  using TCustomGridXo::HideEditor;
  using TCustomGridXo::MoveAnchor;
  using TCustomGridXo::ShowEditor;
  using TCustomGridXo::TimedScroll;

 protected:
  void DrawCell(Integer col, Integer row, const TRect& rect, TGridDrawState state) override {
    Drawn.push_back(TDrawn{col, row, rect, state});
    Canvas()->TextRect(rect, rect.Left + 2, rect.Top + 2,
                       PlainCells ? AnsiString() : CellText(col, row));
  }
  AnsiString GetEditText(Integer col, Integer row) override { return CellText(col, row); }
  AnsiString GetEditMask(Integer, Integer) override { return EditMask; }
  Integer GetEditLimit() override { return EditLimit; }
  void SetEditText(Integer col, Integer row, const AnsiString& value) override {
    ++SetEditTextCalls;
    Texts[{col, row}] = value;
  }
  bool SelectCell(Integer col, Integer row) override {
    return OnSelectCell ? OnSelectCell(col, row) : true;
  }
  bool CanCellDblClick(TGridCoord cell, TMouseButton, TShiftState, TPoint, TPoint) override {
    return OnCanDblClick ? OnCanDblClick(cell) : true;
  }
  bool CanHotTrackCell(Integer, Integer) override { return HotTracking; }
};

// Reaches the grid's protected static helpers.
struct TCustomGridXoAccess : TCustomGridXo {
  using TCustomGridXo::MoveAdjust;
};

struct GridFixture : testing::Test {
  TForm* Form = nullptr;
  TTestGrid* Grid = nullptr;

  // A grid whose client area is width x height pixels (no border, no
  // scroll bars unless asked for).
  void MakeGrid(Integer width, Integer height, TScrollStyle scrollBars = ssNone) {
    Form = TCustomForm::Create<TForm>(nullptr);
    Form->SetClientSize(width + 40, height + 40);
    Form->Font()->SetName("DejaVu Sans");
    Form->Font()->SetHeight(-12);
    Grid = new TTestGrid(Form);
    Grid->SetBorderStyle(bsNone);
    Grid->SetScrollBars(scrollBars);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, width, height);
    Form->Show();
    Grid->SetFocus();
  }
  void TearDown() override { delete Form; }

  // A character typed on the focused window (Windows-1251), as a layout
  // gives it through the window system.
  static void TypeChar(char ch) {
    HWND focused = GetFocus();
    if (!focused)
      return;
    SystemKeyEvent(focused, QTest::Click, Qt::Key_unknown, Qt::NoModifier,
                   ToQString(AnsiString(1, ch)));
    Application->ProcessMessages();
  }
  // A mouse event as the window system delivers it, at a client point:
  // press, release, move or double click of the left or right button, with
  // Shift and Ctrl from keys (MK_SHIFT, MK_CONTROL).
  void Mouse(UINT msg, Integer x, Integer y, WPARAM keys = 0) {
    SystemMouseMessage(Grid->Handle(), msg, x, y, keys);
    Application->ProcessMessages();
  }
  // A click as the user gives it: the pointer moved there, pressed and
  // released, the next press too late to make a double click.
  void Click(Integer x, Integer y, WPARAM keys = 0) {
    Mouse(WM_MOUSEMOVE, x, y, keys);
    Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON | keys);
    Mouse(WM_LBUTTONUP, x, y, keys);
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval + 1;
  }
  // A double click: two quick clicks, the second press a double click.
  void DoubleClick(Integer x, Integer y) {
    Mouse(WM_MOUSEMOVE, x, y);
    Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x, y);
    Mouse(WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x, y);
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval + 1;
  }
  // A drag as a hand makes it: pressed, moved through the points between,
  // released.
  void Drag(Integer x1, Integer y1, Integer x2, Integer y2, Integer steps = 12) {
    Mouse(WM_MOUSEMOVE, x1, y1);
    Mouse(WM_LBUTTONDOWN, x1, y1, MK_LBUTTON);
    for (Integer i = 1; i <= steps; ++i)
      Mouse(WM_MOUSEMOVE, x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x2, y2);
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval + 1;
  }
  void Scroll(UINT msg, Word code, Word pos = 0) {
    SendMessage(Grid->Handle(), msg, MakeWParam(code, pos), 0);
  }
  // Paints what is invalid and answers the client area's pixels.
  QImage Render() {
    HWND handle = Grid->Handle();
    Grid->Drawn.clear();
    handle->PaintNow();
    return handle->Backing().copy(handle->ClientRectInWidget());
  }
  // Writes an image into the build folder for a person to look at.
  static void SavePng(const QImage& image, const std::string& name) {
    image.save(QStringLiteral(ORVEK_BINARY_DIR "/") + QString::fromStdString(name));
  }
  // The invalid part of the client area, as one bounding rectangle.
  TRect InvalidBounds() const {
    const QRect r = Grid->WindowHandle()->InvalidRegion().boundingRect();
    return Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
  }
};
