/*
 * Asks the X server directly, over Qt's own xcb connection, about a window's title, place, allowed
 * actions, frame hints and stacking, and drives the window manager by dragging a window's frame.
 * The queries are blocking round trips that go past Qt's cached state, and they give an empty or
 * false result when no reply comes. The drags send real pointer input, then wait until Qt's own
 * geometry shows the result, since the window manager acts on them in its own time.
 */
#include "tests/support/XWindows.h"

#include "tests/support/WaitUntil.h"
#include "tests/support/XInput.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using TReply = std::unique_ptr<xcb_get_property_reply_t, decltype(&free)>;

// Works only on the xcb platform: elsewhere nativeInterface gives null, which is dereferenced
// here. Qt owns the connection, so nothing here may close it.
xcb_connection_t* Connection() {
  return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t Atom(const char* name) {
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
      xcb_intern_atom_reply(
          Connection(), xcb_intern_atom(Connection(), 0, uint16_t(strlen(name)), name), nullptr),
      &free);
  return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Reads at most 65536 four-byte units (256 KiB) and leaves the property in place. A property that
// is missing or of another type still gives a reply, but one with no value bytes, so callers see
// length 0 rather than null.
TReply Property(xcb_window_t window, const char* name, xcb_atom_t type) {
  return TReply(
      xcb_get_property_reply(
          Connection(), xcb_get_property(Connection(), 0, window, Atom(name), type, 0, 1 << 16),
          nullptr),
      &free);
}

// A drag with the left button from one point of the screen to another.
void DragOnScreen(const QPoint& from, const QPoint& to) {
  XPointerMove(from);
  XButton(1, true);
  constexpr int kSteps = 10;
  // The last step, i = 10, lands exactly on the end point; a drag of 200 pixels moves 20 at a
  // time.
  for (int i = 1; i <= kSteps; ++i)
    XPointerMove(from + (to - from) * i / kSteps);
  XButton(1, false);
}

// A drag whose press reaches the window manager while it is still busy with
// the window (mapping it, moving the focus) does nothing; a user drags
// again, and so does a test, a few times at most.
constexpr int kDragAttempts = 3;
// Applies to each drag, so three failed ones take about 30 seconds.
constexpr std::chrono::milliseconds kDragWait{10000};

// Waits for the frame the window manager draws around the window (Qt learns
// its size after the window is shown).
testing::AssertionResult Framed(QWindow* window) {
  return WaitUntil("the window manager's frame around the window",
                   [&] { return window->frameGeometry().top() < window->geometry().top(); });
}

}  // namespace

QString XWindowTitle(QWindow* window) {
  const TReply reply = Property(xcb_window_t(window->winId()), "_NET_WM_NAME", Atom("UTF8_STRING"));
  if (!reply)
    return {};
  return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           xcb_get_property_value_length(reply.get()));
}

QPoint XWindowOrigin(QWindow* window) {
  const auto id = xcb_window_t(window->winId());
  std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
      xcb_get_geometry_reply(Connection(), xcb_get_geometry(Connection(), id), nullptr), &free);
  if (!geometry)
    return QPoint();
  // A window's own geometry is relative to its parent, which may be the manager's frame, so its
  // corner (0, 0) is translated to the root window instead.
  std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)> at(
      xcb_translate_coordinates_reply(
          Connection(), xcb_translate_coordinates(Connection(), id, geometry->root, 0, 0), nullptr),
      &free);
  return at ? QPoint(at->dst_x, at->dst_y) : QPoint();
}

QStringList XAllowedActions(QWindow* window) {
  const TReply reply =
      Property(xcb_window_t(window->winId()), "_NET_WM_ALLOWED_ACTIONS", XCB_ATOM_ATOM);
  QStringList names;
  if (!reply)
    return names;
  const auto* first = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  // The length is in bytes; an atom takes four.
  const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
  for (int i = 0; i < count; ++i) {
    std::unique_ptr<xcb_get_atom_name_reply_t, decltype(&free)> name(
        xcb_get_atom_name_reply(Connection(), xcb_get_atom_name(Connection(), first[i]), nullptr),
        &free);
    if (name)
      names << QString::fromLatin1(xcb_get_atom_name_name(name.get()),
                                   xcb_get_atom_name_name_length(name.get()));
  }
  return names;
}

std::vector<quint32> XMotifHints(QWindow* window) {
  const TReply reply = Property(xcb_window_t(window->winId()), "_MOTIF_WM_HINTS",
                                xcb_atom_t(XCB_GET_PROPERTY_TYPE_ANY));
  // A missing property has format 0 and so ends here too.
  if (!reply || reply->format != 32)
    return {};
  const auto* first = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
  return std::vector<quint32>(first, first + xcb_get_property_value_length(reply.get()) / 4);
}

bool XStackedAbove(QWindow* upper, QWindow* lower) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root;
  const TReply reply = Property(root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
  if (!reply)
    return false;
  const auto* first = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
  const std::vector<xcb_window_t> stack(
      first, first + xcb_get_property_value_length(reply.get()) / sizeof(xcb_window_t));
  // The list runs from the bottom window to the top one, so a later position means higher on the
  // screen.
  const auto at = [&stack](QWindow* window) {
    return std::ranges::find(stack, xcb_window_t(window->winId()));
  };
  return at(upper) != stack.end() && at(lower) != stack.end() && at(upper) > at(lower);
}

testing::AssertionResult XMoveByTitleBar(QWindow* window, const QPoint& by) {
  if (const testing::AssertionResult framed = Framed(window); !framed)
    return framed;
  // Fixed before the first drag, so that a retry covers only the distance still missing instead of
  // moving the window by the whole offset again.
  const QPoint target = window->geometry().topLeft() + by;
  testing::AssertionResult moved = testing::AssertionFailure();
  for (int attempt = 0; attempt < kDragAttempts && !moved; ++attempt) {
    const QRect frame = window->frameGeometry();
    // Halfway down the title bar: with the frame's top at 100 and the client area's at 124, the
    // press lands at 112. Without the wait for the frame both tops could be equal and the press
    // would hit the client area.
    const QPoint title(frame.center().x(), (frame.top() + window->geometry().top()) / 2);
    DragOnScreen(title, title + target - window->geometry().topLeft());
    moved = WaitUntil(
        "the window moved by its title bar", [&] { return window->geometry().topLeft() == target; },
        kDragWait);
  }
  return moved;
}

testing::AssertionResult XSizeByFrameCorner(QWindow* window, const QSize& by, const QSize& endsAt) {
  if (const testing::AssertionResult framed = Framed(window); !framed)
    return framed;
  const QSize before = window->size();
  const QSize size = endsAt.isValid() ? endsAt : before + by;
  testing::AssertionResult sized = testing::AssertionFailure();
  for (int attempt = 0; attempt < kDragAttempts && !sized; ++attempt) {
    // One pixel inside the frame's last row and column.
    const QPoint corner = window->frameGeometry().bottomRight() - QPoint(1, 1);
    // What earlier drags left undone: if 100x50 was asked for and the window has grown by 60x50,
    // the next drag is 40x0.
    const QSize left = by - (window->size() - before);
    DragOnScreen(corner, corner + QPoint(left.width(), left.height()));
    sized = WaitUntil(
        "the window sized by its frame's corner", [&] { return window->size() == size; },
        kDragWait);
    if (!sized)
      sized << "; drag " << attempt + 1 << " from " << corner.x() << "," << corner.y()
            << " left it " << window->size().width() << "x" << window->size().height() << ", not "
            << size.width() << "x" << size.height();
  }
  return sized;
}
