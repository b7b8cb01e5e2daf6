/*
 * A text editor control that keeps its text as a list of lines and its caret and selection as
 * points counted from 1. Keys, mouse and input method move the caret through SetPos and change
 * text mostly through SetSelText, which edits the whole text as one string and splits it into
 * lines again. An edit takes its undo snapshot before touching the lines and ends in EditDone,
 * which reports the change and drops colouring from a given line on. While the editor changes the
 * list itself, FOwnEdit must be set, or LinesChanged would take the change for one from outside
 * and could reset caret and undo. Bookmarks and breakpoints are kept apart from the text, so edits
 * that add or remove lines call ShiftMarks.
 */
#include "report/designer/ktxSyntaxMemo.h"

#include <algorithm>

#include "platform/runtime/Format.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/InputMethod.h"
#include "platform/ui/ListBoxes.h"
#include "platform/ui/Messages.h"
#include "report/designer/ktxPopupForm.h"

namespace {

// The number of undo steps kept; each holds a full copy of the text, so this also bounds the
// memory used.
constexpr Integer kMaxUndo = 32;
constexpr const char* kCrLf = "\r\n";

bool IsBlankText(const AnsiString& s) {
  return s.find_first_not_of(' ') == AnsiString::npos;
}

AnsiString TrimTrailingBlanks(const AnsiString& s) {
  const size_t end = s.find_last_not_of(' ');
  return end == AnsiString::npos ? AnsiString() : s.substr(0, end + 1);
}

// 1 for a blank text, else the column of its first non-blank.
Integer IndentOf(const AnsiString& s) {
  const size_t first = s.find_first_not_of(' ');
  return first == AnsiString::npos ? 1 : Integer(first) + 1;
}

// The order of two caret points.
Integer PointKey(const TPoint& p) {
  // The key sorts by line first and then by column as long as X is between 1 and MaxLength: with M
  // for MaxLength, point (M, 2) gives 3M and (1, 3) gives 3M + 1.
  return p.Y * TktxSyntaxMemo::MaxLength + p.X;
}

void Order(TPoint& a, TPoint& b) {
  if (PointKey(a) > PointKey(b))
    std::swap(a, b);
}

}  // namespace

TktxSyntaxMemo::TktxSyntaxMemo(TComponent* owner)
    : TCustomControl(owner),
      SelectionColor(clHighlight),
      SelectionTextColor(clHighlightText),
      FMeasure(std::make_unique<TBitmap>(1, 1)) {
  SetDoubleBuffered(true);
  SetTabStop(true);
  SetCursor(crIBeam);
  SetColor(clWindow);
  FBookmarks.fill(-1);
  const TColor classColors[] = {clWindowText, 0x800000, clWindowText, 0x800000, 0x008000};
  const TFontStyles classStyles[] = {{}, {fsItalic}, {fsBold}, {}, {}};
  // These fonts must exist before the control's font is changed below, because FontChanged copies
  // its name and size into each of them.
  for (size_t i = 0; i < FFonts.size(); ++i) {
    FFonts[i] = std::make_unique<TFont>();
    FFonts[i]->SetColor(classColors[i]);
    FFonts[i]->SetStyle(classStyles[i]);
  }
  FParser.SkipSpace = false;
  FParser.UseY = false;
  // Added before OnChange is connected, so the first line does not count as an outside change. The
  // rest of the code relies on there being at least one line.
  FLines.Add("");
  FLines.OnChange = [this](TObject*) { LinesChanged(); };
  Font()->SetName("Courier New");
  Font()->SetSize(10);
  FontChanged();
}

TktxSyntaxMemo::~TktxSyntaxMemo() {
  // Disconnected first, so that no change of the list can call back into a control that is being
  // destroyed.
  FLines.OnChange = nullptr;
  if (FCompletionForm) {
    // The form is deleted right here, so its own destroy handler must not run as well.
    FCompletionForm->OnDestroy = nullptr;
    delete FCompletionForm;
  }
  if (FHasCaret)
    DestroyCaret();
}

// ---------------------------------------------------------------------------
// The text

TStringList* TktxSyntaxMemo::Lines() {
  // Handing out the list arms the reset: the next outside change counts as new text and clears
  // undo, caret and selection. Edits by the editor disarm it again.
  FLinesAccessed = true;
  return &FLines;
}

void TktxSyntaxMemo::SetLines(TStrings* value) {
  FLinesAccessed = true;
  FLines.Assign(value);
}

void TktxSyntaxMemo::LinesChanged() {
  if (FOwnEdit)
    return;
  // The flag is used up by one change. After a call of Lines(), a first Add through the pointer
  // resets the editor, and a second Add through the same pointer only clamps the caret and drops
  // the colouring.
  const bool reset = FLinesAccessed;
  FLinesAccessed = false;
  // An emptied list gets one empty line back; FOwnEdit keeps that Add from entering this method
  // again.
  if (FLines.Count() == 0) {
    FOwnEdit = true;
    FLines.Add("");
    FOwnEdit = false;
  }
  if (!reset) {
    // Changed through a list pointer kept from an earlier read: no reset,
    // but the caret and the colouring must still fit the text.
    ClampCaret();
    DropColouring(1);
    return;
  }
  DropColouring(1);
  FUndoBreak = true;
  FUndoList.Clear();
  FCaretX = FCaretY = 1;
  FLeftCol = FTopLine = 0;
  ClearSelection();
  UpdateCaret();
  UpdateScrollBars();
}

AnsiString TktxSyntaxMemo::LineText(Integer y) const {
  // Lines are counted from 1 here but from 0 in the list. A line outside the text reads as empty,
  // and trailing blanks are cut, so LineLength and LineIndent ignore them while the offsets of
  // PointToOffset count them.
  if (y < 1 || y > FLines.Count())
    return "";
  return TrimTrailingBlanks(FLines.Strings(y - 1));
}

Integer TktxSyntaxMemo::LineLength(Integer y) const {
  return Integer(LineText(y).size());
}

Integer TktxSyntaxMemo::LineIndent(Integer y) const {
  return IndentOf(LineText(y));
}

AnsiString TktxSyntaxMemo::FullText() const {
  AnsiString text;
  // The last line gets a line break too. Offsets rely on exactly two characters after each line.
  for (Integer i = 0; i < FLines.Count(); ++i)
    text += FLines.Strings(i) + kCrLf;
  return text;
}

// Splits text back into lines (a final line break makes no extra line);
// the editor's own change.
void TktxSyntaxMemo::SetFullText(const AnsiString& text) {
  // The list is rebuilt from nothing, so objects attached to the old lines do not carry over.
  // FOwnEdit stays set through EndUpdate, since the change may be reported only there.
  FOwnEdit = true;
  FLinesAccessed = false;
  FLines.BeginUpdate();
  FLines.Clear();
  size_t start = 0;
  while (start < text.size()) {
    const size_t brk = text.find_first_of("\r\n", start);
    if (brk == AnsiString::npos) {
      FLines.Add(text.substr(start));
      break;
    }
    FLines.Add(text.substr(start, brk - start));
    // A CR LF pair counts as one line break, a lone CR or LF as one each.
    start = brk + (text.compare(brk, 2, kCrLf) == 0 ? 2 : 1);
  }
  if (FLines.Count() == 0)
    FLines.Add("");
  FLines.EndUpdate();
  FOwnEdit = false;
}

Integer TktxSyntaxMemo::PointToOffset(TPoint p) const {
  // Offsets count from 1 in FullText. With lines "ab" and "cde", point (2, 2) is 2 + (2 + 2) = 6,
  // the letter d. Columns past the line end are not clamped, so callers must trim or pad first.
  Integer offset = p.X;
  for (Integer i = 0; i < p.Y - 1 && i < FLines.Count(); ++i)
    offset += Integer(FLines.Strings(i).size()) + 2;
  return offset;
}

TPoint TktxSyntaxMemo::OffsetToPoint(Integer offset) const {
  // The inverse of PointToOffset. With lines "ab" and "cde", offset 6 loses 2 for the text and 2
  // for the break and gives (2, 2). Offset 3, the CR, gives (3, 1), and offset 4, the LF, gives
  // (0, 2), which SetPos raises to column 1.
  TPoint p{0, 1};
  for (Integer i = 0; i < FLines.Count(); ++i) {
    const Integer length = Integer(FLines.Strings(i).size());
    if (offset <= length) {
      p.X += offset;
      return p;
    }
    offset -= length;
    // The line break: past it starts the next line, on it X gains one.
    if (offset < 2) {
      p.X += length + 1;
      return p;
    }
    offset -= 2;
    p = TPoint{0, p.Y + 1};
  }
  p.X += offset;
  return p;
}

char TktxSyntaxMemo::CharAt(Integer x, Integer y) const {
  if (y < 1 || y > FLines.Count())
    return '\0';
  const AnsiString& line = FLines.Strings(y - 1);
  // Returns a null character outside the line, which is no identifier character, so scans along a
  // word stop at the line end.
  return x >= 1 && x <= Integer(line.size()) ? line[size_t(x - 1)] : '\0';
}

bool TktxSyntaxMemo::IsIdentChar(char c) {
  const auto b = static_cast<unsigned char>(c);
  // Bytes from 192 up count as letters, so words in national code pages hold together.
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || b == '_' || (b >= 'a' && b <= 'z') ||
         b >= 192;
}

Integer TktxSyntaxMemo::GetTextPos() const {
  return PointToOffset(GetPos());
}

// ---------------------------------------------------------------------------
// Caret, scrolling and sizing

void TktxSyntaxMemo::SetPos(Integer x, Integer y) {
  // An error text lasts only until the caret is next placed.
  if (!FErrorText.empty()) {
    FErrorText.clear();
    Invalidate();
  }
  // The column is limited by MaxLength and not by the line, so the caret may stand past the end of
  // the text; SetSelText fills such a gap with blanks.
  FCaretX = std::max<Integer>(std::min<Integer>(x, MaxLength), 1);
  FCaretY = std::max<Integer>(std::min<Integer>(y, FLines.Count()), 1);
  // Before the control has a size there is nothing to scroll, and the position alone is kept.
  if (FVisibleCols == 0 || FVisibleLines == 0)
    return;
  if (FTopLine >= FLines.Count())
    FTopLine = FLines.Count() - 1;
  if (FCaretX > FLeftCol + FVisibleCols) {
    FLeftCol += FCaretX - (FLeftCol + FVisibleCols);
    Invalidate();
  } else if (FCaretX <= FLeftCol) {
    FLeftCol = FCaretX - 1;
    Invalidate();
  } else if (FCaretY > FTopLine + FVisibleLines) {
    FTopLine += FCaretY - (FTopLine + FVisibleLines);
    Invalidate();
  } else if (FCaretY <= FTopLine) {
    FTopLine = FCaretY - 1;
    Invalidate();
  }
  UpdateCaret();
  UpdateScrollBars();
}

void TktxSyntaxMemo::UpdateCaret() {
  if (FCaretX > FLeftCol) {
    Integer x;
    const AnsiString line = FCaretY <= FLines.Count() ? FLines.Strings(FCaretY - 1) : "";
    // Within the text the real width is measured; past its end there is nothing to measure, so
    // whole character cells are counted. The test also keeps the start of substr inside the line.
    if (FCaretX - 1 <= Integer(line.size())) {
      TCanvas* canvas = FMeasure->Canvas();
      canvas->Font()->Assign(Font());
      x = canvas->TextWidth(line.substr(size_t(FLeftCol), size_t(FCaretX - 1 - FLeftCol)));
    } else {
      x = (FCaretX - 1 - FLeftCol) * FCharWidth;
    }
    SetCaretPos(FGutterWidth + x, (FCaretY - 1 - FTopLine) * FLineHeight);
    if (FHasCaret)
      ShowCaret(Handle());
  } else {
    // The caret is scrolled out on the left, so it is parked outside the window.
    SetCaretPos(-100, -100);
  }
  if (OnChangePos)
    OnChangePos(this);
}

void TktxSyntaxMemo::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  params.Style |= WS_HSCROLL | WS_VSCROLL;
}

void TktxSyntaxMemo::UpdateScrollBars() {
  // Nothing is set before the window exists; asking for Handle would otherwise create it.
  if (!HandleAllocated())
    return;
  SetScrollBarState(Handle(), SB_VERT, 0, FLines.Count(), FVisibleLines, FTopLine);
  SetScrollBarState(Handle(), SB_HORZ, 0, MaxLength, FVisibleCols, FLeftCol);
}

void TktxSyntaxMemo::ScrollTo(Integer bar, Integer pos) {
  // Scrolling leaves the caret where it is in the text; only its place on the screen is worked out
  // again.
  if (bar == SB_HORZ)
    FLeftCol = std::clamp<Integer>(pos, 0, MaxLength);
  else
    FTopLine = std::clamp<Integer>(pos, 0, FLines.Count());
  UpdateCaret();
  UpdateScrollBars();
  Invalidate();
}

void TktxSyntaxMemo::Resize() {
  TCustomControl::Resize();
  // The character width is 0 until FontChanged has measured it, and the divisions below need it.
  if (FCharWidth == 0)
    return;
  FVisibleLines = ClientHeight() / FLineHeight;
  FVisibleCols = (ClientWidth() - FGutterWidth) / FCharWidth;
  UpdateScrollBars();
}

void TktxSyntaxMemo::FontChanged() {
  TCanvas* canvas = FMeasure->Canvas();
  canvas->Font()->Assign(Font());
  // The cell is measured in bold, since some text classes are drawn bold and must fit the same
  // grid.
  canvas->Font()->SetStyle({fsBold});
  FLineHeight = canvas->TextHeight("Wg") + 1;
  FCharWidth = canvas->TextWidth("W");
  FIsCourierNew = UpperCase(Font()->Name()).find("COURIER NEW") != AnsiString::npos;
  for (auto& font : FFonts) {
    font->SetName(Font()->Name());
    font->SetSize(Font()->Size());
  }
  // New cell sizes change how many lines and columns fit.
  Resize();
}

bool TktxSyntaxMemo::DoMouseWheelDown(TShiftState, TPoint) {
  ScrollTo(SB_VERT, FTopLine + 1);
  return true;
}

bool TktxSyntaxMemo::DoMouseWheelUp(TShiftState, TPoint) {
  ScrollTo(SB_VERT, FTopLine - 1);
  return true;
}

void TktxSyntaxMemo::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_SETFOCUS:
      TCustomControl::Dispatch(message);
      // The system caret is shared between windows, so it is made when focus arrives and destroyed
      // when it leaves. FHasCaret records whether this control has one.
      CreateCaret(Handle(), nullptr, 2, FLineHeight);
      FHasCaret = true;
      UpdateCaret();
      return;
    case WM_KILLFOCUS:
      TCustomControl::Dispatch(message);
      if (FHasCaret) {
        HideCaret(Handle());
        DestroyCaret();
        FHasCaret = false;
      }
      return;
    case CM_FONTCHANGED:
      TCustomControl::Dispatch(message);
      FontChanged();
      return;
    case WM_GETDLGCODE:
      // Claims arrows, Tab and characters, which a dialog would otherwise use to move between its
      // controls.
      message.Result = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
      return;
    case WM_IME_STARTCOMPOSITION:
      // Marks an empty composition range at the caret; ImeComposition then keeps it around the
      // text inserted so far.
      FImeStart = FImeEnd = GetPos();
      TCustomControl::Dispatch(message);
      return;
    case WM_IME_COMPOSITION:
      ImeComposition(message);
      return;
    case WM_HSCROLL:
    case WM_VSCROLL: {
      const bool horizontal = message.Msg == WM_HSCROLL;
      const Integer pos = horizontal ? FLeftCol : FTopLine;
      const Integer page = horizontal ? FVisibleCols : FVisibleLines;
      if (auto target =
              ScrollMessageTarget(message, pos, 1, page, horizontal ? MaxLength : FLines.Count()))
        ScrollTo(horizontal ? SB_HORZ : SB_VERT, *target);
      return;
    }
    default:
      TCustomControl::Dispatch(message);
  }
}

// The composition replaces the previous composition text in place (the
// text after it stays). The final result is already there then: it is not
// typed again.
void TktxSyntaxMemo::ImeComposition(TMessage& message) {
  HIMC context = ImmGetContext(Handle());
  if ((message.LParam & GCS_RESULTALL) == GCS_RESULTALL) {
    ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
    ImmReleaseContext(Handle(), context);
    return;
  }
  const Integer length = ImmGetCompositionString(context, GCS_COMPSTR, nullptr, 0);
  AnsiString text(size_t(std::max<Integer>(length, 0)), '\0');
  ImmGetCompositionString(context, GCS_COMPSTR, text.data(), length);
  const Integer cursor = ImmGetCompositionString(context, GCS_CURSORPOS, nullptr, 0);
  ImmReleaseContext(Handle(), context);
  // An empty string takes back the composition text: the composition was
  // dropped.
  if (!text.empty() || FImeEnd.X > FImeStart.X) {
    // Example: a composition begun at column 5 with two characters in place has its end at column
    // 7. A new string of one character replaces columns 5 and 6 through the selection, and the end
    // becomes 6.
    if (FImeEnd.X > FImeStart.X) {
      FSelStart = FImeStart;
      FSelEnd = FImeEnd;
    } else {
      ClearSelection();
      SetPos(FImeStart.X, FImeStart.Y);
    }
    SetSelText(text);
    SetPos(FImeStart.X + (text.empty() ? 0 : cursor), FImeStart.Y);
    FImeEnd = TPoint{FImeStart.X + Integer(text.size()), FImeStart.Y};
    Invalidate();
  }
  TCustomControl::Dispatch(message);
}

// ---------------------------------------------------------------------------
// Selection and editing

void TktxSyntaxMemo::TakeUndoSnapshot() {
  // Only the first edit after a break stores the text, so a run of typing, or one command made of
  // several edits, is undone in one step. It must run before the text changes.
  if (!FUndoBreak)
    return;
  FUndoList.Add(Format("%5d%5d", {FCaretX, FCaretY}) + FullText());
  if (FUndoList.Count() > kMaxUndo)
    FUndoList.Delete(0);
  FUndoBreak = false;
}

void TktxSyntaxMemo::EditDone(Integer dropFrom) {
  Modified = true;
  if (OnChange)
    OnChange(this);
  // Colouring is dropped from the first changed line down, so callers pass the topmost line they
  // touched.
  DropColouring(dropFrom);
}

void TktxSyntaxMemo::ExtendSelection() {
  // A new selection starts at FSelAnchor, so callers must store the caret there before they move
  // it. A running selection keeps its start and only its end follows the caret.
  if (!HasSelection())
    FSelStart = FSelAnchor;
  FSelEnd = GetPos();
  Invalidate();
}

AnsiString TktxSyntaxMemo::GetSelText() const {
  if (!HasSelection())
    return "";
  TPoint s = FSelStart, e = FSelEnd;
  Order(s, e);
  // The end point lies just past the selection, so one is taken off to get the last character: (2,
  // 1) to (4, 1) in "abcd" gives "bc". An end in column 1 becomes column 0, the offset of the LF
  // before it, so the line break is included.
  e.X -= 1;
  // A start past the end of its line selects nothing there and moves to the next line.
  if (LineLength(s.Y) < s.X)
    s = TPoint{1, s.Y + 1};
  if (LineLength(e.Y) < e.X)
    e.X = LineLength(e.Y);
  const Integer from = PointToOffset(s), to = PointToOffset(e);
  if (to < from)
    return "";
  return FullText().substr(size_t(from - 1), size_t(to - from + 1));
}

void TktxSyntaxMemo::SetSelText(const AnsiString& text) {
  TakeUndoSnapshot();
  TPoint s, e;
  if (HasSelection()) {
    s = FSelStart;
    e = FSelEnd;
    Order(s, e);
  } else {
    // Without a selection the end falls one before the start once reduced below, so nothing is
    // erased and the text is only inserted.
    s = e = GetPos();
  }
  e.X -= 1;
  s.Y = std::min(s.Y, FLines.Count());
  e.Y = std::min(e.Y, FLines.Count());

  FOwnEdit = true;
  FLinesAccessed = false;
  // Typing past the end of a line: blanks fill the gap.
  AnsiString startLine = FLines.Strings(s.Y - 1);
  if (Integer(startLine.size()) < s.X - 1)
    FLines.SetStrings(s.Y - 1, startLine + AnsiString(size_t(s.X - 1) - startLine.size(), ' '));
  FOwnEdit = false;
  // An end past the text is pulled back to the last character, so that its offset does not run
  // into the next line.
  if (LineLength(e.Y) < e.X)
    e.X = LineLength(e.Y);

  AnsiString all = FullText();
  const Integer from = PointToOffset(s), to = PointToOffset(e);
  if (to >= from)
    all.erase(size_t(from - 1), size_t(to - from + 1));
  all.insert(size_t(from - 1), text);
  SetFullText(all);

  const TPoint caret = OffsetToPoint(from + Integer(text.size()));
  // FCaretY still holds the caret line from before the edit, so the marks must be shifted before
  // SetPos changes it.
  ShiftMarks(FCaretY, caret.Y - FCaretY);
  SetPos(caret.X, caret.Y);
  ClearSelection();
  EditDone(std::min({caret.Y, s.Y, e.Y}));
}

void TktxSyntaxMemo::SelectAll() {
  FSelStart = TPoint{1, 1};
  // The end stands one column past the last character, as selection ends do.
  FSelEnd = TPoint{LineLength(FLines.Count()) + 1, FLines.Count()};
  SetPos(FSelEnd.X, FSelEnd.Y);
  Invalidate();
}

void TktxSyntaxMemo::CopyToClipboard() {
  if (HasSelection())
    Clipboard()->SetAsText(GetSelText());
}

void TktxSyntaxMemo::CutToClipboard() {
  // Leaves the clipboard alone when there is nothing to cut.
  if (!HasSelection())
    return;
  Clipboard()->SetAsText(GetSelText());
  SetSelText("");
}

void TktxSyntaxMemo::PasteFromClipboard() {
  SetSelText(Clipboard()->AsText());
}

void TktxSyntaxMemo::Undo() {
  // The next edit must take a snapshot of its own. The current text is not stored anywhere, so an
  // undo cannot be taken back.
  FUndoBreak = true;
  if (FUndoList.Count() == 0)
    return;
  const AnsiString entry = FUndoList.Strings(FUndoList.Count() - 1);
  const Integer x = StrToIntDef(Trim(entry.substr(0, 5)), 1);
  const Integer y = StrToIntDef(Trim(entry.substr(5, 5)), 1);
  SetFullText(entry.size() > 10 ? entry.substr(10) : AnsiString());
  FUndoList.Delete(FUndoList.Count() - 1);
  // Placed after the text is restored, because SetPos limits the line to the current line count.
  SetPos(x, y);
  DropColouring(1);
  Modified = true;
  if (OnChange)
    OnChange(this);
}

// ---------------------------------------------------------------------------
// Word moves

void TktxSyntaxMemo::WordLeft() {
  // Pulls a caret from beyond the line end back into the text, so that its offset belongs to this
  // line.
  FCaretX = std::max<Integer>(std::min(FCaretX, LineLength(FCaretY)), 1);
  const AnsiString text = FullText();
  // Starts at the character before the caret, passes what is not part of a word, then the word
  // itself. In "foo bar" from column 6, i goes from 5 to 4, and the caret lands on column 5, the
  // b.
  Integer i = PointToOffset(GetPos()) - 1;
  while (i >= 1 && !IsIdentChar(text[size_t(i - 1)])) {
    const char c = text[size_t(i - 1)];
    if (c == '\r' || c == '\n') {
      // Stopped by a line break: the end of the line before.
      const TPoint end = OffsetToPoint(c == '\n' ? i - 1 : i);
      SetPos(end.X, end.Y);
      return;
    }
    --i;
  }
  while (i >= 1 && IsIdentChar(text[size_t(i - 1)]))
    --i;
  const TPoint p = OffsetToPoint(i + 1);
  SetPos(p.X, p.Y);
}

void TktxSyntaxMemo::WordRight() {
  if (FCaretX > LineLength(FCaretY)) {
    // Beyond the end of the last line there is no word to go to.
    if (FCaretY >= FLines.Count())
      return;
    SetPos(1, FCaretY + 1);
  }
  const AnsiString text = FullText();
  const Integer size = Integer(text.size());
  Integer i = PointToOffset(GetPos());
  while (i <= size && IsIdentChar(text[size_t(i - 1)]))
    ++i;
  while (i <= size && !IsIdentChar(text[size_t(i - 1)])) {
    if (text[size_t(i - 1)] == '\r') {
      // At a line end the caret goes back over trailing blanks: for "foo" with two blanks after
      // it, it lands on column 4. From there the next call goes on to the following line.
      while (i > 1 && text[size_t(i - 2)] == ' ')
        --i;
      break;
    }
    ++i;
  }
  const TPoint p = OffsetToPoint(std::min(i, size));
  SetPos(p.X, p.Y);
}

void TktxSyntaxMemo::SelectWordAtCaret() {
  WordLeft();
  SelectWordFromCaret();
}

void TktxSyntaxMemo::SelectWordFromCaret() {
  FSelStart = GetPos();
  // CharAt gives a null character past the end, so the loop cannot leave the line. SetPos
  // afterwards scrolls to the column reached.
  while (IsIdentChar(CharAt(FCaretX, FCaretY)))
    ++FCaretX;
  FSelEnd = GetPos();
  SetPos(FCaretX, FCaretY);
  Invalidate();
}

void TktxSyntaxMemo::SelectForCtrlDelete() {
  const TPoint remembered = GetPos();
  // One column to the right first: from a word's first letter, WordLeft would otherwise go to the
  // word before it.
  SetPos(FCaretX + 1, FCaretY);
  SelectWordAtCaret();
  if (FSelEnd.X <= remembered.X) {
    FSelStart = TPoint{remembered.X - 1, remembered.Y};
    FSelEnd = remembered;
    if (FSelStart.X < 1)
      ClearSelection();
    SetPos(remembered.X, remembered.Y);
  }
}

// ---------------------------------------------------------------------------
// Editing keys

void TktxSyntaxMemo::SplitLine() {
  // One undo step holds the whole split, indent included.
  TakeUndoSnapshot();
  const AnsiString line = FLines.Strings(FCaretY - 1);
  const size_t cut = std::min(size_t(FCaretX - 1), line.size());
  const AnsiString first = line.substr(0, cut);
  const AnsiString rest = line.substr(cut, size_t(MaxLength));
  FOwnEdit = true;
  FLinesAccessed = false;
  FLines.SetStrings(FCaretY - 1, first);
  FLines.Insert(FCaretY, rest);
  FOwnEdit = false;
  // The new line takes the indent of the text before the caret, or the caret column if only blanks
  // stand there. "  if x" split at its end has indent 3, so two blanks are inserted.
  const Integer indent = IsBlankText(first) ? FCaretX : IndentOf(first);
  // Marks are compared by index from 0. A split in column 1 pushes the whole line down and its
  // marks go along; otherwise only the lines below move.
  ShiftMarks(FCaretX == 1 ? FCaretY - 1 : FCaretY, 1);
  SetPos(1, FCaretY + 1);
  SetSelText(AnsiString(size_t(std::max<Integer>(indent - 1, 0)), ' '));
}

void TktxSyntaxMemo::DeleteChar() {
  FErrorText.clear();
  TakeUndoSnapshot();
  FOwnEdit = true;
  FLinesAccessed = false;
  const AnsiString line = FLines.Strings(FCaretY - 1);
  // Past the last visible character the next line is joined on, with blanks up to the caret: "ab"
  // with the caret in column 5 and "cd" below gives "ab  cd". On the last line there is nothing to
  // join.
  if (FCaretX > LineLength(FCaretY)) {
    if (FCaretY < FLines.Count()) {
      const Integer pad = std::max<Integer>(FCaretX - Integer(line.size()) - 1, 0);
      FLines.SetStrings(FCaretY - 1, line + AnsiString(size_t(pad), ' ') + LineText(FCaretY + 1));
      FLines.Delete(FCaretY);
      FOwnEdit = false;
      ShiftMarks(FCaretY, -1);
    }
  } else {
    AnsiString changed = line;
    changed.erase(size_t(FCaretX - 1), 1);
    FLines.SetStrings(FCaretY - 1, changed);
  }
  FOwnEdit = false;
  UpdateScrollBars();
  EditDone(FCaretY);
}

void TktxSyntaxMemo::Backspace() {
  FErrorText.clear();
  if (FCaretX > 1) {
    // Within the indent a whole indent step is removed instead of one blank.
    if (FCaretX == LineIndent(FCaretY) || IsBlankText(LineText(FCaretY))) {
      UnindentByBackspace();
      return;
    }
    TakeUndoSnapshot();
    AnsiString line = FLines.Strings(FCaretY - 1);
    // Past the end of the line no character is removed; the caret only steps left.
    if (FCaretX - 1 <= Integer(line.size())) {
      line.erase(size_t(FCaretX - 2), 1);
      FOwnEdit = true;
      FLinesAccessed = false;
      FLines.SetStrings(FCaretY - 1, line);
      FOwnEdit = false;
    }
    SetPos(FCaretX - 1, FCaretY);
    EditDone(FCaretY);
  } else if (FCaretY > 1) {
    TakeUndoSnapshot();
    ShiftMarks(FCaretY, -1);
    // Trailing blanks of the line above are dropped, so the caret lands right behind its last
    // visible character.
    const AnsiString previous = LineText(FCaretY - 1);
    FOwnEdit = true;
    FLinesAccessed = false;
    FLines.SetStrings(FCaretY - 2, previous + FLines.Strings(FCaretY - 1));
    FLines.Delete(FCaretY - 1);
    FOwnEdit = false;
    SetPos(Integer(previous.size()) + 1, FCaretY - 1);
    EditDone(FCaretY);
  }
}

void TktxSyntaxMemo::UnindentByBackspace() {
  // Looks upwards for the nearest non-blank line with a smaller indent. With the caret in column 7
  // and indents 7 and 5 above, the target is 5, and columns 5 and 6 are removed.
  Integer target = FCaretX - 1;
  if (FCaretY > 1) {
    Integer y = FCaretY - 1;
    for (; y >= 1; --y) {
      target = LineIndent(y);
      if (!IsBlankText(LineText(y)) && target < FCaretX)
        break;
    }
    // Nothing above is indented less: never remove what stands at or after
    // the caret, and remove at least one blank.
    if (target >= FCaretX)
      target = FCaretX - 1;
  }
  FSelStart = TPoint{target, FCaretY};
  FSelEnd = GetPos();
  SetSelText("");
}

void TktxSyntaxMemo::DeleteLine() {
  // Forces a snapshot, so a deleted line is an undo step apart from typing before it.
  FUndoBreak = true;
  TakeUndoSnapshot();
  FOwnEdit = true;
  FLinesAccessed = false;
  if (FCaretY < FLines.Count()) {
    FLines.Delete(FCaretY - 1);
    FOwnEdit = false;
    ShiftMarks(FCaretY, -1);
    SetPos(FCaretX, FCaretY);
  } else {
    // The last line is emptied and not removed, which keeps at least one line in the list.
    FLines.SetStrings(FCaretY - 1, "");
    FOwnEdit = false;
    SetPos(1, FCaretY);
  }
  EditDone(FCaretY);
}

void TktxSyntaxMemo::IndentBlock(bool indent) {
  if (!HasSelection())
    return;
  // All lines change under one snapshot, so one undo restores the block.
  TakeUndoSnapshot();
  TPoint s = FSelStart, e = FSelEnd;
  Order(s, e);
  Integer last = e.Y;
  // A selection that ends in column 1 holds nothing of that line, so the line is left out, unless
  // it is the only one.
  if (FSelEnd.X == 1)
    last = std::max(s.Y, last - 1);
  last = std::min(last, FLines.Count());
  FOwnEdit = true;
  FLinesAccessed = false;
  if (indent) {
    for (Integer y = s.Y; y <= last; ++y)
      FLines.SetStrings(y - 1, "  " + FLines.Strings(y - 1));
  } else {
    // All lines lose the same number of blanks, at most two and no more than the least indented
    // line has, so the block keeps its shape: indents 3 and 2 allow only one. Blank lines neither
    // count nor change.
    Integer remove = 2;
    for (Integer y = s.Y; y <= last; ++y)
      if (!IsBlankText(LineText(y)))
        remove = std::min(remove, LineIndent(y) - 1);
    for (Integer y = s.Y; y <= last; ++y)
      if (!IsBlankText(LineText(y)))
        FLines.SetStrings(y - 1, FLines.Strings(y - 1).substr(size_t(remove)));
  }
  FOwnEdit = false;
  EditDone(FSelStart.Y);
  Invalidate();
}

void TktxSyntaxMemo::PageUp() {
  if (FVisibleLines < FTopLine) {
    // A page is one line less than what is visible, so one line stays in view. Caret and top line
    // move together, which keeps the caret on its row of the screen.
    FTopLine -= FVisibleLines - 1;
    FCaretY -= FVisibleLines - 1;
  } else if (FTopLine > 0) {
    FCaretY -= FTopLine;
    FTopLine = 0;
  } else {
    FCaretY = 1;
  }
  SetPos(FCaretX, FCaretY);
  Invalidate();
}

void TktxSyntaxMemo::PageDown() {
  if (FTopLine + FVisibleLines < FLines.Count()) {
    FTopLine += FVisibleLines - 1;
    FCaretY += FVisibleLines - 1;
  } else {
    // SetPos below brings the top line back to the last line, so that one stays visible.
    FTopLine = FCaretY = FLines.Count();
  }
  SetPos(FCaretX, FCaretY);
  Invalidate();
}

void TktxSyntaxMemo::ToggleBookmarkKey(Integer number) {
  // A line without a bookmark takes the number, which leaves any line that had it before. The same
  // number again removes it, and a line with another number stays as it is.
  const Integer current = GetBookmark(FCaretY - 1);
  if (current == -1)
    AddBookmark(FCaretY - 1, number);
  else if (current == number)
    DeleteBookmark(number);
}

// The Ctrl letter and digit keys; true when the key is consumed.
bool TktxSyntaxMemo::CtrlKey(Word key, TShiftState shift) {
  // The whole shift state is compared, so Ctrl together with Alt, as AltGr reports it, is not
  // taken for a command.
  const bool ctrl = shift == TShiftState{ssCtrl};
  if (shift == TShiftState{ssCtrl, ssShift} && key >= '0' && key <= '9') {
    ToggleBookmarkKey(key - '0');
    return false;
  }
  if (!ctrl)
    return false;
  if (key >= '0' && key <= '9') {
    GotoBookmark(key - '0');
    return false;
  }
  switch (key) {
    case 'A':
      SelectAll();
      return false;
    case 'Y':
      DeleteLine();
      return false;
    case VK_SPACE:
      if (OnCodeCompletion)
        ShowCompletion();
      return true;
    case 'C':
      CopyToClipboard();
      return true;
    case 'V':
      PasteFromClipboard();
      return true;
    case 'X':
      CutToClipboard();
      return true;
    case 'I':
    case 'U':
      IndentBlock(key == 'I');
      return true;
    case 'Z':
      Undo();
      return true;
    default:
      return false;
  }
}

void TktxSyntaxMemo::ClampCaret() {
  // Only the line is limited; a column past the end of the text is allowed.
  FCaretY = std::max<Integer>(std::min(FCaretY, FLines.Count()), 1);
}

void TktxSyntaxMemo::KeyDown(Word& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  // The inherited handler may have used the key already.
  if (key == 0)
    return;
  ClampCaret();
  // Stored before the key moves the caret, since ExtendSelection starts a new selection here.
  FSelAnchor = GetPos();
  const bool ctrl = shift.Contains(ssCtrl);
  const bool shifted = shift.Contains(ssShift);
  bool navigation = true;
  bool consumed = true;
  switch (key) {
    case VK_PRIOR:
      PageUp();
      break;
    case VK_NEXT:
      PageDown();
      break;
    case VK_END:
      if (ctrl)
        SetPos(LineLength(FLines.Count()) + 1, FLines.Count());
      else
        SetPos(LineLength(FCaretY) + 1, FCaretY);
      break;
    case VK_HOME:
      SetPos(1, ctrl ? 1 : FCaretY);
      break;
    case VK_LEFT:
      if (ctrl)
        WordLeft();
      else
        SetPos(FCaretX - 1, FCaretY);
      break;
    case VK_RIGHT:
      if (ctrl)
        WordRight();
      else
        SetPos(FCaretX + 1, FCaretY);
      break;
    case VK_UP:
      SetPos(FCaretX, FCaretY - 1);
      break;
    case VK_DOWN:
      SetPos(FCaretX, FCaretY + 1);
      break;
    default:
      navigation = false;
  }
  if (navigation) {
    // Typing after a caret move starts a new undo step.
    FUndoBreak = true;
    if (shifted)
      ExtendSelection();
    else if (HasSelection()) {
      ClearSelection();
      Invalidate();
    }
    key = 0;
    return;
  }

  switch (key) {
    case VK_BACK:
      if (ctrl)
        SelectWordAtCaret();
      if (HasSelection())
        SetSelText("");
      else
        Backspace();
      break;
    case VK_TAB:
      // Fills up to the next column that is a multiple of 8: from column 3 five blanks lead to 8,
      // and from 8 eight blanks lead to 16.
      SetSelText(AnsiString(size_t(8 - FCaretX % 8), ' '));
      break;
    case VK_RETURN:
      if (!shifted && !ctrl && !shift.Contains(ssAlt))
        SplitLine();
      break;
    case VK_INSERT:
      if (ctrl)
        CopyToClipboard();
      else if (shifted)
        PasteFromClipboard();
      break;
    case VK_DELETE:
      if (ctrl)
        SelectForCtrlDelete();
      if (shifted)
        CutToClipboard();
      else if (HasSelection())
        SetSelText("");
      else
        DeleteChar();
      break;
    default:
      // Ordinary characters come through here as well and return without an undo break, so that
      // KeyPress can join them into one step.
      consumed = CtrlKey(key, shift);
      if (consumed)
        key = 0;
      return;
  }
  // The break follows the key's own edit, so a Backspace right after typing still belongs to the
  // step of the typing, and the next edit starts a new one.
  FUndoBreak = true;
  if (consumed)
    key = 0;
}

void TktxSyntaxMemo::KeyPress(char& key) {
  TCustomControl::KeyPress(key);
  const auto c = static_cast<unsigned char>(key);
  if (c == 0)
    return;
  ClampCaret();
  // AltGr reports Ctrl as well; it does not count as Ctrl here.
  const bool ctrl = GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_RMENU) >= 0;
  // DEL and what Ctrl with a digit or a sign gives are no text.
  if (c >= ' ' && c != 127 && !ctrl) {
    SetSelText(AnsiString(1, key));
    FUndoBreak = false;
    key = 0;
  }
}

// ---------------------------------------------------------------------------
// Mouse

TPoint TktxSyntaxMemo::PointAtPixel(Integer x, Integer y) const {
  // With a gutter of 30 and characters 8 wide, pixel 50 gives 20 / 8 = 2, which is column 3 when
  // nothing is scrolled. Before the font is measured the cell sizes are 0 and must not divide. The
  // result may lie outside the text; SetPos limits it.
  const Integer column = FCharWidth ? (x - FGutterWidth) / FCharWidth : 0;
  return TPoint{column + FLeftCol + 1, (FLineHeight ? y / FLineHeight : 0) + FTopLine + 1};
}

void TktxSyntaxMemo::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TCustomControl::MouseDown(button, shift, x, y);
  // The press that belongs to a double click is skipped, or it would clear the word just selected.
  if (FDoubleClicked) {
    FDoubleClicked = false;
    return;
  }
  FUndoBreak = true;
  if (CanFocus())
    SetFocus();
  FDragging = true;
  FGutterPressed = x < FGutterWidth;
  // Taken before the caret moves, so that Shift with a click selects from the old position.
  FSelAnchor = GetPos();
  const TPoint p = PointAtPixel(x, y);
  SetPos(p.X, p.Y);
  if (shift.Contains(ssShift))
    ExtendSelection();
  else {
    ClearSelection();
    Invalidate();
  }
}

void TktxSyntaxMemo::MouseMove(TShiftState shift, Integer x, Integer y) {
  TCustomControl::MouseMove(shift, x, y);
  SetCursor(x < FGutterWidth ? crArrow : crIBeam);
  if (!FDragging)
    return;
  FSelAnchor = GetPos();
  const TPoint p = PointAtPixel(x, y);
  // Moves within one character cell change nothing and start no selection.
  if (p.X != FCaretX || p.Y != FCaretY) {
    SetPos(p.X, p.Y);
    ExtendSelection();
  }
}

void TktxSyntaxMemo::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TCustomControl::MouseUp(button, shift, x, y);
  FDragging = false;
  // A breakpoint needs both press and release in the gutter, so a drag that starts or ends in the
  // text sets none. The line is the one where the caret now stands.
  if (FGutterPressed && x < FGutterWidth)
    ToggleBreakpoint(FCaretY, "");
  FGutterPressed = false;
}

void TktxSyntaxMemo::DblClick() {
  TCustomControl::DblClick();
  FDoubleClicked = true;
  FDragging = false;
  // On a word's first letter the word clicked is that one: a move a word
  // left from there would select the word before it.
  if (!IsIdentChar(CharAt(FCaretX, FCaretY)) || IsIdentChar(CharAt(FCaretX - 1, FCaretY)))
    SelectWordAtCaret();
  else
    SelectWordFromCaret();
}

// ---------------------------------------------------------------------------
// Marks

void TktxSyntaxMemo::SetActiveLine(Integer value) {
  FActiveLine = value;
  Invalidate();
}

void TktxSyntaxMemo::SetErrorText(const AnsiString& value) {
  FErrorText = value;
  Invalidate();
}

void TktxSyntaxMemo::SetShowGutter(bool value) {
  FShowGutter = value;
  FGutterWidth = value ? 30 : 0;
  // The gutter takes room from the text, so the visible columns must be counted again.
  Resize();
  Invalidate();
}

Integer TktxSyntaxMemo::GetBookmark(Integer lineIndex) const {
  // The array is indexed by bookmark number and holds line indexes from 0, with -1 for a number
  // not in use. If a line has several, the lowest number is returned.
  for (Integer n = 0; n < 10; ++n)
    if (FBookmarks[size_t(n)] == lineIndex)
      return n;
  return -1;
}

void TktxSyntaxMemo::AddBookmark(Integer lineIndex, Integer number) {
  if (number < 0 || number >= 10)
    return;
  FBookmarks[size_t(number)] = lineIndex;
  Invalidate();
}

void TktxSyntaxMemo::DeleteBookmark(Integer number) {
  if (number < 0 || number >= 10)
    return;
  FBookmarks[size_t(number)] = -1;
  Invalidate();
}

void TktxSyntaxMemo::GotoBookmark(Integer number) {
  // The stored index counts from 0 and the caret line from 1.
  if (number >= 0 && number <= 9 && FBookmarks[size_t(number)] != -1)
    SetPos(1, FBookmarks[size_t(number)] + 1);
}

namespace {
Integer LineOfEntry(const TStringList& list, Integer index) {
  // The object slot of an entry holds the line number itself, not a pointer to an object, and must
  // never be dereferenced.
  return Integer(reinterpret_cast<intptr_t>(list.Objects(index)));
}
TObject* LineObject(Integer line) {
  return reinterpret_cast<TObject*>(intptr_t(line));
}
}  // namespace

void TktxSyntaxMemo::AddBreakpoint(Integer line, const AnsiString& condition) {
  // The entry's string is the condition and its object the line, counted from 1. Repeats are not
  // checked here; ToggleBreakpoint looks first.
  FBreakpoints.AddObject(condition, LineObject(line));
  Invalidate();
}

void TktxSyntaxMemo::DeleteBreakpoint(Integer line) {
  for (Integer i = 0; i < FBreakpoints.Count(); ++i)
    if (LineOfEntry(FBreakpoints, i) == line) {
      FBreakpoints.Delete(i);
      Invalidate();
      return;
    }
}

void TktxSyntaxMemo::ToggleBreakpoint(Integer line, const AnsiString& condition) {
  if (IsBreakpoint(line))
    DeleteBreakpoint(line);
  else
    AddBreakpoint(line, condition);
}

bool TktxSyntaxMemo::IsBreakpoint(Integer line) const {
  for (Integer i = 0; i < FBreakpoints.Count(); ++i)
    if (LineOfEntry(FBreakpoints, i) == line)
      return true;
  return false;
}

AnsiString TktxSyntaxMemo::GetBreakpointCondition(Integer line) const {
  for (Integer i = 0; i < FBreakpoints.Count(); ++i)
    if (LineOfEntry(FBreakpoints, i) == line)
      return FBreakpoints.Strings(i);
  return "";
}

void TktxSyntaxMemo::DeleteF4Breakpoints() {
  // Goes from the end, so that a deletion does not shift entries still to be looked at.
  for (Integer i = FBreakpoints.Count() - 1; i >= 0; --i)
    if (FBreakpoints.Strings(i) == "F4")
      FBreakpoints.Delete(i);
  Invalidate();
}

void TktxSyntaxMemo::SetRunLine(Integer line, bool flag) {
  if (line < 1 || line > FLines.Count())
    return;
  // The flag is stored as the line's object. FOwnEdit keeps this from counting as a change of
  // text, which could clear undo and move the caret.
  FOwnEdit = true;
  FLines.SetObjects(line - 1, LineObject(flag ? 1 : 0));
  FOwnEdit = false;
}

bool TktxSyntaxMemo::IsRunLine(Integer line) const {
  return line >= 1 && line <= FLines.Count() &&
         reinterpret_cast<intptr_t>(FLines.Objects(line - 1)) == 1;
}

void TktxSyntaxMemo::ShiftMarks(Integer from, Integer delta) {
  if (delta == 0)
    return;
  // Bookmarks count lines from 0 and breakpoints from 1, hence the -1 in the second test: with
  // from 3 and delta 1, bookmark index 3 and breakpoint 4 both move from the fourth line to the
  // fifth. Unused bookmarks hold -1 and stay put, as from is not negative.
  for (Integer& line : FBookmarks)
    if (line >= from)
      line += delta;
  for (Integer i = 0; i < FBreakpoints.Count(); ++i) {
    const Integer line = LineOfEntry(FBreakpoints, i);
    if (line - 1 >= from)
      FBreakpoints.SetObjects(i, LineObject(line + delta));
  }
}

// ---------------------------------------------------------------------------
// Search

bool TktxSyntaxMemo::Find(const AnsiString& text, bool matchCase, Integer& from) {
  if (FLines.Count() < 2 || text.empty())
    return false;
  // The position counts from 1 in FullText, like the offsets of PointToOffset. When nothing is
  // found, neither it nor the selection changes.
  const Integer start = std::max<Integer>(from, 1);
  // Without matchCase both the text and the search string are put in upper case, and the place
  // found is then used as an offset into the real text.
  const AnsiString all = matchCase ? FullText() : AnsiUpperCase(FullText());
  const AnsiString what = matchCase ? text : AnsiUpperCase(text);
  const size_t at = all.find(what, size_t(start - 1));
  if (at == AnsiString::npos)
    return false;
  const Integer p = Integer(at) + 1;
  FSelStart = OffsetToPoint(p);
  FSelEnd = TPoint{FSelStart.X + Integer(text.size()), FSelStart.Y};
  // Moved past the match, so the caller can pass the same variable again to search on.
  from = p + 1 + Integer(text.size());
  SetPos(FSelStart.X, FSelStart.Y);
  Invalidate();
  return true;
}
