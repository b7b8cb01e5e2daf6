// Services shared by the compiler and the host registrations: literal
// values of the intermediate program and of declaration defaults.
#pragma once

#include "platform/runtime/Variants.h"

// A literal's text as the tokenizer returns it: '' -> Null, 'text' -> the
// text, an integer (decimal or "$" hex) -> Integer or Int64, otherwise a
// number with "." as its decimal point. EConvertError for anything else.
void mvParseConstant(const AnsiString& text, Variant& value);
