/*
 * Puts the five host modules into the list of script modules and takes them out again, and
 * supplies the helpers their declarations and callbacks are built from. The declaring helpers wrap
 * a body that takes only the object and the call into the longer callback the class variable
 * expects, dropping the class and, except for indexed properties, the member name. The argument
 * readers and the class and object helpers serve such bodies when a script calls a member.
 */
#include "script/HostModules.h"

#include <algorithm>

#include "platform/runtime/Collections.h"
#include "platform/runtime/SysUtils.h"
#include "platform/runtime/TypInfo.h"
#include "script/ClassesRTTI.h"
#include "script/DialogsRTTI.h"
#include "script/FormsRTTI.h"
#include "script/GraphicsRTTI.h"
#include "script/IniRTTI.h"
#include "script/Script.h"

namespace {

// The host modules in the order scripts receive them (the report classes
// module, when linked, goes between forms and dialogs).
TmvRTTIModuleList HostModules() {
  return {mvModuleClass<mv_iclassesrtti::TFunctions>(),
          mvModuleClass<mv_igraphicsrtti::TFunctions>(), mvModuleClass<mv_iformsrtti::TFunctions>(),
          mvModuleClass<mv_idialogsrtti::TFunctions>(), mvModuleClass<mv_iinirtti::TFunctions>()};
}

}  // namespace

void mvRegisterHostModules() {
  TmvRTTIModuleList* modules = mvGetRTTIModules();
  if (!modules)
    return;
  // Each module goes right after the one before it in the fixed order, or
  // after the system module for the first.
  auto position = modules->begin() + std::min<std::ptrdiff_t>(1, std::ssize(*modules));
  // With only the system module listed, position starts at index 1 and the five modules land at 1
  // to 5. A module that is already listed keeps its place, and the next one goes right behind it.
  for (const TmvRTTIModuleClass& module : HostModules()) {
    auto listed = std::find_if(modules->begin(), modules->end(), [&](const TmvRTTIModuleClass& m) {
      return m.Class == module.Class;
    });
    if (listed == modules->end())
      listed = modules->insert(position, module);
    // Taken anew from listed each time, because an insertion may invalidate the iterator held
    // before it.
    position = listed + 1;
  }
}

void mvUnregisterHostModules() {
  for (const TmvRTTIModuleClass& module : HostModules())
    mvUnregisterRTTIModule(module.Class);
}

namespace mv_adapters {

void Method(TmvClassVariable* cls, const AnsiString& declaration, TMemberBody body) {
  cls->DeclareMethod(declaration,
                     [body = std::move(body)](TObject* self, TClass, const AnsiString&,
                                              TmvMethodHelper* call) -> Variant {
                       Variant result = body(self, call);
                       // A body that has nothing to return hands back an empty Variant, and the
                       // caller gets 0 for it. Constructor does no such replacement: its body must
                       // return the new object itself.
                       return VarIsEmpty(result) ? Variant(0) : result;
                     });
}

void Constructor(TmvClassVariable* cls, const AnsiString& declaration, TMemberBody body) {
  cls->DeclareConstructor(
      declaration, [body = std::move(body)](TObject* self, TClass, const AnsiString&,
                                            TmvMethodHelper* call) { return body(self, call); });
}

void Property(TmvClassVariable* cls, const AnsiString& name, const AnsiString& typeName,
              TGetBody get, TSetBody set) {
  // Without a set body the setter stays empty. Wrapping the empty function instead would give a
  // callback that throws std::bad_function_call when used.
  TmvSetPropEvent setter;
  if (set)
    setter = [set = std::move(set)](TObject* self, TClass, const AnsiString&,
                                    const Variant& value) { set(self, value); };
  cls->DeclareProperty(
      name, typeName,
      [get = std::move(get)](TObject* self, TClass, const AnsiString&) { return get(self); },
      setter);
}

void IndexedProperty(TmvClassVariable* cls, const AnsiString& name, const AnsiString& paramTypes,
                     const AnsiString& typeName, TMemberBody get, TMemberBody set, bool isDefault) {
  // Must be read before set is moved into the callback below, since a moved-from function no
  // longer tells whether there was a body.
  const bool readOnly = !set;
  // One callback serves reading and writing, told apart by the member name: for "Items" a write
  // arrives as "ITEMS.SET". The comparison is exact, so the name is put in upper case here.
  const AnsiString setName = UpperCase(name) + ".SET";
  TmvCallEvent callback = [get = std::move(get), set = std::move(set), setName](
                              TObject* self, TClass, const AnsiString& member,
                              TmvMethodHelper* call) -> Variant {
    if (member == setName) {
      if (set)
        set(self, call);
      return 0;
    }
    return get(self, call);
  };
  if (isDefault)
    cls->DeclareDefaultProperty(name, paramTypes, typeName, callback, readOnly);
  else
    cls->DeclareIndexedProperty(name, paramTypes, typeName, callback, readOnly);
}

Integer IntArg(TmvMethodHelper* call, Integer index) {
  return static_cast<Integer>(call->ArgValue(index));
}

AnsiString StrArg(TmvMethodHelper* call, Integer index) {
  return VarToStr(call->ArgValue(index));
}

bool BoolArg(TmvMethodHelper* call, Integer index) {
  return static_cast<bool>(call->ArgValue(index));
}

double FloatArg(TmvMethodHelper* call, Integer index) {
  return static_cast<double>(call->ArgValue(index));
}

TObject* ObjectArg(TmvMethodHelper* call, Integer index) {
  return mvVariantToObject(call->ArgValue(index));
}

void NoObject(const char* className) {
  throw Exception("Объект класса "_a + className + " не задан"_a);
}

void WrongObject(const TObject* object, const char* className) {
  throw EInvalidCast("Объект класса "_a + object->ClassName() + " не является объектом класса "_a +
                     className);
}

TClass NamedClass(TmvMethodHelper* call, TClass declaring) {
  // A call without a class variable as its parent, or one that names a class outside the declaring
  // class's line of descent, falls back to the declaring class.
  if (auto* named = dynamic_cast<TmvClassVariable*>(call->ParentRef);
      named && named->ClassRef->InheritsFrom(declaring))
    return named->ClassRef;
  return declaring;
}

TObject* CreateNamed(TClass named, TComponent* owner) {
  // A collection needs the class of its items, which a script cannot name:
  // it holds plain items.
  if (named == TCollection::StaticClass())
    return new TCollection(CollectionItemClass<TCollectionItem>());
  return CreateObject(named, owner);
}

}  // namespace mv_adapters
