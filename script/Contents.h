// Source positions for the report designer.
#pragma once

#include "platform/runtime/System.h"

// "line:column" as a point (Y the line, X the column); "" gives (0, 0).
// EConvertError for a text that is not two numbers around a colon.
TPoint mvPosToPoint(const AnsiString& text);
