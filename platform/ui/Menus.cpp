/*
 * Implements menus without a native menu loop: the item tree, the bar drawn on a form, the windows
 * of open sub-menus, and the texts of shortcuts and accelerators. One global tracker, GTracker,
 * holds the menu being worked and its chain of open windows, so a single menu is worked at a time.
 * An application-wide message filter feeds keys and clicks to the tracker, while the windows
 * handle mouse movement and release themselves. Choosing an item ends the tracking first and posts
 * the item's command number; the filter later looks the number up and clicks the item. Closed
 * windows are only hidden at first and deleted later, because a window may close from inside its
 * own mouse handler. Constructing the first menu or item installs the hooks that all this depends
 * on.
 */
#include "platform/ui/Menus.h"

#include <QPainter>

#include <algorithm>
#include <map>

#include "platform/runtime/SysUtils.h"
#include "platform/ui/DrawText.h"
#include "platform/ui/Forms.h"
#include "platform/ui/GraphUtil.h"
#include "platform/ui/Hints.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/WidgetBridge.h"

namespace {

// Private messages of the menus, posted with no window: they reach the
// menus' message filter only.
constexpr UINT CM_MENUCOMMAND = WM_APP + 0x3E01;

// --- command numbers ----------------------------------------------------------

std::map<Word, TMenuItem*>& CommandItems() {
  // Maps each living item's command number to the item. The destructor of TMenuItem erases its
  // entry, so a number posted before the item was deleted finds nothing instead of a dead pointer.
  static std::map<Word, TMenuItem*> items;
  return items;
}

// Gives the item a number that no living item holds. Zero is never given out. After 65535 the
// counter wraps to 0, the loop steps on to 1, and if 1 is still in use it tries 2, and so on.
Word NewCommand(TMenuItem* item) {
  static Word next = 0;
  auto& items = CommandItems();
  do {
    ++next;
  } while (next == 0 || items.count(next));
  items[next] = item;
  return next;
}

// --- looks ----------------------------------------------------------------------

constexpr Integer kBarItemPadding = 6;
constexpr Integer kMenuBorder = 3;
constexpr Integer kSeparatorHeight = 9;
constexpr Integer kArrowWidth = 14;
constexpr Integer kShortCutGap = 16;

TCanvas* MenuMeasureCanvas() {
  // The bitmap exists only to have a canvas for measuring text. The canvas is shared, so each
  // measuring function assigns the font again before it measures.
  static TBitmap bitmap(1, 1);
  return bitmap.Canvas();
}

TFont* MenuFont() {
  return Screen->MenuFont();
}

// The text is measured as given, so callers strip the accelerator marks first. Assigning the menu
// font also drops the bold style that an earlier call may have left on the shared canvas.
Integer MenuTextWidth(const AnsiString& text, bool bold) {
  TCanvas* canvas = MenuMeasureCanvas();
  canvas->Font()->Assign(MenuFont());
  if (bold)
    canvas->Font()->SetStyle(canvas->Font()->Style() + TFontStyles{fsBold});
  return canvas->TextWidth(text);
}

Integer MenuTextHeight() {
  TCanvas* canvas = MenuMeasureCanvas();
  canvas->Font()->Assign(MenuFont());
  return canvas->TextHeight("Wg");
}

Integer ItemHeight() {
  // Leaves 6 pixels around the text but never goes under 18: a text 11 high gives 17 and so 18, a
  // text 15 high gives 21.
  return std::max<Integer>(MenuTextHeight() + 6, 18);
}

// Disabled items count as selectable: they can be highlighted, and Choose refuses them later.
bool IsSelectable(const TMenuItem* item) {
  return item->Visible() && !item->IsLine();
}

// Only visible direct children count, so an item whose children are all hidden behaves as a plain
// command.
bool HasSubItems(const TMenuItem* item) {
  for (Integer i = 0; i < item->Count(); ++i)
    if (item->Items(i)->Visible())
      return true;
  return false;
}

// The next selectable index after `from` going by `step` (wrapping); -1
// when the item has none.
Integer NextSelectable(const TMenuItem* parent, Integer from, Integer step) {
  // The loop tries at most count positions and ends on `from` itself, so a lone selectable item is
  // found again. With 4 items, going on from 3 gives (3 + 1 + 4) % 4 = 0. A `from` of -1 means no
  // selection: a step of 1 then starts at 0, and a step of -1 starts at 3.
  const Integer count = parent->Count();
  if (count == 0)
    return -1;
  Integer i = from;
  for (Integer n = 0; n < count; ++n) {
    i = from < 0 && step > 0 && n == 0 ? 0 : (i + step + count) % count;
    // The modulo above would give 2 for 4 items and a `from` of -1, missing the last item, so the
    // first try backwards is set by hand.
    if (from < 0 && step < 0 && n == 0)
      i = count - 1;
    if (IsSelectable(parent->Items(i)))
      return i;
  }
  return -1;
}

TCustomImageList* ImagesOf(const TMenuItem* item) {
  // An item that hangs in no menu has no parent menu and therefore no images.
  TMenu* menu = item->GetParentMenu();
  return menu ? menu->Images() : nullptr;
}

void DrawCheckGlyph(TCanvas* canvas, const TRect& box, bool radio, TColor color) {
  QPainter* p = canvas->Painter();
  const QPoint c((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2);
  p->save();
  // Only the round radio dot is smoothed.
  p->setRenderHint(QPainter::Antialiasing, radio);
  if (radio) {
    p->setPen(Qt::NoPen);
    p->setBrush(ColorToQColor(color));
    p->drawEllipse(QPointF(c), 3.0, 3.0);
  } else {
    QPen pen(ColorToQColor(color));
    pen.setWidth(2);
    p->setPen(pen);
    // With the centre at (11, 9) the tick runs from (8, 9) down to (10, 11) and up to (14, 7).
    const QPoint points[3] = {c + QPoint(-3, 0), c + QPoint(-1, 2), c + QPoint(3, -2)};
    p->drawPolyline(points, 3);
  }
  p->restore();
}

void DrawArrowGlyph(TCanvas* canvas, const TRect& box, TColor color) {
  QPainter* p = canvas->Painter();
  const Integer cx = (box.Left + box.Right) / 2;
  const Integer cy = (box.Top + box.Bottom) / 2;
  // A triangle pointing right, 4 wide and 8 high, around the centre of the box.
  const QPoint points[3] = {QPoint(cx - 2, cy - 4), QPoint(cx + 2, cy), QPoint(cx - 2, cy + 4)};
  p->save();
  p->setPen(Qt::NoPen);
  p->setBrush(ColorToQColor(color));
  p->drawPolygon(points, 3);
  p->restore();
}

// Text of a disabled item not highlighted: the classic embossed grey.
void DrawMenuText(TCanvas* canvas, const AnsiString& text, TRect rect, Cardinal format,
                  bool enabled, bool selected) {
  // The clear brush keeps the text from painting its own background over the highlight already
  // filled in.
  canvas->Brush()->SetStyle(bsClear);
  if (!enabled && !selected) {
    DrawEngravedText(canvas, text, rect, format);
    return;
  }
  canvas->Font()->SetColor(!enabled ? clGrayText : selected ? clHighlightText : clMenuText);
  DrawText(canvas, text, -1, rect, format);
}

// --- the sub-menu window ----------------------------------------------------------

class TMenuWindow : public TCustomControl {
  RUNTIME_CLASS(TMenuWindow, TCustomControl)
 public:
  TMenuWindow(TMenuItem* parentItem, HWND host);
  TMenuItem* ParentItem() const { return FParentItem; }
  Integer Selected() const { return FSelected; }
  void Select(Integer index);
  // The screen rectangle of a sub-item.
  TRect ItemScreenRect(Integer index);
  Integer ItemAtPoint(Integer x, Integer y) const;

 protected:
  void CreateParams(TCreateParams& params) override;
  void Paint() override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;

 private:
  void Layout();
  void PaintItem(Integer index);

  TMenuItem* FParentItem;
  // An index among the parent item's children; -1 when nothing is highlighted.
  Integer FSelected = -1;
  // One rectangle for each child, with an empty one for a hidden child, so the same index serves
  // here and in the parent's Items.
  std::vector<TRect> FRects;
  // The width of the left column, which holds the image, bitmap or check mark.
  Integer FGutter = 0;
  // The width of the widest shortcut text; 0 means that the window has no shortcut column.
  Integer FShortCutWidth = 0;
  // The column right of the captions: the arrows and the shortcuts' margin,
  // or a narrow margin when no item has either.
  Integer FTrailWidth = kArrowWidth;
};

// --- the menu being worked ------------------------------------------------------

struct TMenuTracker {
  // While this is true the message filter keeps keys from the rest of the program. Popup's message
  // loop also runs on it.
  bool Active = false;
  TMenu* Menu = nullptr;
  // The form of the bar (for a pop-up menu: the form that hosts its windows).
  TCustomForm* Form = nullptr;
  // The highlighted item of the bar (index among the menu's items); -1 for
  // a pop-up menu.
  Integer BarIndex = -1;
  // The open windows from the outermost to the deepest. The last one receives the keys.
  std::vector<TMenuWindow*> Windows;
};

// The state shared by the bar, the windows and the message filter. EndTracking puts it back to
// these defaults.
TMenuTracker GTracker;
// Windows that are hidden but not yet deleted. CloseDeepest fills the list and FreeClosedWindows
// empties it.
std::vector<TMenuWindow*> GClosedWindows;
// True from the press of Alt until another key or a mouse click shows that Alt was not pressed
// alone. Shift and Ctrl leave it as it is.
bool GAltPending = false;

// Whether form is still one of the screen's forms: a form leaves the list
// when its destruction starts, before the menus among its components go
// (and end the tracking).
bool FormAlive(const TCustomForm* form) {
  // Compares pointers only and never looks into the form, so it may be asked about a form that is
  // already gone.
  for (Integer i = 0; i < Screen->FormCount(); ++i)
    if (Screen->Forms(i) == form)
      return true;
  return false;
}

void RepaintBar() {
  if (FormAlive(GTracker.Form) && GTracker.BarIndex >= -1 && GTracker.Form->WindowHandle())
    GTracker.Form->WindowHandle()->InvalidateNonClient();
}

void FreeClosedWindows() {
  std::vector<TMenuWindow*> windows;
  // The list is taken over before anything is deleted, so a window closed meanwhile goes to a
  // fresh list and the loop below is not disturbed.
  windows.swap(GClosedWindows);
  for (TMenuWindow* w : windows)
    delete w;
}

void CloseDeepest() {
  if (GTracker.Windows.empty())
    return;
  // The window leaves the tracker before it is hidden, so code that runs during the hiding no
  // longer finds it among the open ones. Deletion waits, since the caller may be a method of this
  // very window.
  TMenuWindow* w = GTracker.Windows.back();
  GTracker.Windows.pop_back();
  w->SetVisible(false);
  GClosedWindows.push_back(w);
}

// Closes everything deeper than the given window. A window that is not in the chain matches
// nothing, and then the whole chain closes.
void CloseWindowsAfter(const TMenuWindow* window) {
  while (!GTracker.Windows.empty() && GTracker.Windows.back() != window)
    CloseDeepest();
}

void EndTracking() {
  if (!GTracker.Active)
    return;
  while (!GTracker.Windows.empty())
    CloseDeepest();
  // The form is kept aside because the reset clears it, and the bar must be repainted after the
  // reset to lose its highlight.
  TCustomForm* form = GTracker.Form;
  GTracker = TMenuTracker{};
  if (FormAlive(form) && form->WindowHandle())
    form->WindowHandle()->InvalidateNonClient();
}

// The screen point of the widget's top left (the bar's origin).
TPoint WidgetOrigin(TCustomForm* form) {
  const QPoint p = form->Handle()->mapToGlobal(QPoint(0, 0));
  return Point(p.x(), p.y());
}

// The rectangles of the bar's items in widget coordinates (empty for
// hidden items).
std::vector<TRect> BarItemRects(TMenu* menu) {
  std::vector<TRect> rects;
  Integer x = 0;
  const Integer height = GetSystemMetrics(SM_CYMENU);
  // Items are laid side by side from 0. With captions 30 and 40 wide the rectangles span 0 to 42
  // and 42 to 94, because each gets 6 pixels of padding on both sides. A hidden item adds an empty
  // rectangle and takes no room, which keeps the indices equal to those of the menu.
  for (Integer i = 0; i < menu->Items()->Count(); ++i) {
    TMenuItem* item = menu->Items()->Items(i);
    if (!item->Visible()) {
      rects.push_back(TRect{});
      continue;
    }
    const Integer w =
        MenuTextWidth(StripHotkey(item->Caption()), item->Default()) + 2 * kBarItemPadding;
    rects.push_back(Rect(x, 0, x + w, height));
    x += w;
  }
  return rects;
}

// Opens the children of parent in a new window at a screen point and makes it the deepest of the
// chain. With neither flag set nothing is highlighted, as for opening by mouse.
TMenuWindow* OpenWindow(TMenuItem* parent, TPoint at, bool selectFirst, bool selectLast = false) {
  HWND host = GTracker.Form ? GTracker.Form->Handle() : nullptr;
  auto* w = new TMenuWindow(parent, host);
  // The constructor has already laid the window out, so its size is known here. With a work area
  // ending at 1920, a window 200 wide asked for at 1800 moves to 1720. One wider than the area
  // starts at its left edge.
  const TRect work = Screen->WorkAreaRect();
  Integer x = at.X, y = at.Y;
  if (x + w->Width() > work.Right)
    x = std::max(work.Left, work.Right - w->Width());
  if (y + w->Height() > work.Bottom)
    y = std::max(work.Top, work.Bottom - w->Height());
  w->SetBounds(x, y, w->Width(), w->Height());
  // The window must be in the chain before Select is called: Select closes all windows after its
  // own, and would close the whole chain if it did not find itself there.
  GTracker.Windows.push_back(w);
  w->SetParentWindow(host);
  if (selectFirst)
    w->Select(NextSelectable(parent, -1, 1));
  else if (selectLast)
    w->Select(NextSelectable(parent, -1, -1));
  return w;
}

// Opens the drop-down of the highlighted bar item (when it has sub-items).
void OpenBarDropDown(bool selectFirst, bool selectLast = false) {
  if (GTracker.BarIndex < 0)
    return;
  TMenuItem* item = GTracker.Menu->Items()->Items(GTracker.BarIndex);
  if (!HasSubItems(item))
    return;
  const TRect r = BarItemRects(GTracker.Menu)[GTracker.BarIndex];
  const TPoint origin = WidgetOrigin(GTracker.Form);
  OpenWindow(item, Point(origin.X + r.Left, origin.Y + r.Bottom), selectFirst, selectLast);
}

// Opens the sub-menu of the selected item of the deepest window.
void OpenSelectedSubMenu(bool selectFirst) {
  // At least one window must be open here. The deepest one decides, so a caller working from
  // another window has to close those after it first, as Select does.
  TMenuWindow* w = GTracker.Windows.back();
  if (w->Selected() < 0)
    return;
  TMenuItem* item = w->ParentItem()->Items(w->Selected());
  if (!item->Enabled() || !HasSubItems(item))
    return;
  const TRect r = w->ItemScreenRect(w->Selected());
  // Overlaps the parent by 3 pixels and starts one border higher, so the first sub-item lines up
  // with its parent row: a row at 100 puts the window at 97, and its first row at 97 + 3 = 100.
  OpenWindow(item, Point(r.Right - 3, r.Top - kMenuBorder), selectFirst);
}

void MoveBar(Integer step) {
  TMenuItem* root = GTracker.Menu->Items();
  const Integer next = NextSelectable(root, GTracker.BarIndex, step);
  if (next < 0)
    return;
  // Read before the windows close, since it decides whether the neighbour drops down too. A
  // neighbour without sub-items is only highlighted, and the next step then finds no open window
  // and opens none.
  const bool wasOpen = !GTracker.Windows.empty();
  while (!GTracker.Windows.empty())
    CloseDeepest();
  GTracker.BarIndex = next;
  RepaintBar();
  if (wasOpen)
    OpenBarDropDown(true);
}

void StartBarTracking(TCustomForm* form, Integer index) {
  // Ends the former tracking first, which hides its windows and repaints the bar of its form. The
  // form must have a menu, as the tracker's Menu is used without a test later.
  EndTracking();
  GTracker.Active = true;
  GTracker.Menu = form->Menu();
  GTracker.Form = form;
  GTracker.BarIndex = index;
  RepaintBar();
}

// The item was chosen: the menu closes and its click follows in the queue.
void Choose(TMenuItem* item) {
  // A disabled item or one with sub-items is ignored and the menu stays open.
  if (!item->Enabled() || HasSubItems(item))
    return;
  // Tracking ends before the click is posted, so the click handler runs with no menu being worked.
  // The command number travels in the message rather than the pointer, because the item may be
  // deleted before the message arrives.
  EndTracking();
  PostMessage(nullptr, CM_MENUCOMMAND, item->Command(), 0);
}

// Opening goes by the tracker's highlight and not by the argument, so the item must already be the
// selected one of the deepest window, or of the bar when no window is open.
void ChooseOrOpen(TMenuItem* item) {
  if (HasSubItems(item)) {
    if (GTracker.Windows.empty())
      OpenBarDropDown(true);
    else
      OpenSelectedSubMenu(true);
  } else {
    Choose(item);
  }
}

void TrackChar(char ch) {
  // Both sides are compared in upper case, so a typed x finds \"E&xit\". Only the deepest window
  // is searched, or the bar when no window is open, and the first match wins.
  const AnsiString key = AnsiUpperCase(AnsiString(1, ch));
  TMenuItem* parent =
      GTracker.Windows.empty() ? GTracker.Menu->Items() : GTracker.Windows.back()->ParentItem();
  for (Integer i = 0; i < parent->Count(); ++i) {
    TMenuItem* item = parent->Items(i);
    const char hot = GetHotkey(item->Caption());
    if (!IsSelectable(item) || hot == 0 || AnsiUpperCase(AnsiString(1, hot)) != key)
      continue;
    // The match is highlighted first because ChooseOrOpen opens whatever is highlighted.
    if (GTracker.Windows.empty()) {
      GTracker.BarIndex = i;
      RepaintBar();
    } else {
      GTracker.Windows.back()->Select(i);
    }
    ChooseOrOpen(item);
    return;
  }
}

void TrackKey(TMsg& msg) {
  const Word key = Word(msg.wParam & 0xFF);
  TMenuWindow* w = GTracker.Windows.empty() ? nullptr : GTracker.Windows.back();
  const bool bar = GTracker.BarIndex >= 0;
  switch (key) {
    case VK_ESCAPE:
      // Escape closes one level at a time. After the last drop-down the bar stays highlighted and
      // another Escape ends the tracking; a pop-up menu has no bar to fall back to, so it ends
      // with its last window.
      if (w)
        CloseDeepest();
      if (!w || (!bar && GTracker.Windows.empty()))
        EndTracking();
      break;
    case VK_LEFT:
      // Inside a nested sub-menu Left goes back one level; from the first drop-down or the bare
      // bar it moves to the neighbour. In the first window of a pop-up menu it does nothing.
      if (GTracker.Windows.size() > 1)
        CloseDeepest();
      else if (bar)
        MoveBar(-1);
      break;
    case VK_RIGHT:
      // Right enters the sub-menu of an enabled item; on other items, or with none selected, it
      // moves along the bar.
      if (w && w->Selected() >= 0 && w->ParentItem()->Items(w->Selected())->Enabled() &&
          HasSubItems(w->ParentItem()->Items(w->Selected())))
        OpenSelectedSubMenu(true);
      else if (bar)
        MoveBar(1);
      break;
    case VK_DOWN:
    case VK_UP:
      // On a bar without an open window Down opens the drop-down at its first item and Up at its
      // last.
      if (w)
        w->Select(NextSelectable(w->ParentItem(), w->Selected(), key == VK_DOWN ? 1 : -1));
      else
        OpenBarDropDown(key == VK_DOWN, key == VK_UP);
      break;
    case VK_HOME:
    case VK_END:
      // A start of -1 makes NextSelectable begin at the first item for Home and at the last for
      // End, skipping separators and hidden items.
      if (w)
        w->Select(NextSelectable(w->ParentItem(), -1, key == VK_HOME ? 1 : -1));
      break;
    case VK_RETURN:
      if (w && w->Selected() >= 0)
        ChooseOrOpen(w->ParentItem()->Items(w->Selected()));
      else if (!w && bar)
        ChooseOrOpen(GTracker.Menu->Items()->Items(GTracker.BarIndex));
      break;
    default:
      // Other keys choose by accelerator: their character comes next.
      TranslateMessage(msg);
      break;
  }
}

bool IsMenuWindow(HWND hwnd) {
  for (TMenuWindow* w : GTracker.Windows)
    if (w->WindowHandle() == hwnd)
      return true;
  return false;
}

TCustomForm* FormOfWindow(HWND hwnd) {
  TWinControl* control = FindControl(hwnd);
  if (!control)
    return nullptr;
  // The window may be the form itself, so that is tried before asking for the parent form.
  if (auto* form = dynamic_cast<TCustomForm*>(control))
    return form;
  return GetParentForm(control);
}

// A click on a form's menu bar (screen point).
void BarClick(TCustomForm* form, TPoint screen) {
  // Only the horizontal position is compared: the caller has already learned from the hit code
  // that the click was on the bar.
  const TPoint origin = WidgetOrigin(form);
  const std::vector<TRect> rects = BarItemRects(form->Menu());
  for (Integer i = 0; i < Integer(rects.size()); ++i) {
    const TRect& r = rects[i];
    if (r.Width() == 0 || screen.X < origin.X + r.Left || screen.X >= origin.X + r.Right)
      continue;
    TMenuItem* item = form->Menu()->Items()->Items(i);
    // Must be read before StartBarTracking, which resets the tracker. A second click on an item
    // that is dropped down closes it instead of opening it again.
    const bool wasOpen = GTracker.Active && GTracker.Form == form && GTracker.BarIndex == i &&
                         !GTracker.Windows.empty();
    if (wasOpen) {
      EndTracking();
      return;
    }
    StartBarTracking(form, i);
    if (HasSubItems(item))
      OpenBarDropDown(false);
    else
      Choose(item);
    return;
  }
  // The click hit the bar beyond its items.
  EndTracking();
}

// The key and mouse messages while a menu is worked, and the Alt key that
// starts working the menu bar.
void MenuMessageFilter(TMsg& msg, bool& handled) {
  // Deletes the windows closed during earlier messages before this one is dealt with.
  FreeClosedWindows();
  HandleHintMessage(msg);
  switch (msg.message) {
    case CM_MENUCOMMAND:
      // The menus post their command with no window, so the same message number sent to a window
      // is left alone. A number that is no longer in the map is dropped without a click.
      if (!msg.hwnd) {
        handled = true;
        if (auto it = CommandItems().find(Word(msg.wParam)); it != CommandItems().end())
          it->second->Click();
      }
      return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      const Word key = Word(msg.wParam & 0xFF);
      if (key == VK_MENU) {
        if (!(msg.lParam & KF_REPEAT))
          GAltPending = true;
        handled = GTracker.Active;
        return;
      }
      // Any other key means that Alt served as a modifier, so its release must not start or end
      // the menu. Shift and Ctrl do not count as such a key.
      if (key != VK_SHIFT && key != VK_CONTROL)
        GAltPending = false;
      if (GTracker.Active) {
        handled = true;
        TrackKey(msg);
      }
      return;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
      // Alt was pressed and released by itself: it ends a running menu, or else highlights the
      // first selectable item of the form's bar without opening it.
      if (Word(msg.wParam & 0xFF) == VK_MENU && GAltPending) {
        GAltPending = false;
        if (GTracker.Active) {
          EndTracking();
          handled = true;
          return;
        }
        TCustomForm* form = FormOfWindow(msg.hwnd);
        if (form && form->Menu() && form->Enabled() && form->Showing()) {
          const Integer first = NextSelectable(form->Menu()->Items(), -1, 1);
          if (first >= 0) {
            StartBarTracking(form, first);
            handled = true;
          }
        }
        return;
      }
      // Releases are kept back while a menu is worked, as the presses are.
      handled = GTracker.Active;
      return;
    case WM_CHAR:
    case WM_SYSCHAR:
      if (GTracker.Active) {
        handled = true;
        TrackChar(char(msg.wParam & 0xFF));
      }
      return;
    case WM_NCLBUTTONDOWN:
      // For this message the parameter carries the hit code and the point is in screen
      // coordinates, which BarClick expects.
      if (msg.wParam == WPARAM(HTMENU)) {
        TCustomForm* form = FormOfWindow(msg.hwnd);
        if (form && form->Menu() && form->Enabled()) {
          handled = true;
          BarClick(form, PointFromLParam(msg.lParam));
        }
      }
      return;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
      GAltPending = false;
      // Clicks in the menu's own windows pass on to them, where MouseUp does the choosing.
      if (GTracker.Active && !IsMenuWindow(msg.hwnd)) {
        // A click outside closes the menu and goes nowhere else.
        EndTracking();
        handled = true;
      }
      return;
    default:
      return;
  }
}

// --- the hooks -----------------------------------------------------------------------

void PaintMenuBar(TCustomForm* form, QPainter* painter, const TRect& rect) {
  TMenu* menu = form->Menu();
  TCanvas canvas;
  TCanvasBinding binding(&canvas, painter);
  canvas.Brush()->SetColor(clMenu);
  canvas.FillRect(rect);
  const std::vector<TRect> rects = BarItemRects(menu);
  // The highlight belongs to one form only; the bars of other forms are painted plain even while a
  // menu is worked.
  const bool tracked = GTracker.Active && GTracker.Form == form;
  for (Integer i = 0; i < Integer(rects.size()); ++i) {
    TRect r = rects[i];
    if (r.Width() == 0)
      continue;
    TMenuItem* item = menu->Items()->Items(i);
    const bool selected = tracked && GTracker.BarIndex == i;
    if (selected) {
      canvas.Brush()->SetColor(clHighlight);
      canvas.FillRect(r);
    }
    // Assigned anew for each item so that the bold of a default item does not carry over to the
    // next one.
    canvas.Font()->Assign(MenuFont());
    if (item->Default())
      canvas.Font()->SetStyle(canvas.Font()->Style() + TFontStyles{fsBold});
    DrawMenuText(&canvas, item->Caption(), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                 item->Enabled(), selected);
  }
}

bool PopupControlMenu(TPopupMenu* menu, TControl* control, const TPoint& screenPos) {
  if (!menu->AutoPopup())
    return false;
  // Set before Popup, which uses the component to find the form that hosts the windows. Popup
  // returns only when the menu has closed.
  menu->SetPopupComponent(control);
  menu->Popup(screenPos.X, screenPos.Y);
  return true;
}

bool PopupMenusRunShortCut(TMessage& message) {
  // Goes from the focused control up through its parents, so the nearest pop-up menu that runs the
  // shortcut wins.
  for (TControl* c = FindControl(GetFocus()); c; c = c->Parent())
    if (TPopupMenu* menu = c->PopupMenu(); menu && menu->IsShortCut(message))
      return true;
  return false;
}

// Alt with a character opens the bar item whose caption has it as the
// accelerator: matched by the typed character, so "&Файл" opens with the
// Russian layout and "&File" with the Latin one.
bool OpenBarByAccelerator(TCustomForm* form, char typed) {
  if (!form->Menu() || typed == 0)
    return false;
  TMenuItem* root = form->Menu()->Items();
  for (Integer i = 0; i < root->Count(); ++i) {
    TMenuItem* item = root->Items(i);
    // A caption without an accelerator gives 0, which cannot match because a typed 0 was turned
    // away above.
    const char hot = GetHotkey(item->Caption());
    if (!IsSelectable(item) ||
        AnsiUpperCase(AnsiString(1, hot)) != AnsiUpperCase(AnsiString(1, typed)))
      continue;
    // Tracking has to start on this item first, as ChooseOrOpen opens the highlighted one.
    StartBarTracking(form, i);
    ChooseOrOpen(item);
    // Alt is still held down. Without this its release would be taken for Alt alone and would end
    // the menu just opened.
    GAltPending = false;
    return true;
  }
  return false;
}

// Tries the pop-up menus around the focus, then the form's menu, then the actions, and stops at
// the first that runs something.
bool FormShortCut(TCustomForm* form, TMessage& message) {
  if (PopupMenusRunShortCut(message))
    return true;
  if (form->Menu() && form->Menu()->IsShortCut(message))
    return true;
  return DispatchActionShortCut(form, message);
}

}  // namespace

// ---------------------------------------------------------------------------
// TMenuWindow

TMenuWindow::TMenuWindow(TMenuItem* parentItem, HWND)
    : TCustomControl(nullptr), FParentItem(parentItem) {
  // The window has no owner; the tracker and the list of closed windows keep it until it is
  // deleted. Layout runs here so that OpenWindow can read the size at once.
  SetVisible(true);
  SetColor(clMenu);
  Layout();
}

void TMenuWindow::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  // A top-level pop-up in place of a child window, so that it can reach beyond the edges of the
  // form.
  params.Style = (params.Style & ~WS_CHILD) | WS_POPUP;
  params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
}

// Works in two passes: the first finds the widest caption and shortcut, the second places the
// rows, which need the final width. Without images, a caption of 80 and a shortcut of 40 give 3 +
// 22 + 80 + 16 + 40 + 14 + 3 = 178. The same caption with no shortcut or arrow gives 3 + 22 + 80 +
// 8 + 3 = 116.
void TMenuWindow::Layout() {
  TCustomImageList* images = ImagesOf(FParentItem);
  // At least 16 pixels even without images, so that a check mark has room, and 6 more for the
  // margins.
  FGutter = std::max<Integer>(16, images ? images->Width() : 0) + 6;
  Integer captionWidth = 0;
  FShortCutWidth = 0;
  bool arrows = false;
  for (Integer i = 0; i < FParentItem->Count(); ++i) {
    TMenuItem* item = FParentItem->Items(i);
    if (!item->Visible() || item->IsLine())
      continue;
    captionWidth =
        std::max(captionWidth, MenuTextWidth(StripHotkey(item->Caption()), item->Default()));
    if (item->ShortCut())
      FShortCutWidth =
          std::max(FShortCutWidth, MenuTextWidth(ShortCutToText(item->ShortCut()), false));
    arrows = arrows || HasSubItems(item);
  }
  FTrailWidth = arrows || FShortCutWidth ? kArrowWidth : 8;
  const Integer width = kMenuBorder + FGutter + captionWidth +
                        (FShortCutWidth ? kShortCutGap + FShortCutWidth : 0) + FTrailWidth +
                        kMenuBorder;
  FRects.clear();
  Integer y = kMenuBorder;
  for (Integer i = 0; i < FParentItem->Count(); ++i) {
    TMenuItem* item = FParentItem->Items(i);
    if (!item->Visible()) {
      // Keeps the index of the later rows equal to that of their items; the zero height makes
      // painting and hit tests pass over it.
      FRects.push_back(TRect{});
      continue;
    }
    const Integer h = item->IsLine() ? kSeparatorHeight : ItemHeight();
    FRects.push_back(Rect(kMenuBorder, y, width - kMenuBorder, y + h));
    y += h;
  }
  SetBounds(Left(), Top(), std::max<Integer>(width, 60), y + kMenuBorder);
}

void TMenuWindow::Select(Integer index) {
  // Selecting the same item again leaves its open sub-menu alone. A real change closes the
  // sub-menus that hung on the former item.
  if (index == FSelected)
    return;
  FSelected = index;
  CloseWindowsAfter(this);
  Invalidate();
}

TRect TMenuWindow::ItemScreenRect(Integer index) {
  // The index must lie within the children; `at` throws otherwise.
  const TRect r = FRects.at(index);
  const TPoint origin = ClientToScreen(Point(0, 0));
  return Rect(origin.X + r.Left, origin.Y + r.Top, origin.X + r.Right, origin.Y + r.Bottom);
}

Integer TMenuWindow::ItemAtPoint(Integer x, Integer y) const {
  for (Integer i = 0; i < Integer(FRects.size()); ++i) {
    const TRect& r = FRects[i];
    // Right and bottom edges are excluded, so neighbouring rows share no pixel. Separators give -1
    // like empty space, while disabled items are returned.
    if (r.Height() > 0 && x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom)
      return IsSelectable(FParentItem->Items(i)) ? i : -1;
  }
  return -1;
}

void TMenuWindow::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetColor(clMenu);
  canvas->FillRect(ClientRect());
  TRect frame = ClientRect();
  DrawEdge(canvas, frame, EDGE_RAISED, BF_RECT);
  for (Integer i = 0; i < Integer(FRects.size()); ++i)
    if (FRects[i].Height() > 0)
      PaintItem(i);
}

void TMenuWindow::PaintItem(Integer index) {
  TCanvas* canvas = Canvas();
  TMenuItem* item = FParentItem->Items(index);
  const TRect r = FRects[index];
  if (item->IsLine()) {
    // With a separator 9 high the etched line takes the strip from 3 to 5 below the row's top.
    TRect line =
        Rect(r.Left + 1, r.Top + r.Height() / 2 - 1, r.Right - 1, r.Top + r.Height() / 2 + 1);
    DrawEdge(canvas, line, EDGE_ETCHED, BF_TOP);
    return;
  }
  const bool selected = index == FSelected;
  FillSolidRect(canvas, r, selected ? clHighlight : clMenu);
  const TRect gutter = Rect(r.Left, r.Top, r.Left + FGutter, r.Bottom);
  TCustomImageList* images = ImagesOf(item);
  const TColor glyphColor =
      !item->Enabled() ? clGrayText : (selected ? clHighlightText : clMenuText);
  // The gutter shows one thing: an image from the list if the index is valid, else the item's own
  // bitmap, else the check mark.
  if (images && item->ImageIndex() >= 0 && item->ImageIndex() < images->Count()) {
    // Centred in the gutter: an image 16 wide in a gutter of 22 starts 3 pixels in.
    const Integer x = gutter.Left + (gutter.Width() - images->Width()) / 2;
    const Integer y = gutter.Top + (gutter.Height() - images->Height()) / 2;
    // With an image there is no room for a tick, so a sunken frame 2 pixels outside the image
    // shows the checked state.
    if (item->Checked()) {
      TRect box = Rect(x - 2, y - 2, x + images->Width() + 2, y + images->Height() + 2);
      DrawEdge(canvas, box, BDR_SUNKENOUTER, BF_RECT);
    }
    images->Draw(canvas, x, y, item->ImageIndex(), item->Enabled());
  } else if (item->HasBitmap()) {
    TBitmap* bitmap = item->Bitmap();
    canvas->Draw(gutter.Left + (gutter.Width() - bitmap->Width()) / 2,
                 gutter.Top + (gutter.Height() - bitmap->Height()) / 2, bitmap);
  } else if (item->Checked()) {
    DrawCheckGlyph(canvas, gutter, item->RadioItem(), glyphColor);
  }
  canvas->Font()->Assign(MenuFont());
  if (item->Default())
    canvas->Font()->SetStyle(canvas->Font()->Style() + TFontStyles{fsBold});
  TRect text = Rect(gutter.Right, r.Top, r.Right - FTrailWidth, r.Bottom);
  DrawMenuText(canvas, item->Caption(), text, DT_LEFT | DT_VCENTER | DT_SINGLELINE, item->Enabled(),
               selected);
  if (item->ShortCut()) {
    // Back to the plain style, since Layout measured the shortcuts without bold.
    canvas->Font()->SetStyle(TFontStyles{});
    // All shortcuts start at the same position, set by the widest of them. The text is drawn
    // without prefix handling, so an ampersand in it would show as it is.
    TRect keys =
        Rect(r.Right - FTrailWidth - FShortCutWidth, r.Top, r.Right - FTrailWidth, r.Bottom);
    DrawMenuText(canvas, ShortCutToText(item->ShortCut()), keys,
                 DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, item->Enabled(), selected);
  }
  if (HasSubItems(item))
    DrawArrowGlyph(canvas, Rect(r.Right - kArrowWidth, r.Top, r.Right, r.Bottom), glyphColor);
}

void TMenuWindow::MouseMove(TShiftState shift, Integer x, Integer y) {
  TCustomControl::MouseMove(shift, x, y);
  const Integer index = ItemAtPoint(x, y);
  // Over a separator, the frame or the current item nothing changes, so an open sub-menu stays
  // while the pointer crosses such places.
  if (index < 0 || index == FSelected)
    return;
  // Select closes the windows after this one, which makes this the deepest and thus the one
  // OpenSelectedSubMenu works on. The sub-menu opens with nothing highlighted.
  Select(index);
  OpenSelectedSubMenu(false);
}

void TMenuWindow::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TCustomControl::MouseUp(button, shift, x, y);
  // Choose may close this window, but only hides it, so the object still exists when this handler
  // returns. Items with sub-items are ignored there.
  const Integer index = ItemAtPoint(x, y);
  if (index >= 0)
    Choose(FParentItem->Items(index));
}

// ---------------------------------------------------------------------------
// TMenuItem

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {
  FCommand = NewCommand(this);
  InstallMenuHooks();
}

TMenuItem::~TMenuItem() {
  if (GTracker.Active)
    for (TMenuWindow* w : GTracker.Windows)
      if (w->ParentItem() == this)
        CancelMenuTracking();
  CommandItems().erase(FCommand);
  // Each child's destructor removes it from this list, which is what makes the loop end.
  while (!FItems.empty())
    delete FItems.back();
  if (FParent)
    FParent->Remove(this);
}

TMenuItem* TMenuItem::Items(Integer index) const {
  // An index outside 0 to Count() - 1 raises EListError, so callers test the range or take the
  // index from a loop.
  if (index < 0 || index >= Count())
    throw EListError("Menu index out of bounds (" + IntToStr(index) + ")");
  return FItems[index];
}

TMenu* TMenuItem::GetParentMenu() const {
  // Climbs to the root item, the one that TMenu's constructor ties to the menu. The result is null
  // for an item whose root belongs to no menu.
  const TMenuItem* item = this;
  while (item->FParent)
    item = item->FParent;
  return item->FMenu;
}

void TMenuItem::Add(TMenuItem* item) {
  Insert(Count(), item);
}

void TMenuItem::Insert(Integer index, TMenuItem* item) {
  if (!item)
    return;
  // An item has one parent, so it leaves the old one first. The index is clamped afterwards
  // because the count may have dropped: inserting A at 3 among A, B, C leaves two items, clamps 3
  // to 2 and gives B, C, A.
  if (item->FParent)
    item->FParent->Remove(item);
  index = std::clamp<Integer>(index, 0, Count());
  FItems.insert(FItems.begin() + index, item);
  item->FParent = this;
  MenuChanged();
}

// Detaches the item without deleting it. An item that is not a direct child is ignored.
void TMenuItem::Remove(TMenuItem* item) {
  auto it = std::find(FItems.begin(), FItems.end(), item);
  if (it == FItems.end())
    return;
  FItems.erase(it);
  item->FParent = nullptr;
  MenuChanged();
}

void TMenuItem::Delete(Integer index) {
  // The item's destructor takes it out of the list; an invalid index throws in Items before
  // anything is deleted.
  delete Items(index);
}

void TMenuItem::Clear() {
  while (!FItems.empty())
    delete FItems.back();
}

Integer TMenuItem::IndexOf(const TMenuItem* item) const {
  auto it = std::find(FItems.begin(), FItems.end(), item);
  return it == FItems.end() ? -1 : static_cast<Integer>(it - FItems.begin());
}

TMenuItem* TMenuItem::Find(const AnsiString& caption) const {
  // Accelerator marks and letter case do not matter, so \"open\" finds \"&Open...\" only if the
  // dots are given too. Only direct children are searched.
  const AnsiString wanted = StripHotkey(caption);
  for (TMenuItem* item : FItems)
    if (AnsiCompareText(StripHotkey(item->FCaption), wanted) == 0)
      return item;
  return nullptr;
}

void TMenuItem::SetMenuIndex(Integer value) {
  if (!FParent)
    return;
  // Kept in a local because Remove clears FParent. The value counts positions in the list without
  // this item.
  TMenuItem* parent = FParent;
  parent->Remove(this);
  parent->Insert(value, this);
}

void TMenuItem::SetCaption(const AnsiString& value) {
  if (FCaption == value)
    return;
  FCaption = value;
  MenuChanged();
}

void TMenuItem::UncheckGroupSiblings() {
  if (!FParent)
    return;
  // A radio group is the set of radio items with the same parent and the same group index, 0
  // included. The flags are written directly, with one change notice for each item that was really
  // unchecked.
  for (TMenuItem* sibling : FParent->FItems)
    if (sibling != this && sibling->FRadioItem && sibling->FGroupIndex == FGroupIndex &&
        sibling->FChecked) {
      sibling->FChecked = false;
      sibling->MenuChanged();
    }
}

void TMenuItem::SetChecked(bool value) {
  if (FChecked == value)
    return;
  FChecked = value;
  // Checking a radio item unchecks the rest of its group; unchecking it leaves the group with none
  // checked.
  if (value && FRadioItem)
    UncheckGroupSiblings();
  MenuChanged();
}

void TMenuItem::SetRadioItem(bool value) {
  if (FRadioItem == value)
    return;
  FRadioItem = value;
  // An item that becomes a radio item while checked wins over the one checked before. Moving a
  // checked radio item to another group works the same way in SetGroupIndex.
  if (FChecked && FRadioItem)
    UncheckGroupSiblings();
  MenuChanged();
}

void TMenuItem::SetGroupIndex(Byte value) {
  if (FGroupIndex == value)
    return;
  FGroupIndex = value;
  if (FChecked && FRadioItem)
    UncheckGroupSiblings();
  MenuChanged();
}

void TMenuItem::SetDefault(bool value) {
  if (FDefault == value)
    return;
  // Clears the flag on all siblings, so setting a new default replaces the old one. The single
  // notice at the end covers them all.
  if (value && FParent)
    for (TMenuItem* sibling : FParent->FItems)
      sibling->FDefault = false;
  FDefault = value;
  MenuChanged();
}

void TMenuItem::SetEnabled(bool value) {
  if (FEnabled == value)
    return;
  FEnabled = value;
  MenuChanged();
}

void TMenuItem::SetVisible(bool value) {
  if (FVisible == value)
    return;
  FVisible = value;
  MenuChanged();
}

void TMenuItem::SetShortCut(TShortCut value) {
  if (FShortCut == value)
    return;
  FShortCut = value;
  MenuChanged();
}

void TMenuItem::SetImageIndex(Integer value) {
  if (FImageIndex == value)
    return;
  FImageIndex = value;
  MenuChanged();
}

// Creates the bitmap on first use, so the result is never null and stays owned by the item.
// HasBitmap asks without creating one.
TBitmap* TMenuItem::Bitmap() {
  if (!FBitmap)
    FBitmap = std::make_unique<TBitmap>();
  return FBitmap.get();
}

bool TMenuItem::HasBitmap() const {
  return FBitmap && !FBitmap->Empty();
}

void TMenuItem::SetBitmap(TBitmap* value) {
  // The picture is assigned into the item's own bitmap, so the caller keeps its object; null drops
  // the bitmap.
  if (value)
    Bitmap()->Assign(value);
  else
    FBitmap.reset();
  MenuChanged();
}

void TMenuItem::SetBreak(TMenuBreak value) {
  if (FBreak == value)
    return;
  FBreak = value;
  MenuChanged();
}

TBasicAction* TMenuItem::Action() const {
  return FActionLink ? FActionLink->Action() : nullptr;
}

void TMenuItem::SetAction(TBasicAction* value) {
  if (!value) {
    FActionLink.reset();
    return;
  }
  if (!FActionLink)
    FActionLink = std::make_unique<TMenuActionLink>(this);
  FActionLink->SetAction(value);
  // Asks to be told when the action is destroyed, so that Notification can drop the link before it
  // points at nothing.
  value->FreeNotification(this);
}

void TMenuItem::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == TOperation::opRemove && FActionLink && component == FActionLink->Action())
    FActionLink.reset();
}

void TMenuItem::ActionChange(TObject* sender, bool) {
  auto* action = dynamic_cast<TCustomAction*>(sender);
  if (!action)
    return;
  // Each setter returns early when its value is unchanged, so only real differences cause a
  // repaint.
  SetCaption(action->Caption());
  SetChecked(action->Checked());
  SetEnabled(action->Enabled());
  SetHint(action->Hint());
  SetImageIndex(action->ImageIndex());
  SetShortCut(action->ShortCut());
  SetVisible(action->Visible());
  // Comes after the checked state; when the group changes, SetGroupIndex itself unchecks the radio
  // items of the new group.
  SetGroupIndex(Byte(action->GroupIndex()));
  SetAutoCheck(action->AutoCheck());
}

void TMenuItem::Click() {
  // Tested again here because the item may have been disabled after its command was posted, and
  // because shortcuts and DispatchCommand come here without passing through Choose.
  if (!FEnabled)
    return;
  // A linked action toggles itself when it is AutoCheck.
  if (FAutoCheck && !(FActionLink && FActionLink->Action()))
    SetChecked(!FChecked);
  // The item's own handler takes the place of the linked action's execution; the two do not both
  // run.
  if (OnClick)
    OnClick(this);
  else if (FActionLink)
    FActionLink->Execute(this);
}

// Lets the linked action refresh its state, which Popup and IsShortCut need before they rely on
// the item.
void TMenuItem::InitiateAction() {
  if (FActionLink)
    FActionLink->Update();
}

void TMenuItem::MenuChanged() {
  if (TMenu* menu = GetParentMenu())
    menu->MenuChanged(this);
}

void TMenuActionLink::Change() {
  // The cast relies on SetAction creating the link with a menu item as its client.
  if (FAction)
    static_cast<TMenuItem*>(FClient)->ActionChange(FAction, false);
  TBasicActionLink::Change();
}

// ---------------------------------------------------------------------------
// TMenu

TMenu::TMenu(TComponent* owner) : TComponent(owner) {
  // The root item is never shown itself. Its children are the items of the bar or of the pop-up
  // window, and its link to the menu is where GetParentMenu ends.
  FItems = new TMenuItem(this);
  FItems->FMenu = this;
  FImageChangeLink = std::make_unique<TChangeLink>();
  FImageChangeLink->OnChange = [this](TObject*) { MenuChanged(nullptr); };
  InstallMenuHooks();
}

// The root's link to the menu is cut last: deleting the items still calls MenuChanged, which would
// otherwise reach a menu that is being destroyed.
TMenu::~TMenu() {
  if (GTracker.Menu == this)
    CancelMenuTracking();
  // A menu goes when its form does, at the latest at the program's end,
  // where no later message would free the windows closed last.
  FreeClosedWindows();
  // The root item is a component of the menu and goes with it.
  FItems->FMenu = nullptr;
}

void TMenu::SetImages(TCustomImageList* value) {
  if (FImages == value)
    return;
  // Both the change link and the destruction notice are withdrawn from the old list before the
  // pointer is replaced, so that it no longer calls this menu.
  if (FImages) {
    FImages->UnRegisterChanges(FImageChangeLink.get());
    FImages->RemoveFreeNotification(this);
  }
  FImages = value;
  if (FImages) {
    FImages->RegisterChanges(FImageChangeLink.get());
    FImages->FreeNotification(this);
  }
  MenuChanged(nullptr);
}

void TMenu::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // The list is being destroyed, so the pointer is dropped at once and the menu goes on without
  // images.
  if (operation == TOperation::opRemove && component == FImages) {
    FImages = nullptr;
    MenuChanged(nullptr);
  }
}

namespace {

// Searches depth first, an item before its children. A hidden item hides its whole branch, while
// disabled items are still found. A shortcut of 0 would match the first visible item that has
// none.
TMenuItem* FindShortCutItem(TMenuItem* parent, TShortCut shortCut) {
  for (Integer i = 0; i < parent->Count(); ++i) {
    TMenuItem* item = parent->Items(i);
    if (!item->Visible())
      continue;
    if (item->ShortCut() == shortCut)
      return item;
    if (TMenuItem* found = FindShortCutItem(item, shortCut))
      return found;
  }
  return nullptr;
}

// Unlike the search by shortcut, this one also looks at hidden items.
TMenuItem* FindCommandItem(TMenuItem* parent, Word command) {
  for (Integer i = 0; i < parent->Count(); ++i) {
    TMenuItem* item = parent->Items(i);
    if (item->Command() == command)
      return item;
    if (TMenuItem* found = FindCommandItem(item, command))
      return found;
  }
  return nullptr;
}

}  // namespace

// Runs the matching item as well as finding it. True means that the key is used up.
bool TMenu::IsShortCut(TMessage& message) {
  const TShortCut shortCut =
      ::ShortCut(Word(message.WParam & 0xFF), KeyDataToShiftState(message.LParam));
  if (shortCut == scNone)
    return false;
  TMenuItem* item = FindShortCutItem(FItems, shortCut);
  if (!item)
    return false;
  // The action refreshes the item first, so the test below sees its current state. A disabled item
  // returns false and leaves the key to the next menu or action.
  item->InitiateAction();
  if (!item->Enabled())
    return false;
  item->Click();
  return true;
}

TMenuItem* TMenu::FindItem(Integer value, TFindItemKind kind) const {
  switch (kind) {
    case fkShortCut:
      return FindShortCutItem(FItems, TShortCut(value));
    case fkCommand:
    // An item's command number also serves as its handle.
    case fkHandle:
      return FindCommandItem(FItems, Word(value));
  }
  return nullptr;
}

bool TMenu::DispatchCommand(Word command) {
  TMenuItem* item = FindCommandItem(FItems, command);
  if (!item)
    return false;
  // The result tells that the item was found; a disabled one still gives true although Click does
  // nothing.
  item->Click();
  return true;
}

void TMenu::MenuChanged(TMenuItem*) {}

// ---------------------------------------------------------------------------
// TMainMenu

TMainMenu::TMainMenu(TComponent* owner) : TMenu(owner) {}

TMainMenu::~TMainMenu() {
  // Forms that show this menu let go of it here, so none keeps a pointer to a destroyed menu.
  for (Integer i = 0; i < Screen->FormCount(); ++i)
    if (Screen->Forms(i)->Menu() == this)
      Screen->Forms(i)->SetMenu(nullptr);
}

void TMainMenu::MenuChanged(TMenuItem* item) {
  TMenu::MenuChanged(item);
  // The same menu may be set on more than one form, so each is checked. A form without a window
  // yet has nothing to repaint.
  for (Integer i = 0; i < Screen->FormCount(); ++i) {
    TCustomForm* form = Screen->Forms(i);
    if (form->Menu() == this && form->WindowHandle())
      form->WindowHandle()->InvalidateNonClient();
  }
}

// ---------------------------------------------------------------------------
// TPopupMenu

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {}

namespace {

void ForgetPopupMenu(TWinControl* parent, TPopupMenu* menu) {
  if (parent->PopupMenu() == menu)
    parent->SetPopupMenu(nullptr);
  for (Integer i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    // Window controls may hold further controls and are searched in turn; the others are tested
    // directly.
    if (auto* w = dynamic_cast<TWinControl*>(c))
      ForgetPopupMenu(w, menu);
    else if (c->PopupMenu() == menu)
      c->SetPopupMenu(nullptr);
  }
}

}  // namespace

TPopupMenu::~TPopupMenu() {
  // Controls keep no notification of their pop-up menu: the menu lets go
  // of them itself.
  for (Integer i = 0; i < Screen->FormCount(); ++i)
    ForgetPopupMenu(Screen->Forms(i), this);
}

void TPopupMenu::SetPopupComponent(TComponent* value) {
  if (FPopupComponent == value)
    return;
  // The destruction notice moves along with the pointer, so Notification can clear it when the
  // component goes.
  if (FPopupComponent)
    FPopupComponent->RemoveFreeNotification(this);
  FPopupComponent = value;
  if (FPopupComponent)
    FPopupComponent->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* component, TOperation operation) {
  TMenu::Notification(component, operation);
  if (operation == TOperation::opRemove && component == FPopupComponent)
    FPopupComponent = nullptr;
}

// Shows the menu at a screen point and returns when it has closed. It goes through the handler,
// the updates, the choice of a host form, the opening and then its own message loop.
void TPopupMenu::Popup(Integer x, Integer y) {
  FPopupPoint = Point(x, y);
  // The handler runs before the updates and the test for visible items, so it may still add, hide
  // or change items. A menu left with none visible opens nothing, and OnClose is not called.
  if (OnPopup)
    OnPopup(this);
  for (Integer i = 0; i < Items()->Count(); ++i)
    Items()->Items(i)->InitiateAction();
  if (!HasSubItems(Items()))
    return;
  TCustomForm* host = nullptr;
  // The host is the form of the component the menu belongs to, else the active form, the main
  // form, or the first form there is.
  if (auto* control = dynamic_cast<TControl*>(FPopupComponent))
    host = GetParentForm(control);
  if (!host)
    host = Screen->ActiveForm();
  if (!host)
    host = Application->MainForm();
  if (!host && Screen->FormCount() > 0)
    host = Screen->Forms(0);
  if (!host)
    return;
  EndTracking();
  GTracker.Active = true;
  GTracker.Menu = this;
  GTracker.Form = host;
  GTracker.BarIndex = -1;
  TMenuWindow* window = OpenWindow(Items(), Point(x, y), false);
  if (FAlignment != paLeft) {
    // The window was opened with its left edge at x. For a width of 120 it moves left by 120 when
    // right-aligned and by 60 when centred.
    const Integer shift = FAlignment == paRight ? window->Width() : window->Width() / 2;
    window->SetBounds(window->Left() - shift, window->Top(), window->Width(), window->Height());
  }
  // Messages handled here reach the filter, which ends the tracking on a choice, Escape or a click
  // elsewhere. The loop also stops when another menu takes over the tracker.
  while (GTracker.Active && GTracker.Menu == this && !Application->Terminated())
    Application->HandleMessage();
  // Still true only if the application is terminating with the menu open; the tracking of another
  // menu is left alone.
  if (GTracker.Menu == this)
    EndTracking();
  FreeClosedWindows();
  if (OnClose)
    OnClose(this);
}

// ---------------------------------------------------------------------------
// Shortcut texts

namespace {

AnsiString KeyName(Word key) {
  // The key codes of letters and digits equal their characters, and the function keys follow one
  // another, so VK_F1 + 4 gives F5. An empty result means that the key has no name, and
  // ShortCutToText then returns no text.
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
    return AnsiString(1, char(key));
  if (key >= VK_F1 && key <= VK_F1 + 23)
    return "F" + IntToStr(key - VK_F1 + 1);
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)
    return "Num " + IntToStr(key - VK_NUMPAD0);
  switch (key) {
    case VK_BACK:
      return "BkSp";
    case VK_TAB:
      return "Tab";
    case VK_RETURN:
      return "Enter";
    case VK_ESCAPE:
      return "Esc";
    case VK_SPACE:
      return "Space";
    case VK_PRIOR:
      return "PgUp";
    case VK_NEXT:
      return "PgDn";
    case VK_END:
      return "End";
    case VK_HOME:
      return "Home";
    case VK_LEFT:
      return "Left";
    case VK_UP:
      return "Up";
    case VK_RIGHT:
      return "Right";
    case VK_DOWN:
      return "Down";
    case VK_INSERT:
      return "Ins";
    case VK_DELETE:
      return "Del";
    case VK_MULTIPLY:
      return "Num *";
    case VK_ADD:
      return "Num +";
    case VK_SUBTRACT:
      return "Num -";
    case VK_DECIMAL:
      return "Num Del";
    case VK_DIVIDE:
      return "Num /";
    case VK_OEM_1:
      return ";";
    case VK_OEM_PLUS:
      return "=";
    case VK_OEM_COMMA:
      return ",";
    case VK_OEM_MINUS:
      return "-";
    case VK_OEM_PERIOD:
      return ".";
    case VK_OEM_2:
      return "/";
    case VK_OEM_3:
      return "`";
    case VK_OEM_4:
      return "[";
    case VK_OEM_5:
      return "\\";
    case VK_OEM_6:
      return "]";
    case VK_OEM_7:
      return "'";
    default:
      return AnsiString();
  }
}

// Takes a modifier prefix ("Ctrl+" ...) off the front of text.
bool TakePrefix(AnsiString& text, const AnsiString& prefix) {
  // Something must remain after the prefix, so a bare \"Ctrl+\" is left as it is and later matches
  // no key. Letter case is ignored.
  if (text.size() <= prefix.size() || CompareText(text.substr(0, prefix.size()), prefix) != 0)
    return false;
  text.erase(0, prefix.size());
  return true;
}

}  // namespace

AnsiString ShortCutToText(TShortCut shortCut) {
  // The low byte holds the key and the bits above it the modifiers. Ctrl, Shift and S together
  // give \"Shift+Ctrl+S\".
  const AnsiString name = KeyName(Word(shortCut & 0xFF));
  if (name.empty())
    return AnsiString();
  AnsiString result;
  if (shortCut & scShift)
    result += "Shift+";
  if (shortCut & scCtrl)
    result += "Ctrl+";
  if (shortCut & scAlt)
    result += "Alt+";
  return result + name;
}

TShortCut TextToShortCut(const AnsiString& text) {
  AnsiString rest = Trim(text);
  TShortCut modifiers = 0;
  // Takes modifiers in any order until none is left: \"ctrl+shift+s\" becomes \"shift+s\", then
  // \"s\", and the third pass ends the loop.
  for (bool found = true; found;) {
    found = false;
    if (TakePrefix(rest, "Shift+")) {
      modifiers |= scShift;
      found = true;
    } else if (TakePrefix(rest, "Ctrl+")) {
      modifiers |= scCtrl;
      found = true;
    } else if (TakePrefix(rest, "Alt+")) {
      modifiers |= scAlt;
      found = true;
    }
  }
  if (rest.empty())
    return 0;
  // Tries KeyName on each key code, so this direction needs no table of its own and reads what
  // ShortCutToText writes. Unknown names give 0, the value for no shortcut.
  for (Word key = 1; key <= 0xFF; ++key) {
    const AnsiString name = KeyName(key);
    if (!name.empty() && CompareText(name, rest) == 0)
      return TShortCut(key | modifiers);
  }
  return 0;
}

char GetHotkey(const AnsiString& caption) {
  // A doubled ampersand stands for a literal one and is skipped whole, so \"Save && &Exit\" gives
  // E. The bound i + 1 < size also copes with an empty caption and with an ampersand at the end,
  // which marks nothing.
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&')
      continue;
    if (caption[i + 1] != '&')
      return caption[i + 1];
    ++i;
  }
  return 0;
}

AnsiString StripHotkey(const AnsiString& caption) {
  AnsiString result;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    // Drops a mark and keeps the character after it, so \"Save && &Exit\" becomes \"Save & Exit\".
    // An ampersand at the very end is kept.
    if (caption[i] == '&' && i + 1 < caption.size())
      ++i;
    result += caption[i];
  }
  return result;
}

// ---------------------------------------------------------------------------
// Tracking state and hooks

bool MenuTracking() {
  return GTracker.Active;
}

TMenuItem* TrackedMenuItem() {
  if (!GTracker.Active)
    return nullptr;
  // Goes from the deepest window outwards, because a sub-menu opened by mouse has no selection yet
  // and its parent's item then counts. The bar's item comes last.
  for (auto it = GTracker.Windows.rbegin(); it != GTracker.Windows.rend(); ++it)
    if ((*it)->Selected() >= 0)
      return (*it)->ParentItem()->Items((*it)->Selected());
  if (GTracker.BarIndex >= 0)
    return GTracker.Menu->Items()->Items(GTracker.BarIndex);
  return nullptr;
}

void CancelMenuTracking() {
  EndTracking();
}

Integer OpenMenuWindowCount() {
  return static_cast<Integer>(GTracker.Windows.size());
}

TWinControl* OpenMenuWindow(Integer index) {
  // Index 0 is the outermost window. An index outside the chain throws.
  return GTracker.Windows.at(index);
}

void InstallMenuHooks() {
  // Called by the constructors of menus and items; only the first call does anything. Application
  // must exist by then, since it becomes the owner of the events object.
  static bool installed = false;
  if (installed)
    return;
  installed = true;
  FormShortCutHook = FormShortCut;
  FormMenuAcceleratorHook = OpenBarByAccelerator;
  FormMenuBarPaintHook = PaintMenuBar;
  PopupMenuHook = PopupControlMenu;
  auto* events = new TApplicationEvents(Application);
  events->OnMessage = MenuMessageFilter;
  // Actions are refreshed whenever the application is idle, which keeps linked items up to date
  // between clicks.
  events->OnIdle = [](TObject*, bool&) { UpdateAllActions(); };
}
