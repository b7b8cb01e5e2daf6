// The in-place text editor laid over a memo at the current zoom, and the
// sheet of paper behind the design surface that hands the mouse on to it.
#include <algorithm>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/MathUtils.h"
#include "platform/ui/DrawText.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/engine/ktxWideStrings.h"

namespace {

// Lays a text editor over a memo and hands mouse events from the paper to the workspace. Edit
// takes text, font and bounds from the memo at the current Scale, Change enlarges the editor
// during typing, and Done writes changed text and size back. FEditing ties them together: while it
// is false, Change does no sizing and Done returns at once. TMarginsPanel paints the sheet with
// its dotted margin lines and shifts mouse positions into workspace coordinates.
Integer FramePx(Extended value) {
  return static_cast<Integer>(Round(value));
}

}  // namespace

// --- in-place editor ------------------------------------------------------------

TInplaceMemo::TInplaceMemo(TktxDesignerWorkspace* workspace)
    : TUnicodeMemo(workspace), FWorkspace(workspace) {
  SetParent(workspace);
  SetVisible(false);
  SetWordWrap(false);
}

void TInplaceMemo::Edit(TktxCustomMemoView* memo) {
  FMemo = memo;
  WideString text = memo->Text();
  // The final line break is not shown; it comes back unless the text is
  // changed.
  if (!text.empty() && text.back() == u'\n') {
    text.pop_back();
    if (!text.empty() && text.back() == u'\r')
      text.pop_back();
  }
  FEditing = false;  // the text set below is not the user's change
  ::SetWideText(this, text);
  const Extended s = FWorkspace->Scale;
  SetBounds(FramePx(memo->AbsLeft() * s), FramePx(memo->AbsTop() * s),
            FramePx(memo->Width() * s + 1), FramePx(memo->Height() * s + 1));
  // Read back after SetBounds, so Done can tell an editor that grew from one whose size was merely
  // rounded, and leaves the memo's size alone in the second case.
  FStartSize = {Width(), Height()};
  Font()->Assign(memo->Font());
  Font()->SetHeight(FramePx(Font()->Height() * s));
  SetColor(memo->Color == clNone ? clWhite : memo->Color);
  SetCtl3D(false);
  SetBorderStyle(bsNone);
  // Cleared after the text is loaded, so that loading does not count as a change in Done.
  SetModified(false);
  FEditing = true;
  Show();
  if (CanFocus())
    SetFocus();
  SelectAll();
}

void TInplaceMemo::Done() {
  if (!FEditing)
    return;
  // Cleared before the other steps, so a call that arrives during them returns at once.
  FEditing = false;
  TktxCustomMemoView* memo = FMemo;
  FMemo = nullptr;
  const bool changed = memo && Modified();
  if (changed) {
    memo->SetText(GetWideText(this));
    const Extended s = FWorkspace->Scale;
    // Turns pixels back into units: an editor grown to 195 at Scale 2 makes the memo (195 + 5) / 2
    // = 100 wide.
    if (Width() != FStartSize.cx)
      memo->SetWidth((Width() + 5) / s);
    if (Height() != FStartSize.cy)
      memo->SetHeight((Height() + 5) / s);
  }
  Hide();
  FWorkspace->Invalidate();
  FWorkspace->SetCursor(crDefault);
  // Last: the designer's handler may raise, and the editor is closed by then.
  if (changed) {
    FWorkspace->Modified = true;
    FWorkspace->DoModify();
  }
}

void TInplaceMemo::Change() {
  TUnicodeMemo::Change();
  if (!FEditing)
    return;
  const Integer h = Font()->Height();
  const Integer lines = std::max<Integer>(1, Lines()->Count());
  // A negative font height, the Windows form for character height, adds to the line height here.
  // With -13, three lines need 3 * 16 + 4 = 52, and the editor grows if Height() is below 39.
  const Integer needed = lines * (3 - h) + 4;
  if (Height() - h < needed) {
    SetHeight(needed);
    // The line break scrolled the text while the editor was still low: now
    // that all the lines fit, the first one is shown again.
    Perform(WM_VSCROLL, SB_TOP, 0);
  }
  // The lines as typed, every character measured: those the code page
  // lacks too.
  TCanvas* canvas = FWorkspace->Canvas();
  canvas->SetFont(Font());
  TktxWideStrings typed;
  typed.SetText(GetWideText(this));
  Integer widest = 0;
  for (Integer i = 0; i < typed.Count(); ++i) {
    const WideString line = typed.Strings(i);
    TSize size{};
    GetTextExtentPoint32W(canvas, line, Integer(line.size()), &size);
    widest = std::max(widest, Integer(size.cx));
  }
  // Widens the editor but does not narrow it again when the text gets shorter.
  if (widest + 6 > Width())
    SetWidth(widest + 6);
}

void TInplaceMemo::KeyDown(Word& key, TShiftState shift) {
  if (key == VK_ESCAPE) {
    // With the flag cleared, Done closes the editor without writing to the memo.
    SetModified(false);
    Done();
    key = 0;
    return;
  }
  TUnicodeMemo::KeyDown(key, shift);
}

void TInplaceMemo::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TUnicodeMemo::MouseDown(button, shift, x, y);
  Done();
}

// --- paper frame ------------------------------------------------------------------

TMarginsPanel::TMarginsPanel(TComponent* owner) : TPanel(owner) {
  SetColor(clWindow);
  SetBevelInner(bvNone);
  SetBevelOuter(bvNone);
}

void TMarginsPanel::Dispatch(TMessage& message) {
  // Reports the background as erased, since Paint fills the sheet itself and erasing first would
  // flicker.
  if (message.Msg == WM_ERASEBKGND) {
    message.Result = 1;
    return;
  }
  TPanel::Dispatch(message);
}

void TMarginsPanel::Paint() {
  TCanvas* c = Canvas();
  const Integer w = Width(), h = Height();
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->Brush()->SetColor(Color());
  c->Pen()->SetColor(RGB(80, 80, 80));
  c->Pen()->SetWidth(1);
  c->Pen()->SetStyle(TPenStyle::psSolid);
  c->Pen()->SetMode(pmCopy);
  c->Rectangle(0, 0, w - 1, h - 1);
  // Rectangle stops one pixel short of its right and bottom bounds, so this adds a second dark
  // line on those two sides.
  c->Polyline({Point(1, h - 1), Point(w - 1, h - 1), Point(w - 1, 0)});
  c->SetPixels(0, h - 1, RGB(128, 128, 128));
  c->SetPixels(w - 1, 0, RGB(128, 128, 128));
  if (!Workspace)
    return;
  const Extended s = Workspace->Scale;
  const TRect& m = Workspace->Margins;
  const Integer l = FramePx(m.Left * s), t = FramePx(m.Top * s);
  const Integer r = w - FramePx(m.Right * s) + 1, b = h - FramePx(m.Bottom * s) + 1;
  c->Pen()->SetColor(RGB(192, 192, 192));
  c->Pen()->SetStyle(TPenStyle::psDot);
  c->Polyline(
      {Point(l - 1, t - 1), Point(l - 1, b), Point(r, b), Point(r, t - 1), Point(l - 1, t - 1)});
}

// Workspace must not be null here; the mouse handlers check it first. With the workspace at left
// 60 and the panel at 10 the offset is 50, so x = 70 on the panel becomes 20, and a point left of
// the workspace becomes negative.
TPoint TMarginsPanel::WorkspaceOffset() const {
  return Point(Workspace->Left() - Left(), Workspace->Top() - Top());
}

void TMarginsPanel::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TPanel::MouseDown(button, shift, x, y);
  if (!Workspace)
    return;
  const TPoint o = WorkspaceOffset();
  Workspace->MouseDown(button, shift, x - o.X, y - o.Y);
  // Copied after the call, because the workspace may have changed its cursor while handling the
  // press.
  SetCursor(Workspace->Cursor());
}

void TMarginsPanel::MouseMove(TShiftState shift, Integer x, Integer y) {
  TPanel::MouseMove(shift, x, y);
  if (!Workspace)
    return;
  // During an insertion a move over the paper hides the marker instead of being passed on; presses
  // and releases still go through.
  if (Workspace->InsertionState != isNone) {
    Workspace->HideInsertionMarker();
  } else {
    const TPoint o = WorkspaceOffset();
    Workspace->MouseMove(shift, x - o.X, y - o.Y);
  }
  SetCursor(Workspace->Cursor());
}

void TMarginsPanel::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TPanel::MouseUp(button, shift, x, y);
  if (!Workspace)
    return;
  const TPoint o = WorkspaceOffset();
  Workspace->MouseUp(button, shift, x - o.X, y - o.Y);
  SetCursor(Workspace->Cursor());
}
