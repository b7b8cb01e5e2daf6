// The runtime's failed file operations (a file that cannot be made, a write
// that finds no room) carry English messages, as the runtime's callers and
// tests expect. The user reads them in Russian: each window that tells of
// such a failure asks here for the sentence.
#pragma once

#include "platform/runtime/SysUtils.h"

// The Russian sentence for a failed file operation of the runtime, with the
// file's name where the message gives it; an empty text for any other error.
AnsiString FileErrorText(const Exception& e);
