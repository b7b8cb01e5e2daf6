// What a script offers, for the report designer: its registered functions
// by category, classes, enumeration types, variables and constants as an
// XML tree; and source positions as numbers.
#pragma once

#include "platform/runtime/System.h"

class TmvCustomVariable;
class TmvScript;
class TmvXMLItem;

// Fills R with the groups Functions, Classes, Types, Variables and
// Constants (existing groups are reused); with FunctionsOnly only the
// functions are listed.
void mvBuildContentsXML(TmvScript* script, TmvXMLItem* r, bool functionsOnly);

// Appends to R one item per member of every class registered in the script
// whose host class is ClassRef or one of its ancestors.
void mvAddClassMembersXML(TmvScript* script, TClass classRef, TmvXMLItem* r);

// How a class member is listed: "property Name: Type", a method's
// declaration ("index property ..." for an indexed property), "event Name".
AnsiString mvMemberText(const TmvCustomVariable& member);

// "line:column" as a point (Y the line, X the column); "" gives (0, 0).
// EConvertError for a text that is not two numbers around a colon.
TPoint mvPosToPoint(const AnsiString& text);
