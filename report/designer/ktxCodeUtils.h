// Event handlers in the report script, found and written by plain line
// matching for each of the four script languages, and the empty program a
// report starts with.
#pragma once

#include "platform/runtime/Strings.h"

// Adds the language descriptions and the event parameter lists to the
// engine's resource strings.
void ktxRegisterScriptTables();
// An attribute ("proc", "begin", "end", "lastend", "openquote",
// "closequote") of a language; empty when unknown.
AnsiString ktxGetLanguageAttribute(const AnsiString& language, const AnsiString& name);
// The parameter list of an event type in a language; empty when unknown.
AnsiString ktxGetEventParams(const AnsiString& eventType, const AnsiString& language);
// The names of the handlers whose parameters fit the event type.
void ktxListEventHandlers(TStrings* lines, const AnsiString& language, const AnsiString& eventType,
                          TStrings* result);
// The line index of the handler's header; -1 when absent.
Integer ktxFindEventHandler(TStrings* lines, const AnsiString& language, const AnsiString& name);
// Where a new handler goes; -1 when the main block is not found.
Integer ktxFindInsertLine(TStrings* lines, const AnsiString& language);
// Inserts an empty handler; the index of its end line, or -1 (lines
// unchanged).
Integer ktxAddEventHandler(TStrings* lines, const AnsiString& language, const AnsiString& eventType,
                           const AnsiString& name);
void ktxSetEmptyProgram(TStrings* lines, const AnsiString& language);
