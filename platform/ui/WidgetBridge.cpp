#include "platform/ui/WidgetBridge.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include <xcb/xcb.h>
// The header names a member after a C++ keyword.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Threads.h"
#include "platform/ui/EmptyWindowTitle.h"
#include "platform/ui/InputMethod.h"
#include "platform/ui/WindowMapping.h"

namespace {

// The system menu's minimise command.
constexpr WPARAM SC_MINIMIZE = 0xF020;

std::unordered_set<const WidgetBridge*>& LiveWindows() {
  static std::unordered_set<const WidgetBridge*> windows;
  return windows;
}

// The X keyboard code of the key pressed last and not let go yet (0: none).
// Pressed again before its release, it is held down and repeats.
quint32 GHeldKey = 0;

// Asks the X server to repeat a held key with presses alone, as the window
// system repeats it: the release that the server otherwise sends before each
// repeated press is told from the key's real release only by looking ahead
// for that press, which may not have arrived yet when the release is read,
// so a held key would now and then be let go and pressed again.
void UseDetectableAutoRepeat() {
  static bool done = false;
  if (done || QGuiApplication::platformName() != QLatin1String("xcb"))
    return;
  done = true;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection)
    return;
  const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(connection, &xcb_xkb_id);
  if (!xkb || !xkb->present)
    return;
  const uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
  std::free(xcb_xkb_per_client_flags_reply(
      connection,
      xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr));
}

// The physical keys of the letter rows by the X keyboard code that the
// window system reports (the evdev code + 8), in the order of the rows.
Word VirtualKeyOfScanCode(quint32 code) {
  static const Word rows[][13] = {
      {'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', VK_OEM_4, VK_OEM_6, 0},
      {'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', VK_OEM_1, VK_OEM_7, VK_OEM_3, 0},
      {'Z', 'X', 'C', 'V', 'B', 'N', 'M', VK_OEM_COMMA, VK_OEM_PERIOD, VK_OEM_2, 0, 0, 0},
  };
  static const quint32 firstCode[] = {24, 38, 52};
  for (int row = 0; row < 3; ++row)
    if (code >= firstCode[row] && code < firstCode[row] + 12)
      return rows[row][code - firstCode[row]];
  if (code >= 10 && code <= 19)
    return code == 19 ? Word('0') : Word('1' + (code - 10));
  return 0;
}

// The key that carries a Cyrillic letter on the standard Russian layout.
Word VirtualKeyOfRussianLetter(char32_t upper) {
  static const char16_t letters[] = u"ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ";
  static const Word keys[] = {
      'Q',      'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O',          'P',           VK_OEM_4,
      VK_OEM_6, 'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K',          'L',           VK_OEM_1,
      VK_OEM_7, 'Z', 'X', 'C', 'V', 'B', 'N', 'M', VK_OEM_COMMA, VK_OEM_PERIOD, VK_OEM_3};
  for (std::size_t i = 0; i < std::size(keys); ++i)
    if (letters[i] == upper)
      return keys[i];
  return 0;
}

// The text a key types, as Windows makes characters of keys: the window
// system's text of a key that types no character (Delete gives DEL, Ctrl
// with a digit or a sign gives the digit or the sign) is none. Of the
// control characters only those of Backspace, Tab, Enter, Ctrl+Enter (a
// line feed) and Esc are typed; Ctrl with a letter makes its own below.
QString TypedText(const QString& text, bool ctrl, bool alt) {
  if (text.size() != 1)
    return text;
  const char16_t c = text[0].unicode();
  if (c < 0x20 || c == 0x7f)
    return c == '\b' || c == '\t' || c == '\r' || c == 0x1b || (c == '\n' && ctrl) ? text
                                                                                   : QString();
  if (ctrl && !alt && c != ' ')
    return QString();
  return text;
}

// Whether a control and the controls it lies on are enabled: a disabled one
// takes no input, as a disabled window in Windows.
bool TakesInput(const TWinControl* control) {
  for (; control; control = control->Parent())
    if (!control->Enabled())
      return false;
  return true;
}

Word VirtualKeyOfQtKey(const QKeyEvent* e);

// Qt key -> virtual key code. A letter of another layout (Cyrillic) is the
// physical key it lies on, so that shortcuts (Ctrl+C) work in any layout:
// by the keyboard code the window system reports, else by the standard
// Russian layout.
Word VirtualKeyOf(const QKeyEvent* e) {
  if (const Word vk = VirtualKeyOfQtKey(e))
    return vk;
  if (const Word vk = VirtualKeyOfScanCode(e->nativeScanCode()))
    return vk;
  const QString text = e->text();
  const char32_t letter = e->key() > 0x7F && e->key() < 0x10000 ? char32_t(e->key())
                          : text.isEmpty()                      ? 0
                                                                : text.at(0).toUpper().unicode();
  return VirtualKeyOfRussianLetter(letter);
}

Word VirtualKeyOfQtKey(const QKeyEvent* e) {
  const int k = e->key();
  if (k >= Qt::Key_A && k <= Qt::Key_Z)
    return Word(k);
  if (k >= Qt::Key_0 && k <= Qt::Key_9)
    return (e->modifiers() & Qt::KeypadModifier) ? Word(VK_NUMPAD0 + (k - Qt::Key_0)) : Word(k);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12)
    return Word(VK_F1 + (k - Qt::Key_F1));
  switch (k) {
    case Qt::Key_Backspace:
      return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VK_RETURN;
    case Qt::Key_Shift:
      return VK_SHIFT;
    case Qt::Key_Control:
      return VK_CONTROL;
    case Qt::Key_Alt:
      return VK_MENU;
    case Qt::Key_Pause:
      return VK_PAUSE;
    case Qt::Key_CapsLock:
      return VK_CAPITAL;
    case Qt::Key_Escape:
      return VK_ESCAPE;
    case Qt::Key_Space:
      return VK_SPACE;
    case Qt::Key_PageUp:
      return VK_PRIOR;
    case Qt::Key_PageDown:
      return VK_NEXT;
    case Qt::Key_End:
      return VK_END;
    case Qt::Key_Home:
      return VK_HOME;
    case Qt::Key_Left:
      return VK_LEFT;
    case Qt::Key_Up:
      return VK_UP;
    case Qt::Key_Right:
      return VK_RIGHT;
    case Qt::Key_Down:
      return VK_DOWN;
    case Qt::Key_Insert:
      return VK_INSERT;
    case Qt::Key_Delete:
      return VK_DELETE;
    case Qt::Key_Help:
      return VK_HELP;
    case Qt::Key_Menu:
      return VK_APPS;
    case Qt::Key_NumLock:
      return VK_NUMLOCK;
    case Qt::Key_ScrollLock:
      return VK_SCROLL;
    case Qt::Key_Asterisk:
      return VK_MULTIPLY;
    case Qt::Key_Plus:
      return (e->modifiers() & Qt::KeypadModifier) ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus:
      return (e->modifiers() & Qt::KeypadModifier) ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Slash:
      return (e->modifiers() & Qt::KeypadModifier) ? VK_DIVIDE : VK_OEM_2;
    case Qt::Key_Period:
      return (e->modifiers() & Qt::KeypadModifier) ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Comma:
      return VK_OEM_COMMA;
    case Qt::Key_Semicolon:
      return VK_OEM_1;
    case Qt::Key_QuoteLeft:
      return VK_OEM_3;
    case Qt::Key_BracketLeft:
      return VK_OEM_4;
    case Qt::Key_Backslash:
      return VK_OEM_5;
    case Qt::Key_BracketRight:
      return VK_OEM_6;
    case Qt::Key_Apostrophe:
      return VK_OEM_7;
    default:
      return 0;
  }
}

WPARAM MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  WPARAM keys = 0;
  if (buttons & Qt::LeftButton)
    keys |= MK_LBUTTON;
  if (buttons & Qt::RightButton)
    keys |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton)
    keys |= MK_MBUTTON;
  if (mods & Qt::ShiftModifier)
    keys |= MK_SHIFT;
  if (mods & Qt::ControlModifier)
    keys |= MK_CONTROL;
  return keys;
}

}  // namespace

bool IsWindow(HWND handle) {
  return handle && LiveWindows().count(handle) != 0;
}

bool IsWindowUnicode(HWND handle) {
  const TWinControl* control = IsWindow(handle) ? FindControl(handle) : nullptr;
  return control && control->IsUnicode();
}

WidgetBridge::WidgetBridge(TWinControl* control, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), FControl(control) {
  LiveWindows().insert(this);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  setFocusPolicy(isWindow() ? Qt::StrongFocus : Qt::NoFocus);
  // Windows take the window system's keyboard focus; an input method's
  // composition comes to them like the keys and goes on to the focused
  // control.
  setAttribute(Qt::WA_InputMethodEnabled, isWindow());
  for (auto& info : FScrollInfo)
    info.nMax = 100;
  if (isWindow())
    UseDetectableAutoRepeat();
}

WidgetBridge::~WidgetBridge() {
  LiveWindows().erase(this);
  for (TControlCanvas* canvas : FBackingUsers)
    canvas->FreeBackingHandle();
  if (FControl)
    FControl->BridgeDestroyed();
}

void WidgetBridge::SetStyles(DWORD style, DWORD exStyle) {
  FStyle = style;
  FExStyle = exStyle;
  FNonClientInvalid = true;
  UpdateScrollBars();
  update();
}

QMargins WidgetBridge::NonClientMargins() const {
  const Integer grabber = FControl ? FControl->DockGrabberHeight() : 0;
  if (isWindow()) {
    Integer top = grabber + (FControl ? FControl->MenuBarHeight() : 0);
    Integer right = FBarShown[SB_VERT] ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    Integer bottom = FBarShown[SB_HORZ] ? GetSystemMetrics(SM_CYHSCROLL) : 0;
    return QMargins(0, top, right, bottom);
  }
  Integer b = 0;
  if (FStyle & WS_BORDER)
    b += 1;
  if (FExStyle & WS_EX_CLIENTEDGE)
    b += 2;
  if (FExStyle & WS_EX_STATICEDGE)
    b += 1;
  const TRect own = FControl ? FControl->OwnFrameWidths() : TRect{};
  Integer right = b + own.Right + (FBarShown[SB_VERT] ? GetSystemMetrics(SM_CXVSCROLL) : 0);
  Integer bottom = b + own.Bottom + (FBarShown[SB_HORZ] ? GetSystemMetrics(SM_CYHSCROLL) : 0);
  return QMargins(b + own.Left, b + own.Top + grabber, right, bottom);
}

QRect WidgetBridge::ClientRectInWidget() const {
  const QMargins m = NonClientMargins();
  return QRect(m.left(), m.top(), std::max(0, width() - m.left() - m.right()),
               std::max(0, height() - m.top() - m.bottom()));
}

void WidgetBridge::InvalidateNonClient() {
  FNonClientInvalid = true;
  update();
}

QImage& WidgetBridge::Backing() {
  const QSize s(std::max(1, width()), std::max(1, height()));
  if (FBacking.size() != s) {
    for (TControlCanvas* canvas : std::vector<TControlCanvas*>(FBackingUsers))
      canvas->FreeBackingHandle();
    QImage image(s, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (!FBacking.isNull()) {
      QPainter p(&image);
      p.drawImage(0, 0, FBacking);
    }
    FBacking = image;
  }
  return FBacking;
}

void WidgetBridge::AddBackingUser(TControlCanvas* canvas) {
  if (std::find(FBackingUsers.begin(), FBackingUsers.end(), canvas) == FBackingUsers.end())
    FBackingUsers.push_back(canvas);
}

void WidgetBridge::RemoveBackingUser(TControlCanvas* canvas) {
  FBackingUsers.erase(std::remove(FBackingUsers.begin(), FBackingUsers.end(), canvas),
                      FBackingUsers.end());
}

void WidgetBridge::InvalidateClient(const QRegion& region) {
  const QRect client = ClientRectInWidget();
  const QRegion r = region & QRect(0, 0, client.width(), client.height());
  if (r.isEmpty())
    return;
  FInvalid += r;
  if (FRedraw)
    update(r.translated(client.topLeft()));
}

void WidgetBridge::ValidateClient(const QRegion& region) {
  FInvalid -= region;
}

void WidgetBridge::SetRedraw(bool value) {
  FRedraw = value;
  if (value && !FInvalid.isEmpty())
    update();
}

void WidgetBridge::PaintNow() {
  if (!FControl || !FRedraw)
    return;
  for (TControlCanvas* canvas : std::vector<TControlCanvas*>(FBackingUsers))
    canvas->FreeBackingHandle();
  QImage& image = Backing();
  const bool paintClient = !FInvalid.isEmpty();
  if (!paintClient && !FNonClientInvalid)
    return;
  QPainter painter(&image);
  if (FNonClientInvalid) {
    PaintNonClient(painter);
    FNonClientInvalid = false;
  }
  if (paintClient) {
    const QRect client = ClientRectInWidget();
    const QRegion region = FInvalid;
    FInvalid = QRegion();
    painter.save();
    painter.translate(client.topLeft());
    painter.setClipRegion(region);
    TWinControl* control = FControl;
    control->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(&painter), 0);
    control->Perform(WM_PAINT, reinterpret_cast<WPARAM>(&painter),
                     reinterpret_cast<LPARAM>(&region));
    painter.restore();
    update(region.translated(client.topLeft()));
  }
  painter.end();
  UpdateLayeredMask();
}

void WidgetBridge::PaintNonClient(QPainter& painter) {
  const QRect all(0, 0, width(), height());
  const QMargins m = NonClientMargins();
  // A child control may paint its own border: a non-zero answer to
  // WM_NCPAINT (WParam the painter) replaces the standard one.
  if (!isWindow() && FControl &&
      (m.left() > 0 || m.top() > 0 || FControl->OwnFrameWidths() != TRect{}) &&
      FControl->Perform(WM_NCPAINT, reinterpret_cast<WPARAM>(&painter), 0) != 0)
    return;
  Integer b = m.left();
  QRect r = all;
  if ((FExStyle & WS_EX_CLIENTEDGE) && b >= 2) {
    // A sunken edge: shadow and dark shadow on the top left, highlight and
    // light on the bottom right.
    auto line = [&](QPoint a, QPoint c, TColor color) {
      painter.setPen(ColorToQColor(color));
      painter.drawLine(a, c);
    };
    line(r.topLeft(), r.topRight(), clBtnShadow);
    line(r.topLeft(), r.bottomLeft(), clBtnShadow);
    line(r.bottomLeft(), r.bottomRight(), clBtnHighlight);
    line(r.topRight(), r.bottomRight(), clBtnHighlight);
    r.adjust(1, 1, -1, -1);
    line(r.topLeft(), r.topRight(), cl3DDkShadow);
    line(r.topLeft(), r.bottomLeft(), cl3DDkShadow);
    line(r.bottomLeft(), r.bottomRight(), cl3DLight);
    line(r.topRight(), r.bottomRight(), cl3DLight);
    r.adjust(1, 1, -1, -1);
  }
  if (FStyle & WS_BORDER && !isWindow()) {
    painter.setPen(ColorToQColor(clWindowFrame));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r.adjusted(0, 0, -1, -1));
  }
  if (FBarShown[SB_HORZ] && FBarShown[SB_VERT]) {
    const Integer s = GetSystemMetrics(SM_CXVSCROLL);
    painter.fillRect(QRect(width() - m.right(), height() - m.bottom(), s, s),
                     ColorToQColor(clBtnFace));
  }
  if (isWindow() && m.top() > 0 && FControl)
    FControl->Perform(WM_NCPAINT, reinterpret_cast<WPARAM>(&painter), 0);
}

// Moves the pixels that land in target from (dx, dy) back, in place: rows
// are visited in an order that never reads a row already overwritten.
static void MovePixels(QImage& image, const QRect& target, Integer dx, Integer dy) {
  if (target.isEmpty())
    return;
  const qsizetype pixel = image.depth() / 8;
  const qsizetype stride = image.bytesPerLine();
  const qsizetype bytes = target.width() * pixel;
  uchar* bits = image.bits();
  auto moveRow = [&](int y) {
    uchar* to = bits + y * stride + target.left() * pixel;
    const uchar* from = bits + (y - dy) * stride + (target.left() - dx) * pixel;
    std::memmove(to, from, bytes);
  };
  if (dy > 0) {
    for (int y = target.bottom(); y >= target.top(); --y)
      moveRow(y);
  } else {
    for (int y = target.top(); y <= target.bottom(); ++y)
      moveRow(y);
  }
}

void WidgetBridge::ScrollClient(Integer dx, Integer dy, const QRect& scrollRect,
                                const QRect& clipRect, QRegion& uncovered) {
  PaintNow();
  QImage& image = Backing();
  const QRect client = ClientRectInWidget();
  const QRect area = scrollRect & clipRect;
  if (area.isEmpty())
    return;
  MovePixels(image, (scrollRect.translated(dx, dy) & area).translated(client.topLeft()), dx, dy);
  const QRegion moved = QRegion(scrollRect.translated(dx, dy)) & area;
  uncovered = QRegion(area) - moved;
  // Parts that were waiting for a repaint move along.
  QRegion invalidInside = FInvalid & scrollRect;
  FInvalid -= invalidInside;
  FInvalid += invalidInside.translated(dx, dy) & area;
  update(area.translated(client.topLeft()));
}

void WidgetBridge::SetScrollBarForced(Integer bar, bool show) {
  FBarForced[bar] = show;
  if (!show)
    FBarShown[bar] = false;
  if (UpdateScrollBars() && FControl) {
    FControl->Realign();
    FControl->Perform(WM_SIZE, 0, MakeLParam(FControl->ClientWidth(), FControl->ClientHeight()));
  }
}

bool WidgetBridge::UpdateScrollBars() {
  const bool before[2] = {FBarShown[0], FBarShown[1]};
  for (Integer bar = SB_HORZ; bar <= SB_VERT; ++bar) {
    const TScrollInfo& s = FScrollInfo[bar];
    const DWORD styleBit = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
    const bool scrollable =
        s.nMax > s.nMin && (s.nPage == 0 || Integer(s.nPage) <= s.nMax - s.nMin);
    const bool show = (FStyle & styleBit) || FBarForced[bar]
                          ? (scrollable || (s.fMask & SIF_DISABLENOSCROLL) || FBarForced[bar])
                          : false;
    FBarShown[bar] = show;
    if (show && !FBars[bar]) {
      FBars[bar] = new QScrollBar(bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, this);
      FBars[bar]->setFocusPolicy(Qt::NoFocus);
      QObject::connect(FBars[bar], &QAbstractSlider::actionTriggered,
                       [this, bar](int action) { Guarded([&] { ScrollBarAction(bar, action); }); });
      // The track position starts where the thumb is, as on the window
      // system's own bars.
      QObject::connect(FBars[bar], &QAbstractSlider::sliderPressed,
                       [this, bar] { FScrollInfo[bar].nTrackPos = FScrollInfo[bar].nPos; });
      QObject::connect(FBars[bar], &QAbstractSlider::sliderReleased,
                       [this, bar] { Guarded([&] { ScrollBarReleased(bar); }); });
    }
    if (FBars[bar]) {
      FSettingBar = true;
      const Integer maxPos = s.nMax - std::max<Integer>(Integer(s.nPage) - 1, 0);
      FBars[bar]->setRange(s.nMin, std::max(s.nMin, maxPos));
      FBars[bar]->setPageStep(std::max<Integer>(1, Integer(s.nPage)));
      FBars[bar]->setValue(s.nPos);
      FBars[bar]->setEnabled(scrollable);
      FBars[bar]->setVisible(show);
      FSettingBar = false;
    }
  }
  LayoutScrollBars();
  const bool changed = before[0] != FBarShown[0] || before[1] != FBarShown[1];
  if (changed) {
    FNonClientInvalid = true;
    InvalidateClient(QRegion(0, 0, width(), height()));
  }
  return changed;
}

void WidgetBridge::LayoutScrollBars() {
  const QRect client = ClientRectInWidget();
  const Integer s = GetSystemMetrics(SM_CXVSCROLL);
  if (FBars[SB_VERT] && FBarShown[SB_VERT])
    FBars[SB_VERT]->setGeometry(client.right() + 1, client.top(), s, client.height());
  if (FBars[SB_HORZ] && FBarShown[SB_HORZ])
    FBars[SB_HORZ]->setGeometry(client.left(), client.bottom() + 1, client.width(), s);
}

void WidgetBridge::ScrollBarAction(Integer bar, int action) {
  if (FSettingBar || !FControl)
    return;
  Word code;
  Integer pos = 0;
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      code = SB_LINEDOWN;
      break;
    case QAbstractSlider::SliderSingleStepSub:
      code = SB_LINEUP;
      break;
    case QAbstractSlider::SliderPageStepAdd:
      code = SB_PAGEDOWN;
      break;
    case QAbstractSlider::SliderPageStepSub:
      code = SB_PAGEUP;
      break;
    case QAbstractSlider::SliderToMinimum:
      code = SB_TOP;
      break;
    case QAbstractSlider::SliderToMaximum:
      code = SB_BOTTOM;
      break;
    case QAbstractSlider::SliderMove:
      code = SB_THUMBTRACK;
      pos = FBars[bar]->sliderPosition();
      FScrollInfo[bar].nTrackPos = pos;
      break;
    default:
      return;
  }
  SendMessage(this, bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, MakeWParam(code, Word(pos)), 0);
  if (!IsWindow(this) || !FBars[bar])
    return;
  // The window decides the position; the bar shows what it decided.
  if (code != SB_THUMBTRACK)
    FBars[bar]->setSliderPosition(FScrollInfo[bar].nPos);
}

void WidgetBridge::ScrollBarReleased(Integer bar) {
  if (!FControl)
    return;
  const UINT msg = bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
  // A thumb released where the window already is asks for no position: a
  // window that maps positions to coarser steps would move by rounding.
  const Integer pos = FScrollInfo[bar].nTrackPos;
  if (pos != FScrollInfo[bar].nPos) {
    SendMessage(this, msg, MakeWParam(SB_THUMBPOSITION, Word(pos)), 0);
    if (!IsWindow(this))
      return;
  }
  SendMessage(this, msg, MakeWParam(SB_ENDSCROLL, 0), 0);
  if (IsWindow(this) && FBars[bar])
    FBars[bar]->setSliderPosition(FScrollInfo[bar].nPos);
}

void WidgetBridge::SetCaretRect(const QRect& rect) {
  const QRect client = ClientRectInWidget();
  if (!FCaretRect.isEmpty())
    update(FCaretRect.translated(client.topLeft()));
  FCaretRect = rect;
  if (!rect.isEmpty())
    update(rect.translated(client.topLeft()));
}

void WidgetBridge::SetLayered(TColor key, Byte alpha, DWORD flags) {
  FLayeredKey = key;
  FLayeredAlpha = alpha;
  FLayeredFlags = flags;
  if (!isWindow())
    return;
  setWindowOpacity(alpha / 255.0);
  if (key == clNone)
    clearMask();
  InvalidateClient(QRegion(rect()));
  PaintNow();
}

void WidgetBridge::UpdateLayeredMask() {
  if (FLayeredKey == clNone || !isWindow())
    return;
  // The window keeps the pixels that are not the colour key: the region of
  // the mask bitmap that marks the key's pixels covers the others.
  const QImage shown =
      Backing().createMaskFromColor(ColorToQColor(FLayeredKey).rgb(), Qt::MaskInColor);
  const QRegion region(QBitmap::fromImage(shown));
  if (region != mask())
    setMask(region);
}

void WidgetBridge::paintEvent(QPaintEvent* event) {
  PaintNow();
  QPainter p(this);
  p.drawImage(event->rect(), Backing(), event->rect());
  if (!FCaretRect.isEmpty()) {
    const QRect client = ClientRectInWidget();
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(FCaretRect.translated(client.topLeft()) & client, Qt::white);
  }
}

void WidgetBridge::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Backing();
  FNonClientInvalid = true;
  LayoutScrollBars();
  const QRect client = ClientRectInWidget();
  FInvalid += QRect(0, 0, client.width(), client.height());
  if (FControl && isWindow())
    FControl->WindowResized(width(), height());
}

void WidgetBridge::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (FControl && isWindow())
    FControl->WindowMoved(geometry().x(), geometry().y());
}

void WidgetBridge::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (FControl)
    FControl->Perform(WM_CLOSE);
}

bool WidgetBridge::nativeEvent(const QByteArray& eventType, void* message, qintptr*) {
  if (!isWindow() || !windowHandle() || eventType != "xcb_generic_event_t")
    return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY)
    return false;
  const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
  const QSize told(configure->width, configure->height);
  // Qt passes on a size only when it differs from the last one the window
  // manager told. When the manager keeps that size against a size the
  // program asked for meanwhile (the end of the user's drag of the frame
  // overrides it), the widget would go on believing in the program's size
  // and the control would never hear of the window's.
  if (told != windowHandle()->size() || told == size()) {
    FFollowedSize = QSize();
    return false;
  }
  // A control that insists on its size against a manager that refuses it
  // (a maximised window) follows once, not in an endless exchange.
  if (told == FFollowedSize)
    return false;
  FFollowedSize = told;
  QMetaObject::invokeMethod(
      this, [this] { FollowWindowManagersSize(); }, Qt::QueuedConnection);
  return false;
}

void WidgetBridge::FollowWindowManagersSize() {
  // A notice of the program's own size may have come meanwhile.
  if (windowHandle() && size() != windowHandle()->size())
    resize(windowHandle()->size());
}

bool WidgetBridge::event(QEvent* e) {
  bool result = true;
  Guarded([&] { result = HandleEvent(e); });
  return result;
}

template <typename Call>
void WidgetBridge::Guarded(Call call) {
  // Nothing may unwind through the window system's event dispatch.
  try {
    call();
  } catch (...) {
    HandleEventLoopException(FControl);
  }
}

bool WidgetBridge::HandleEvent(QEvent* e) {
  switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
      if (e->type() == QEvent::KeyPress)
        HandleKey(static_cast<QKeyEvent*>(e), true);
      e->accept();
      return true;
    case QEvent::KeyRelease:
      HandleKey(static_cast<QKeyEvent*>(e), false);
      return true;
    case QEvent::InputMethod:
      DeliverInputMethodEvent(GetFocus() ? GetFocus() : this, *static_cast<QInputMethodEvent*>(e));
      e->accept();
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      HandleMouse(static_cast<QMouseEvent*>(e));
      return true;
    case QEvent::Wheel:
      HandleWheel(static_cast<QWheelEvent*>(e));
      return true;
    case QEvent::Enter:
      HandleEnterLeave(true);
      return true;
    case QEvent::Leave:
      HandleEnterLeave(false);
      return true;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
      // A popup is never active in our sense, whatever the window system
      // says; a form hears of its activation once.
      if (IsPopupWindow(this))
        return true;
      // A key held while the keys go to another window is let go there.
      GHeldKey = 0;
      if (e->type() == QEvent::WindowActivate) {
        // The shift keys pressed or let go while another window had the
        // keys never reached us: they are as the window system holds them.
        const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
        SetKeyDown(VK_SHIFT, held & Qt::ShiftModifier);
        SetKeyDown(VK_CONTROL, held & Qt::ControlModifier);
        SetKeyDown(VK_MENU, held & Qt::AltModifier);
      }
      if (FControl)
        FControl->Perform(WM_ACTIVATE,
                          e->type() == QEvent::WindowActivate ? WA_ACTIVE : WA_INACTIVE);
      return true;
    case QEvent::WindowBlocked:
      // A modal window came up: the window system sends this window no more
      // key releases, so the keys held now (the one that opened the modal
      // window among them) would stay down for good.
      for (Integer key = 0; key < 256; ++key)
        if (GetKeyState(key) < 0)
          SetKeyDown(key, false);
      return QWidget::event(e);
    case QEvent::WindowTitleChange:
    case QEvent::WinIdChange:
      ShowEmptyWindowTitle(this);
      return QWidget::event(e);
    case QEvent::Show:
      if (isWindow())
        WatchWindowMapping(this);
      return QWidget::event(e);
    case QEvent::WindowStateChange:
      // The window manager minimised the window (its title-bar button): the
      // form hears the minimise command as from its system menu.
      if (FControl && isWindow() && (windowState() & Qt::WindowMinimized) &&
          !(static_cast<QWindowStateChangeEvent*>(e)->oldState() & Qt::WindowMinimized))
        FControl->Perform(WM_SYSCOMMAND, SC_MINIMIZE);
      return QWidget::event(e);
    default:
      return QWidget::event(e);
  }
}

void WidgetBridge::HandleKey(QKeyEvent* e, bool down) {
  // A held key repeats with presses marked as repeats (a release marked so
  // goes with each); it stays down until its real release.
  if (!down && e->isAutoRepeat())
    return;
  const quint32 code = e->nativeScanCode();
  const bool repeat = e->isAutoRepeat() || (down && code != 0 && code == GHeldKey);
  if (down)
    GHeldKey = code;
  else if (code == GHeldKey)
    GHeldKey = 0;
  const Word vk = VirtualKeyOf(e);
  const QString text =
      TypedText(e->text(), e->modifiers() & Qt::ControlModifier, e->modifiers() & Qt::AltModifier);
  if (vk == 0 && text.isEmpty())
    return;
  HWND target = GetFocus();
  if (!target)
    target = this;
  if (IsWindow(target) && !TakesInput(target->Control()))
    return;
  // The shift keys as the window system reports them with this key, also
  // when their own presses went to another program.
  SetKeyDown(VK_SHIFT, e->modifiers() & Qt::ShiftModifier);
  SetKeyDown(VK_CONTROL, e->modifiers() & Qt::ControlModifier);
  TMsg msg;
  msg.hwnd = target;
  const bool alt = e->modifiers() & Qt::AltModifier;
  msg.message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
  msg.wParam = vk;
  msg.lParam = 1 | (alt ? KF_ALTDOWN : 0) | (repeat ? KF_REPEAT : 0) | (down ? 0 : KF_UP);
  msg.time = static_cast<DWORD>(e->timestamp());
  if (down) {
    const AnsiString chars = FromQString(text);
    msg.keyChar = chars.empty() ? 0 : static_cast<unsigned char>(chars[0]);
    // Ctrl with a letter key types its control character in any layout;
    // Ctrl+Enter types a line feed, whose carriage return the X server gives.
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (ctrl && !alt && vk >= 'A' && vk <= 'Z') {
      msg.keyChar = vk - 'A' + 1;
    } else if (ctrl && !alt && vk == VK_RETURN) {
      msg.keyChar = '\n';
    } else if (!alt && IsWindowUnicode(target) && LacksCharacters(text)) {
      // A window that takes what the code page lacks gets the characters
      // themselves, after the key.
      if (vk != 0) {
        msg.keyChar = 0;
        QueueInputMessage(msg);
      }
      QueueTypedText(target, text);
      return;
    }
    if (vk == 0) {
      // A key without a code of its own (a letter of another layout): only
      // its character goes on.
      msg.message = alt ? WM_SYSCHAR : WM_CHAR;
      msg.wParam = WPARAM(msg.keyChar);
      msg.keyChar = -1;
      if (msg.wParam == 0)
        return;
    }
  }
  QueueInputMessage(msg);
}

void WidgetBridge::HandleMouse(QMouseEvent* e) {
  if (!FControl)
    return;
  const QPoint global = e->globalPosition().toPoint();
  HWND target = this;
  TPoint p;
  TControl* capture = GetCaptureControl();
  if (capture) {
    TWinControl* window = dynamic_cast<TWinControl*>(capture);
    if (!window)
      window = capture->Parent();
    if (window && window->HandleAllocated())
      target = window->WindowHandle();
  }
  if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)
    CancelPopupsOutside(this);
  if (!IsWindow(target))
    return;
  TWinControl* targetControl = target->Control();
  if (!targetControl)
    return;
  // A disabled control takes no mouse input, unless it holds the capture
  // (its release must still end the press).
  if (!capture && !TakesInput(targetControl))
    return;
  p = targetControl->ScreenToClient(Point(global.x(), global.y()));
  if (target == this) {
    const QRect client = ClientRectInWidget();
    const QPoint local = e->position().toPoint() - client.topLeft();
    p = Point(local.x(), local.y());
    if (!capture && !client.contains(e->position().toPoint()) && e->type() != QEvent::MouseMove) {
      // The frame above a window's client area, or a docking control's
      // grabber.
      const bool grabber = e->position().y() < FControl->DockGrabberHeight();
      if (e->position().y() < client.top() && (isWindow() || grabber))
        QueueNonClientMouse(e);
      return;
    }
  }
  UINT msg = WM_MOUSEMOVE;
  const bool dblClicks = targetControl && (targetControl->WindowClassStyle() & CS_DBLCLKS);
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      const bool dbl = e->type() == QEvent::MouseButtonDblClick && dblClicks;
      switch (e->button()) {
        case Qt::LeftButton:
          msg = dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
          break;
        case Qt::RightButton:
          msg = dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN;
          break;
        case Qt::MiddleButton:
          msg = dbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN;
          break;
        default:
          return;
      }
      break;
    }
    case QEvent::MouseButtonRelease:
      switch (e->button()) {
        case Qt::LeftButton:
          msg = WM_LBUTTONUP;
          break;
        case Qt::RightButton:
          msg = WM_RBUTTONUP;
          break;
        case Qt::MiddleButton:
          msg = WM_MBUTTONUP;
          break;
        default:
          return;
      }
      break;
    default:
      break;
  }
  SetKeyDown(VK_LBUTTON, e->buttons() & Qt::LeftButton);
  SetKeyDown(VK_RBUTTON, e->buttons() & Qt::RightButton);
  SetKeyDown(VK_MBUTTON, e->buttons() & Qt::MiddleButton);
  TMsg m;
  m.hwnd = target;
  m.message = msg;
  m.wParam = MouseKeys(e->buttons(), e->modifiers());
  m.lParam = PointToLParam(p);
  m.time = static_cast<DWORD>(e->timestamp());
  m.pt = Point(global.x(), global.y());
  QueueInputMessage(m);
  if (msg == WM_RBUTTONUP && IsWindow(target))
    PostMessage(target, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(target),
                MakeLParam(global.x(), global.y()));
}

void WidgetBridge::QueueNonClientMouse(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || e->type() == QEvent::MouseButtonDblClick)
    return;
  const QPoint global = e->globalPosition().toPoint();
  TMsg m;
  m.hwnd = this;
  m.message = e->type() == QEvent::MouseButtonPress ? WM_NCLBUTTONDOWN : WM_NCLBUTTONUP;
  const bool onGrabber = FControl && e->position().y() < FControl->DockGrabberHeight();
  m.wParam = WPARAM(onGrabber ? HTCAPTION : HTMENU);
  m.lParam = MakeLParam(global.x(), global.y());
  m.time = static_cast<DWORD>(e->timestamp());
  m.pt = Point(global.x(), global.y());
  QueueInputMessage(m);
}

// The wheel goes to the window under the pointer, as the window system
// delivers it by default (the focused control need not be where the user
// looks), or to the control that holds the capture.
void WidgetBridge::HandleWheel(QWheelEvent* e) {
  HWND target = this;
  if (TControl* capture = GetCaptureControl()) {
    TWinControl* window = dynamic_cast<TWinControl*>(capture);
    if (!window)
      window = capture->Parent();
    if (window && window->HandleAllocated())
      target = window->WindowHandle();
  }
  if (!target->Control() || !TakesInput(target->Control()))
    return;
  const QPoint global = e->globalPosition().toPoint();
  const Integer delta = e->angleDelta().y();
  TMsg m;
  m.hwnd = target;
  m.message = WM_MOUSEWHEEL;
  m.wParam = MakeWParam(Word(MouseKeys(e->buttons(), e->modifiers())), Word(SmallInt(delta)));
  m.lParam = MakeLParam(global.x(), global.y());
  m.time = static_cast<DWORD>(e->timestamp());
  m.pt = Point(global.x(), global.y());
  QueueInputMessage(m);
}

void WidgetBridge::HandleEnterLeave(bool enter) {
  if (FControl)
    FControl->Perform(enter ? CM_MOUSEENTER : CM_MOUSELEAVE);
}
