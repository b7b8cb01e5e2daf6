/*
 * Gives each message text its initial English value. They are mutable globals built during static
 * initialisation, so code that runs earlier, such as another file's static initialiser, must not
 * read them.
 */
#include "script/ScriptMessages.h"

// The %s is a placeholder for one string, so a replacement text needs it too.
AnsiString SLangNotFound = "Language '%s' not found";
AnsiString SInvalidLanguage = "Invalid language definition";
AnsiString SIdRedeclared = "Identifier redeclared: ";
AnsiString SUnknownType = "Unknown type: ";
AnsiString SIncompatibleTypes = "Incompatible types";
AnsiString SIdUndeclared = "Undeclared identifier: ";
AnsiString SClassRequired = "Class type required";
AnsiString SIndexRequired = "Index required";
AnsiString SStringError = "Strings doesn't have properties or methods";
AnsiString SClassError = "Class %s does not have a default property";
AnsiString SArrayRequired = "Array type required";
AnsiString SVarRequired = "Variable required";
AnsiString SNotEnoughParams = "Not enough actual parameters";
AnsiString STooManyParams = "Too many actual parameters";
AnsiString SLeftCantAssigned = "Left side cannot be assigned to";
AnsiString SForError = "For loop variable must be numeric variable";
AnsiString SEventError = "Event handler must be a procedure";
