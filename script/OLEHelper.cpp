/*
 * Lets scripts use members of automation objects that are known only by name until the chain runs.
 * While compiling, mvBuildOLEChain makes one helper per member and hangs the argument expressions
 * on its designator step. At run time the helper needs its parent value and parameters set first;
 * reads and writes then both end in Call, which resolves the name, invokes the member and turns a
 * failure code into an exception. Objects created by a script are held by an item of its outermost
 * program.
 */
#include "script/OLEHelper.h"

#include <algorithm>

#include "platform/runtime/CodePages.h"
#include "script/Script.h"
#include "script/ScriptMessages.h"

namespace {

// The automation object of a value, also one held by reference. Anything
// else, Empty included, raises the variant conversion error: no call is
// ever made through a missing object.
IDispatch* DispatchOf(const Variant& value) {
  // A by-reference value stores the address of the interface pointer, hence the extra dereference.
  // Either way the pointer returned carries no reference of its own; Call takes one.
  if (VarType(value) == (varDispatch | varByRef))
    return *static_cast<IDispatch* const*>(value.VPointer());
  return static_cast<IDispatch*>(VarAsType(value, varDispatch).VPointer());
}

// Info is null when the failure came before Invoke, as then no member has filled in any details.
[[noreturn]] void RaiseOleError(HRESULT code, const AnsiString& member, const TExcepInfo* info) {
  AnsiString message =
      "OLE error " + IntToHex(code, 8) + ": " + member + ": " + AutomationErrorText(code);
  if (info) {
    const std::pair<const char*, const WideString*> details[] = {
        {"Source        ::  ", &info->Source},
        {"Description ::  ", &info->Description},
        {"Help File     ::  ", &info->HelpFile},
    };
    for (const auto& [label, text] : details)
      if (!text->empty())
        message += "\r\n" + AnsiString(label) + WideToAnsi(*text);
  }
  throw Exception(message);
}

// Keeps an object that a script created alive as long as the script's items.
class TmvOLEObjectItem : public TmvCustomVariable {
  RUNTIME_CLASS(TmvOLEObjectItem, TmvCustomVariable)
 public:
  explicit TmvOLEObjectItem(TDispatchPtr object)
      : TmvCustomVariable(AnsiString(), "Variant", fvtVariant), Object(std::move(object)) {}

  TDispatchPtr Object;
};

}  // namespace

TmvOLEHelper::TmvOLEHelper(const AnsiString& name)
    : TmvCustomHelper(name, AnsiString(), fvtVariant) {}

void TmvOLEHelper::AddArgument() {
  Add(std::make_unique<TmvParamItem>("p" + IntToStr(GetCount()), false, false, "Variant",
                                     fvtVariant));
}

// Returns copies in script order, so Call can reverse them without disturbing the parameters.
std::vector<Variant> TmvOLEHelper::ArgumentValues() const {
  std::vector<Variant> values;
  values.reserve(Children.size());
  for (const auto& child : Children)
    values.push_back(static_cast<TmvCustomVariable*>(child.get())->Value);
  return values;
}

Variant TmvOLEHelper::GetValue() {
  std::vector<Variant> arguments = ArgumentValues();
  // A call whose result is dropped goes out as a plain method call. When a result is wanted both
  // flags are passed, because the script's syntax does not tell a property from a method without
  // arguments.
  if (!ResultWanted) {
    Call(DISPATCH_METHOD, arguments, nullptr);
    return Null();
  }
  Variant result;
  Call(DISPATCH_METHOD | DISPATCH_PROPERTYGET, arguments, &result);
  return result;
}

void TmvOLEHelper::SetValue(const Variant& value) {
  std::vector<Variant> arguments = ArgumentValues();
  // The new value goes last so that the reversal in Call brings it to the front: indexes 2, 3 and
  // value 7 become 7, 3, 2.
  arguments.push_back(value);
  Call(DISPATCH_PROPERTYPUT, arguments, nullptr);
}

void TmvOLEHelper::Call(Word flags, std::vector<Variant>& arguments, Variant* result) {
  IDispatch* object = DispatchOf(ParentValue);
  if (!object)
    RaiseOleError(E_POINTER, Name, nullptr);
  // In an assignment the new value counts towards this limit too.
  if (static_cast<Integer>(arguments.size()) > kMaxOleArguments)
    RaiseOleError(DISP_E_BADPARAMCOUNT, Name, nullptr);
  // The call holds its own reference: the member may make the last other
  // holder let go of the object while it runs.
  const TDispatchPtr hold(object);
  const WideString name = AnsiToWide(Name);
  TDispID id = 0;
  HRESULT code = object->GetIDsOfNames(TGUID(), &name, 1, LOCALE_USER_DEFAULT, &id);
  if (code != S_OK)
    RaiseOleError(code, Name, nullptr);
  // Automation takes its arguments from last to first.
  std::reverse(arguments.begin(), arguments.end());
  const TDispID putId = DISPID_PROPERTYPUT;
  TDispParams params;
  params.Args = arguments.data();
  params.ArgCount = static_cast<Integer>(arguments.size());
  // A property write must name its new value with DISPID_PROPERTYPUT; the one named argument
  // labels the first entry, where the reversal put it.
  if (flags == DISPATCH_PROPERTYPUT) {
    params.NamedArgs = &putId;
    params.NamedArgCount = 1;
  }
  TExcepInfo info;
  code = object->Invoke(id, TGUID(), 0, flags, params, result, &info);
  if (code != S_OK)
    RaiseOleError(code, Name, &info);
}

// Tests the type only, so a nil object passes here and is refused in Call.
bool mvIsAutomationObject(const Variant& value) {
  return (VarType(value) & ~varByRef) == varDispatch ||
         (VarType(value) == (varVariant | varByRef) &&
          VarType(VarDereference(value)) == varDispatch);
}

void mvBuildOLEChain(
    TmvDesignator& designator, TmvXMLItem* element, Integer from, TmvScript* script,
    const std::function<std::unique_ptr<TmvExpression>(TmvXMLItem*)>& buildExpression) {
  TmvOLEHelper* last = nullptr;
  for (Integer i = from; i < element->Count(); ++i) {
    TmvXMLItem* child = element->Items(i);
    const AnsiString kind = AnsiLowerCase(child->Name);
    // A "[" node makes no step, so the expressions after it go to the member before it: Cells,
    // "[", expr, expr, Value give two steps, the first with two arguments.
    if (kind == "node" && child->Prop("text") != "[") {
      last = static_cast<TmvOLEHelper*>(
          script->AddItem(AnsiString(), std::make_unique<TmvOLEHelper>(child->Prop("text"))));
      designator.AddStep(last, child->Prop("pos"));
    } else if (kind == "expr") {
      // An index straight after the object names no member.
      if (!last)
        throw Exception(SArrayRequired);
      // The parameter and its expression are added together, which keeps the helper's parameters
      // and the step's expressions equal in number and order.
      last->AddArgument();
      designator.GetItem(designator.GetCount() - 1)->Add(buildExpression(child));
    }
  }
}

Variant mvCreateOleObject(TmvScript* program, const AnsiString& className) {
  if (!program)
    throw Exception("CreateOleObject вызвана вне сценария"_a);
  // A routine has its own nested program; climbing to the outermost one ties the object to the
  // whole script.
  TmvScript* root = program;
  while (root->ParentScript)
    root = root->ParentScript;
  auto keeper = std::make_unique<TmvOLEObjectItem>(CreateOleObject(className));
  // Taken before the move below, which leaves keeper empty.
  const Variant object = keeper->Object.AsVariant();
  root->AddItem(AnsiString(), std::move(keeper));
  return object;
}
