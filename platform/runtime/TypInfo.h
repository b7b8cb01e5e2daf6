// Published-property information and the class registry.
//
// Every class describes its published properties once, in its .cpp file:
//
//   [[maybe_unused]] const bool kTFooProperties = RegisterProperties<TFoo>(
//       Property("Caption", &TFoo::Caption, &TFoo::SetCaption),
//       Property("Align", &TFoo::Align, &TFoo::SetAlign).Default(alNone),
//       Property("Color", &TFoo::Color, &TFoo::SetColor).TypeName("TColor"),
//       Property("Count", &TFoo::Count),                    // read-only
//       Property("OnClick", &TFoo::OnClick, &TFoo::OnClick)  // a field
//           .Stored(&TFoo::IsOnClickStored));
//
// A getter is a const member function or a data member; a setter is a member
// function taking the value or a data member. The property's kind and type
// come from the C++ type of the value: integers, bool, char, floating types,
// AnsiString, WideString, Variant, pointers to TObject descendants, and the
// enumerations, sets and event types declared with RUNTIME_ENUM_TYPE,
// RUNTIME_SET_TYPE and RUNTIME_METHOD_TYPE below.
//
// Put the registration in the .cpp file that defines the class's other
// members: a static library leaves out an object file that nothing refers
// to, and its registration with it. Types that C++ cannot tell apart get
// their name with TypeName: TDateTime is a double, TColor an Integer.
//
// A class's list holds its parents' properties first, then its own, in the
// order of registration; a class that registers a property of the same name
// again replaces the inherited one in place. The report serializer, the
// script adapters and the object inspector all read this one registry.
#pragma once

#include <any>
#include <bitset>
#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/runtime/Classes.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Sets.h"
#include "platform/runtime/System.h"
#include "platform/runtime/Variants.h"

RUNTIME_EXCEPTION(EPropertyConvertError, Exception)

enum class TTypeKind {
  tkUnknown,
  tkInteger,
  tkChar,
  tkEnumeration,
  tkFloat,
  tkString,
  tkSet,
  tkClass,
  tkMethod,
  tkWChar,
  tkLString,
  tkWString,
  tkVariant,
  tkArray,
  tkRecord,
  tkInterface,
  tkInt64,
  tkDynArray
};
using enum TTypeKind;
using TTypeKinds = TSet<TTypeKind>;

// Every kind; every kind but events; events only.
const TTypeKinds& tkAny();
const TTypeKinds& tkProperties();
const TTypeKinds& tkMethods();

namespace runtime_detail {

template <typename T>
struct IsTSet : std::false_type {};
template <typename E, std::size_t N>
struct IsTSet<TSet<E, N>> : std::true_type {};

template <typename E>
constexpr bool IsOrdinalSequence(std::initializer_list<E> values) {
  Int64 expected = 0;
  for (E v : values)
    if (static_cast<Int64>(v) != expected++)
      return false;
  return true;
}

template <typename T>
Int64 OrdOf(const T& value) {
  if constexpr (IsTSet<T>::value)
    return static_cast<Int64>(value.Bits().to_ullong());
  else if constexpr (std::is_same_v<T, char>)
    return static_cast<unsigned char>(value);
  else
    return static_cast<Int64>(value);
}

template <typename T>
T FromOrd(Int64 value) {
  if constexpr (IsTSet<T>::value) {
    using Bits = std::remove_cvref_t<decltype(std::declval<T>().Bits())>;
    return T::FromBits(Bits(static_cast<unsigned long long>(value)));
  } else if constexpr (std::is_same_v<T, bool>) {
    return value != 0;
  } else {
    return static_cast<T>(value);
  }
}

template <typename T>
constexpr bool IsObjectPointer =
    std::is_pointer_v<T>&& std::is_base_of_v<TObject, std::remove_pointer_t<T>>;

}  // namespace runtime_detail

// What the runtime knows of a type. Each type has exactly one TTypeInfo, so
// two properties are of the same type when their PropType pointers are equal.
struct TTypeInfo {
  TTypeKind Kind = tkUnknown;
  AnsiString Name;
  // Ordinal kinds: the range of values.
  Int64 MinValue = 0;
  Int64 MaxValue = 0;
  // tkEnumeration: the member names, by ordinal.
  std::vector<AnsiString> EnumNames;
  // tkSet: the enumeration of the members.
  const TTypeInfo* CompType = nullptr;
  // tkClass: the class.
  TClass ClassType = nullptr;
  // A named alias (TColor for Integer) points at the type it renames.
  const TTypeInfo* BaseType = nullptr;
};
using PTypeInfo = const TTypeInfo*;

// The value of a property on its way in or out of an object; which
// alternative a kind uses is fixed (ordinal kinds Int64, tkFloat Extended,
// tkLString AnsiString, tkWString WideString, tkVariant Variant, tkClass
// TObject*, tkMethod std::any holding the event's std::function).
using TPropValue =
    std::variant<Int64, Extended, AnsiString, WideString, Variant, TObject*, std::any>;

struct TPropInfo {
  AnsiString Name;
  PTypeInfo PropType = nullptr;
  // The class that registered the property.
  TClass ClassType = nullptr;
  // Ordinal kinds: the declared default. A property without one is always
  // stored.
  bool HasDefault = false;
  Int64 DefaultValue = 0;
  std::function<TPropValue(const TObject*)> Getter;
  // Empty for a read-only property.
  std::function<void(TObject*, const TPropValue&)> Setter;
  // Empty: always stored.
  std::function<bool(const TObject*)> StoredProc;

  TTypeKind Kind() const { return PropType->Kind; }
  bool IsReadable() const { return static_cast<bool>(Getter); }
  bool IsWritable() const { return static_cast<bool>(Setter); }

  // Registration modifiers, chained after Property(...).
  template <typename T>
  TPropInfo&& Default(T value) && {
    HasDefault = true;
    DefaultValue = runtime_detail::OrdOf(value);
    return std::move(*this);
  }
  TPropInfo&& Stored(bool stored) &&;
  template <typename C>
  TPropInfo&& Stored(bool (C::*predicate)() const) && {
    StoredProc = [predicate](const TObject* obj) {
      return (static_cast<const C*>(obj)->*predicate)();
    };
    return std::move(*this);
  }
  // Gives the property a named alias of its type ("TColor", "TDateTime",
  // "TComponentName"...).
  TPropInfo&& TypeName(const AnsiString& name) &&;
  // Gives the property another type of the same value kind.
  TPropInfo&& Type(PTypeInfo type) &&;
};
using PPropInfo = const TPropInfo*;
using TPropList = std::vector<PPropInfo>;

// ---------------------------------------------------------------------------
// Type information

namespace runtime_detail {

PTypeInfo BooleanType();
PTypeInfo IntegerType(const char* name, TTypeKind kind, Int64 min, Int64 max);
PTypeInfo SimpleType(const char* name, TTypeKind kind);
TTypeInfo MakeEnumType(const char* name, const char* commaNames, std::size_t count);
TTypeInfo MakeSetType(const char* name, PTypeInfo compType);
TTypeInfo MakeMethodType(const char* name);

}  // namespace runtime_detail

// The interned type information of a class.
PTypeInfo ClassTypeInfo(TClass cls);
// The interned alias `name` of `base` (the same name always gives the same
// TTypeInfo; an alias of another kind under a used name raises EPropertyError).
PTypeInfo AliasTypeInfo(PTypeInfo base, const AnsiString& name);
// The type an alias stands for (the type itself when it is none).
PTypeInfo RootType(PTypeInfo type);

// The type information of a C++ value type.
template <typename T>
PTypeInfo TypeInfo() {
  using namespace runtime_detail;
  using V = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<V, bool>)
    return BooleanType();
  else if constexpr (std::is_same_v<V, char>)
    return IntegerType("Char", tkChar, 0, 255);
  else if constexpr (std::is_same_v<V, char16_t>)
    return IntegerType("WideChar", tkWChar, 0, 65535);
  else if constexpr (std::is_same_v<V, signed char>)
    return IntegerType("ShortInt", tkInteger, -128, 127);
  else if constexpr (std::is_same_v<V, unsigned char>)
    return IntegerType("Byte", tkInteger, 0, 255);
  else if constexpr (std::is_same_v<V, short>)
    return IntegerType("SmallInt", tkInteger, -32768, 32767);
  else if constexpr (std::is_same_v<V, unsigned short>)
    return IntegerType("Word", tkInteger, 0, 65535);
  else if constexpr (std::is_same_v<V, int>)
    return IntegerType("Integer", tkInteger, INT32_MIN, INT32_MAX);
  else if constexpr (std::is_same_v<V, unsigned>)
    return IntegerType("Cardinal", tkInteger, 0, UINT32_MAX);
  else if constexpr (std::is_integral_v<V> && std::is_signed_v<V>)
    return IntegerType("Int64", tkInt64, INT64_MIN, INT64_MAX);
  else if constexpr (std::is_integral_v<V>)
    return IntegerType("UInt64", tkInt64, 0, INT64_MAX);
  else if constexpr (std::is_same_v<V, float>)
    return SimpleType("Single", tkFloat);
  else if constexpr (std::is_same_v<V, double>)
    return SimpleType("Double", tkFloat);
  else if constexpr (std::is_same_v<V, long double>)
    return SimpleType("Extended", tkFloat);
  else if constexpr (std::is_same_v<V, AnsiString>)
    return SimpleType("String", tkLString);
  else if constexpr (std::is_same_v<V, WideString>)
    return SimpleType("WideString", tkWString);
  else if constexpr (std::is_same_v<V, Variant>)
    return SimpleType("Variant", tkVariant);
  else if constexpr (IsObjectPointer<V>)
    return ClassTypeInfo(std::remove_pointer_t<V>::StaticClass());
  // Enumerations, sets and events: see the RUNTIME_*_TYPE macros.
  else
    return TypeInfoOf(static_cast<V*>(nullptr));
}

// Declares the type information of an enumeration, its members listed in
// ordinal order (checked at compile time):
//   enum class TAlign { alNone, alTop, alBottom };
//   RUNTIME_ENUM_TYPE(TAlign, alNone, alTop, alBottom)
// Put it in the same namespace as the enumeration.
#define RUNTIME_ENUM_TYPE(Enum, ...)                                           \
  inline const TTypeInfo* TypeInfoOf(Enum*) {                                  \
    using enum Enum;                                                           \
    static_assert(runtime_detail::IsOrdinalSequence<Enum>({__VA_ARGS__}),      \
                  "list the members of " #Enum " in ordinal order");           \
    static const TTypeInfo info = runtime_detail::MakeEnumType(                \
        #Enum, #__VA_ARGS__, std::initializer_list<Enum>{__VA_ARGS__}.size()); \
    return &info;                                                              \
  }

// Declares the type information of a set type of a declared enumeration:
//   using TFontStyles = TSet<TFontStyle>;
//   RUNTIME_SET_TYPE(TFontStyles, TFontStyle)
#define RUNTIME_SET_TYPE(SetType, Enum)                                                    \
  inline const TTypeInfo* TypeInfoOf(SetType*) {                                           \
    static const TTypeInfo info = runtime_detail::MakeSetType(#SetType, TypeInfo<Enum>()); \
    return &info;                                                                          \
  }

// Declares the type information of an event type (a std::function alias):
//   RUNTIME_METHOD_TYPE(TNotifyEvent)
// Two event types of one signature share a C++ type; give the second one its
// name with Property(...).TypeName("...").
#define RUNTIME_METHOD_TYPE(EventType)                                        \
  inline const TTypeInfo* TypeInfoOf(EventType*) {                            \
    static const TTypeInfo info = runtime_detail::MakeMethodType(#EventType); \
    return &info;                                                             \
  }

RUNTIME_METHOD_TYPE(TNotifyEvent)

// The member name of an enumeration value (empty outside the range).
AnsiString GetEnumName(PTypeInfo type, Int64 value);
// The ordinal of a member name, ignoring ASCII case; -1 when none.
Integer GetEnumValue(PTypeInfo type, const AnsiString& name);
// "[fsBold,fsItalic]" (or without the brackets) for the set value `value`.
AnsiString SetToString(PTypeInfo setType, Int64 value, bool brackets = false);
// The set value of "[a, b]" or "a,b"; an unknown member raises
// EPropertyConvertError.
Int64 StringToSet(PTypeInfo setType, const AnsiString& value);

// ---------------------------------------------------------------------------
// Registering properties

namespace runtime_detail {

template <typename M>
struct MemberClass;
template <typename C, typename X>
struct MemberClass<X C::*> {
  using type = C;
};

template <typename T>
TPropValue ToPropValue(const T& value) {
  if constexpr (std::is_arithmetic_v<T> && !std::is_floating_point_v<T>)
    return OrdOf(value);
  else if constexpr (std::is_enum_v<T> || IsTSet<T>::value)
    return OrdOf(value);
  else if constexpr (std::is_floating_point_v<T>)
    return static_cast<Extended>(value);
  else if constexpr (IsObjectPointer<T>)
    return static_cast<TObject*>(value);
  else if constexpr (std::is_same_v<T, AnsiString> || std::is_same_v<T, WideString> ||
                     std::is_same_v<T, Variant>)
    return value;
  else  // an event: an empty handler travels as an empty std::any
    return value ? std::any(value) : std::any();
}

[[noreturn]] void InvalidPropertyValue();

template <typename T>
T FromPropValue(const TPropValue& value) {
  if constexpr (std::is_arithmetic_v<T> && !std::is_floating_point_v<T>)
    return FromOrd<T>(std::get<Int64>(value));
  else if constexpr (std::is_enum_v<T> || IsTSet<T>::value)
    return FromOrd<T>(std::get<Int64>(value));
  else if constexpr (std::is_floating_point_v<T>)
    return static_cast<T>(std::get<Extended>(value));
  else if constexpr (IsObjectPointer<T>) {
    TObject* obj = std::get<TObject*>(value);
    if (!obj)
      return nullptr;
    auto* typed = dynamic_cast<T>(obj);
    if (!typed)
      InvalidPropertyValue();
    return typed;
  } else if constexpr (std::is_same_v<T, AnsiString> || std::is_same_v<T, WideString> ||
                       std::is_same_v<T, Variant>) {
    return std::get<T>(value);
  } else {
    const std::any& any = std::get<std::any>(value);
    if (!any.has_value())
      return T();
    const T* handler = std::any_cast<T>(&any);
    if (!handler)
      InvalidPropertyValue();
    return *handler;
  }
}

template <typename Getter>
using PropValueType =
    std::remove_cvref_t<std::invoke_result_t<Getter, const typename MemberClass<Getter>::type&>>;

template <typename Getter>
TPropInfo MakeReadOnlyProperty(const AnsiString& name, Getter getter) {
  using C = typename MemberClass<Getter>::type;
  static_assert(std::is_base_of_v<TObject, C>, "a property belongs to a TObject descendant");
  static_assert(std::is_invocable_v<Getter, const C&>,
                "a getter is a const member function or a data member");
  using T = PropValueType<Getter>;
  TPropInfo info;
  info.Name = name;
  info.PropType = TypeInfo<T>();
  info.Getter = [getter](const TObject* obj) -> TPropValue {
    return ToPropValue<T>(std::invoke(getter, *static_cast<const C*>(obj)));
  };
  return info;
}

}  // namespace runtime_detail

// A read-only property.
template <typename Getter>
TPropInfo Property(const AnsiString& name, Getter getter) {
  return runtime_detail::MakeReadOnlyProperty(name, getter);
}

// A read-write property.
template <typename Getter, typename Setter>
TPropInfo Property(const AnsiString& name, Getter getter, Setter setter) {
  TPropInfo info = runtime_detail::MakeReadOnlyProperty(name, getter);
  using T = runtime_detail::PropValueType<Getter>;
  using C = typename runtime_detail::MemberClass<Setter>::type;
  static_assert(std::is_base_of_v<TObject, C>, "a property belongs to a TObject descendant");
  info.Setter = [setter](TObject* obj, const TPropValue& value) {
    T typed = runtime_detail::FromPropValue<T>(value);
    if constexpr (std::is_member_object_pointer_v<Setter>)
      std::invoke(setter, *static_cast<C*>(obj)) = std::move(typed);
    else
      std::invoke(setter, *static_cast<C*>(obj), std::move(typed));
  };
  return info;
}

namespace runtime_detail {
bool AddProperties(TClass cls, std::vector<TPropInfo> properties);
}

// Publishes properties of class C (see the top of this file). Returns true,
// so that a namespace-scope constant can run it at start-up.
template <typename C, typename... Props>
bool RegisterProperties(Props&&... properties) {
  static_assert(std::is_base_of_v<TObject, C>);
  std::vector<TPropInfo> list;
  (list.push_back(std::forward<Props>(properties)), ...);
  return runtime_detail::AddProperties(C::StaticClass(), std::move(list));
}

// ---------------------------------------------------------------------------
// Reading the registry

// The published properties of a class (parents first, in registration
// order), restricted to the given kinds; `sorted` orders them by name,
// ignoring ASCII case.
TPropList GetPropList(TClass cls, const TTypeKinds& kinds = tkAny(), bool sorted = false);
TPropList GetPropList(const TObject* obj, const TTypeKinds& kinds = tkAny(), bool sorted = false);
// The property of that name (ASCII case ignored), or nullptr.
PPropInfo GetPropInfo(TClass cls, const AnsiString& name);
PPropInfo GetPropInfo(const TObject* obj, const AnsiString& name);
// Like GetPropInfo, but an unknown name raises EPropertyError
// "Property <name> does not exist".
PPropInfo FindPropInfo(const TObject* obj, const AnsiString& name);

bool IsPublishedProp(TClass cls, const AnsiString& name);
bool IsPublishedProp(const TObject* obj, const AnsiString& name);
bool PropIsType(const TObject* obj, const AnsiString& name, TTypeKind kind);
TTypeKind PropType(const TObject* obj, const AnsiString& name);
// Whether the property is to be written when the object is saved.
bool IsStoredProp(const TObject* obj, PPropInfo prop);
bool IsStoredProp(const TObject* obj, const AnsiString& name);

// ---------------------------------------------------------------------------
// Property values by kind. The wrong kind raises EPropertyError "Invalid
// property type: <type>"; writing a read-only property raises EPropertyError
// "Property is read-only".

// tkInteger, tkChar, tkWChar, tkEnumeration, tkSet, tkInt64. Writing an
// enumeration outside its range raises ERangeError; set bits beyond the
// members are dropped.
Int64 GetOrdProp(const TObject* obj, PPropInfo prop);
Int64 GetOrdProp(const TObject* obj, const AnsiString& name);
void SetOrdProp(TObject* obj, PPropInfo prop, Int64 value);
void SetOrdProp(TObject* obj, const AnsiString& name, Int64 value);
inline Int64 GetInt64Prop(const TObject* obj, const AnsiString& name) {
  return GetOrdProp(obj, name);
}
inline void SetInt64Prop(TObject* obj, const AnsiString& name, Int64 value) {
  SetOrdProp(obj, name, value);
}

// Enumerations and sets by member names.
AnsiString GetEnumProp(const TObject* obj, const AnsiString& name);
void SetEnumProp(TObject* obj, const AnsiString& name, const AnsiString& value);
AnsiString GetSetProp(const TObject* obj, const AnsiString& name, bool brackets = false);
void SetSetProp(TObject* obj, const AnsiString& name, const AnsiString& value);

// tkFloat.
Extended GetFloatProp(const TObject* obj, PPropInfo prop);
Extended GetFloatProp(const TObject* obj, const AnsiString& name);
void SetFloatProp(TObject* obj, PPropInfo prop, Extended value);
void SetFloatProp(TObject* obj, const AnsiString& name, Extended value);

// tkLString and tkWString (converted between Windows-1251 and UTF-16).
AnsiString GetStrProp(const TObject* obj, PPropInfo prop);
AnsiString GetStrProp(const TObject* obj, const AnsiString& name);
void SetStrProp(TObject* obj, PPropInfo prop, const AnsiString& value);
void SetStrProp(TObject* obj, const AnsiString& name, const AnsiString& value);
WideString GetWideStrProp(const TObject* obj, PPropInfo prop);
WideString GetWideStrProp(const TObject* obj, const AnsiString& name);
void SetWideStrProp(TObject* obj, PPropInfo prop, const WideString& value);
void SetWideStrProp(TObject* obj, const AnsiString& name, const WideString& value);

// The value SetOrdProp, SetFloatProp or SetStrProp writes, checked and
// converted for the property once (raising what they raise), for
// SetPropValue to write to many objects: a stored page sets the same
// attributes on object after object.
TPropValue OrdPropValue(PPropInfo prop, Int64 value);
TPropValue FloatPropValue(PPropInfo prop, Extended value);
TPropValue StrPropValue(PPropInfo prop, const AnsiString& value);
void SetPropValue(TObject* obj, PPropInfo prop, const TPropValue& value);

// tkVariant.
Variant GetVariantProp(const TObject* obj, PPropInfo prop);
Variant GetVariantProp(const TObject* obj, const AnsiString& name);
void SetVariantProp(TObject* obj, PPropInfo prop, const Variant& value);
void SetVariantProp(TObject* obj, const AnsiString& name, const Variant& value);

// tkClass. Writing an object that is not of the property's class raises
// EPropertyError "Invalid property value".
TObject* GetObjectProp(const TObject* obj, PPropInfo prop);
TObject* GetObjectProp(const TObject* obj, const AnsiString& name);
void SetObjectProp(TObject* obj, PPropInfo prop, TObject* value);
void SetObjectProp(TObject* obj, const AnsiString& name, TObject* value);

// tkMethod: the handler travels as a std::any holding the property's exact
// std::function type; an empty std::any stands for no handler, both ways:
//   SetMethodProp(button, "OnClick", TNotifyEvent([](TObject*) { ... }));
std::any GetMethodProp(const TObject* obj, PPropInfo prop);
std::any GetMethodProp(const TObject* obj, const AnsiString& name);
void SetMethodProp(TObject* obj, PPropInfo prop, const std::any& handler);
void SetMethodProp(TObject* obj, const AnsiString& name, const std::any& handler);
// Whether the event has a handler.
bool IsMethodPropAssigned(const TObject* obj, const AnsiString& name);

// ---------------------------------------------------------------------------
// The class registry: classes that can be found and created by name.

using TObjectFactory = std::function<TObject*(TComponent* owner)>;

namespace runtime_detail {
void AddClass(TClass cls, TObjectFactory factory);
}

// Registers class T under its class name. Components are created with their
// owner, other classes with their default constructor; an abstract class can
// be found but not created. Registering another class under a registered name
// raises EFilerError "A class named <name> already exists".
template <typename T>
void RegisterClass() {
  static_assert(std::is_base_of_v<TObject, T>);
  TObjectFactory factory;
  if constexpr (std::is_abstract_v<T>) {
  } else if constexpr (std::is_base_of_v<TComponent, T> &&
                       std::is_constructible_v<T, TComponent*>) {
    factory = [](TComponent* owner) -> TObject* { return new T(owner); };
  } else if constexpr (std::is_default_constructible_v<T>) {
    factory = [](TComponent*) -> TObject* { return new T(); };
  }
  runtime_detail::AddClass(T::StaticClass(), std::move(factory));
}

template <typename... T>
void RegisterClasses() {
  (RegisterClass<T>(), ...);
}

void UnRegisterClass(TClass cls);
// The registered class of that name (ASCII case ignored), or nullptr.
TClass GetClass(const AnsiString& name);
// Like GetClass, but an unknown name raises EClassNotFound
// "Class <name> not found".
TClass FindClass(const AnsiString& name);
// Creates an object of a registered class: a component with `owner`, any
// other object ignoring it. A class registered without a way to create it
// raises EInvalidOperation.
TObject* CreateObject(TClass cls, TComponent* owner = nullptr);
TObject* CreateObject(const AnsiString& className, TComponent* owner = nullptr);

RUNTIME_ENUM_TYPE(TAlignment, taLeftJustify, taRightJustify, taCenter)
