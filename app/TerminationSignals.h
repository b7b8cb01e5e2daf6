// The requests to end the program that come as signals: SIGTERM (what the
// desktop sends at logout or shutdown), SIGINT and SIGHUP. They reach the
// GUI thread as one call of a handler, through a pipe the signal handler
// writes to (the only thing a signal handler can safely do). The embedded
// engine installs handlers of its own when it attaches, which would shut the
// connection down underneath the program, or swallow the signal while the
// program shows why it could not connect: the program's handler is installed
// before connecting and again after each attach. A signal the GUI thread has
// not taken within half a second (it is blocked, say in a connection to a
// server that does not answer) ends the program at once.
#pragma once

#include <functional>

// An empty handler gives the signals their default action again.
void CloseOnTerminationSignals(std::function<void()> onSignal);
// Installs the handler given last again; nothing when there is none.
void ReclaimTerminationSignals();
