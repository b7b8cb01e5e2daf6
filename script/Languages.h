// The registered script languages: a process-wide list of "Name=Grammar"
// entries, filled at start-up with the four grammars that the program
// carries (script/grammars/, embedded as resources).
#pragma once

#include "platform/runtime/Strings.h"

// Replaces the grammar of a registered name in place, or appends the name.
void mvRegisterLanguage(const AnsiString& name, const AnsiString& grammar);
// The grammar of a name (ignoring case); Exception SLangNotFound otherwise.
AnsiString mvGetLanguageGrammar(const AnsiString& name);
// The names in registration order, leaving out those that begin with '@'.
void mvGetLanguageNames(TStrings* list);
