#include "tests/support/XInput.h"
#include "tests/support/XWindows.h"

#include <gtest/gtest.h>

#include <private/qguiapplication_p.h>
#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStyleHints>
#include <QThread>
#include <QWindow>

#include <xcb/xcb.h>
// The XKB protocol header names a member after a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <set>
#include <string>

#include "tests/support/WaitUntil.h"

namespace {

// Two presses closer than this make a double click. Qt's default (400 ms)
// would make every helper's next click at the same place wait that long.
constexpr int kDoubleClickInterval = 150;

// Where the key of a keysym lies in the keymap: the key, its layout (XKB
// group) and the modifiers that select its level.
struct TKeyPlace {
  xkb_keycode_t Code = 0;
  xkb_layout_index_t Group = 0;
  xkb_mod_mask_t Mods = 0;
};

// Counts the marker messages that came back.
class TMarkerFilter : public QAbstractNativeEventFilter {
 public:
  xcb_atom_t Marker = XCB_NONE;
  uint32_t Seen = 0;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t")
      return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
      return false;
    auto* client = reinterpret_cast<xcb_client_message_event_t*>(event);
    if (client->type != Marker)
      return false;
    Seen = std::max(Seen, client->data.data32[0]);
    return true;
  }
};

// Counts the mouse button and wheel events Qt hands to the program's
// windows. The X server's own events do not tell: a press comes twice, once
// for the pointer device the XTest input stems from and once for the core
// pointer, and Qt takes only the second, which can come in after the first
// has ended the wait.
class TButtonDelivery : public QObject {
 public:
  uint32_t Delivered = 0;
  uint32_t Wheels = 0;

  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (!receiver->isWindowType())
      return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
        type == QEvent::MouseButtonDblClick)
      ++Delivered;
    else if (type == QEvent::Wheel)
      ++Wheels;
    return false;
  }
};

class TXServer {
 public:
  TXServer();
  ~TXServer();

  xcb_connection_t* Connection = nullptr;
  xcb_window_t Root = XCB_NONE;
  TMarkerFilter Filter;
  TButtonDelivery Buttons;

  void Settle();
  bool Find(xkb_keysym_t sym, TKeyPlace& place) const;
  xcb_keycode_t ModifierKey(xkb_keysym_t sym) const;
  void LockGroup(xkb_layout_index_t group);
  void Fake(uint8_t type, uint8_t detail, int16_t x = 0, int16_t y = 0);

  QElapsedTimer LastPress;
  QPoint Pointer;
  // The buttons and keys pressed and not yet let go.
  std::set<uint8_t> HeldButtons;
  std::set<xcb_keycode_t> HeldKeys;
  // The buttons whose press reached the program.
  std::set<int> PressesInProgram;

 private:
  xcb_window_t MarkerWindow = XCB_NONE;
  uint32_t Sent = 0;
  xkb_context* Context = nullptr;
  xkb_keymap* Keymap = nullptr;
};

TXServer::TXServer() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  Connection = x11->connection();
  Root = xcb_setup_roots_iterator(xcb_get_setup(Connection)).data->root;
  MarkerWindow = xcb_generate_id(Connection);
  xcb_create_window(Connection, XCB_COPY_FROM_PARENT, MarkerWindow, Root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  const char name[] = "ORVEK_TEST_INPUT_SETTLED";
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> atom(
      xcb_intern_atom_reply(Connection, xcb_intern_atom(Connection, 0, sizeof(name) - 1, name),
                            nullptr),
      &free);
  Filter.Marker = atom ? atom->atom : XCB_NONE;
  qGuiApp->installNativeEventFilter(&Filter);
  qGuiApp->installEventFilter(&Buttons);

  xkb_x11_setup_xkb_extension(Connection, XKB_X11_MIN_MAJOR_XKB_VERSION,
                              XKB_X11_MIN_MINOR_XKB_VERSION, XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS,
                              nullptr, nullptr, nullptr, nullptr);
  Context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  Keymap = xkb_x11_keymap_new_from_device(Context, Connection,
                                          xkb_x11_get_core_keyboard_device_id(Connection),
                                          XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!Keymap)
    ADD_FAILURE() << "the X server's keymap could not be read";
  QGuiApplication::styleHints()->setMouseDoubleClickInterval(kDoubleClickInterval);
}

TXServer::~TXServer() {
  // At the program's exit the application, and its filters, may be gone.
  if (qGuiApp) {
    qGuiApp->removeNativeEventFilter(&Filter);
    qGuiApp->removeEventFilter(&Buttons);
  }
  xkb_keymap_unref(Keymap);
  xkb_context_unref(Context);
}

// The server handles an XTest request's events, and so queues them for the
// program, before it takes the next request: the marker sent after them
// comes back after them.
void TXServer::Settle() {
  const uint32_t serial = ++Sent;
  xcb_client_message_event_t message = {};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = MarkerWindow;
  message.type = Filter.Marker;
  message.data.data32[0] = serial;
  xcb_send_event(Connection, 0, MarkerWindow, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(Connection);
  EXPECT_TRUE(WaitUntil("the X server's input to reach the program",
                        [&] { return Filter.Seen >= serial; }));
  // Qt queues what the events became for its window-system delivery.
  QCoreApplication::processEvents();
}

bool TXServer::Find(xkb_keysym_t sym, TKeyPlace& place) const {
  if (!Keymap)
    return false;
  const xkb_keycode_t last = xkb_keymap_max_keycode(Keymap);
  for (xkb_layout_index_t group = 0; group < xkb_keymap_num_layouts(Keymap); ++group)
    for (xkb_keycode_t code = xkb_keymap_min_keycode(Keymap); code <= last; ++code)
      for (xkb_level_index_t level = 0; level < xkb_keymap_num_levels_for_key(Keymap, code, group);
           ++level) {
        const xkb_keysym_t* syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(Keymap, code, group, level, &syms);
        if (count != 1 || syms[0] != sym)
          continue;
        xkb_mod_mask_t masks[4];
        if (xkb_keymap_key_get_mods_for_level(Keymap, code, group, level, masks, 4) < 1)
          continue;
        place = TKeyPlace{code, group, masks[0]};
        return true;
      }
  return false;
}

xcb_keycode_t TXServer::ModifierKey(xkb_keysym_t sym) const {
  TKeyPlace place;
  if (!Find(sym, place)) {
    ADD_FAILURE() << "no key of the X server's keymap gives the modifier keysym " << sym;
    return 0;
  }
  return static_cast<xcb_keycode_t>(place.Code);
}

void TXServer::LockGroup(xkb_layout_index_t group) {
  xcb_xkb_latch_lock_state(Connection, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1,
                           static_cast<uint8_t>(group), 0, 0, 0);
}

void TXServer::Fake(uint8_t type, uint8_t detail, int16_t x, int16_t y) {
  xcb_test_fake_input(Connection, type, detail, XCB_CURRENT_TIME, Root, x, y, 0);
  if (type == XCB_BUTTON_PRESS)
    HeldButtons.insert(detail);
  else if (type == XCB_BUTTON_RELEASE)
    HeldButtons.erase(detail);
  else if (type == XCB_KEY_PRESS)
    HeldKeys.insert(detail);
  else if (type == XCB_KEY_RELEASE)
    HeldKeys.erase(detail);
}

// A button or key that one test leaves held down stays down on the server
// for the tests after it, whose presses of it the server then drops: the
// test that left it is named, and it is let go.
class THeldInputGuard : public testing::EmptyTestEventListener {
 public:
  explicit THeldInputGuard(TXServer& server) : FServer(server) {}

  void OnTestEnd(const testing::TestInfo& test) override {
    if (FServer.HeldButtons.empty() && FServer.HeldKeys.empty())
      return;
    ADD_FAILURE() << test.test_suite_name() << "." << test.name() << " left "
                  << FServer.HeldButtons.size() << " mouse button(s) and "
                  << FServer.HeldKeys.size() << " key(s) held down";
    const std::set<uint8_t> buttons = FServer.HeldButtons;
    for (uint8_t button : buttons)
      FServer.Fake(XCB_BUTTON_RELEASE, button);
    const std::set<xcb_keycode_t> keys = FServer.HeldKeys;
    for (xcb_keycode_t key : keys)
      FServer.Fake(XCB_KEY_RELEASE, key);
    FServer.PressesInProgram.clear();
    FServer.Settle();
  }

 private:
  TXServer& FServer;
};

TXServer& Server() {
  static TXServer server;
  static const bool guarded = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new THeldInputGuard(server));
    return true;
  }();
  (void)guarded;
  return server;
}

// The keysym of a Qt key that gives no character of its own.
xkb_keysym_t KeysymOfQtKey(int qtKey, bool keypad) {
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
    return XKB_KEY_F1 + (qtKey - Qt::Key_F1);
  if (keypad && qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
    return XKB_KEY_KP_0 + (qtKey - Qt::Key_0);
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
    return XKB_KEY_a + (qtKey - Qt::Key_A);
  static const struct {
    int Key;
    xkb_keysym_t Sym;
    xkb_keysym_t KeypadSym;
  } keys[] = {{Qt::Key_Backspace, XKB_KEY_BackSpace, 0},
              {Qt::Key_Tab, XKB_KEY_Tab, 0},
              {Qt::Key_Backtab, XKB_KEY_Tab, 0},
              {Qt::Key_Return, XKB_KEY_Return, 0},
              {Qt::Key_Enter, XKB_KEY_KP_Enter, 0},
              {Qt::Key_Escape, XKB_KEY_Escape, 0},
              {Qt::Key_Space, XKB_KEY_space, 0},
              {Qt::Key_PageUp, XKB_KEY_Prior, 0},
              {Qt::Key_PageDown, XKB_KEY_Next, 0},
              {Qt::Key_End, XKB_KEY_End, 0},
              {Qt::Key_Home, XKB_KEY_Home, 0},
              {Qt::Key_Left, XKB_KEY_Left, 0},
              {Qt::Key_Up, XKB_KEY_Up, 0},
              {Qt::Key_Right, XKB_KEY_Right, 0},
              {Qt::Key_Down, XKB_KEY_Down, 0},
              {Qt::Key_Insert, XKB_KEY_Insert, 0},
              {Qt::Key_Delete, XKB_KEY_Delete, 0},
              {Qt::Key_Shift, XKB_KEY_Shift_L, 0},
              {Qt::Key_Control, XKB_KEY_Control_L, 0},
              {Qt::Key_Alt, XKB_KEY_Alt_L, 0},
              {Qt::Key_Menu, XKB_KEY_Menu, 0},
              {Qt::Key_Pause, XKB_KEY_Pause, 0},
              {Qt::Key_CapsLock, XKB_KEY_Caps_Lock, 0},
              {Qt::Key_Plus, XKB_KEY_plus, XKB_KEY_KP_Add},
              {Qt::Key_Minus, XKB_KEY_minus, XKB_KEY_KP_Subtract},
              {Qt::Key_Asterisk, XKB_KEY_asterisk, XKB_KEY_KP_Multiply},
              {Qt::Key_Slash, XKB_KEY_slash, XKB_KEY_KP_Divide},
              {Qt::Key_Period, XKB_KEY_period, XKB_KEY_KP_Decimal},
              {Qt::Key_Comma, XKB_KEY_comma, 0},
              {Qt::Key_Semicolon, XKB_KEY_semicolon, 0},
              {Qt::Key_QuoteLeft, XKB_KEY_grave, 0},
              {Qt::Key_BracketLeft, XKB_KEY_bracketleft, 0},
              {Qt::Key_Backslash, XKB_KEY_backslash, 0},
              {Qt::Key_BracketRight, XKB_KEY_bracketright, 0},
              {Qt::Key_Apostrophe, XKB_KEY_apostrophe, 0}};
  for (const auto& entry : keys)
    if (entry.Key == qtKey)
      return keypad && entry.KeypadSym ? entry.KeypadSym : entry.Sym;
  if (qtKey >= 0x20 && qtKey < 0x7f)
    return xkb_utf32_to_keysym(static_cast<uint32_t>(qtKey));
  return XKB_KEY_NoSymbol;
}

// The keysym of the key: the text's character when it is one printable
// character, else Qt's key.
xkb_keysym_t KeysymOf(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text) {
  if (text.size() == 1 && text[0].isPrint())
    return xkb_utf32_to_keysym(text[0].unicode());
  // The control characters that keys give: the key that gives it.
  if (qtKey == Qt::Key_unknown && text.size() == 1) {
    switch (text[0].unicode()) {
      case '\b':
        return XKB_KEY_BackSpace;
      case '\t':
        return XKB_KEY_Tab;
      case '\r':
      case '\n':
        return XKB_KEY_Return;
      case 0x1b:
        return XKB_KEY_Escape;
      default:
        break;
    }
  }
  return KeysymOfQtKey(qtKey, modifiers & Qt::KeypadModifier);
}

struct TModifierKeys {
  std::vector<xcb_keycode_t> Held;
  bool NumLock = false;
};

// The modifier keys a key is pressed with: those asked for, and those its
// level needs (Shift for a capital letter; NumLock the server locks); a
// modifier key the test already holds stays as it is.
TModifierKeys ModifierKeysOf(TXServer& server, int qtKey, Qt::KeyboardModifiers modifiers,
                             xkb_mod_mask_t levelMods) {
  const Qt::KeyboardModifiers held = XHeldModifiers();
  TModifierKeys keys;
  const bool shift = (modifiers & Qt::ShiftModifier) || (levelMods & XCB_MOD_MASK_SHIFT) ||
                     qtKey == Qt::Key_Backtab;
  modifiers &= ~held;
  if (shift && !(held & Qt::ShiftModifier) && qtKey != Qt::Key_Shift)
    keys.Held.push_back(server.ModifierKey(XKB_KEY_Shift_L));
  if ((modifiers & Qt::ControlModifier) && qtKey != Qt::Key_Control)
    keys.Held.push_back(server.ModifierKey(XKB_KEY_Control_L));
  if ((modifiers & Qt::AltModifier) && qtKey != Qt::Key_Alt)
    keys.Held.push_back(server.ModifierKey(XKB_KEY_Alt_L));
  keys.NumLock = levelMods & XCB_MOD_MASK_2;
  return keys;
}

void LockNumLock(TXServer& server, bool on) {
  xcb_xkb_latch_lock_state(server.Connection, XCB_XKB_ID_USE_CORE_KBD, XCB_MOD_MASK_2,
                           on ? XCB_MOD_MASK_2 : 0, 0, 0, 0, 0, 0);
}

// Whether the X server gives its keys to the window.
bool HoldsTheServerFocus(QWindow* window) {
  xcb_connection_t* connection = Server().Connection;
  std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&free)> reply(
      xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &free);
  return reply && reply->focus == window->winId();
}

// The window the X server gives its keys to, for a failure message: the
// program's own by its title, the Qt focus window beside it.
std::string NameOfTheServerFocus() {
  xcb_connection_t* connection = Server().Connection;
  std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&free)> reply(
      xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &free);
  std::string name = "a window not the program's";
  if (!reply || reply->focus == XCB_NONE)
    name = "no window";
  else
    for (QWindow* window : QGuiApplication::allWindows())
      if (window->handle() && window->winId() == reply->focus)
        name = "\"" + window->title().toStdString() + "\"";
  QWindow* qtFocus = QGuiApplication::focusWindow();
  return name + ", Qt's on " + (qtFocus ? "\"" + qtFocus->title().toStdString() + "\"" : "none");
}

// Whether the X server has the window's origin where Qt has it.
QPoint ServerOrigin(QWindow* window) {
  xcb_connection_t* connection = Server().Connection;
  std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)> reply(
      xcb_translate_coordinates_reply(
          connection,
          xcb_translate_coordinates(connection, static_cast<xcb_window_t>(window->winId()),
                                    Server().Root, 0, 0),
          nullptr),
      &free);
  return reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
}

bool ServerPlacesWhereQtDoes(QWindow* window) {
  return ServerOrigin(window) == window->mapToGlobal(QPoint(0, 0));
}

// Whether the window manager has taken the window in hand (it sets the
// window's WM_STATE once it has framed and placed it): until then it may
// still move the window, and a click aimed at it lands elsewhere. Windows
// the manager leaves alone (menus, lists, tips) are in hand at once.
// The window's WM_STATE as the window manager sets it: 0 (withdrawn) when
// it has none.
uint32_t WindowManagerState(QWindow* window) {
  xcb_connection_t* connection = Server().Connection;
  static const xcb_atom_t state = [connection] {
    const char name[] = "WM_STATE";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof(name) - 1, name),
                              nullptr),
        &free);
    return atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
  }();
  std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
      xcb_get_property_reply(
          connection,
          xcb_get_property(connection, 0, static_cast<xcb_window_t>(window->winId()), state,
                           XCB_GET_PROPERTY_TYPE_ANY, 0, 2),
          nullptr),
      &free);
  if (!reply || reply->type == XCB_ATOM_NONE || xcb_get_property_value_length(reply.get()) < 4)
    return 0;
  return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
}

bool ManagedByTheWindowManager(QWindow* window) {
  if (window->flags() & (Qt::BypassWindowManagerHint | Qt::X11BypassWindowManagerHint) ||
      window->type() == Qt::Popup || window->type() == Qt::ToolTip)
    return true;
  return WindowManagerState(window) != 0;
}

}  // namespace

bool XInputActive() {
  return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool XInputWindowShown(QWindow* window) {
  if (!window->isVisible()) {
    ADD_FAILURE() << "input for the window \"" << window->title().toStdString()
                  << "\", which is not shown";
    return false;
  }
  // The window manager moves a window it frames after it has mapped it, and
  // Qt learns of the move later still: a point taken from Qt before then is
  // not where the pointer would go on the screen.
  const testing::AssertionResult shown =
      WaitUntil("the window \"" + window->title().toStdString() + "\" to be on screen", [&] {
        return window->isExposed() && ManagedByTheWindowManager(window) &&
               ServerPlacesWhereQtDoes(window);
      });
  if (!shown) {
    const QPoint server = ServerOrigin(window);
    const QPoint qt = window->mapToGlobal(QPoint(0, 0));
    ADD_FAILURE() << shown.message() << " (exposed: " << window->isExposed()
                  << ", in the window manager's hand: " << ManagedByTheWindowManager(window)
                  << ", the server has it at " << server.x() << "," << server.y() << ", Qt at "
                  << qt.x() << "," << qt.y() << ")";
  }
  return shown;
}

bool XInputWindowWithdrawn(QWindow* window) {
  if (!window->handle())
    return true;
  // The manager lets go of a window in two steps: it takes away its state
  // and gives the window back to the root out of its frame. A window mapped
  // again while still in the old frame stays there unseen.
  const auto backOnTheRoot = [window] {
    xcb_connection_t* connection = Server().Connection;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
        xcb_query_tree_reply(connection,
                             xcb_query_tree(connection, static_cast<xcb_window_t>(window->winId())),
                             nullptr),
        &free);
    return tree && tree->parent == Server().Root;
  };
  const testing::AssertionResult withdrawn = WaitUntil(
      "the window manager to let go of the window \"" + window->title().toStdString() + "\"",
      [&] { return WindowManagerState(window) == 0 && backOnTheRoot(); });
  if (!withdrawn)
    ADD_FAILURE() << withdrawn.message();
  return withdrawn;
}

bool XInputWindowFocused(QWindow* window) {
  if (!XInputWindowShown(window))
    return false;
  // A window that a modal window blocks cannot take the focus: the user's
  // keys go to the modal window, once the window manager has given it the
  // focus (a user waits for the window that came up before typing).
  QWindow* blocking = nullptr;
  if (QGuiApplicationPrivate::instance()->isWindowBlocked(window, &blocking) && blocking &&
      blocking != window)
    return XInputWindowFocused(blocking);
  // Qt still names a window hidden a moment ago as the focus window, and
  // shown again at once the window has it in Qt's view before the window
  // manager has given it the server's input focus: the keys sent then would
  // go elsewhere. The user types once the window has both.
  const auto focused = [window] {
    return QGuiApplication::focusWindow() == window && HoldsTheServerFocus(window);
  };
  if (focused())
    return true;
  window->requestActivate();
  const testing::AssertionResult took =
      WaitUntil("the window \"" + window->title().toStdString() + "\" to take the keys", focused);
  if (!took)
    ADD_FAILURE() << took.message() << " (the server's focus on " << NameOfTheServerFocus() << ")";
  return took;
}

void XPointerMove(const QPoint& global) {
  TXServer& server = Server();
  server.Pointer = global;
  server.Fake(XCB_MOTION_NOTIFY, 0, static_cast<int16_t>(global.x()),
              static_cast<int16_t>(global.y()));
  server.Settle();
}

namespace {

// The windows under the pointer, from the top-level one down to the
// deepest one inside it.
std::vector<xcb_window_t> WindowsUnderThePointer() {
  std::vector<xcb_window_t> windows;
  xcb_connection_t* connection = Server().Connection;
  xcb_window_t current = Server().Root;
  // Windows nest only a few levels deep: the window manager's frame, the
  // program's window and the native windows inside it.
  for (int depth = 0; depth < 32; ++depth) {
    std::unique_ptr<xcb_query_pointer_reply_t, decltype(&free)> reply(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, current), nullptr),
        &free);
    if (!reply || reply->child == XCB_NONE)
      break;
    current = reply->child;
    windows.push_back(current);
  }
  return windows;
}

// The program's window of an X window, if it is one.
QWindow* ProgramWindowOf(xcb_window_t id) {
  for (QWindow* window : QGuiApplication::allWindows())
    if (window->handle() && window->winId() == id)
      return window;
  return nullptr;
}

// The program's window the server shows under the pointer, for a failure
// message.
std::string NameUnderThePointer() {
  const std::vector<xcb_window_t> windows = WindowsUnderThePointer();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it)
    if (QWindow* window = ProgramWindowOf(*it))
      return "\"" + window->title().toStdString() + "\" (" + window->metaObject()->className() +
             " at " + std::to_string(window->x()) + "," + std::to_string(window->y()) + ", " +
             std::to_string(window->width()) + "x" + std::to_string(window->height()) + ")";
  return windows.empty() ? "nothing" : "a window not the program's";
}

// Whether the server shows the window under the pointer, or one of the
// program's lists, calendars or tips over it: the user's pointer is on those
// as well, and the program decides where their input goes.
bool ShownUnderThePointer(xcb_window_t target) {
  const std::vector<xcb_window_t> windows = WindowsUnderThePointer();
  if (std::find(windows.begin(), windows.end(), target) != windows.end())
    return true;
  QWindow* top = windows.empty() ? nullptr : ProgramWindowOf(windows.front());
  return top && (top->type() == Qt::ToolTip || top->type() == Qt::Popup);
}

}  // namespace

void XPointerMoveOnto(QWindow* window, const QPoint& global) {
  XPointerMove(global);
  // A point outside the window is where the test means the pointer to go.
  if (!QRect(XWindowOrigin(window), window->size()).contains(global))
    return;
  const auto target = static_cast<xcb_window_t>(window->winId());
  const auto shown = [target] { return ShownUnderThePointer(target); };
  if (!WaitUntil("the window \"" + window->title().toStdString() +
                     "\" to be the one under the pointer at " + std::to_string(global.x()) + "," +
                     std::to_string(global.y()),
                 shown))
    ADD_FAILURE() << "the server shows " << NameUnderThePointer() << " there, not the window at "
                  << window->x() << "," << window->y() << ", " << window->width() << "x"
                  << window->height() << " (" << (window->isExposed() ? "exposed" : "not exposed")
                  << ")";
}

namespace {

// A user's next click comes later than a double click's second press.
void WaitPastDoubleClick(TXServer& server) {
  if (!server.LastPress.isValid())
    return;
  const qint64 wait = kDoubleClickInterval + 20 - server.LastPress.elapsed();
  if (wait <= 0)
    return;
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < wait) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
}

// The second press of a double click makes one with the first, however long
// the test took between them: the test is the user's hand, and a busy
// machine delays the test, not the hand. Qt times the two presses when the
// second arrives, so the interval is widened until it has.
class TSecondPress {
 public:
  explicit TSecondPress(XPress kind) : FWidened(kind == XPress::Double) {
    if (FWidened)
      QGuiApplication::styleHints()->setMouseDoubleClickInterval(kDoubleClickInterval * 100);
  }
  ~TSecondPress() {
    if (FWidened)
      QGuiApplication::styleHints()->setMouseDoubleClickInterval(kDoubleClickInterval);
  }
  TSecondPress(const TSecondPress&) = delete;
  TSecondPress& operator=(const TSecondPress&) = delete;

 private:
  const bool FWidened;
};

// Whether Qt hands a button event where the pointer is to the program: it
// is over a window of the program that no modal window blocks (Qt drops the
// events of a blocked window, unless a popup is open, which takes them all).
bool ButtonReachesTheProgram(const TXServer& server) {
  QWindow* window = QGuiApplication::topLevelAt(server.Pointer);
  if (!window)
    return false;
  QGuiApplicationPrivate* application = QGuiApplicationPrivate::instance();
  return !application->isWindowBlocked(window) || application->popupActive();
}

// The window manager holds a press on a program's window until it has
// activated and raised it, and only then lets it go on: the marker can come
// back first. A press that reaches the program is waited for.
void WaitForThePress(TXServer& server, uint32_t seen) {
  if (!ButtonReachesTheProgram(server))
    return;
  EXPECT_TRUE(WaitUntil("the X server's button event to reach the program",
                        [&] { return server.Buttons.Delivered != seen; }));
  QCoreApplication::processEvents();
}

}  // namespace

void XButtonClick(int button, XPress kind) {
  TXServer& server = Server();
  if (kind == XPress::Single)
    WaitPastDoubleClick(server);
  server.LastPress.start();
  const TSecondPress second(kind);
  const uint32_t seen = server.Buttons.Delivered;
  server.Fake(XCB_BUTTON_PRESS, static_cast<uint8_t>(button));
  server.Fake(XCB_BUTTON_RELEASE, static_cast<uint8_t>(button));
  server.Settle();
  WaitForThePress(server, seen);
}

void XButton(int button, bool press, XPress kind) {
  TXServer& server = Server();
  if (press && kind == XPress::Single)
    WaitPastDoubleClick(server);
  const TSecondPress second(press ? kind : XPress::Single);
  const uint32_t seen = server.Buttons.Delivered;
  server.Fake(press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, static_cast<uint8_t>(button));
  server.Settle();
  // The window manager holds a press on a program's window until it has
  // activated and raised it, and only then lets it go on, with the events
  // behind it: the marker can come back first. A press that reaches the
  // program is waited for, and so is the release of a press that did.
  const bool reaches =
      ButtonReachesTheProgram(server) && (press || server.PressesInProgram.count(button));
  server.PressesInProgram.erase(button);
  if (reaches) {
    EXPECT_TRUE(WaitUntil("the X server's button event to reach the program",
                          [&] { return server.Buttons.Delivered != seen; }));
    if (press)
      server.PressesInProgram.insert(button);
    QCoreApplication::processEvents();
  }
  // Timed from the press's arrival: the server stamps it no later, and a
  // busy server may stamp it well after it was sent, nearer the next one.
  if (press)
    server.LastPress.start();
}

void XWheel(int notches) {
  TXServer& server = Server();
  const uint8_t button = notches > 0 ? 4 : 5;
  const uint32_t seen = server.Buttons.Wheels;
  for (int i = 0; i < std::abs(notches); ++i) {
    server.Fake(XCB_BUTTON_PRESS, button);
    server.Fake(XCB_BUTTON_RELEASE, button);
  }
  server.Settle();
  // Each notch's turn reaches the program as one wheel event, after the
  // marker as a press can.
  if (!ButtonReachesTheProgram(server))
    return;
  EXPECT_TRUE(WaitUntil("the X server's wheel turns to reach the program", [&] {
    return server.Buttons.Wheels - seen >= static_cast<uint32_t>(std::abs(notches));
  }));
  QCoreApplication::processEvents();
}

void XKey(XKeyAction action, int qtKey, Qt::KeyboardModifiers modifiers, const QString& text) {
  TXServer& server = Server();
  const xkb_keysym_t sym = KeysymOf(qtKey, modifiers, text);
  TKeyPlace place;
  if (sym == XKB_KEY_NoSymbol || !server.Find(sym, place)) {
    ADD_FAILURE() << "no key of the X server's keyboard gives Qt key " << qtKey << " (text \""
                  << text.toStdString() << "\")";
    return;
  }
  const TModifierKeys mods = ModifierKeysOf(server, qtKey, modifiers, place.Mods);
  const auto code = static_cast<xcb_keycode_t>(place.Code);
  if (action != XKeyAction::Release) {
    server.LockGroup(place.Group);
    if (mods.NumLock)
      LockNumLock(server, true);
    for (xcb_keycode_t held : mods.Held)
      server.Fake(XCB_KEY_PRESS, held);
    server.Fake(XCB_KEY_PRESS, code);
  }
  if (action != XKeyAction::Press) {
    server.Fake(XCB_KEY_RELEASE, code);
    for (auto held = mods.Held.rbegin(); held != mods.Held.rend(); ++held)
      server.Fake(XCB_KEY_RELEASE, *held);
    if (mods.NumLock)
      LockNumLock(server, false);
    server.LockGroup(0);
  }
  server.Settle();
}

Qt::KeyboardModifiers XHeldModifiers() {
  TXServer& server = Server();
  Qt::KeyboardModifiers held;
  for (const auto& [modifier, sym] : {std::pair{Qt::ShiftModifier, XKB_KEY_Shift_L},
                                      std::pair{Qt::ControlModifier, XKB_KEY_Control_L},
                                      std::pair{Qt::AltModifier, XKB_KEY_Alt_L}})
    if (server.HeldKeys.count(server.ModifierKey(sym)))
      held |= modifier;
  return held;
}

bool XKeyboardTypes(QChar character) {
  TKeyPlace place;
  return Server().Find(KeysymOf(Qt::Key_unknown, Qt::NoModifier, QString(character)), place);
}

void XInputSettle() {
  Server().Settle();
}
