// A form shown the moment a window manager starting beside the program has
// taken the screen, as at a desktop's login that starts both: the manager
// is still setting itself up then and drops the map requests it gets.
// Prints the form's window id once shown and stays in its event loop; the
// script beside it (window-manager-start.sh) asks the X server whether the
// window is mapped and viewable.
#include <QApplication>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "platform/ui/Forms.h"
#include "platform/ui/WidgetBridge.h"

namespace {

constexpr int kCeilingMs = 30000;
constexpr int kPollMs = 1;

// Whether the root window names a window manager: the first thing a
// starting manager does once it has taken the screen's windows.
bool WindowManagerAnnounced(xcb_connection_t* connection) {
  static const char name[] = "_NET_SUPPORTING_WM_CHECK";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
  if (!atom)
    return false;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  xcb_get_property_reply_t* property = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1),
      nullptr);
  std::free(atom);
  const bool announced = property && xcb_get_property_value_length(property) > 0;
  std::free(property);
  return announced;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication qtApplication(argc, argv);
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) {
    std::cerr << "not on an X server\n";
    return 2;
  }
  int waited = 0;
  while (!WindowManagerAnnounced(x11->connection())) {
    if (waited >= kCeilingMs) {
      std::cerr << "no window manager took the screen\n";
      return 2;
    }
    QThread::msleep(kPollMs);
    waited += kPollMs;
  }
  auto* form = TCustomForm::Create<TForm>(nullptr);
  form->SetCaption("Окно при старте"_a);
  form->SetClientSize(400, 300);
  Application->SetMainForm(form);
  form->Show();
  std::cout << form->Handle()->winId() << std::endl;
  Application->Run();
  delete form;
  return 0;
}
