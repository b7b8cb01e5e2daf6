// Keys meant for what a click opens (a menu, a modal window): on the X
// server it comes only once the click's events have made their way through
// the server, and it runs its own event loop until it closes.
#pragma once

#include <QTimer>

#include <functional>

// Runs a step once ready() holds, from the event loop running then (that of
// a menu or a modal window a click opened). It watches while it lives.
class WhenReady {
 public:
  WhenReady(std::function<bool()> ready, std::function<void()> step);

 private:
  QTimer FTimer;
};
