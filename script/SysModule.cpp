/*
 * Fills a script with its basic vocabulary while the module object is being constructed. Several
 * type names share one internal kind, so Byte and Integer are both fvtInt, and TDateTime is an
 * fvtFloat like Double. The built-in functions are declared last, after the type names used in
 * their declarations.
 */
#include "script/SysModule.h"

#include "script/Script.h"
#include "script/SysFunctions.h"

TmvSysFunctions::TmvSysFunctions(TmvScript* script) : TmvRTTIModule(script) {
  for (const char* name :
       {"Byte", "Word", "Integer", "Longint", "Cardinal", "TColor", "TAlphaColor"})
    script->DeclareType(name, fvtInt);
  script->DeclareType("Boolean", fvtBool);
  for (const char* name :
       {"Real", "Single", "Double", "Extended", "Currency", "TDate", "TTime", "TDateTime"})
    script->DeclareType(name, fvtFloat);
  script->DeclareType("Char", fvtChar);
  script->DeclareType("String", fvtString);
  script->DeclareType("Variant", fvtVariant);
  script->DeclareType("Pointer", fvtVariant);
  script->DeclareType("Array", fvtArray);
  script->DeclareType("Constructor", fvtConstructor);
  script->DeclareType("Int64", fvtInt64);
  script->DeclareConst("True", "Boolean", true);
  script->DeclareConst("False", "Boolean", false);
  // nil is the number 0 held in a Variant, whereas Null below is the variant Null value.
  script->DeclareConst("nil", "Variant", 0);
  script->DeclareConst("Null", "Variant", Null());
  script->AddItem("__StringHelper", std::make_unique<TmvStringHelper>());
  script->AddItem("ExceptionClassName", MakeVariable("ExceptionClassName", "String", fvtString));
  script->AddItem("ExceptionMessage", MakeVariable("ExceptionMessage", "String", fvtString));
  mvDeclareSysFunctions(script);
}
