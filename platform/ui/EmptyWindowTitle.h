// An empty caption as the window manager sees it. Qt hands the window
// manager the application's name in place of an empty window title; a form
// whose caption is empty shows an empty title bar instead.
#pragma once

class QWidget;

// Under X, gives the top-level window of an empty title an empty name for
// the window manager; does nothing elsewhere or for a titled window.
void ShowEmptyWindowTitle(QWidget* window);
