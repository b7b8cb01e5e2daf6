// Timers without a window. Every timer runs its handler on the main thread,
// from the Qt event loop, once per interval until it is killed. The GUI
// layer's timer component and control timers stand on this service.
#pragma once

#include <functional>

#include "platform/runtime/System.h"

using TTimerID = Cardinal;
using TTimerProc = std::function<void(TTimerID id)>;

// Starts a timer firing every `interval` milliseconds (at least 10, as the
// system's timers) and answers its id, never 0. Any thread may call it; the
// timer itself lives on the main thread. Answers 0 when there is no Qt
// application object, whose event loop the timers need.
TTimerID SetTimer(Cardinal interval, TTimerProc proc);

// Stops the timer; its handler is not called again, even when this runs
// inside the handler or on another thread. Answers false for an unknown id.
bool KillTimer(TTimerID id);

// For tests: while the manual clock is on, timers set meanwhile do not use
// the system's timers; they fire only when AdvanceTimerClock moves the clock
// past their due time. A timer keeps the clock it was set under.
void UseManualTimerClock(bool on);

// Moves the manual clock on by `msecs`, firing on the calling thread every
// manual timer as often as it falls due meanwhile, in order of due time.
void AdvanceTimerClock(Cardinal msecs);
