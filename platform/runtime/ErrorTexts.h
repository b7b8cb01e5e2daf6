// The runtime's failed operations carry English messages, as the runtime's
// callers and tests expect: a file that cannot be made, a write that finds
// no room, a text that is not a date or a number. The user reads them in
// Russian: each window that tells of such a failure asks here for the
// sentence.
#pragma once

#include "platform/runtime/SysUtils.h"

// The Russian sentence for a failed file operation or conversion of the
// runtime, with the file's name or the text where the message gives them;
// an empty text for any other error.
AnsiString RussianErrorText(const Exception& e);

// The Russian sentence where there is one, else the error's own message.
AnsiString ErrorTextForUser(const Exception& e);
