// What a script offers, for the report designer: its registered functions
// by category, classes, enumeration types, variables and constants as an
// XML tree; and source positions as numbers.
#pragma once

#include "platform/runtime/System.h"

class TmvScript;
class TmvXMLItem;

// Fills R with the groups Functions, Classes, Types, Variables and
// Constants (existing groups are reused); with FunctionsOnly only the
// functions are listed.
void mvBuildContentsXML(TmvScript* script, TmvXMLItem* r, bool functionsOnly);

// "line:column" as a point (Y the line, X the column); "" gives (0, 0).
// EConvertError for a text that is not two numbers around a colon.
TPoint mvPosToPoint(const AnsiString& text);
