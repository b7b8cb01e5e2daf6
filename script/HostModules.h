// The adapter modules for the host program's classes, and what their
// callbacks share: registering them in the module list in their fixed
// order, reading arguments, checking the object a member is called on, and
// creating the object a constructor call names.
#pragma once

#include <functional>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/TypInfo.h"
#include "script/Items.h"
#include "script/Script.h"

// Adds the classes, graphics, forms, dialogs and ini-file modules to the
// module list after the system module, in that order; modules already in the
// list are not added again. Scripts made afterwards receive them from AddRTTI.
void mvRegisterHostModules();
// Takes those modules out of the list again.
void mvUnregisterHostModules();

namespace mv_adapters {

// A member's body: the object it is called on (nil for a constructor or a
// class-level call) and the calling helper with the arguments.
using TMemberBody = std::function<Variant(TObject* self, TmvMethodHelper* call)>;
using TGetBody = std::function<Variant(TObject* self)>;
using TSetBody = std::function<void(TObject* self, const Variant& value)>;

// Declares a method, constructor or property whose callback starts from the
// result 0 and runs the body.
void Method(TmvClassVariable* cls, const AnsiString& declaration, TMemberBody body);
void Constructor(TmvClassVariable* cls, const AnsiString& declaration, TMemberBody body);
void Property(TmvClassVariable* cls, const AnsiString& name, const AnsiString& typeName,
              TGetBody get, TSetBody set = nullptr);
// An indexed property: the body gets the indices, then (for .SET) the value.
void IndexedProperty(TmvClassVariable* cls, const AnsiString& name, const AnsiString& paramTypes,
                     const AnsiString& typeName, TMemberBody get, TMemberBody set,
                     bool isDefault = false);

// Arguments by position, converted by the value model.
Integer IntArg(TmvMethodHelper* call, Integer index);
AnsiString StrArg(TmvMethodHelper* call, Integer index);
bool BoolArg(TmvMethodHelper* call, Integer index);
double FloatArg(TmvMethodHelper* call, Integer index);
TObject* ObjectArg(TmvMethodHelper* call, Integer index);

// The object as a T; a nil object or one of another class raises an
// exception instead of reaching the host.
[[noreturn]] void NoObject(const char* className);
[[noreturn]] void WrongObject(const TObject* object, const char* className);
template <class T>
T* As(TObject* object) {
  if (!object)
    NoObject(T::StaticClass()->Name);
  auto* typed = dynamic_cast<T*>(object);
  if (!typed)
    WrongObject(object, T::StaticClass()->Name);
  return typed;
}
// The same for an argument, where nil is allowed.
template <class T>
T* AsOrNil(TObject* object) {
  return object ? As<T>(object) : nullptr;
}

// The class that the script named in a constructor call (TStringList in
// "TStringList.Create"), or Declaring when the call names none.
TClass NamedClass(TmvMethodHelper* call, TClass declaring);
// The object of a registered class, made by its own constructor; the
// runtime's error when the class cannot be created (an abstract class).
TObject* CreateNamed(TClass named, TComponent* owner = nullptr);

// Makes the classes creatable by name through the runtime's class registry,
// once per process.
template <class... T>
void RegisterCreatable() {
  [[maybe_unused]] static const bool registered = (RegisterClasses<T...>(), true);
}

// Integer constants declared in the order of a table.
struct TIntConst {
  const char* Name;
  Integer Value;
};
template <std::size_t N>
void DeclareConsts(TmvScript* script, const TIntConst (&table)[N]) {
  for (const TIntConst& c : table)
    script->DeclareConst(c.Name, "Integer", c.Value);
}

// A set value for the host, from the integer whose bit n stands for the
// n-th member.
template <class TSetType>
TSetType SetOf(Integer bits) {
  using Bits = std::remove_cvref_t<decltype(std::declval<TSetType>().Bits())>;
  return TSetType::FromBits(Bits(static_cast<unsigned long long>(static_cast<Cardinal>(bits))));
}

}  // namespace mv_adapters
