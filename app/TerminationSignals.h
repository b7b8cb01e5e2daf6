// The requests to end the program that come as signals: SIGTERM (what the
// desktop sends at logout or shutdown), SIGINT and SIGHUP. They reach the
// GUI thread as one call of a handler, through a pipe the signal handler
// writes to (the only thing a signal handler can safely do). Installed
// after the database is attached, they replace the embedded engine's own
// handlers, which would otherwise shut the connection down underneath the
// program.
#pragma once

#include <functional>

// An empty handler gives the signals their default action again.
void CloseOnTerminationSignals(std::function<void()> onSignal);
