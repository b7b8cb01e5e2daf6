/*
 * Implements an edit control that keeps its own text, selection, line layout, scrolling, caret and
 * painting, and a memo that adds several lines. Dispatch handles mouse and scroll messages,
 * DefaultHandler the keys, the clipboard and the EM_ messages. Typing, pasting and deleting end in
 * ReplaceWideText, assigning a whole text in AssignWindowText; a change is stored by StoreText and
 * announced by TextChanged. FText and, in Unicode mode, FWide have the same length, so one index
 * serves both. The line table is built on demand, and code that changes text, font or width must
 * call InvalidateLayout before using it. TMemoStrings shows the memo's text as a list by splitting
 * and rejoining it.
 */
#include "platform/ui/Edits.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/runtime/SysUtils.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Forms.h"
#include "platform/ui/GraphUtil.h"
#include "platform/ui/WidgetBridge.h"

namespace {

bool IsBreakChar(char c) {
  return c == '\r' || c == '\n';
}

// Length of the line break at index (0 when there is none).
Integer BreakLength(const AnsiString& text, Integer index) {
  // An index at the end is allowed, so callers can ask at the caret without a test of their own.
  if (index >= static_cast<Integer>(text.size()))
    return 0;
  // In "a\r\nb", index 1 gives 2, while index 2, inside the pair, gives 1.
  if (text[index] == '\r')
    return index + 1 < static_cast<Integer>(text.size()) && text[index + 1] == '\n' ? 2 : 1;
  return text[index] == '\n' ? 1 : 0;
}

bool IsWordChar(char c) {
  // Without the unsigned value, bytes from 0x80 up could be negative and would count as blanks,
  // among them the Cyrillic letters of the code page. Punctuation counts as part of a word.
  const auto u = static_cast<unsigned char>(c);
  return u > ' ' && !IsBreakChar(c);
}

// Every line break of text as CR LF; a single-line edit keeps the first line.
AnsiString FirstLine(const AnsiString& text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (IsBreakChar(text[i]))
      return text.substr(0, i);
  return text;
}

// Windows-1251 text of UTF-16 units, one byte per unit ('?' for each unit
// the code page lacks, each half of a pair too).
AnsiString BytesOfUnits(const WideString& text) {
  WideString units = text;
  for (char16_t& unit : units)
    if (unit >= 0xD800 && unit <= 0xDFFF)
      unit = u'?';
  return WideToAnsi(units);
}

// The UTF-16 units of Windows-1251 text, those of wide (aligned with text)
// where text has '?': the characters the code page lacks stay as they were.
WideString UnitsKeeping(const AnsiString& text, const WideString& wide) {
  // A '?' that was really typed is a '?' in wide too, so copying it changes nothing. wide may be
  // longer than text, as after a cut to the maximum length; only the common front part is used.
  WideString units = AnsiToWide(text);
  for (size_t i = 0; i < text.size() && i < wide.size(); ++i)
    if (text[i] == '?')
      units[i] = wide[i];
  return units;
}

// Draws and detaches a control canvas over a painter for the length of a
// paint.
class TPaintBinding {
 public:
  // Lives for the length of one paint. The destructor detaches on every way out, so the canvas
  // does not keep a painter that is gone.
  TPaintBinding(TControlCanvas* canvas, QPainter* painter) : FCanvas(canvas) {
    FCanvas->FreeBackingHandle();
    FCanvas->Attach(painter);
  }
  ~TPaintBinding() { FCanvas->Detach(); }

 private:
  TControlCanvas* FCanvas;
};

}  // namespace

// ---------------------------------------------------------------------------
// TCustomEdit

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
  FCanvas = std::make_unique<TControlCanvas>(this);
  ControlStyleRef() = TControlStyle{csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight};
  SetParentColor(false);
  SetColor(clWindow);
  SetTabStop(true);
  SetBounds(Left(), Top(), 121, 25);
  // Comes after the bounds because it goes on to AdjustHeight, which sets a height taken from the
  // font in place of the 25.
  SetAutoSize(true);
}

TCustomEdit::~TCustomEdit() {
  // The window can still exist when the members are destroyed right after this body, so it has to
  // forget the canvas first.
  if (WindowHandle())
    WindowHandle()->RemoveBackingUser(FCanvas.get());
  FCanvas->FreeBackingHandle();
}

// Turns the properties into style bits. Much of the code asks EditStyle for these bits and not the
// fields, so a property that is a bit needs a new window or a change of the live style to take
// effect.
void TCustomEdit::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.WindowClass.Cursor = crIBeam;
  params.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL;
  AddBorderStyle(params, FBorderStyle);
  if (FPasswordChar != 0)
    params.Style |= ES_PASSWORD;
  if (FCharCase == ecUpperCase)
    params.Style |= ES_UPPERCASE;
  else if (FCharCase == ecLowerCase)
    params.Style |= ES_LOWERCASE;
  // FEditReadOnly is the state the edit acts on, set by EM_SETREADONLY; SetReadOnly reaches it
  // through that message.
  if (FEditReadOnly)
    params.Style |= ES_READONLY;
  if (FNumbersOnly)
    params.Style |= ES_NUMBER;
  if (!FHideSelection)
    params.Style |= ES_NOHIDESEL;
}

void TCustomEdit::CreateWnd() {
  TWinControl::CreateWnd();
  // A rectangle given by EM_SETRECT belongs to the old window. The layout goes too, since wrapping
  // depends on the style and the width.
  FRectSet = false;
  InvalidateLayout();
  AdjustHeight();
  UpdateScrollBars();
}

DWORD TCustomEdit::EditStyle() const {
  // The live window comes first because EM_SETREADONLY changes its style in place. Without a
  // window, the style is the one CreateParams would ask for, so callers get an answer either way.
  if (HWND handle = WindowHandle())
    return static_cast<DWORD>(GetWindowLong(handle, GWL_STYLE));
  TCreateParams params;
  const_cast<TCustomEdit*>(this)->CreateParams(params);
  return params.Style;
}

// --- text ----------------------------------------------------------------------

AnsiString TCustomEdit::GetText() const {
  return FText;
}

AnsiString TCustomEdit::ConvertCase(const AnsiString& s) const {
  const DWORD style = EditStyle();
  if (style & ES_UPPERCASE)
    return AnsiUpperCase(s);
  if (style & ES_LOWERCASE)
    return AnsiLowerCase(s);
  return s;
}

void TCustomEdit::SetTextValue(const AnsiString& value) {
  SetWindowText(value);
}

// Turning Unicode on derives FWide from FText, so characters the code page had already turned into
// '?' do not come back. Turning it off drops FWide.
void TCustomEdit::SetUnicode(bool value) {
  FUnicode = value;
  FWide = value ? AnsiToWide(FText) : WideString();
}

WideString TCustomEdit::WideText() const {
  return FUnicode ? FWide : AnsiToWide(FText);
}

void TCustomEdit::SetWideText(const WideString& value) {
  if (!FUnicode) {
    SetWindowText(WideToAnsi(value));
    return;
  }
  // The case is changed on the code page bytes, and units without a byte are then taken back from
  // value, so those keep their case.
  const AnsiString text = ConvertCase(BytesOfUnits(value));
  AssignWindowText(text, UnitsKeeping(text, value));
}

// wide must be as long as text, as selection, layout and painting use one index for both. Outside
// Unicode mode it is ignored.
void TCustomEdit::StoreText(const AnsiString& text, const WideString& wide) {
  FText = text;
  if (FUnicode)
    FWide = wide;
}

void TCustomEdit::SetWindowText(const AnsiString& value) {
  const AnsiString text = ConvertCase(value);
  AssignWindowText(text, FUnicode ? AnsiToWide(text) : WideString());
}

// Assigning a text starts afresh: undo, the modified flag, selection and scroll position are reset
// even when the text is the same. Only a real change is announced.
void TCustomEdit::AssignWindowText(const AnsiString& text, const WideString& wide) {
  FModified = false;
  FUndo.reset();
  FTypingRun = false;
  FAnchor = FCaret = 0;
  FScrollX = 0;
  FTopLine = 0;
  // Two wide texts can share the same bytes, since different characters outside the code page both
  // become '?', so the wide text is compared too.
  if (text == FText && (!FUnicode || wide == FWide)) {
    Invalidate();
    return;
  }
  StoreText(text, wide);
  Perform(CM_TEXTCHANGED);
  TextChanged();
}

// Unlike SetWindowText, this keeps the undo state, the modified flag and the case as given, and
// TextChanged only clamps the selection to the new length.
void TCustomEdit::SetEditBuffer(const AnsiString& value) {
  if (value == FText)
    return;
  StoreText(value, FUnicode ? AnsiToWide(value) : WideString());
  TextChanged();
}

void TCustomEdit::TextChanged() {
  // Must come first: scrolling and the scroll bars below read the line table, which still
  // describes the old text.
  InvalidateLayout();
  const Integer length = static_cast<Integer>(FText.size());
  // A shorter text can leave the anchor or caret behind its end, and both are used as indexes into
  // FText.
  FAnchor = std::clamp(FAnchor, 0, length);
  FCaret = std::clamp(FCaret, 0, length);
  UpdateScrollBars();
  ScrollCaret();
  Invalidate();
  if (Parent() && Parent()->HandleAllocated() && HandleAllocated())
    SendMessage(Parent()->WindowHandle(), WM_COMMAND, MakeWParam(0, EN_CHANGE),
                reinterpret_cast<LPARAM>(WindowHandle()));
  // Last, so that a handler finds selection, layout and scroll position already matching the new
  // text.
  Change();
}

void TCustomEdit::Change() {
  Changed();
  if (OnChange)
    OnChange(this);
}

void TCustomEdit::Clear() {
  SetText("");
}

bool TCustomEdit::ReplaceText(Integer start, Integer end, const AnsiString& text, bool canUndo,
                              bool typing) {
  return ReplaceWideText(start, end, AnsiToWide(text), canUndo, typing);
}

// Replaces the characters start..end-1 and puts the caret behind the new ones. Returns false when
// nothing changed. It does not test for read-only; the message and key handlers that need the test
// do it before calling.
bool TCustomEdit::ReplaceWideText(Integer start, Integer end, const WideString& wideText,
                                  bool canUndo, bool typing) {
  const Integer length = static_cast<Integer>(FText.size());
  start = std::clamp(start, 0, length);
  end = std::clamp(end, start, length);
  const AnsiString text = BytesOfUnits(wideText);
  AnsiString insert = ConvertCase(IsMultiLine() ? text : FirstLine(text));
  if (FMaxLength > 0) {
    // The replaced characters make room: with a limit of 10, a text of 8 and 3 of them replaced,
    // 10 - (8 - 3) = 5 fit. Longer input is cut, not refused, and the parent hears EN_MAXTEXT.
    const Integer room = std::max(0, FMaxLength - (length - (end - start)));
    if (static_cast<Integer>(insert.size()) > room) {
      insert.resize(room);
      if (HandleAllocated() && Parent() && Parent()->HandleAllocated())
        SendMessage(Parent()->WindowHandle(), WM_COMMAND, MakeWParam(0, EN_MAXTEXT),
                    reinterpret_cast<LPARAM>(WindowHandle()));
    }
    // Nothing of the input fits, so the selected text is kept and not deleted for nothing.
    if (insert.empty() && !text.empty()) {
      Beep();
      return false;
    }
  }
  if (insert.empty() && start == end)
    return false;
  // Must run before StoreText, as it records the old text, and before FTypingRun is set below, as
  // it reads the state left by the previous edit.
  if (canUndo)
    SaveUndo(typing);
  StoreText(FText.substr(0, start) + insert + FText.substr(end),
            FUnicode ? FWide.substr(0, start) + UnitsKeeping(insert, wideText) + FWide.substr(end)
                     : WideString());
  FAnchor = FCaret = start + static_cast<Integer>(insert.size());
  FTypingRun = typing;
  FModified = true;
  TextChanged();
  return true;
}

void TCustomEdit::SaveUndo(bool typing) {
  // A run of typing shares the snapshot taken before its first character, so one undo removes a
  // whole typed "abc". Moving the caret, undoing or an edit that is not typing ends the run.
  if (typing && FTypingRun && FUndo)
    return;
  FUndo = std::make_unique<TUndo>(TUndo{FText, FWide, FAnchor, FCaret});
}

void TCustomEdit::Undo() {
  if (!FUndo)
    return;
  TUndo previous{FText, FWide, FAnchor, FCaret};
  // After the swap FUndo holds the state just left, so a second undo brings it back.
  std::swap(*FUndo, previous);
  StoreText(previous.Text, previous.Wide);
  FAnchor = previous.Anchor;
  FCaret = previous.Caret;
  FTypingRun = false;
  FModified = true;
  TextChanged();
}

void TCustomEdit::ClearUndo() {
  FUndo.reset();
  FTypingRun = false;
}

bool TCustomEdit::CanUndo() const {
  return FUndo != nullptr;
}

// --- selection -------------------------------------------------------------------

Integer TCustomEdit::SelStart() const {
  // FAnchor is where the selection began and FCaret the end that moves; either may be the smaller.
  return std::min(FAnchor, FCaret);
}

Integer TCustomEdit::SelLength() const {
  return std::abs(FCaret - FAnchor);
}

AnsiString TCustomEdit::SelText() const {
  return FText.substr(SelStart(), SelLength());
}

// Also collapses the selection, so SelStart has to be set before SelLength.
void TCustomEdit::SetSelStart(Integer value) {
  SetSelection(value, value);
}

void TCustomEdit::SetSelLength(Integer value) {
  const Integer start = SelStart();
  SetSelection(start, start + std::max(0, value));
}

void TCustomEdit::SetSelText(const AnsiString& value) {
  // Works directly and not through a message, so it also changes a read-only edit.
  ReplaceText(SelStart(), SelStart() + SelLength(), value, true);
}

void TCustomEdit::SelectAll() {
  SetSelection(0, static_cast<Integer>(FText.size()));
}

void TCustomEdit::ClearSelection() {
  // Goes through the message, whose handler leaves a read-only edit alone.
  Perform(WM_CLEAR);
}

// Out-of-range positions are clamped, so callers may pass FCaret + 1 at the end. A caret that
// would land inside CR LF goes on in the direction it moved: in "a\r\nb", coming from 1 to 2 it
// ends at 3, coming from 3 it ends at 1.
void TCustomEdit::SetSelection(Integer anchor, Integer caret) {
  const Integer length = static_cast<Integer>(FText.size());
  anchor = std::clamp(anchor, 0, length);
  caret = std::clamp(caret, 0, length);
  // A caret never stands inside a CR LF pair.
  if (caret > 0 && caret < length && FText[caret - 1] == '\r' && FText[caret] == '\n')
    caret += caret >= FCaret ? 1 : -1;
  FAnchor = anchor;
  FCaret = caret;
  // The next typed character then saves an undo state of its own.
  FTypingRun = false;
  ScrollCaret();
  Invalidate();
  UpdateCaret();
}

TPoint TCustomEdit::CaretPos() const {
  // The lines are laid out on demand, which changes the object even though the question itself
  // does not.
  auto* self = const_cast<TCustomEdit*>(this);
  const Integer line = self->LineOfChar(FCaret);
  return Point(FCaret - self->Lines()[line].Start, line);
}

void TCustomEdit::SetCaretPos(const TPoint& value) {
  const auto& lines = Lines();
  const Integer line = std::clamp(value.Y, 0, static_cast<Integer>(lines.size()) - 1);
  const Integer index = lines[line].Start + std::clamp(value.X, 0, lines[line].Length);
  SetSelection(index, index);
}

// Skips blanks first and then the word before them: in "ab  cd", index 4 leads to 0 and index 5 to
// 4.
Integer TCustomEdit::WordStart(Integer index) const {
  while (index > 0 && !IsWordChar(FText[index - 1]))
    --index;
  while (index > 0 && IsWordChar(FText[index - 1]))
    --index;
  return index;
}

// Leads to the start of the next word, not to the end of this one: in "ab  cd", index 0 leads to
// 4.
Integer TCustomEdit::WordEnd(Integer index) const {
  const Integer length = static_cast<Integer>(FText.size());
  while (index < length && IsWordChar(FText[index]))
    ++index;
  while (index < length && !IsWordChar(FText[index]))
    ++index;
  return index;
}

// --- clipboard -------------------------------------------------------------------

void TCustomEdit::CopyToClipboard() {
  Perform(WM_COPY);
}

void TCustomEdit::CutToClipboard() {
  Perform(WM_CUT);
}

void TCustomEdit::PasteFromClipboard() {
  Perform(WM_PASTE);
}

// --- properties --------------------------------------------------------------------

void TCustomEdit::SetMaxLength(Integer value) {
  // Zero means no limit. Text already longer stays as it is; the limit is tested in
  // ReplaceWideText.
  FMaxLength = std::max(0, value);
}

void TCustomEdit::SetReadOnly(bool value) {
  FReadOnly = value;
  Perform(EM_SETREADONLY, value ? 1 : 0);
}

void TCustomEdit::SetPasswordChar(char value) {
  if (FPasswordChar == value)
    return;
  FPasswordChar = value;
  // ES_PASSWORD is given in CreateParams, so the window is made anew. The layout follows because
  // the mask characters have other widths than the text.
  RecreateWnd();
  InvalidateLayout();
  Invalidate();
}

void TCustomEdit::SetCharCase(TEditCharCase value) {
  if (FCharCase == value)
    return;
  FCharCase = value;
  RecreateWnd();
  // Comes after the window is recreated, because ConvertCase reads the case from the window's
  // style.
  const AnsiString converted = ConvertCase(FText);
  if (converted != FText) {
    StoreText(converted, UnitsKeeping(converted, FWide));
    TextChanged();
  }
}

void TCustomEdit::SetHideSelection(bool value) {
  if (FHideSelection == value)
    return;
  FHideSelection = value;
  RecreateWnd();
  Invalidate();
}

void TCustomEdit::SetBorderStyle(TBorderStyle value) {
  if (FBorderStyle == value)
    return;
  FBorderStyle = value;
  RecreateWnd();
  AdjustHeight();
}

void TCustomEdit::SetNumbersOnly(bool value) {
  if (FNumbersOnly == value)
    return;
  FNumbersOnly = value;
  RecreateWnd();
}

void TCustomEdit::SetAutoSize(bool value) {
  TWinControl::SetAutoSize(value);
  if (value)
    ControlStyleRef().Include(csFixedHeight);
  else
    ControlStyleRef().Exclude(csFixedHeight);
  AdjustHeight();
}

void TCustomEdit::AdjustHeight() {
  // A memo, or an edit without auto-size, keeps the height it was given.
  if (!AutoSize() || IsMultiLine())
    return;
  Integer extra = 0;
  // Room for the border and a little air: with a border metric of 1, a font 13 high gives 13 + 8 =
  // 21 in the 3D look and 19 in the flat one.
  if (FBorderStyle == bsSingle)
    extra = (Ctl3D() ? 8 : 6) * GetSystemMetrics(SM_CYBORDER);
  SetHeight(FontCacheOf(*Font()).Height() + extra);
}

void TCustomEdit::Resize() {
  TWinControl::Resize();
  // A rectangle set by EM_SETRECT does not follow the window's size, so the lines stay as they
  // are.
  if (!FRectSet) {
    InvalidateLayout();
    UpdateScrollBars();
    ScrollCaret();
  }
}

void TCustomEdit::DoEnter() {
  // HandleMouse sets csLButtonDown before it takes the focus, so entering with a click leaves the
  // caret to the click and does not select everything.
  if (FAutoSelect && !ControlState().Contains(csLButtonDown) && !IsMultiLine())
    SelectAll();
  TWinControl::DoEnter();
}

// --- layout ----------------------------------------------------------------------

Integer TCustomEdit::LineHeight() const {
  // At least 1, as positions are divided by it.
  return std::max(1, FontCacheOf(*Font()).Height());
}

AnsiString TCustomEdit::DisplayText() const {
  if (FPasswordChar == 0 && !(EditStyle() & ES_PASSWORD))
    return FText;
  // The mask has as many characters as the text, so caret and selection indexes hold for what is
  // shown. ES_PASSWORD without a character of its own shows '*'.
  AnsiString shown = FText;
  std::fill(shown.begin(), shown.end(), FPasswordChar ? FPasswordChar : '*');
  return shown;
}

// The text as measured and painted, with one unit for each byte of FText.
WideString TCustomEdit::ShownText() const {
  if (FUnicode && FPasswordChar == 0 && !(EditStyle() & ES_PASSWORD))
    return FWide;
  return AnsiToWide(DisplayText());
}

TRect TCustomEdit::DefaultRect() {
  const TRect client = ClientRect();
  return Rect(client.Left + FLeftMargin, client.Top + 1, client.Right - FRightMargin,
              client.Bottom);
}

TRect TCustomEdit::FormattingRect() {
  return FRectSet ? FRect : DefaultRect();
}

void TCustomEdit::InvalidateLayout() {
  FLayoutValid = false;
}

// The reference is good until the layout is rebuilt, so it must not be kept across a change of
// text, font or size.
const std::vector<TCustomEdit::TLine>& TCustomEdit::Lines() {
  if (!FLayoutValid)
    Layout();
  return FLines;
}

// Fills FLines with the start and length of each line, its line break not counted. There is at
// least one line even for empty text, which lets callers use Lines()[0] without a test.
void TCustomEdit::Layout() {
  FLines.clear();
  FLayoutValid = true;
  const Integer length = static_cast<Integer>(FText.size());
  if (!IsMultiLine()) {
    FLines.push_back(TLine{0, length});
    return;
  }
  // ES_AUTOHSCROLL means that long lines scroll sideways instead of wrapping; TCustomMemo removes
  // it for word wrap.
  const bool wrap = !(EditStyle() & ES_AUTOHSCROLL);
  const Integer width = std::max(1, FormattingRect().Width());
  const TFontCache& cache = FontCacheOf(*Font());
  const WideString shown = ShownText();
  Integer start = 0;
  while (true) {
    Integer end = start;
    while (end < length && !IsBreakChar(FText[end]))
      ++end;
    // Wrap the paragraph [start, end) at blanks where it exceeds the width.
    Integer lineStart = start;
    // With 10-pixel characters and width 50, "aa bbb" overflows at its last b; the line is cut
    // behind the blank, giving {0, 3} and {3, 3}. The blank stays with the line before it, so no
    // character falls between two lines.
    while (wrap && lineStart < end) {
      Integer x = 0;
      Integer i = lineStart;
      Integer lastBreak = -1;
      while (i < end) {
        const Integer w = cache.CharWidth(QChar(shown[i]));
        // At least one character goes on a line, however narrow the width, or lineStart would not
        // move.
        if (x + w > width && i > lineStart)
          break;
        x += w;
        if (shown[i] == u' ')
          lastBreak = i + 1;
        ++i;
      }
      if (i >= end)
        break;
      while (i < end && shown[i] == u' ')
        ++i;
      if (i >= end)
        break;
      const Integer cut = lastBreak > lineStart ? lastBreak : i;
      FLines.push_back(TLine{lineStart, cut - lineStart});
      lineStart = cut;
    }
    // The rest of the paragraph, or an empty one as a line of length 0.
    FLines.push_back(TLine{lineStart, end - lineStart});
    const Integer br = BreakLength(FText, end);
    // A break at the end of the text leads to one more round, which adds an empty line for the
    // caret: "a\r\n" gives {0, 1} and {3, 0}.
    if (br == 0)
      break;
    start = end + br;
  }
}

Integer TCustomEdit::LineCount() {
  return static_cast<Integer>(Lines().size());
}

// The last line that starts at or before index. An index inside a line break belongs to the line
// before it, one at a wrap point to the line after it.
Integer TCustomEdit::LineOfChar(Integer index) {
  const auto& lines = Lines();
  Integer result = 0;
  for (Integer i = 0; i < static_cast<Integer>(lines.size()); ++i) {
    if (lines[i].Start > index)
      break;
    result = i;
  }
  return result;
}

Integer TCustomEdit::VisibleLineCount() {
  return std::max(1, FormattingRect().Height() / LineHeight());
}

Integer TCustomEdit::XInLine(Integer line, Integer column) {
  const TLine& l = Lines()[line];
  const TFontCache& cache = FontCacheOf(*Font());
  const WideString shown = ShownText();
  const Integer tab = std::max(1, cache.AveCharWidth * 8);
  Integer x = 0;
  for (Integer i = 0; i < std::min(column, l.Length); ++i) {
    const char16_t c = shown[l.Start + i];
    // A tab moves to the next stop behind x: with stops every 40 pixels, both 40 and 45 lead to
    // 80.
    x = c == u'\t' ? (x / tab + 1) * tab : x + cache.CharWidth(QChar(c));
  }
  return x;
}

Integer TCustomEdit::LineWidth(Integer line) {
  return XInLine(line, Lines()[line].Length);
}

Integer TCustomEdit::AlignOffset(Integer line) {
  const DWORD style = EditStyle();
  const Integer free = FormattingRect().Width() - LineWidth(line);
  // A line that fills the width or exceeds it starts at the left edge, whatever the alignment.
  if (free <= 0)
    return 0;
  if (style & ES_RIGHT)
    return free - 1;
  if (style & ES_CENTER)
    return free / 2;
  return 0;
}

Integer TCustomEdit::ColumnFromX(Integer line, Integer x) {
  const TLine& l = Lines()[line];
  Integer previous = 0;
  for (Integer i = 1; i <= l.Length; ++i) {
    const Integer next = XInLine(line, i);
    // The middle of a character decides: one from 10 to 17 changes over at (10 + 17 + 1) / 2 = 14,
    // so x = 13 gives the place before it and x = 14 the place after it.
    if (x < (previous + next + 1) / 2)
      return i - 1;
    previous = next;
  }
  return l.Length;
}

Integer TCustomEdit::CharFromPos(const TPoint& p) {
  const TRect r = FormattingRect();
  const Integer count = LineCount();
  Integer line = FTopLine + (p.Y - r.Top) / LineHeight();
  // Division rounds towards zero, so a point just above the rectangle would count as the top line.
  // One line higher lets dragging the selection upwards scroll the text.
  if (p.Y < r.Top)
    line = FTopLine - 1;
  line = std::clamp(line, 0, count - 1);
  const Integer x = p.X - r.Left - AlignOffset(line) + FScrollX;
  return Lines()[line].Start + ColumnFromX(line, x);
}

// In client coordinates; the point lies outside the formatting rectangle when the character is
// scrolled away.
TPoint TCustomEdit::PosFromChar(Integer index) {
  const Integer line = LineOfChar(index);
  const TRect r = FormattingRect();
  return Point(r.Left + AlignOffset(line) - FScrollX + XInLine(line, index - Lines()[line].Start),
               r.Top + (line - FTopLine) * LineHeight());
}

void TCustomEdit::ScrollCaret() {
  const TRect r = FormattingRect();
  const Integer line = LineOfChar(FCaret);
  const Integer count = LineCount();
  const Integer visible = VisibleLineCount();
  if (line < FTopLine)
    FTopLine = line;
  else if (line >= FTopLine + visible)
    FTopLine = line - visible + 1;
  FTopLine = std::clamp(FTopLine, 0, std::max(0, count - 1));
  const Integer width = std::max(1, r.Width());
  const Integer x = XInLine(line, FCaret - Lines()[line].Start) + AlignOffset(line);
  // Going left, a quarter of the width is shown in front of the caret; going right, the caret ends
  // on the last pixel column.
  if (x < FScrollX)
    FScrollX = std::max(0, x - width / 4);
  else if (x >= FScrollX + width)
    FScrollX = x - width + 1;
  // Keep no more empty room on the right than the caret needs.
  Integer widest = 0;
  for (Integer i = 0; i < count; ++i)
    widest = std::max(widest, LineWidth(i) + AlignOffset(i));
  // With the widest line at 120, a width of 100 and the caret at 20, the offset can be at most 120
  // - 100 + 1 = 21. The term with x keeps the caret in view.
  FScrollX = std::clamp(FScrollX, 0, std::max({0, widest - width + 1, x - width + 1}));
  UpdateScrollBars();
  UpdateCaret();
}

void TCustomEdit::UpdateScrollBars() {
  if (!HandleAllocated() || !IsMultiLine())
    return;
  const DWORD style = EditStyle();
  if (style & WS_VSCROLL) {
    SetScrollBarState(WindowHandle(), SB_VERT, 0, LineCount() - 1, VisibleLineCount(), FTopLine,
                      SIF_DISABLENOSCROLL);
  }
  if (style & WS_HSCROLL) {
    Integer widest = 0;
    for (Integer i = 0; i < LineCount(); ++i)
      widest = std::max(widest, LineWidth(i));
    SetScrollBarState(WindowHandle(), SB_HORZ, 0, widest, std::max(1, FormattingRect().Width()),
                      FScrollX, SIF_DISABLENOSCROLL);
  }
}

// Moves the view only; the caret keeps its place in the text and may scroll out of sight.
void TCustomEdit::ScrollLines(Integer lines) {
  const Integer top = std::clamp(FTopLine + lines, 0, std::max(0, LineCount() - 1));
  if (top == FTopLine)
    return;
  FTopLine = top;
  UpdateScrollBars();
  UpdateCaret();
  Invalidate();
}

void TCustomEdit::ScrollMessage(TMessage& m, bool vertical) {
  const Word code = LoWord(m.WParam);
  // The position is a signed 16-bit value in the message's high word.
  const Integer pos = static_cast<SmallInt>(HiWord(m.WParam));
  if (vertical) {
    if (const auto top = ScrollMessageTarget(m, FTopLine, 1, VisibleLineCount(), LineCount()))
      ScrollLines(*top - FTopLine);
    return;
  }
  const Integer step = FontCacheOf(*Font()).AveCharWidth;
  Integer x = FScrollX;
  switch (code) {
    case SB_LINELEFT:
      x -= step;
      break;
    case SB_LINERIGHT:
      x += step;
      break;
    case SB_PAGELEFT:
      x -= FormattingRect().Width();
      break;
    case SB_PAGERIGHT:
      x += FormattingRect().Width();
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      x = pos;
      break;
    case SB_LEFT:
      x = 0;
      break;
    default:
      break;
  }
  FScrollX = std::max(0, x);
  UpdateScrollBars();
  UpdateCaret();
  Invalidate();
}

// --- caret and painting -----------------------------------------------------------

void TCustomEdit::UpdateCaret() {
  // The system caret is shared by the windows of a thread, so only the focused edit may move it.
  if (!HandleAllocated() || GetFocus() != WindowHandle())
    return;
  const TPoint p = PosFromChar(FCaret);
  const TRect r = FormattingRect();
  // A caret scrolled out of the rectangle is parked outside the window, where it does not blink
  // over the margins.
  if (p.Y < r.Top || p.Y >= r.Bottom || p.X < r.Left - 1 || p.X > r.Right) {
    ::SetCaretPos(-100, -100);
    return;
  }
  ::SetCaretPos(std::min(p.X, r.Right - 1), p.Y);
}

void TCustomEdit::PaintWindow(QPainter* painter) {
  TPaintBinding binding(FCanvas.get(), painter);
  TCanvas* canvas = FCanvas.get();
  FillSolidRect(canvas, ClientRect(), Color());
  canvas->Font()->Assign(Font());
  if (!Enabled())
    canvas->Font()->SetColor(clGrayText);
  const TRect r = FormattingRect();
  canvas->IntersectClipRect(r);
  // Without the focus, the selection is painted only with ES_NOHIDESEL; otherwise the range
  // becomes 0..0, which no character falls into.
  const bool showSelection = Focused() || (EditStyle() & ES_NOHIDESEL);
  const Integer selStart = showSelection ? SelStart() : 0;
  const Integer selEnd = showSelection ? SelStart() + SelLength() : 0;
  const WideString shown = ShownText();
  const Integer height = LineHeight();
  // Kept because selected runs change the font colour and the runs after them need it back.
  const TColor textColor = canvas->Font()->Color();
  const Integer count = LineCount();
  for (Integer line = FTopLine; line < count; ++line) {
    const Integer y = r.Top + (line - FTopLine) * height;
    if (y >= r.Bottom)
      break;
    const TLine l = Lines()[line];
    const Integer x0 = r.Left + AlignOffset(line) - FScrollX;
    // Runs of characters with the same selection state, split at tabs.
    Integer column = 0;
    while (column < l.Length) {
      const Integer index = l.Start + column;
      const bool selected = index >= selStart && index < selEnd;
      Integer end = column;
      while (end < l.Length && shown[l.Start + end] != u'\t' &&
             ((l.Start + end >= selStart && l.Start + end < selEnd) == selected))
        ++end;
      // The loop above stops at once on a tab, so the tab becomes a run of its own that gets a
      // background but no text. "ab\tc" with b selected is painted as a, b, the tab and c.
      const bool tab = end == column;
      if (tab)
        ++end;
      const Integer left = x0 + XInLine(line, column);
      const Integer right = x0 + XInLine(line, end);
      if (selected) {
        canvas->Brush()->SetColor(clHighlight);
        canvas->FillRect(Rect(left, y, right, y + height));
        canvas->Font()->SetColor(clHighlightText);
      } else {
        canvas->Font()->SetColor(textColor);
      }
      if (!tab) {
        // The clear brush keeps the text from painting a background of its own; FillRect for the
        // next run needs it solid again.
        canvas->Brush()->SetStyle(bsClear);
        canvas->ExtTextOutW(left, y, 0, nullptr, shown.substr(index, end - column), nullptr);
        canvas->Brush()->SetStyle(bsSolid);
      }
      column = end;
    }
    // A selected line break shows as a little selected room.
    if (l.Start + l.Length >= selStart && l.Start + l.Length < selEnd &&
        BreakLength(FText, l.Start + l.Length) > 0) {
      const Integer left = x0 + LineWidth(line);
      canvas->Brush()->SetColor(clHighlight);
      canvas->FillRect(Rect(left, y, left + FontCacheOf(*Font()).AveCharWidth / 2 + 1, y + height));
    }
  }
}

// --- messages --------------------------------------------------------------------

void TCustomEdit::Beep() {
  QApplication::beep();
}

void TCustomEdit::GetTextMessage(TMessage& m) {
  auto* buffer = reinterpret_cast<char*>(m.LParam);
  const Integer size = static_cast<Integer>(m.WParam);
  if (!buffer || size <= 0) {
    m.Result = 0;
    return;
  }
  // WParam is the buffer size with the closing zero: a size of 5 takes 4 characters of a longer
  // text, and the result is 4.
  const Integer count = std::min(size - 1, static_cast<Integer>(FText.size()));
  std::copy_n(FText.data(), count, buffer);
  buffer[count] = 0;
  m.Result = count;
}

void TCustomEdit::GetLineMessage(TMessage& m) {
  const Integer line = static_cast<Integer>(m.WParam);
  auto* buffer = reinterpret_cast<char*>(m.LParam);
  m.Result = 0;
  if (!buffer || line < 0 || line >= LineCount())
    return;
  Word size = 0;
  // By the rules of EM_GETLINE the buffer's first word holds its size on entry. It is read before
  // the text overwrites it, and no closing zero is added.
  std::memcpy(&size, buffer, sizeof(Word));
  const TLine l = Lines()[line];
  const Integer count = std::min<Integer>(size, l.Length);
  std::copy_n(FText.data() + l.Start, count, buffer);
  m.Result = count;
}

void TCustomEdit::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      // The edit's own handling first, then the mouse events.
      HandleMouse(m);
      TWinControl::Dispatch(m);
      break;
    case WM_VSCROLL:
    case WM_HSCROLL:
      // LParam is 0 for the window's own scroll bars; a scroll bar control passes its handle
      // there, and that message goes to the base class.
      if (m.LParam == 0) {
        ScrollMessage(m, m.Msg == WM_VSCROLL);
        break;
      }
      TWinControl::Dispatch(m);
      break;
    case WM_SIZE:
      TWinControl::Dispatch(m);
      break;
    case CM_FONTCHANGED:
      // The base class goes first, so that the height and the lines are worked out after it has
      // dealt with the new font.
      TWinControl::Dispatch(m);
      InvalidateLayout();
      AdjustHeight();
      UpdateScrollBars();
      break;
    case CM_ENABLEDCHANGED:
      TWinControl::Dispatch(m);
      Invalidate();
      break;
    case CM_CTL3DCHANGED:
      TWinControl::Dispatch(m);
      AdjustHeight();
      break;
    case WM_UNICHAR:
      if (FUnicode)
        TypeWideChar(m);
      else
        Perform(WM_CHAR, '?', m.LParam);
      break;
    default:
      TWinControl::Dispatch(m);
      break;
  }
}

void TCustomEdit::HandleMouse(TMessage& m) {
  const TPoint p = PointFromLParam(m.LParam);
  switch (m.Msg) {
    case WM_LBUTTONDOWN: {
      // Set before SetFocus, because DoEnter reads it to tell a click from entering by keyboard.
      ControlStateRef().Include(csLButtonDown);
      if (!Focused() && CanFocus())
        SetFocus();
      const Integer index = CharFromPos(p);
      FMouseSelecting = true;
      // With Shift the selection grows from the old anchor; a plain click starts a new one.
      if (m.WParam & MK_SHIFT)
        SetSelection(FAnchor, index);
      else
        SetSelection(index, index);
      break;
    }
    case WM_LBUTTONDBLCLK: {
      const Integer index = CharFromPos(p);
      Integer start = index;
      // Selects the word around the index without the blanks behind it, which WordEnd would
      // include: in "ab cd", index 4 gives 3..5.
      while (start > 0 && IsWordChar(FText[start - 1]))
        --start;
      Integer end = index;
      while (end < static_cast<Integer>(FText.size()) && IsWordChar(FText[end]))
        ++end;
      SetSelection(start, end);
      break;
    }
    case WM_MOUSEMOVE:
      // The flag is set only by a press in this edit, so a mouse that comes in with the button
      // already down selects nothing.
      if (FMouseSelecting && (m.WParam & MK_LBUTTON))
        SetSelection(FAnchor, CharFromPos(p));
      break;
    case WM_LBUTTONUP:
      FMouseSelecting = false;
      break;
    default:
      break;
  }
}

void TCustomEdit::DefaultHandler(TMessage& m) {
  const bool readOnly = (EditStyle() & ES_READONLY) != 0;
  switch (m.Msg) {
    case WM_GETDLGCODE:
      m.Result = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
      if (IsMultiLine())
        m.Result |= DLGC_WANTALLKEYS;
      break;
    case WM_SETTEXT:
      SetWindowText(m.LParam ? AnsiString(reinterpret_cast<const char*>(m.LParam)) : AnsiString());
      m.Result = 1;
      break;
    case WM_GETTEXT:
      GetTextMessage(m);
      break;
    case WM_GETTEXTLENGTH:
      m.Result = static_cast<LRESULT>(FText.size());
      break;
    case WM_SETFOCUS:
      TWinControl::DefaultHandler(m);
      // A new caret starts hidden and has no place yet, so it is shown and then positioned.
      CreateCaret(WindowHandle(), nullptr, 1, LineHeight());
      ShowCaret(WindowHandle());
      UpdateCaret();
      Invalidate();
      break;
    case WM_KILLFOCUS:
      TWinControl::DefaultHandler(m);
      DestroyCaret();
      FMouseSelecting = false;
      Invalidate();
      break;
    case WM_KEYDOWN:
      EditKeyDown(Word(m.WParam), KeyboardStateToShiftState());
      break;
    case WM_CHAR: {
      const char ch = static_cast<char>(m.WParam & 0xFF);
      // A character TypeWideChar parked comes through the layer as '?'.
      if (FParkedChar != 0 && ch == '?')
        TypeCharacter(FParkedChar);
      else
        EditChar(ch);
      // Cleared after each character, so that a '?' typed later is not taken for the parked one.
      FParkedChar = 0;
      break;
    }
    case WM_COPY:
      // A password edit gives nothing to the clipboard; WM_CUT below has the same test.
      if (SelLength() > 0 && !(EditStyle() & ES_PASSWORD))
        CopySelection();
      break;
    case WM_CUT:
      if (SelLength() > 0 && !readOnly && !(EditStyle() & ES_PASSWORD)) {
        CopySelection();
        ReplaceText(SelStart(), SelStart() + SelLength(), "", true);
      }
      break;
    case WM_PASTE:
      if (!readOnly && Clipboard()->HasFormat(CF_TEXT)) {
        if (FUnicode)
          ReplaceWideText(SelStart(), SelStart() + SelLength(), Clipboard()->AsWideText(), true);
        else
          ReplaceText(SelStart(), SelStart() + SelLength(), Clipboard()->AsText(), true);
      }
      break;
    case WM_CLEAR:
      if (!readOnly && SelLength() > 0)
        ReplaceText(SelStart(), SelStart() + SelLength(), "", true);
      break;
    case WM_UNDO:
    case EM_UNDO:
      m.Result = CanUndo() && !readOnly ? 1 : 0;
      if (m.Result)
        Undo();
      break;
    case EM_CANUNDO:
      m.Result = CanUndo() ? 1 : 0;
      break;
    case EM_GETSEL: {
      const auto start = static_cast<DWORD>(SelStart());
      const auto end = static_cast<DWORD>(SelStart() + SelLength());
      if (m.WParam)
        *reinterpret_cast<DWORD*>(m.WParam) = start;
      if (m.LParam)
        *reinterpret_cast<DWORD*>(m.LParam) = end;
      // The packed result holds 16 bits for each end and stops at 65535; the pointers above
      // receive the full values.
      m.Result = static_cast<LRESULT>(
          MakeWParam(Word(std::min<DWORD>(start, 0xFFFF)), Word(std::min<DWORD>(end, 0xFFFF))));
      break;
    }
    case EM_SETSEL: {
      const auto start = static_cast<std::intptr_t>(m.WParam);
      const auto end = static_cast<std::intptr_t>(m.LParam);
      const Integer length = static_cast<Integer>(FText.size());
      // A start of -1 drops the selection at the caret, and an end of -1 means the end of the
      // text, so 0 and -1 select everything. The values are compared at full width before they are
      // narrowed to Integer.
      if (start < 0) {
        SetSelection(FCaret, FCaret);
        break;
      }
      const Integer s = static_cast<Integer>(std::min<std::intptr_t>(start, length));
      const Integer e =
          end < 0 ? length : static_cast<Integer>(std::min<std::intptr_t>(end, length));
      SetSelection(s, e);
      break;
    }
    case EM_REPLACESEL:
      ReplaceText(SelStart(), SelStart() + SelLength(),
                  m.LParam ? AnsiString(reinterpret_cast<const char*>(m.LParam)) : AnsiString(),
                  m.WParam != 0);
      break;
    case EM_GETRECT:
      if (m.LParam)
        *reinterpret_cast<TRect*>(m.LParam) = FormattingRect();
      break;
    case EM_SETRECT:
    case EM_SETRECTNP:
      if (m.LParam) {
        FRect = *reinterpret_cast<const TRect*>(m.LParam);
        FRectSet = true;
      } else {
        // Without a rectangle the edit goes back to the one derived from its client area and
        // margins.
        FRectSet = false;
      }
      InvalidateLayout();
      UpdateScrollBars();
      if (m.Msg == EM_SETRECT)
        Invalidate();
      break;
    case EM_SETMARGINS:
      if (m.WParam == EC_USEFONTINFO) {
        FLeftMargin = FRightMargin = 1;
      } else {
        if (m.WParam & EC_LEFTMARGIN)
          FLeftMargin = LoWord(static_cast<std::uintptr_t>(m.LParam));
        if (m.WParam & EC_RIGHTMARGIN)
          FRightMargin = HiWord(static_cast<std::uintptr_t>(m.LParam));
      }
      InvalidateLayout();
      Invalidate();
      break;
    case EM_GETMARGINS:
      m.Result = MakeLParam(FLeftMargin, FRightMargin);
      break;
    case EM_SCROLLCARET:
      ScrollCaret();
      Invalidate();
      m.Result = 1;
      break;
    case EM_GETMODIFY:
      m.Result = FModified ? 1 : 0;
      break;
    case EM_SETMODIFY:
      FModified = m.WParam != 0;
      break;
    case EM_LIMITTEXT:
      SetMaxLength(static_cast<Integer>(m.WParam));
      break;
    case EM_SETREADONLY:
      // The flag serves the next CreateParams; the style of the existing window is changed in
      // place, so no new window is needed.
      FEditReadOnly = m.WParam != 0;
      if (HWND handle = WindowHandle()) {
        DWORD style = handle->Style();
        style = m.WParam ? (style | ES_READONLY) : (style & ~ES_READONLY);
        handle->SetStyles(style, handle->ExStyle());
      }
      m.Result = 1;
      break;
    case EM_GETLINECOUNT:
      m.Result = LineCount();
      break;
    case EM_LINEINDEX: {
      const auto line = static_cast<std::intptr_t>(m.WParam);
      // A line of -1 asks for the caret's line; a line past the end gives -1.
      const Integer l = line < 0 ? LineOfChar(FCaret) : static_cast<Integer>(line);
      m.Result = l < LineCount() ? Lines()[l].Start : -1;
      break;
    }
    case EM_LINELENGTH: {
      const auto index = static_cast<std::intptr_t>(m.WParam);
      m.Result = index < 0 ? 0 : Lines()[LineOfChar(static_cast<Integer>(index))].Length;
      break;
    }
    case EM_LINEFROMCHAR: {
      const auto index = static_cast<std::intptr_t>(m.WParam);
      m.Result = LineOfChar(index < 0 ? FCaret : static_cast<Integer>(index));
      break;
    }
    case EM_GETLINE:
      GetLineMessage(m);
      break;
    case EM_LINESCROLL:
      ScrollLines(static_cast<Integer>(m.LParam));
      FScrollX = std::max(0, FScrollX + static_cast<Integer>(static_cast<std::intptr_t>(m.WParam)) *
                                            FontCacheOf(*Font()).AveCharWidth);
      Invalidate();
      m.Result = 1;
      break;
    case EM_SCROLL: {
      const Integer before = FTopLine;
      // The caller passes a scroll code as for WM_VSCROLL, so the same code does the work. The
      // result tells how many lines the view really moved.
      TMessage scroll{WM_VSCROLL, m.WParam, 0, 0};
      ScrollMessage(scroll, true);
      m.Result = MakeLParam(FTopLine - before, 1);
      break;
    }
    case EM_CHARFROMPOS: {
      const Integer index = CharFromPos(PointFromLParam(m.LParam));
      m.Result = MakeLParam(index, LineOfChar(index));
      break;
    }
    case EM_POSFROMCHAR: {
      const Integer index = static_cast<Integer>(m.WParam);
      // The place behind the last character has no character, so it gives -1 as well.
      m.Result = index < 0 || index >= static_cast<Integer>(FText.size())
                     ? -1
                     : PointToLParam(PosFromChar(index));
      break;
    }
    default:
      TWinControl::DefaultHandler(m);
      break;
  }
}

void TCustomEdit::EditKeyDown(Word key, TShiftState shift) {
  const bool ctrl = shift.Contains(ssCtrl);
  const bool extend = shift.Contains(ssShift);
  const Integer length = static_cast<Integer>(FText.size());
  const bool readOnly = (EditStyle() & ES_READONLY) != 0;
  // Keeping the anchor while Shift is down is what extends the selection. SetSelection clamps the
  // index, so the keys need no tests at the ends of the text.
  auto moveTo = [&](Integer index) { SetSelection(extend ? FAnchor : index, index); };
  // Aims at the pixel position of the caret, not at its column, so it also holds for aligned lines
  // and uneven widths. The position is not remembered: after crossing a short line, the caret goes
  // on from that line's end.
  auto lineMove = [&](Integer delta) {
    const Integer line = LineOfChar(FCaret);
    const Integer target = std::clamp(line + delta, 0, LineCount() - 1);
    const Integer x = XInLine(line, FCaret - Lines()[line].Start) + AlignOffset(line);
    return Lines()[target].Start + ColumnFromX(target, x - AlignOffset(target));
  };
  switch (key) {
    case VK_LEFT:
      // Without Shift, an arrow key first collapses the selection to its edge on that side and
      // does not move further.
      if (!extend && SelLength() > 0)
        moveTo(SelStart());
      else
        moveTo(ctrl ? WordStart(FCaret) : FCaret - BreakLengthBefore(FCaret));
      break;
    case VK_RIGHT:
      if (!extend && SelLength() > 0)
        moveTo(SelStart() + SelLength());
      else
        moveTo(ctrl ? WordEnd(FCaret) : FCaret + std::max<Integer>(1, BreakLength(FText, FCaret)));
      break;
    case VK_UP:
      if (IsMultiLine())
        moveTo(lineMove(-1));
      else
        moveTo(FCaret - BreakLengthBefore(FCaret));
      break;
    case VK_DOWN:
      if (IsMultiLine())
        moveTo(lineMove(1));
      else
        moveTo(FCaret + 1);
      break;
    case VK_PRIOR:
      if (IsMultiLine())
        moveTo(lineMove(-VisibleLineCount()));
      break;
    case VK_NEXT:
      if (IsMultiLine())
        moveTo(lineMove(VisibleLineCount()));
      break;
    case VK_HOME:
      moveTo(ctrl ? 0 : Lines()[LineOfChar(FCaret)].Start);
      break;
    case VK_END:
      if (ctrl) {
        moveTo(length);
      } else {
        const TLine l = Lines()[LineOfChar(FCaret)];
        moveTo(l.Start + l.Length);
      }
      break;
    case VK_DELETE:
      if (readOnly)
        break;
      // Shift+Del cuts, as Ctrl+Ins copies and Shift+Ins pastes below.
      if (extend) {
        Perform(WM_CUT);
      } else if (SelLength() > 0) {
        ReplaceText(SelStart(), SelStart() + SelLength(), "", true);
      } else if (FCaret < length) {
        // At a line break both characters of CR LF go together, since half a pair would still
        // count as a break.
        const Integer end =
            ctrl ? WordEnd(FCaret) : FCaret + std::max<Integer>(1, BreakLength(FText, FCaret));
        ReplaceText(FCaret, end, "", true);
      }
      break;
    case VK_INSERT:
      if (ctrl)
        Perform(WM_COPY);
      else if (extend)
        Perform(WM_PASTE);
      break;
    default:
      break;
  }
}

void TCustomEdit::EditChar(char ch) {
  const DWORD style = EditStyle();
  const bool readOnly = (style & ES_READONLY) != 0;
  switch (ch) {
    case 1:  // Ctrl+A
      SelectAll();
      return;
    case 3:  // Ctrl+C
      Perform(WM_COPY);
      return;
    case 22:  // Ctrl+V
      Perform(WM_PASTE);
      return;
    case 24:  // Ctrl+X
      Perform(WM_CUT);
      return;
    case 26:  // Ctrl+Z
      Perform(WM_UNDO);
      return;
    case VK_BACK:
      if (readOnly)
        return;
      if (SelLength() > 0)
        ReplaceText(SelStart(), SelStart() + SelLength(), "", true);
      else if (FCaret > 0)
        ReplaceText(FCaret - BreakLengthBefore(FCaret), FCaret, "", true);
      return;
    case '\r':
    case '\n':
      // Enter is stored as CR LF and belongs to the typing run, so one undo takes it back with the
      // text around it.
      if (IsMultiLine() && !readOnly)
        ReplaceText(SelStart(), SelStart() + SelLength(), "\r\n", true, true);
      return;
    case '\t':
      if (IsMultiLine() && !readOnly)
        ReplaceText(SelStart(), SelStart() + SelLength(), "\t", true, true);
      return;
    default:
      break;
  }
  // The unsigned value keeps letters from 0x80 up from being dropped as control characters. 127 is
  // what Ctrl+Backspace sends.
  if (static_cast<unsigned char>(ch) < ' ' || ch == 127)
    return;
  TypeCharacter(AnsiToWide(AnsiString(1, ch))[0]);
}

void TCustomEdit::TypeCharacter(char16_t ch) {
  const DWORD style = EditStyle();
  if (style & ES_READONLY) {
    Beep();
    return;
  }
  // The digit test covers typing only; pasted or assigned text does not pass through here.
  if ((style & ES_NUMBER) && (ch < u'0' || ch > u'9')) {
    Beep();
    return;
  }
  ReplaceWideText(SelStart(), SelStart() + SelLength(), WideString(1, ch), true, true);
}

void TCustomEdit::CopySelection() {
  if (FUnicode)
    Clipboard()->SetAsWideText(FWide.substr(SelStart(), SelLength()));
  else
    Clipboard()->SetAsText(SelText());
}

void TCustomEdit::TypeWideChar(TMessage& message) {
  // The window layer hears the character as the code page has it; the
  // edit's own typing takes the character itself.
  TMessage typed = message;
  // A '?' travels through the key events in place of the character, which waits in FParkedChar
  // until WM_CHAR arrives. If a handler swallows the key or raises an exception, the character is
  // dropped and not left for the next key.
  typed.Msg = WM_CHAR;
  typed.WParam = '?';
  FParkedChar = char16_t(message.WParam);
  TryFinally([&] { TWinControl::Dispatch(typed); }, [&] { FParkedChar = 0; });
}

// The counterpart of BreakLength for moving back: 2 behind a CR LF, otherwise 1, and 0 at the
// start of the text.
Integer TCustomEdit::BreakLengthBefore(Integer index) const {
  if (index >= 2 && FText[index - 2] == '\r' && FText[index - 1] == '\n')
    return 2;
  return index > 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// TMemoStrings

std::vector<AnsiString> TMemoStrings::Split() const {
  // Works on the text, not on the laid-out lines, so wrapping does not add items. A break at the
  // end adds none either: "a\r\n" is one item, though the edit lays it out as two lines.
  std::vector<AnsiString> lines;
  const AnsiString text = FMemo->Text();
  const Integer length = static_cast<Integer>(text.size());
  Integer start = 0;
  while (start < length) {
    Integer end = start;
    while (end < length && !IsBreakChar(text[end]))
      ++end;
    lines.push_back(text.substr(start, end - start));
    start = end + BreakLength(text, end);
  }
  return lines;
}

// The last line gets a break too, which Split does not count, so the number of items is kept. An
// item with a break inside comes back as several.
void TMemoStrings::Join(const std::vector<AnsiString>& lines) {
  AnsiString text;
  for (const AnsiString& line : lines)
    text += line + "\r\n";
  FMemo->SetText(text);
}

AnsiString TMemoStrings::Get(Integer index) const {
  const std::vector<AnsiString> lines = Split();
  if (index < 0 || index >= static_cast<Integer>(lines.size()))
    Error("List index out of bounds (%d)", index);
  return lines[index];
}

Integer TMemoStrings::GetCount() const {
  return static_cast<Integer>(Split().size());
}

void TMemoStrings::Put(Integer index, const AnsiString& s) {
  std::vector<AnsiString> lines = Split();
  if (index < 0 || index >= static_cast<Integer>(lines.size()))
    Error("List index out of bounds (%d)", index);
  lines[index] = s;
  Join(lines);
}

void TMemoStrings::Insert(Integer index, const AnsiString& s) {
  std::vector<AnsiString> lines = Split();
  // An index equal to the count is allowed and appends.
  if (index < 0 || index > static_cast<Integer>(lines.size()))
    Error("List index out of bounds (%d)", index);
  lines.insert(lines.begin() + index, s);
  Join(lines);
}

void TMemoStrings::Delete(Integer index) {
  std::vector<AnsiString> lines = Split();
  if (index < 0 || index >= static_cast<Integer>(lines.size()))
    Error("List index out of bounds (%d)", index);
  lines.erase(lines.begin() + index);
  Join(lines);
}

void TMemoStrings::Clear() {
  FMemo->SetText("");
}

AnsiString TMemoStrings::GetTextStr() const {
  return FMemo->Text();
}

void TMemoStrings::SetTextStr(const AnsiString& value) {
  // Line breaks become CR LF.
  AnsiString text;
  for (size_t i = 0; i < value.size(); ++i) {
    const Integer br = BreakLength(value, static_cast<Integer>(i));
    if (br > 0) {
      text += "\r\n";
      // Skips the second character of a CR LF; the loop's own step skips the first.
      i += br - 1;
    } else {
      text += value[i];
    }
  }
  FMemo->SetText(text);
}

// ---------------------------------------------------------------------------
// TCustomMemo

TCustomMemo::TCustomMemo(TComponent* owner) : TCustomEdit(owner) {
  // This is the string list of the memo, a different member from the line table that TCustomEdit
  // keeps under the same name.
  FLines = std::make_unique<TMemoStrings>(this);
  // Switched off before the bounds are set, as the height of a memo does not follow its font.
  SetAutoSize(false);
  SetBounds(Left(), Top(), 185, 89);
  SetAutoSelect(false);
}

TCustomMemo::~TCustomMemo() = default;

void TCustomMemo::CreateParams(TCreateParams& params) {
  TCustomEdit::CreateParams(params);
  params.Style |= ES_MULTILINE;
  // Word wrap gives way to a horizontal scroll bar: with one, lines stay whole and scroll.
  if (FWordWrap && FScrollBars != ssHorizontal && FScrollBars != ssBoth)
    params.Style &= ~ES_AUTOHSCROLL;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth)
    params.Style |= WS_VSCROLL;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth)
    params.Style |= WS_HSCROLL;
}

void TCustomMemo::SetScrollBars(TScrollStyle value) {
  if (FScrollBars == value)
    return;
  FScrollBars = value;
  RecreateWnd();
  InvalidateLayout();
}

void TCustomMemo::SetWordWrap(bool value) {
  if (FWordWrap == value)
    return;
  FWordWrap = value;
  RecreateWnd();
  InvalidateLayout();
  Invalidate();
}

void TCustomMemo::Dispatch(TMessage& m) {
  TCustomEdit::Dispatch(m);
  // The base class has filled in the answer by now, so the memo only corrects it. Without
  // DLGC_WANTTAB the Tab key moves the focus, and without DLGC_WANTALLKEYS Enter is left to the
  // form.
  if (m.Msg == WM_GETDLGCODE) {
    if (FWantTabs)
      m.Result |= DLGC_WANTTAB;
    else
      m.Result &= ~DLGC_WANTTAB;
    if (!FWantReturns)
      m.Result &= ~DLGC_WANTALLKEYS;
  }
}

void TCustomMemo::KeyPress(char& key) {
  TCustomEdit::KeyPress(key);
  // The base class goes first, so a handler still sees the Enter key before it is dropped here.
  if (key == '\r' && !FWantReturns)
    key = 0;
}
