/*
 * Implements a combo box out of three cooperating windows: the box itself, a small edit for the
 * styles with typed text, and a pop-up list that also stores the items. Keys pressed in the edit
 * are offered to the box first through callbacks, and the edit reports typed changes back so that
 * the box can complete the text and find the matching item. While the list is open it holds the
 * mouse capture, and CloseList ends that state whether the choice is accepted or dropped. The
 * chosen index, the edit's text and the list's highlight are kept apart and brought together by
 * SetItemIndex, SetTextValue and EditChanged. Choices made by the user go through ChooseItem,
 * which raises the events; setting the index or text in code does not.
 */
#include "platform/ui/ComboBoxes.h"

#include <algorithm>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Forms.h"
#include "platform/ui/GraphUtil.h"
#include "platform/ui/Themes.h"

namespace {

// Milliseconds, compared with GetTickCount in KeyPress: a longer pause between two keys starts a
// new search text.
constexpr Cardinal kTypeAheadDelay = 500;

// Measures with the cached metrics of the font, so widths used for the caret, for hit testing and
// for the selection come from one source and agree.
Integer ComboTextWidth(const TFont* font, const AnsiString& text) {
  return FontCacheOf(*font).Width(ToQString(text));
}

}  // namespace

// --- TInnerEdit ------------------------------------------------------------------------

TInnerEdit::TInnerEdit(TComponent* owner) : TCustomControl(owner) {
  SetControlStyle({csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks, csSetCaption});
  SetCursor(crIBeam);
  SetColor(clWindow);
  SetParentColor(false);
}

TInnerEdit::~TInnerEdit() = default;

// CS_DBLCLKS is needed for the window to get WM_LBUTTONDBLCLK, which Dispatch turns into selecting
// the whole text.
void TInnerEdit::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  params.WindowClass.style |= CS_DBLCLKS;
}

AnsiString TInnerEdit::SelText() const {
  return FEditText.substr(SelStart(), SelLength());
}

// Replaces the text without calling OnEditChange, so the combo box can write into the edit without
// being told of its own change. The text is cut to FMaxLength when that is above 0; the caret goes
// to the end with nothing selected.
void TInnerEdit::SetEditText(const AnsiString& value) {
  FEditText = value;
  if (FMaxLength > 0 && static_cast<Integer>(FEditText.size()) > FMaxLength)
    FEditText.resize(FMaxLength);
  // Caret and anchor are the two ends of the selection and must both be moved inside the new text,
  // or they could point past its end.
  FCaret = FSelAnchor = static_cast<Integer>(FEditText.size());
  FScroll = 0;
  UpdateCaret();
  Invalidate();
}

// The anchor goes to start and the caret to end. A negative or too large end means the end of the
// text: with 5 characters, (0, -1) selects 0 to 5 and (2, 9) selects 2 to 5.
void TInnerEdit::SetSel(Integer start, Integer end) {
  const auto len = static_cast<Integer>(FEditText.size());
  if (start < 0) {
    // The customary meaning of -1: no selection, the caret stays.
    FSelAnchor = FCaret;
  } else {
    if (end < 0 || end > len)
      end = len;
    FSelAnchor = std::clamp(start, 0, len);
    FCaret = std::clamp(end, 0, len);
  }
  UpdateCaret();
  Invalidate();
}

// Client x of the left side of the character at pos, from the width of the text before it less the
// scrolled part. The result is negative for text scrolled out on the left.
Integer TInnerEdit::TextX(Integer pos) const {
  return TInnerEdit::TextMargin - FScroll + ComboTextWidth(Font(), FEditText.substr(0, pos));
}

// Finds the caret position nearest to x by comparing with the middle of each character. If a
// character spans 10 to 20, x = 14 gives the position before it and x = 15 moves on to the next
// one; beyond the last middle the result is the text length.
Integer TInnerEdit::CharAtX(Integer x) const {
  const auto len = static_cast<Integer>(FEditText.size());
  for (Integer i = 0; i < len; ++i) {
    const Integer mid = (TextX(i) + TextX(i + 1)) / 2;
    if (x < mid)
      return i;
  }
  return len;
}

// Must run after a change to the text, the caret or the scroll offset, since it adjusts FScroll
// and then moves the system caret to match.
void TInnerEdit::UpdateCaret() {
  // Keep the caret inside the visible part.
  const Integer width = std::max<Integer>(1, ClientWidth() - 2 * TInnerEdit::TextMargin);
  const Integer caretX = ComboTextWidth(Font(), FEditText.substr(0, FCaret));
  // With a visible width of 100, a caret at 130 and no scroll, FScroll becomes 30 and the caret
  // stands at the right end. Moving back to 20 then sets FScroll to 20, putting the caret at the
  // left end.
  if (caretX - FScroll > width)
    FScroll = caretX - width;
  if (caretX < FScroll)
    FScroll = caretX;
  // The system caret exists between WM_SETFOCUS and WM_KILLFOCUS, so without the focus just the
  // scroll offset is brought up to date.
  if (HandleAllocated() && Focused()) {
    const Integer h = FontCacheOf(*Font()).Height();
    SetCaretPos(TextX(FCaret), std::max<Integer>(0, (ClientHeight() - h) / 2));
  }
}

// Positions outside the text are clamped, so callers may pass FCaret - 1 or FCaret + 1 unchecked.
// With extend the anchor stays put and the selection grows or shrinks towards the caret.
void TInnerEdit::MoveCaret(Integer pos, bool extend) {
  FCaret = std::clamp(pos, 0, static_cast<Integer>(FEditText.size()));
  if (!extend)
    FSelAnchor = FCaret;
  UpdateCaret();
  Invalidate();
}

// The one path for typing, pasting and deleting; an empty text deletes the selection. It is also
// the place where OnEditChange is raised, after text and caret are consistent, because the handler
// may rewrite both.
void TInnerEdit::ReplaceSelection(const AnsiString& text) {
  if (FReadOnly)
    return;
  AnsiString insert = text;
  const Integer start = SelStart();
  // The characters that survive the replacement. With a limit of 10, a text of 8 and 2 selected,
  // keep is 6 and at most 4 new characters fit; the rest of the insert is dropped.
  const Integer keep = static_cast<Integer>(FEditText.size()) - SelLength();
  if (FMaxLength > 0 && keep + static_cast<Integer>(insert.size()) > FMaxLength)
    insert.resize(std::max(0, FMaxLength - keep));
  // Nothing to insert and nothing to remove: return without reporting a change, as for Backspace
  // at the start of the text.
  if (insert.empty() && SelLength() == 0)
    return;
  FEditText.replace(start, SelLength(), insert);
  FCaret = FSelAnchor = start + static_cast<Integer>(insert.size());
  UpdateCaret();
  Invalidate();
  if (OnEditChange)
    OnEditChange();
}

void TInnerEdit::EditKeyDown(Word key, TShiftState shift) {
  const bool extend = shift.Contains(ssShift);
  switch (key) {
    case VK_LEFT:
      // Without Shift an existing selection collapses to its left side, or to its right side for
      // VK_RIGHT, instead of the caret moving by one from where it stood.
      MoveCaret(!extend && SelLength() > 0 ? SelStart() : FCaret - 1, extend);
      break;
    case VK_RIGHT:
      MoveCaret(!extend && SelLength() > 0 ? SelStart() + SelLength() : FCaret + 1, extend);
      break;
    case VK_HOME:
      MoveCaret(0, extend);
      break;
    case VK_END:
      MoveCaret(static_cast<Integer>(FEditText.size()), extend);
      break;
    case VK_DELETE:
      // With no selection the caret steps over the next character while the anchor stays, which
      // selects that character for ReplaceSelection to erase. At the end of the text the selection
      // stays empty and nothing happens.
      if (SelLength() == 0)
        FCaret = std::min(FCaret + 1, static_cast<Integer>(FEditText.size()));
      ReplaceSelection("");
      break;
    default:
      break;
  }
}

// Takes the character codes of WM_CHAR, where Ctrl with a letter arrives as a control code.
// WM_CUT, WM_COPY and WM_PASTE are sent through here with the same codes, so both ways share one
// behaviour.
void TInnerEdit::EditChar(unsigned char c) {
  switch (c) {
    case 8:  // Backspace
      // The mirror of VK_DELETE: the caret steps back over one character and the anchor stays, so
      // the selection to erase is that character.
      if (SelLength() == 0)
        FCaret = std::max(0, FCaret - 1);
      ReplaceSelection("");
      return;
    case 1:  // Ctrl+A
      SelectAll();
      return;
    case 3:  // Ctrl+C
      if (SelLength() > 0)
        Clipboard()->SetAsText(SelText());
      return;
    case 22:  // Ctrl+V
      ReplaceSelection(Clipboard()->AsText());
      return;
    case 24:  // Ctrl+X
      // A read-only edit skips the whole cut, so the clipboard is not overwritten by a cut that
      // removes nothing.
      if (SelLength() > 0 && !FReadOnly) {
        Clipboard()->SetAsText(SelText());
        ReplaceSelection("");
      }
      return;
    default:
      break;
  }
  // DEL is a control character too: it types nothing.
  if (c >= 32 && c != 127)
    ReplaceSelection(AnsiString(1, static_cast<char>(c)));
}

void TInnerEdit::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
      // The host sees key messages ahead of the edit. When it returns true the message ends here
      // and neither the edit's key events nor its caret movement follow.
      if (HostKeyMessage && HostKeyMessage(m))
        return;
      break;
    case WM_SETFOCUS:
      // Inside a host, the host is the focused control of the form.
      if (HostKeyMessage && Parent()) {
        if (TCustomForm* form = GetParentForm(this))
          form->SetFocusedControl(Parent());
        // Calls TControl directly to pass over TCustomControl's focus handling, since the form's
        // focused control has just been set to the host.
        TControl::WndProc(m);
        return;
      }
      break;
    default:
      break;
  }
  TCustomControl::WndProc(m);
}

// The edit's own handling of the mouse first, then the mouse events.
void TInnerEdit::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // A click into the text takes the keyboard, as into any edit (inside
      // a host, the host becomes the form's focused control).
      if (!Focused() && CanFocus())
        ::SetFocus(WindowHandle());
      if (m.Msg == WM_LBUTTONDBLCLK) {
        SelectAll();
      } else {
        // A plain click puts caret and anchor at the same place, which is where a drag then
        // starts; with Shift the old anchor stays and the selection extends to the click.
        MoveCaret(CharAtX(PointFromLParam(m.LParam).X),
                  KeysToShiftState(m.WParam).Contains(ssShift));
        FMouseSelecting = true;
      }
      break;
    case WM_MOUSEMOVE:
      // The button state is tested besides the flag, so a drag whose button-up went elsewhere does
      // not go on selecting when the mouse comes back.
      if (FMouseSelecting && (m.WParam & MK_LBUTTON))
        MoveCaret(CharAtX(PointFromLParam(m.LParam).X), true);
      break;
    case WM_LBUTTONUP:
      FMouseSelecting = false;
      break;
    default:
      break;
  }
  TCustomControl::Dispatch(m);
}

// Gives the edit the message interface of a Windows edit control, so callers that send WM_ and EM_
// messages work with it.
void TInnerEdit::DefaultHandler(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL;
      // Lets the combo box ask for further keys while its list is open, so that Enter, Esc and Tab
      // reach it instead of being taken for dialog navigation.
      if (HostDlgCode)
        m.Result |= HostDlgCode();
      break;
    case WM_KEYDOWN:
      EditKeyDown(Word(m.WParam), KeyboardStateToShiftState());
      break;
    case WM_CHAR:
      EditChar(static_cast<unsigned char>(m.WParam));
      break;
    case WM_SETFOCUS:
      // The caret is made with the current font's height and must exist before UpdateCaret can
      // place it.
      CreateCaret(WindowHandle(), nullptr, 1, FontCacheOf(*Font()).Height());
      UpdateCaret();
      ShowCaret(WindowHandle());
      Invalidate();
      break;
    case WM_KILLFOCUS:
      DestroyCaret();
      Invalidate();
      break;
    case WM_GETTEXT:
      if (m.LParam && m.WParam > 0) {
        // WParam is the buffer size with the terminating zero included: a buffer of 5 gets at most
        // 4 characters and the zero, and the result counts just the characters.
        const size_t n = std::min<size_t>(FEditText.size(), m.WParam - 1);
        std::copy(FEditText.c_str(), FEditText.c_str() + n, reinterpret_cast<char*>(m.LParam));
        reinterpret_cast<char*>(m.LParam)[n] = 0;
        m.Result = static_cast<LRESULT>(n);
      }
      break;
    case WM_GETTEXTLENGTH:
      m.Result = static_cast<LRESULT>(FEditText.size());
      break;
    case WM_SETTEXT:
      SetEditText(m.LParam ? AnsiString(reinterpret_cast<const char*>(m.LParam)) : AnsiString());
      m.Result = 1;
      break;
    case EM_GETSEL: {
      const Integer start = SelStart(), end = SelStart() + SelLength();
      if (m.WParam)
        *reinterpret_cast<Integer*>(m.WParam) = start;
      if (m.LParam)
        *reinterpret_cast<Integer*>(m.LParam) = end;
      // The result packs both ends into 16 bits each; the pointers, either of which may be null,
      // receive the full values.
      m.Result = MakeLParam(start, end);
      break;
    }
    case EM_SETSEL:
      // The signed cast keeps a start of -1, which SetSel reads as removing the selection.
      SetSel(static_cast<Integer>(static_cast<std::intptr_t>(m.WParam)),
             static_cast<Integer>(m.LParam));
      break;
    case EM_REPLACESEL:
      ReplaceSelection(m.LParam ? AnsiString(reinterpret_cast<const char*>(m.LParam))
                                : AnsiString());
      break;
    case EM_SETREADONLY:
      FReadOnly = m.WParam != 0;
      m.Result = 1;
      break;
    case EM_LIMITTEXT:
      SetMaxLength(static_cast<Integer>(m.WParam));
      break;
    case WM_CUT:
      EditChar(24);
      break;
    case WM_COPY:
      EditChar(3);
      break;
    case WM_PASTE:
      EditChar(22);
      break;
    case WM_CLEAR:
      ReplaceSelection("");
      break;
    default:
      TCustomControl::DefaultHandler(m);
      break;
  }
}

void TInnerEdit::Paint() {
  TCanvas* canvas = Canvas();
  const TRect client = ClientRect();
  FillSolidRect(canvas, client, Enabled() ? Color() : clBtnFace);
  canvas->Font()->Assign(Font());
  if (!Enabled())
    canvas->Font()->SetColor(clGrayText);
  const Integer h = FontCacheOf(*Font()).Height();
  const Integer y = std::max<Integer>(0, (client.Height() - h) / 2);
  canvas->Brush()->SetStyle(bsClear);
  // The whole text is drawn first in the normal colours; the selected part is then painted over
  // it.
  canvas->TextOut(TextX(0), y, FEditText);
  if (Focused() && SelLength() > 0) {
    // Both ends come from TextX, so the highlighted copy falls exactly on the characters already
    // drawn. The selection shows while the edit has the focus, but is kept without it.
    const Integer x1 = TextX(SelStart()), x2 = TextX(SelStart() + SelLength());
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clHighlight);
    canvas->Font()->SetColor(clHighlightText);
    canvas->TextRect(Rect(x1, y, x2, y + h), x1, y, SelText());
  }
}

// --- TComboListBox -------------------------------------------------------------------

TComboListBox::TComboListBox(TComponent* owner, TCustomComboBox* combo)
    : TCustomListBox(owner), FCombo(combo) {
  SetTabStop(false);
  SetVisible(false);
  // The list's own type-ahead is off because the combo box searches the items itself in KeyPress
  // and EditChanged.
  SetAutoComplete(false);
  SetCtl3D(false);
  SetParentCtl3D(false);
}

void TComboListBox::CreateParams(TCreateParams& params) {
  TCustomListBox::CreateParams(params);
  // A child window would be clipped to its parent, so the list becomes a pop-up that can reach
  // beyond the form. WS_CHILD has to go, as it cannot be combined with WS_POPUP.
  params.Style &= ~(WS_CHILD | WS_TABSTOP);
  params.Style |= WS_POPUP | WS_BORDER;
  params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  // PlaceList sets this parent window to the form's handle before the list is shown.
  params.WndParent = ParentWindow();
  params.WindowClass.style |= CS_SAVEBITS;
}

void TComboListBox::Paint() {
  TCustomListBox::Paint();
  // A top-level window gets no frame from the window manager here.
  Canvas()->Brush()->SetColor(clWindowFrame);
  Canvas()->FrameRect(ClientRect());
}

// With the capture held, mouse messages arrive here even when the mouse is elsewhere, with points
// relative to the list, possibly negative. The mouse cases handled here do not go on to the list
// box's own handling.
void TComboListBox::Dispatch(TMessage& m) {
  const TPoint p = PointFromLParam(m.LParam);
  const TRect client = ClientRect();
  const bool inside = p.X >= 0 && p.Y >= 0 && p.X < client.Right && p.Y < client.Bottom;
  switch (m.Msg) {
    case WM_MOUSEMOVE:
      // Hot tracking: the item under the mouse is highlighted.
      if (inside) {
        const Integer index = ItemAtPos(p, true);
        if (index >= 0 && index != ItemIndex())
          SetItemIndex(index);
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
      // A press outside dismisses the list without a choice. A press inside does nothing yet: the
      // item is taken when the button is released.
      if (!inside)
        FCombo->CloseList(false);
      break;
    case WM_LBUTTONUP:
      // The release that ends the click which opened the list also arrives here because of the
      // capture. It lies outside, so the list stays open.
      if (inside && ItemAtPos(p, true) >= 0) {
        // The index must be set before closing, as CloseList reads the choice from the list.
        SetItemIndex(ItemAtPos(p, true));
        FCombo->CloseList(true);
      }
      break;
    case WM_CANCELMODE:
      TCustomListBox::Dispatch(m);
      FCombo->CloseList(false);
      break;
    default:
      TCustomListBox::Dispatch(m);
      break;
  }
}

void TComboListBox::DrawItem(Integer index, const TRect& rect, TOwnerDrawState state) {
  if (FCombo->IsOwnerDraw() && FCombo->OnDrawItem) {
    // The drawing event paints with the combo box's canvas, bound to the
    // list's painter for the time of the call.
    auto* canvas = static_cast<TControlCanvas*>(FCombo->Canvas());
    canvas->FreeBackingHandle();
    TCanvasBinding binding(canvas, Canvas()->Painter());
    // Font and brush are copied over so that the handler starts with the colours the list prepared
    // for this item, such as those of a highlighted one.
    canvas->Font()->Assign(Canvas()->Font());
    canvas->Brush()->Assign(Canvas()->Brush());
    FCombo->OnDrawItem(FCombo, index, rect, state);
    return;
  }
  TCustomListBox::DrawItem(index, rect, state);
}

// The handler belongs to the combo box; without one, height keeps the value the list passed in.
void TComboListBox::MeasureItem(Integer index, Integer& height) {
  FCombo->MeasureItem(index, height);
}

// --- TCustomComboBox -----------------------------------------------------------------

TCustomComboBox::TCustomComboBox(TComponent* owner)
    : TCustomControl(owner), FList(std::make_unique<TComboListBox>(nullptr, this)) {
  SetControlStyle({csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight});
  SetBounds(Left(), Top(), 145, 21);
  SetTabStop(true);
  SetColor(clWindow);
  SetParentColor(false);
  FEdit = new TInnerEdit(this);
  FEdit->SetParent(this);
  FEdit->SetParentColor(true);
  // The callbacks hold this, so the edit must not outlive the combo box; it is created as its
  // component for that reason.
  FEdit->HostKeyMessage = [this](TMessage& m) { return EditKeyMessage(m); };
  FEdit->OnEditChange = [this] { EditChanged(); };
  FEdit->HostDlgCode = [this]() -> LRESULT { return FDropped ? DLGC_WANTALLKEYS : 0; };
  UpdateEditBounds();
}

TCustomComboBox::~TCustomComboBox() {
  // The capture must not stay with a window that is about to be destroyed.
  if (FDropped && GetCapture() == FList->WindowHandle())
    ReleaseCapture();
  // Cleared before the list goes away, so that a CloseList called during destruction returns at
  // once instead of using the list.
  FDropped = false;
  FList.reset();
}

void TCustomComboBox::SetStyle(TComboBoxStyle value) {
  if (FStyle == value)
    return;
  // Read before FStyle changes, because GetText takes the text from the edit or from the chosen
  // item depending on the style.
  const AnsiString text = GetText();
  FStyle = value;
  UpdateEditBounds();
  FList->SetStyle(FStyle == csOwnerDrawFixed      ? lbOwnerDrawFixed
                  : FStyle == csOwnerDrawVariable ? lbOwnerDrawVariable
                                                  : lbStandard);
  if (HasEdit())
    FEdit->SetEditText(text);
  Invalidate();
}

Integer TCustomComboBox::ItemHeight() const {
  return FList->ItemHeight();
}

void TCustomComboBox::SetItemHeight(Integer value) {
  FList->SetItemHeight(value);
}

Integer TCustomComboBox::MaxLength() const {
  return FEdit->MaxLength();
}

void TCustomComboBox::SetMaxLength(Integer value) {
  FEdit->SetMaxLength(value);
}

void TCustomComboBox::SetSorted(bool value) {
  // Sorting moves the items: the chosen one is found again by its text.
  const AnsiString text = FItemIndex >= 0 ? Items()->Strings(FItemIndex) : AnsiString();
  FList->SetSorted(value);
  if (FItemIndex >= 0)
    FItemIndex = FindItem(text, true);
}

// The items go first, so that the search SetTextValue makes for the empty text finds nothing and
// the index stays -1.
void TCustomComboBox::Clear() {
  FList->Clear();
  FItemIndex = -1;
  SetTextValue("");
}

// The search starts at the first item (-1 means before it), so of several matches the first wins.
// Without exact, an item matches when it begins with text; no match gives -1.
Integer TCustomComboBox::FindItem(const AnsiString& text, bool exact) const {
  return static_cast<Integer>(FList->Perform(exact ? LB_FINDSTRINGEXACT : LB_FINDSTRING, WPARAM(-1),
                                             reinterpret_cast<LPARAM>(text.c_str())));
}

// An index out of range counts as -1, which also empties the text. No event is raised here;
// ChooseItem does that for choices by the user.
void TCustomComboBox::SetItemIndex(Integer value) {
  if (value < -1 || value >= Items()->Count())
    value = -1;
  FItemIndex = value;
  if (HasEdit()) {
    FEdit->SetEditText(value >= 0 ? Items()->Strings(value) : AnsiString());
    if (FEdit->Focused())
      FEdit->SelectAll();
  }
  FText = value >= 0 ? Items()->Strings(value) : AnsiString();
  if (FDropped)
    FList->SetItemIndex(value);
  Invalidate();
}

AnsiString TCustomComboBox::GetText() const {
  if (HasEdit())
    return FEdit->EditText();
  // The upper bound is tested too, since items can be removed through Items() without FItemIndex
  // being told.
  return FItemIndex >= 0 && FItemIndex < Items()->Count() ? Items()->Strings(FItemIndex)
                                                          : AnsiString();
}

// With an edit any text is accepted, and the index follows it or becomes -1. Without one, a text
// that matches no item leaves the box empty.
void TCustomComboBox::SetTextValue(const AnsiString& value) {
  if (HasEdit()) {
    FEdit->SetEditText(value);
    FItemIndex = FindItem(value, true);
    TControl::SetTextValue(value);
  } else {
    // Only an item's text can stand in a drop-down list.
    const Integer found = value.empty() ? -1 : FindItem(value, true);
    FItemIndex = found;
    TControl::SetTextValue(found >= 0 ? Items()->Strings(found) : AnsiString());
  }
  Invalidate();
}

Integer TCustomComboBox::SelStart() const {
  return HasEdit() ? FEdit->SelStart() : 0;
}

Integer TCustomComboBox::SelLength() const {
  return HasEdit() ? FEdit->SelLength() : 0;
}

AnsiString TCustomComboBox::SelText() const {
  return HasEdit() ? FEdit->SelText() : AnsiString();
}

// Moving the start also drops the selection, so a caller setting both sets the start first and the
// length after it: start 2 and length 3 select 2 to 5.
void TCustomComboBox::SetSelStart(Integer value) {
  if (HasEdit())
    FEdit->SetSel(value, value);
}

void TCustomComboBox::SetSelLength(Integer value) {
  if (HasEdit())
    FEdit->SetSel(FEdit->SelStart(), FEdit->SelStart() + value);
}

void TCustomComboBox::SelectAll() {
  if (HasEdit())
    FEdit->SelectAll();
}

// The edit is a window of its own, so the combo box counts as focused while either window has the
// focus. The null test covers the time before the edit exists.
bool TCustomComboBox::Focused() const {
  return TCustomControl::Focused() || (FEdit && FEdit->Focused());
}

void TCustomComboBox::SetFocus() {
  TCustomControl::SetFocus();
  if (HasEdit() && FEdit->HandleAllocated() && !FEdit->Focused())
    ::SetFocus(FEdit->WindowHandle());
}

void TCustomComboBox::SetEnabled(bool value) {
  TCustomControl::SetEnabled(value);
  FEdit->SetEnabled(value);
  // A disabled box must not keep an open list that still holds the mouse capture.
  if (!value)
    CloseList(false);
}

// --- geometry and painting --------------------------------------------------------

void TCustomComboBox::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  params.ExStyle |= WS_EX_CLIENTEDGE;
  params.WindowClass.style |= CS_DBLCLKS;
}

void TCustomComboBox::CreateWnd() {
  TCustomControl::CreateWnd();
  UpdateEditBounds();
}

void TCustomComboBox::Resize() {
  TCustomControl::Resize();
  UpdateEditBounds();
}

TRect TCustomComboBox::ButtonRect() const {
  const TRect client = ClientRect();
  // The simple style has its edit only, without a button or a drop-down.
  const Integer w = FStyle == csSimple ? 0 : GetSystemMetrics(SM_CXVSCROLL);
  // For the simple style left and right are equal, so the hit test in Dispatch finds no point on
  // the button.
  return Rect(client.Right - w, client.Top, client.Right, client.Bottom);
}

// One pixel is left free around the text. With a client width of 141 and a button of 17, the
// button spans 124 to 141 and the text 1 to 123.
TRect TCustomComboBox::TextRect() const {
  const TRect client = ClientRect();
  return Rect(client.Left + 1, client.Top + 1, ButtonRect().Left - 1, client.Bottom - 1);
}

// Must run again after a change of style or size, as both move the text area. A box narrower than
// its button gives a width of 0, not a negative one.
void TCustomComboBox::UpdateEditBounds() {
  if (!FEdit)
    return;
  FEdit->SetVisible(HasEdit());
  const TRect r = TextRect();
  FEdit->SetBounds(r.Left, r.Top, std::max(0, r.Width()), std::max(0, r.Height()));
}

void TCustomComboBox::Paint() {
  TCanvas* canvas = Canvas();
  const TRect client = ClientRect();
  FillSolidRect(canvas, client, Enabled() ? Color() : clBtnFace);
  const TThemedState buttonState = !Enabled() ? tsDisabled : FDropped ? tsPressed : tsNormal;
  if (FStyle != csSimple)
    DrawThemedComboButton(canvas, ButtonRect(), buttonState);
  // The edit window covers the text area and paints the text itself; what follows is for the list
  // styles.
  if (HasEdit())
    return;
  const TRect r = TextRect();
  TOwnerDrawState state{odComboBoxEdit};
  // While the list is open the highlight is shown there, so the box itself is drawn without it.
  const bool focused = TCustomControl::Focused() && !FDropped;
  canvas->Font()->Assign(Font());
  if (focused) {
    state.Include(odSelected);
    state.Include(odFocused);
    canvas->Brush()->SetColor(clHighlight);
    canvas->Font()->SetColor(clHighlightText);
  }
  if (!Enabled()) {
    state.Include(odDisabled);
    canvas->Font()->SetColor(clGrayText);
  }
  // With no item chosen an owner-drawn box skips the call, so a drawing event does not get index
  // -1 from here. The standard drawing accepts -1 and just fills the background.
  if (FItemIndex >= 0 || !IsOwnerDraw())
    DrawItem(FItemIndex, r, state);
  if (focused)
    canvas->DrawFocusRect(r);
}

void TCustomComboBox::DrawItem(Integer index, const TRect& rect, TOwnerDrawState state) {
  TCanvas* canvas = Canvas();
  if (IsOwnerDraw() && OnDrawItem) {
    OnDrawItem(this, index, rect, state);
    return;
  }
  canvas->FillRect(rect);
  if (index >= 0 && index < Items()->Count()) {
    const Integer h = FontCacheOf(*canvas->Font()).Height();
    canvas->TextOut(rect.Left + 2, rect.Top + (rect.Height() - h) / 2, Items()->Strings(index));
  }
}

void TCustomComboBox::MeasureItem(Integer index, Integer& height) {
  if (OnMeasureItem)
    OnMeasureItem(this, index, height);
}

// --- the drop-down ------------------------------------------------------------------

bool TCustomComboBox::DroppedDown() const {
  return FDropped;
}

// Opens or closes the list as the user would; closing this way drops the highlighted item. Opening
// is ignored without a window, when disabled or in the simple style.
void TCustomComboBox::SetDroppedDown(bool value) {
  if (value == FDropped)
    return;
  if (!value) {
    CloseList(false);
    return;
  }
  if (!HandleAllocated() || !Enabled() || FStyle == csSimple)
    return;
  // The event comes first so that its handler can still fill or change the items before PlaceList
  // measures them. DroppedDown() is still false during the call.
  DropDown();
  FList->Font()->Assign(Font());
  FList->SetColor(Color());
  PlaceList();
  FList->SetItemIndex(FItemIndex);
  FDropped = true;
  FList->SetVisible(true);
  FList->MakeVisible(FItemIndex);
  // The capture brings clicks outside the list to TComboListBox::Dispatch, which closes it.
  SetCapture(FList->Handle());
  Invalidate();
}

void TCustomComboBox::PlaceList() {
  TCustomForm* form = GetParentForm(this);
  FList->SetParentWindow(form ? form->Handle() : Handle());
  TRect r;
  GetWindowRect(Handle(), r);
  // An empty list still counts as one row. With 20 items, a drop-down count of 8 and rows of 16
  // the height is 2 + 8 * 16 = 130, the 2 being the frame lines at top and bottom.
  const Integer count = std::max(1, std::min(FDropDownCount, Items()->Count()));
  Integer height = 2;
  if (FStyle == csOwnerDrawVariable) {
    for (Integer i = 0; i < count && i < Items()->Count(); ++i)
      height += static_cast<Integer>(FList->Perform(LB_GETITEMHEIGHT, i));
  } else {
    height += count * ItemHeight();
  }
  const Integer width = std::max(FDropDownWidth, r.Width());
  // Below the box, or above it when the screen ends first.
  Integer top = r.Bottom;
  // On a screen 768 high, a box from 729 to 750 with a list of 130 would end at 880, so the list
  // starts at 599 instead. When it does not fit above either, it stays below.
  if (top + height > Screen->Height() && r.Top - height >= 0)
    top = r.Top - height;
  FList->SetBounds(r.Left, top, width, height);
}

// Ends the open state for every caller: a choice, Esc, a click outside, loss of focus or
// disabling. OnCloseUp comes last, after the events of an accepted choice, and also when nothing
// was chosen.
void TCustomComboBox::CloseList(bool accept) {
  if (!FDropped)
    return;
  // Cleared before the capture is released and the list hidden, because both can send messages
  // that lead back here; the nested call then returns at once.
  FDropped = false;
  const Integer chosen = FList->ItemIndex();
  if (GetCapture() == FList->WindowHandle())
    ReleaseCapture();
  FList->SetVisible(false);
  Invalidate();
  // The list is hidden by now, so a handler that opens a dialog does not have it on top.
  if (accept && chosen >= 0)
    ChooseItem(chosen);
  if (HasEdit() && FEdit->Focused())
    FEdit->SelectAll();
  CloseUp();
}

void TCustomComboBox::ChooseItem(Integer index) {
  if (index < 0 || index >= Items()->Count())
    return;
  // Worked out before SetItemIndex overwrites both values. The text counts as well, so choosing
  // the same item again after its text was edited still raises the events.
  const bool changed = index != FItemIndex || GetText() != Items()->Strings(index);
  SetItemIndex(index);
  if (!changed)
    return;
  Click();
  Select();
}

void TCustomComboBox::DropDown() {
  if (OnDropDown)
    OnDropDown(this);
}

void TCustomComboBox::CloseUp() {
  if (OnCloseUp)
    OnCloseUp(this);
}

void TCustomComboBox::Change() {
  if (OnChange)
    OnChange(this);
}

// OnChange stands in for a missing OnSelect; with OnSelect assigned, a choice from the list does
// not raise OnChange.
void TCustomComboBox::Select() {
  if (OnSelect)
    OnSelect(this);
  else
    Change();
}

// --- keyboard and mouse ---------------------------------------------------------------

bool TCustomComboBox::NativeKeyDown(Word key, TShiftState shift) {
  const Integer count = Items()->Count();
  const bool alt = shift.Contains(ssAlt);
  if (key == VK_F4 || ((key == VK_DOWN || key == VK_UP) && alt)) {
    SetDroppedDown(!FDropped);
    return true;
  }
  if (FDropped) {
    switch (key) {
      case VK_RETURN:
        CloseList(true);
        return true;
      case VK_ESCAPE:
        CloseList(false);
        return true;
      case VK_TAB:
        // Tab accepts the highlighted item but is reported as unused, so it can still move the
        // focus.
        CloseList(true);
        return false;
      default:
        break;
    }
  }
  // With the list open the keys move its highlight and the choice waits for Enter or Tab; with it
  // closed they choose at once and raise the events.
  Integer current = FDropped ? FList->ItemIndex() : FItemIndex;
  Integer target;
  switch (key) {
    case VK_UP:
      target = current - 1;
      break;
    case VK_DOWN:
      target = current + 1;
      break;
    case VK_PRIOR:
      // A page is one row less than the list shows, so one row stays in common: a count of 8 moves
      // by 7.
      target = current - std::max(1, FDropDownCount - 1);
      break;
    case VK_NEXT:
      target = current + std::max(1, FDropDownCount - 1);
      break;
    case VK_HOME:
    case VK_END:
      // With the list closed, Home and End belong to the caret in the edit.
      if (HasEdit() && !FDropped)
        return false;
      target = key == VK_HOME ? 0 : count - 1;
      break;
    default:
      return false;
  }
  if (count == 0)
    return true;
  // From no choice (-1), Down gives 0, and Up gives -2, which is clamped to 0 as well. The empty
  // list was ruled out above, as clamping needs an upper bound of at least 0.
  target = std::clamp(target, 0, count - 1);
  if (FDropped)
    FList->SetItemIndex(target);
  else
    ChooseItem(target);
  return true;
}

bool TCustomComboBox::EditKeyMessage(TMessage& m) {
  // The combo box's own events first, then its list keys; what is left goes
  // to the edit.
  switch (m.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      if (DoKeyDown(m))
        return true;
      return NativeKeyDown(Word(m.WParam),
                           KeyDataToShiftState(m.LParam) + KeyboardStateToShiftState());
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
      return DoKeyUp(m);
    case WM_CHAR:
      if (DoKeyPress(m))
        return true;
      // Enter and Esc were handled as keys.
      return m.WParam == 13 || m.WParam == 27;
    default:
      return false;
  }
}

void TCustomComboBox::EditChanged() {
  // Guards against a nested call while the edit's text is being completed.
  if (FInEditChange)
    return;
  FInEditChange = true;
  AnsiString text = FEdit->EditText();
  // Auto-completion: typing at the end completes to the first item that
  // begins with the text, with the added tail selected.
  const bool atEnd = FEdit->SelStart() == static_cast<Integer>(text.size());
  // After Backspace or Delete no completion is made, or the tail just removed would come straight
  // back.
  const bool deleting = GetKeyState(VK_BACK) < 0 || GetKeyState(VK_DELETE) < 0;
  Integer found = -1;
  if (FAutoComplete && atEnd && !deleting && !text.empty()) {
    found = FindItem(text, false);
    if (found >= 0) {
      const AnsiString item = Items()->Strings(found);
      const auto typed = static_cast<Integer>(text.size());
      // The typed part keeps its own spelling and only the tail comes from the item. Typing "He"
      // with an item "Hello" gives "Hello" with 2 to 5 selected, so the next key replaces "llo".
      FEdit->SetEditText(text + item.substr(text.size()));
      FEdit->SetSel(typed, static_cast<Integer>(item.size()));
      text = FEdit->EditText();
    }
  }
  FItemIndex = FindItem(text, true);
  if (FDropped)
    FList->SetItemIndex(found >= 0 ? found : FindItem(text, false));
  FText = text;
  // Lowered before Change, so that edits made by an OnChange handler are processed like typed
  // ones.
  FInEditChange = false;
  Change();
}

void TCustomComboBox::KeyPress(char& key) {
  TCustomControl::KeyPress(key);
  // The base call runs the key event, and a handler that sets the key to 0 has used it up. With an
  // edit, the search is done by EditChanged instead.
  if (HasEdit() || key == 0)
    return;
  // In the list styles a typed text picks the first item that begins with
  // it; keys typed quickly one after another make a longer text.
  const auto c = static_cast<unsigned char>(key);
  if (c < 32)
    return;
  const Cardinal now = GetTickCount();
  // The unsigned difference stays right when the tick count wraps around to 0 between two keys.
  if (now - FLastKeyTime > kTypeAheadDelay)
    FFilter.clear();
  FLastKeyTime = now;
  FFilter += key;
  Integer found = FindItem(FFilter, false);
  // When "b" and "e" come quickly but no item begins with "be", the search starts again with "e"
  // alone.
  if (found < 0 && FFilter.size() > 1) {
    FFilter = AnsiString(1, key);
    found = FindItem(FFilter, false);
  }
  if (found >= 0) {
    if (FDropped)
      FList->SetItemIndex(found);
    else
      ChooseItem(found);
  }
  // The key is marked as used even when no item was found.
  key = 0;
}

void TCustomComboBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (CanFocus() && !Focused())
        SetFocus();
      // The base handling comes before the list opens, so that a capture it takes for the click is
      // replaced by the list's and not the other way round.
      TCustomControl::Dispatch(m);
      const TPoint p = PointFromLParam(m.LParam);
      const TRect b = ButtonRect();
      const bool onButton = p.X >= b.Left && p.X < b.Right && p.Y >= b.Top && p.Y < b.Bottom;
      // With an edit the button alone toggles the list; in the list styles a click on the text
      // does so too.
      if (onButton || !HasEdit())
        SetDroppedDown(!FDropped);
      break;
    }
    case WM_SETFOCUS:
      TCustomControl::Dispatch(m);
      if (HasEdit() && FEdit->HandleAllocated()) {
        ::SetFocus(FEdit->WindowHandle());
        FEdit->SelectAll();
      }
      Invalidate();
      break;
    case WM_KILLFOCUS: {
      TCustomControl::Dispatch(m);
      const auto other = reinterpret_cast<HWND>(m.WParam);
      // The focus passing to the box's own edit is part of normal use and must not close the list.
      if (other != EditHandle() && other != WindowHandle())
        CloseList(false);
      Invalidate();
      break;
    }
    case CM_FONTCHANGED:
      TCustomControl::Dispatch(m);
      // List and edit keep fonts of their own, and item heights and caret positions depend on
      // them, so a change is copied to both.
      FList->Font()->Assign(Font());
      FEdit->Font()->Assign(Font());
      break;
    case CM_CANCELMODE:
    case WM_CANCELMODE:
      CloseList(false);
      TCustomControl::Dispatch(m);
      break;
    default:
      TCustomControl::Dispatch(m);
      break;
  }
}

// Answers the combo box messages of Windows. Those about items are passed to the list as the
// matching LB_ message, since the list holds the items; those about text go to the edit.
void TCustomComboBox::DefaultHandler(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (FDropped ? DLGC_WANTALLKEYS : 0);
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      NativeKeyDown(Word(m.WParam), KeyDataToShiftState(m.LParam) + KeyboardStateToShiftState());
      break;
    case CB_ADDSTRING:
      m.Result = FList->Perform(LB_ADDSTRING, m.WParam, m.LParam);
      break;
    case CB_INSERTSTRING:
      m.Result = FList->Perform(LB_INSERTSTRING, m.WParam, m.LParam);
      break;
    case CB_DELETESTRING:
      m.Result = FList->Perform(LB_DELETESTRING, m.WParam, m.LParam);
      // Keeps the index inside the shortened list: with the last of 5 items chosen (index 4), a
      // deletion leaves 4 items and the choice is cleared.
      if (FItemIndex >= Items()->Count())
        FItemIndex = -1;
      break;
    case CB_RESETCONTENT:
      Clear();
      break;
    case CB_GETCOUNT:
      m.Result = Items()->Count();
      break;
    case CB_GETCURSEL:
      m.Result = FItemIndex;
      break;
    case CB_SETCURSEL:
      SetItemIndex(static_cast<Integer>(m.WParam));
      // Returns the index really set, which is -1 for one out of range.
      m.Result = FItemIndex;
      break;
    case CB_GETLBTEXT:
      m.Result = FList->Perform(LB_GETTEXT, m.WParam, m.LParam);
      break;
    case CB_GETLBTEXTLEN:
      m.Result = FList->Perform(LB_GETTEXTLEN, m.WParam, m.LParam);
      break;
    case CB_GETITEMDATA:
      m.Result = FList->Perform(LB_GETITEMDATA, m.WParam, m.LParam);
      break;
    case CB_SETITEMDATA:
      m.Result = FList->Perform(LB_SETITEMDATA, m.WParam, m.LParam);
      break;
    case CB_FINDSTRING:
      m.Result = FList->Perform(LB_FINDSTRING, m.WParam, m.LParam);
      break;
    case CB_FINDSTRINGEXACT:
      m.Result = FList->Perform(LB_FINDSTRINGEXACT, m.WParam, m.LParam);
      break;
    case CB_SELECTSTRING: {
      const Integer found = static_cast<Integer>(FList->Perform(LB_FINDSTRING, m.WParam, m.LParam));
      // Without a match the current choice stays as it is and the result is -1.
      if (found >= 0)
        SetItemIndex(found);
      m.Result = found;
      break;
    }
    case CB_SHOWDROPDOWN:
      SetDroppedDown(m.WParam != 0);
      m.Result = 1;
      break;
    case CB_GETDROPPEDSTATE:
      m.Result = FDropped ? 1 : 0;
      break;
    case CB_GETITEMHEIGHT:
      // An index of -1 asks for the height of the box itself, other values for that of a list
      // item.
      m.Result = static_cast<Integer>(m.WParam) == -1
                     ? Height()
                     : FList->Perform(LB_GETITEMHEIGHT, m.WParam == WPARAM(-1) ? 0 : m.WParam);
      break;
    case CB_SETITEMHEIGHT:
      if (static_cast<Integer>(m.WParam) != -1)
        FList->Perform(LB_SETITEMHEIGHT, m.WParam, m.LParam);
      break;
    case CB_GETEDITSEL:
      m.Result = FEdit->Perform(EM_GETSEL, m.WParam, m.LParam);
      break;
    case CB_SETEDITSEL:
      // The 16-bit halves are read as signed, so that -1 keeps its meaning: 0 in the low half and
      // 0xFFFF in the high half become SetSel(0, -1), the whole text.
      FEdit->SetSel(SmallInt(LoWord(static_cast<std::uintptr_t>(m.LParam))),
                    SmallInt(HiWord(static_cast<std::uintptr_t>(m.LParam))));
      m.Result = 1;
      break;
    case CB_LIMITTEXT:
      SetMaxLength(static_cast<Integer>(m.WParam));
      m.Result = 1;
      break;
    case CB_GETDROPPEDWIDTH:
      m.Result = FDropDownWidth > 0 ? FDropDownWidth : Width();
      break;
    case CB_SETDROPPEDWIDTH:
      SetDropDownWidth(static_cast<Integer>(m.WParam));
      m.Result = m.WParam;
      break;
    case CB_GETDROPPEDCONTROLRECT:
      if (m.LParam) {
        TRect r;
        GetWindowRect(Handle(), r);
        r.Bottom += std::min(FDropDownCount, std::max(1, Items()->Count())) * ItemHeight() + 2;
        *reinterpret_cast<TRect*>(m.LParam) = r;
      }
      m.Result = 1;
      break;
    default:
      TCustomControl::DefaultHandler(m);
      break;
  }
}
