// A top-level window the window manager never put on the screen. A window
// manager starting in the same moment as the program (a desktop that starts
// both at login) takes over the mapping of the screen's windows and drops
// the map requests that reach it while it is still starting: the window
// stays unmapped and unmanaged for good, while the program takes it as
// shown and waits in its event loop.
#pragma once

class QWidget;

// Under X, watches a top-level window just shown until it is on the screen
// or in the window manager's hand; left unmapped without the manager's
// state, it is mapped again, which asks the manager anew. Does nothing
// elsewhere.
void WatchWindowMapping(QWidget* window);
