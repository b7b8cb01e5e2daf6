#include "platform/ui/WindowMapping.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <cstring>

#include "platform/runtime/Timers.h"

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace {

#if QT_CONFIG(xcb)

// How often a window not yet on the screen is looked at again.
constexpr Cardinal kMappingCheckMs = 250;

xcb_connection_t* XConnection() {
  // Other platforms (the offscreen one among them) may answer the X11
  // interface without an X connection of their own.
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

xcb_atom_t WmStateAtom(xcb_connection_t* connection) {
  static const char name[] = "WM_STATE";
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
  if (!reply)
    return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

enum class TMapping { OnScreen, Managed, Lost, Gone };

// Where the server has the window: mapped, in the window manager's hand
// (it gives every window it manages its WM_STATE, a minimised one too), or
// neither, its map request lost.
TMapping MappingOf(xcb_connection_t* connection, xcb_window_t id) {
  xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
      connection, xcb_get_window_attributes(connection, id), nullptr);
  if (!attributes)
    return TMapping::Gone;
  const bool mapped = attributes->map_state != XCB_MAP_STATE_UNMAPPED;
  std::free(attributes);
  if (mapped)
    return TMapping::OnScreen;
  const xcb_atom_t wmState = WmStateAtom(connection);
  xcb_get_property_reply_t* state = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, id, wmState, wmState, 0, 2), nullptr);
  const bool managed = state && state->type != XCB_ATOM_NONE;
  std::free(state);
  return managed ? TMapping::Managed : TMapping::Lost;
}

// Whether the watch over the window is done: it is on the screen, in the
// window manager's hand, hidden or gone. A window still lost is asked for
// again; the next look comes on the next round, as the manager may be
// starting still.
bool MappingSettled(QWidget* window) {
  xcb_connection_t* connection = XConnection();
  if (!window || !connection || !window->isVisible() || !window->windowHandle() ||
      window->windowHandle()->isExposed())
    return true;
  const auto id = static_cast<xcb_window_t>(window->internalWinId());
  if (MappingOf(connection, id) != TMapping::Lost)
    return true;
  xcb_map_window(connection, id);
  xcb_flush(connection);
  return false;
}

#endif

}  // namespace

void WatchWindowMapping(QWidget* window) {
#if QT_CONFIG(xcb)
  if (!window->isWindow() || !window->internalWinId() || !XConnection())
    return;
  // The runtime's timer, so that tests may drive it by their clock.
  SetTimer(kMappingCheckMs, [watched = QPointer<QWidget>(window)](TTimerID id) {
    if (MappingSettled(watched))
      KillTimer(id);
  });
#else
  (void)window;
#endif
}
