// Late-bound automation calls: when a name chain goes on after a value that
// holds an automation object, each further member name becomes a helper
// that calls the member by name at run time through the object's dispatch
// interface.
#pragma once

#include <functional>
#include <memory>

#include "platform/runtime/OleAuto.h"
#include "script/Designators.h"
#include "script/Items.h"
#include "script/ScriptXml.h"

class TmvScript;

// At most this many arguments fit one automation call.
inline constexpr Integer kMaxOleArguments = 64;

// One member name of an automation chain. The parameters are the arguments
// written after the name; ParentValue is the object the member belongs to.
class TmvOLEHelper : public TmvCustomHelper {
  RUNTIME_CLASS(TmvOLEHelper, TmvCustomHelper)
 public:
  explicit TmvOLEHelper(const AnsiString& name);

  // Calls the member as a method or reads it as a property; with
  // ResultWanted off (the step ends a call statement) it is called as a
  // method only and gives Null.
  Variant GetValue() override;
  // Writes the member as a property, the arguments first, Value last.
  void SetValue(const Variant& value) override;

  // A parameter for one more argument.
  void AddArgument();

 private:
  // The values of the parameters, in the order they were written.
  std::vector<Variant> ArgumentValues() const;
  void Call(Word flags, std::vector<Variant>& arguments, Variant* result);
};

// True when the value (also one held by reference) is an automation object.
bool mvIsAutomationObject(const Variant& value);

// Turns the rest of a chain into automation steps: from child From of the
// designator element on, each name other than "[" becomes a step with a new
// TmvOLEHelper (owned by the script), and each expression an argument of
// the last step, built with BuildExpression.
void mvBuildOLEChain(
    TmvDesignator& designator, TmvXMLItem* element, Integer from, TmvScript* script,
    const std::function<std::unique_ptr<TmvExpression>(TmvXMLItem*)>& buildExpression);

// A new object of the class registered under ClassName, kept alive by the
// outermost script above Program until that script is cleared or freed.
Variant mvCreateOleObject(TmvScript* program, const AnsiString& className);
