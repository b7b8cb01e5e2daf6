// Services shared by the compiler and the host registrations: declaration
// texts of host functions, type names, and literal values.
#pragma once

#include <memory>

#include "platform/runtime/Variants.h"
#include "script/Items.h"

class TmvScript;

// Reads a declaration such as "function Copy(s: String; from, count:
// Integer): String" or "macrofunction SUM(Expr: Variant; Band: Variant = 0)":
// an item with the name, the result type and one TmvParamItem child per
// parameter (a default makes the last name of its group optional).
std::unique_ptr<TmvCustomVariable> mvParseDeclaration(const AnsiString& text, TmvScript* script);

// The type code of the item named TypeName visible from Script; fvtClass
// when there is none.
TmvVarType mvGetTypeCode(const AnsiString& typeName, TmvScript* script);

// True when both names are registered classes and ClassName is
// AncestorName or descends from it.
bool mvIsDescendant(const AnsiString& ancestorName, const AnsiString& className,
                    const TmvScript* script);

// A literal's text as the tokenizer returns it: '' -> Null, 'text' -> the
// text, an integer (decimal or "$" hex) -> Integer or Int64, otherwise a
// number with "." as its decimal point. EConvertError for anything else.
void mvParseConstant(const AnsiString& text, Variant& value);
