// The input method's composition, as the window system's input-method
// events report it: a composition string that is still being typed (shown
// in place by the controls that handle it) and the text it finally gives.
// The focused control hears of it through three messages:
//   WM_IME_STARTCOMPOSITION when a composition begins;
//   WM_IME_COMPOSITION with GCS_COMPSTR | GCS_CURSORPOS on each change, and
//   with the result flags (GCS_RESULT*) when the text is given; the default
//   handling types the result string as characters (WM_CHAR);
//   WM_IME_ENDCOMPOSITION when it ends.
// Before the result the composition string becomes the result text, so a
// control that shows the composition in place holds the final text then.
#pragma once

#include <QString>

#include "platform/runtime/Strings.h"
#include "platform/ui/Messages.h"

class QInputMethodEvent;

constexpr UINT WM_IME_ENDCOMPOSITION = 0x010E;
constexpr UINT WM_IME_COMPOSITION = 0x010F;

constexpr LPARAM GCS_COMPSTR = 0x0008;
constexpr LPARAM GCS_CURSORPOS = 0x0080;
constexpr LPARAM GCS_RESULTREADSTR = 0x0200;
constexpr LPARAM GCS_RESULTREADCLAUSE = 0x0400;
constexpr LPARAM GCS_RESULTSTR = 0x0800;
constexpr LPARAM GCS_RESULTCLAUSE = 0x1000;
constexpr LPARAM GCS_RESULTALL =
    GCS_RESULTSTR | GCS_RESULTCLAUSE | GCS_RESULTREADSTR | GCS_RESULTREADCLAUSE;

constexpr DWORD NI_COMPOSITIONSTR = 0x0015;
constexpr DWORD CPS_CANCEL = 0x0004;

// The input context of a window; one composition runs at a time.
using HIMC = struct TInputContext*;

HIMC ImmGetContext(HWND window);
bool ImmReleaseContext(HWND window, HIMC context);
// GCS_COMPSTR and GCS_RESULTSTR: the string in the program's code page
// (copied to buffer when it is given, up to size bytes); the return is the
// string's length in bytes. GCS_CURSORPOS: the cursor's position in the
// composition string.
Integer ImmGetCompositionString(HIMC context, DWORD index, char* buffer, Integer size);
// NI_COMPOSITIONSTR with CPS_CANCEL drops the composition string.
bool ImmNotifyIME(HIMC context, DWORD action, DWORD index, DWORD value);

// Turns one input-method event of the window system into the messages
// above, sent to target.
void DeliverInputMethodEvent(HWND target, const QInputMethodEvent& event);
// The default handling of WM_IME_COMPOSITION: a result is typed as
// characters into window.
void TypeCompositionResult(HWND window, LPARAM flags);

// Typed text given to a window: one WM_CHAR per character of the code page;
// a character the code page lacks goes to a Unicode window (IsWindowUnicode)
// as WM_UNICHAR with its UTF-16 unit (each unit of a pair in turn), to any
// other window as '?'.
void QueueTypedText(HWND window, const QString& text);
// Whether the code page lacks a character of text.
bool LacksCharacters(const QString& text);
