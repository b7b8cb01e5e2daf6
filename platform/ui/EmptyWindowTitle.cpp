/*
 * Overwrites the window's name properties on the X server with zero-length values, using Qt's own
 * xcb connection; when Qt is built without xcb, the function does nothing.
 */
#include "platform/ui/EmptyWindowTitle.h"

#include <QGuiApplication>
#include <QWidget>

#include <cstdlib>
#include <cstring>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace {

#if QT_CONFIG(xcb)
xcb_atom_t AtomOf(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  // A failed request gives no reply; the caller then skips the property that needs this atom.
  if (!reply)
    return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  // xcb allocates replies with malloc and leaves freeing them to the caller.
  std::free(reply);
  return atom;
}
#endif

}  // namespace

void ShowEmptyWindowTitle(QWidget* window) {
#if QT_CONFIG(xcb)
  // internalWinId() is 0 until the native window exists and, unlike winId(), does not create one.
  if (!window->isWindow() || !window->windowTitle().isEmpty() || !window->internalWinId())
    return;
  // Other platforms (the offscreen one among them) may answer the X11
  // interface without an X connection of their own.
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection)
    return;
  const auto id = static_cast<xcb_window_t>(window->internalWinId());
  const xcb_atom_t netName = AtomOf(connection, "_NET_WM_NAME");
  const xcb_atom_t utf8 = AtomOf(connection, "UTF8_STRING");
  if (netName != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE)
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, netName, utf8, 8, 0, nullptr);
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      0, nullptr);
  // xcb only queues requests, so without the flush the change could wait in the buffer.
  xcb_flush(connection);
#else
  (void)window;
#endif
}
