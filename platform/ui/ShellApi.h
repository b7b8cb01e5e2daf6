// The shell's "open": hands a file, folder or URL (mailto: included) to the
// desktop's default application through the desktop's opener (xdg-open). It
// never waits for the application and never fails harder than answering an
// error code.
#pragma once

#include <cstdint>

class QUrl;

#include "platform/runtime/System.h"
#include "platform/ui/WindowPos.h"

// Error answers (success is above 32).
constexpr std::intptr_t SE_ERR_FNF = 2;
constexpr std::intptr_t SE_ERR_PNF = 3;
constexpr std::intptr_t SE_ERR_ACCESSDENIED = 5;
constexpr std::intptr_t SE_ERR_NOASSOC = 31;

// operation: "open" (or empty) opens; any other verb answers SE_ERR_NOASSOC.
// file: a path (with "\" or "/") or a URL; a path that does not exist
// answers SE_ERR_FNF without starting anything.
std::intptr_t ShellExecute(HWND window, const AnsiString& operation, const AnsiString& file,
                           const AnsiString& parameters, const AnsiString& directory,
                           Integer showCommand);

// Starts the desktop's opener on url, detached and holding none of this
// program's files (see StartDetachedProcess); false when there is no
// opener or it could not be started.
bool OpenWithDesktop(const QUrl& url);
