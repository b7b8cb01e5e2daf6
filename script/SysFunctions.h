// The functions every script may call without declaring them: conversions,
// formatting, dates, strings, maths and the rest, with the variant type
// codes as constants.
#pragma once

class TmvScript;

// Declares the built-in functions and the var* constants into the script.
void mvDeclareSysFunctions(TmvScript* script);
