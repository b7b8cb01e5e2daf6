// The interpreter's message texts: process-wide and assignable, English by
// default; the report engine replaces them from its string table under the
// same names.
#pragma once

#include "platform/runtime/System.h"

extern AnsiString SLangNotFound;
extern AnsiString SInvalidLanguage;
extern AnsiString SIdRedeclared;
extern AnsiString SUnknownType;
extern AnsiString SIncompatibleTypes;
extern AnsiString SIdUndeclared;
extern AnsiString SClassRequired;
extern AnsiString SIndexRequired;
extern AnsiString SStringError;
extern AnsiString SClassError;
extern AnsiString SArrayRequired;
extern AnsiString SVarRequired;
extern AnsiString SNotEnoughParams;
extern AnsiString STooManyParams;
extern AnsiString SLeftCantAssigned;
extern AnsiString SForError;
extern AnsiString SEventError;
