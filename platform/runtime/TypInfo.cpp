/*
 * Keeps one process-wide registry of classes, their published properties and type descriptions,
 * and reads and writes properties through it at run time. Registration fills the tables under one
 * lock; lookups walk from a class up its parents, so a derived class hides an ancestor's property
 * of the same name. A value access finds the property, checks its kind, packs or unpacks the value
 * as a TPropValue and ends in the property's getter or setter, which run outside the lock. Classes
 * registered with a factory can also be found by name and created.
 */
#include "platform/runtime/TypInfo.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/runtime/CodePages.h"

namespace {

// Independent of the locale: bytes outside a to z, Cyrillic letters included, come back unchanged,
// so names holding them are compared case-sensitively.
char TypeTextUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The sizes are compared first because std::equal takes its length from `a` alone and would read
// past the end of a shorter `b`.
bool SameTypeText(const AnsiString& a, const AnsiString& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return TypeTextUpper(x) == TypeTextUpper(y);
         });
}

// Plain char may be signed; without the casts, bytes from 0x80 up would then sort before the ASCII
// letters.
bool AsciiTextLess(const AnsiString& a, const AnsiString& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(TypeTextUpper(x)) <
           static_cast<unsigned char>(TypeTextUpper(y));
  });
}

// Makes the keys of the Registered table. Adding, removing and looking up a class must all fold
// the name this way, or an entry would not be found again.
AnsiString TypeTextUpperCase(const AnsiString& s) {
  AnsiString upper = s;
  std::transform(upper.begin(), upper.end(), upper.begin(), TypeTextUpper);
  return upper;
}

AnsiString TrimBlanks(const AnsiString& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  // Once one non-blank character is known to exist, the search from the end must succeed too. For
  // "  ab " first is 2 and the last is 3, so 2 characters are taken.
  if (first == AnsiString::npos)
    return AnsiString();
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// What the registry knows of one class beyond its TClassInfo.
struct TClassEntry {
  // Held by pointer, so a growing vector moves the pointers and not the TPropInfo objects that
  // callers refer to.
  std::vector<std::unique_ptr<TPropInfo>> Properties;
  bool Registered = false;  // findable by name
  // Empty for a class that only has properties or was unregistered; CreateObject then refuses it.
  TObjectFactory Factory;
};

// The registry's tables. Entries are never removed, so the TPropInfo and
// TTypeInfo pointers handed out stay valid for the life of the process.
struct TTypeRegistry {
  // Recursive, so a thread that already holds the lock can enter another registry function without
  // blocking itself.
  std::recursive_mutex Lock;
  // An entry may exist for its properties alone, without the class being registered by name.
  std::map<TClass, TClassEntry> Classes;
  // The registered classes by upper-cased name: at most one holds a name.
  std::unordered_map<AnsiString, TClass> Registered;
  std::map<TClass, std::unique_ptr<TTypeInfo>> ClassTypes;
  std::map<AnsiString, std::unique_ptr<TTypeInfo>> Aliases;
  // A deque, because appending to it leaves the earlier elements where they are; a vector would
  // invalidate the pointers IntegerType has returned.
  std::deque<TTypeInfo> BasicTypes;
};

// Built on the first call, so registrations made by static initialisers of other source files find
// it ready whatever their order.
TTypeRegistry& TypeRegistry() {
  static TTypeRegistry registry;
  return registry;
}

// Which alternative of TPropValue a kind travels in.
std::size_t ValueIndexOf(TTypeKind kind) {
  // The numbers must follow the order of the alternatives in TPropValue. Kinds not listed, the
  // ordinal ones among them, fall to index 0.
  switch (kind) {
    case tkFloat:
      return 1;
    case tkString:
    case tkLString:
      return 2;
    case tkWString:
      return 3;
    case tkVariant:
      return 4;
    case tkClass:
      return 5;
    case tkMethod:
      return 6;
    default:
      return 0;
  }
}

bool IsOrdinalKind(TTypeKind kind) {
  return kind == tkInteger || kind == tkChar || kind == tkWChar || kind == tkEnumeration ||
         kind == tkSet || kind == tkInt64;
}

// Being noreturn, it lets callers use it as a plain statement and go on as if the kind were right.
[[noreturn]] void InvalidPropertyType(PPropInfo prop) {
  throw EPropertyError("Invalid property type: " + prop->PropType->Name);
}

void CheckKind(PPropInfo prop, std::initializer_list<TTypeKind> kinds) {
  if (std::find(kinds.begin(), kinds.end(), prop->Kind()) == kinds.end())
    InvalidPropertyType(prop);
}

TPropValue ReadValue(const TObject* obj, PPropInfo prop) {
  if (!obj)
    throw EPropertyError("Cannot read property " + prop->Name + " of a nil object");
  return prop->Getter(obj);
}

// The read-only check comes first, so a property without write access gives that error even for a
// null object.
void WriteValue(TObject* obj, PPropInfo prop, const TPropValue& value) {
  if (!prop->IsWritable())
    throw EPropertyError("Property is read-only");
  if (!obj)
    throw EPropertyError("Cannot write property " + prop->Name + " of a nil object");
  prop->Setter(obj, value);
}

// Ordinal range of the members of a set's enumeration as a bit mask.
Int64 SetMask(PTypeInfo setType) {
  // Ordinals start at 0, so the count is the highest one plus 1. Three members give (1 << 3) - 1 =
  // 7; for 64 members the shift would be undefined, hence the ready mask of all ones.
  const Int64 count = setType->CompType->MaxValue + 1;
  return count >= 64 ? ~Int64(0) : (Int64(1) << count) - 1;
}

}  // namespace

const TTypeKinds& tkAny() {
  static const TTypeKinds kinds = [] {
    TTypeKinds all;
    // Relies on tkUnknown being the first kind and tkDynArray the last; a kind declared after it
    // would be missing from the set.
    for (int k = static_cast<int>(tkUnknown); k <= static_cast<int>(tkDynArray); ++k)
      all.Include(static_cast<TTypeKind>(k));
    return all;
  }();
  return kinds;
}

const TTypeKinds& tkMethods() {
  static const TTypeKinds kinds{tkMethod};
  return kinds;
}

const TTypeKinds& tkProperties() {
  // Calling the two functions instead of reading global sets guarantees that both operands exist
  // when the difference is formed.
  static const TTypeKinds kinds = tkAny() - tkMethods();
  return kinds;
}

// ---------------------------------------------------------------------------
// Type information

namespace runtime_detail {

PTypeInfo BooleanType() {
  // The position of a name in the list is its ordinal: 0 is False and 1 is True.
  static const TTypeInfo info{tkEnumeration, "Boolean", 0, 1, {"False", "True"}};
  return &info;
}

// The name alone identifies a basic type. The first call fixes its kind and range; later calls
// with that name get the same description, and their other arguments are not used.
PTypeInfo IntegerType(const char* name, TTypeKind kind, Int64 min, Int64 max) {
  TTypeRegistry& r = TypeRegistry();
  std::lock_guard lock(r.Lock);
  for (const TTypeInfo& t : r.BasicTypes)
    if (t.Name == name)
      return &t;
  TTypeInfo& info = r.BasicTypes.emplace_back();
  info.Kind = kind;
  info.Name = name;
  info.MinValue = min;
  info.MaxValue = max;
  return &info;
}

// Shares the table of IntegerType, so its names must differ from those of the integer types. The
// range 0 to 0 carries no meaning here.
PTypeInfo SimpleType(const char* name, TTypeKind kind) {
  return IntegerType(name, kind, 0, 0);
}

TTypeInfo MakeEnumType(const char* name, const char* commaNames, std::size_t count) {
  TTypeInfo info;
  info.Kind = tkEnumeration;
  info.Name = name;
  AnsiString names = commaNames;
  std::size_t start = 0;
  // With "a, b" the comma at 1 ends the first name, the rest is trimmed to "b", and start moves
  // past the end. The <= also takes an empty part after a final comma.
  while (start <= names.size()) {
    std::size_t comma = names.find(',', start);
    if (comma == AnsiString::npos)
      comma = names.size();
    info.EnumNames.push_back(TrimBlanks(names.substr(start, comma - start)));
    start = comma + 1;
  }
  // The count decides: surplus names are cut off and missing ones become empty, so each ordinal up
  // to MaxValue has an element in the list.
  info.EnumNames.resize(count);
  info.MaxValue = static_cast<Int64>(count) - 1;
  return info;
}

TTypeInfo MakeSetType(const char* name, PTypeInfo compType) {
  // A set travels as the bits of one Int64, so its members' ordinals can go no higher than 63.
  if (compType->Kind != tkEnumeration || compType->MaxValue >= 64)
    throw EPropertyError(AnsiString("Invalid set type: ") + name);
  TTypeInfo info;
  info.Kind = tkSet;
  info.Name = name;
  info.CompType = compType;
  return info;
}

TTypeInfo MakeMethodType(const char* name) {
  TTypeInfo info;
  info.Kind = tkMethod;
  info.Name = name;
  return info;
}

void InvalidPropertyValue() {
  throw EPropertyError("Invalid property value");
}

}  // namespace runtime_detail

PTypeInfo ClassTypeInfo(TClass cls) {
  TTypeRegistry& r = TypeRegistry();
  std::lock_guard lock(r.Lock);
  // The lookup creates an empty slot for a new class, filled below under the same lock. Each class
  // therefore has one description, and its pointer stays the same between calls.
  auto& slot = r.ClassTypes[cls];
  if (!slot) {
    slot = std::make_unique<TTypeInfo>();
    slot->Kind = tkClass;
    slot->Name = cls->Name;
    slot->ClassType = cls;
  }
  return slot.get();
}

PTypeInfo AliasTypeInfo(PTypeInfo base, const AnsiString& name) {
  // Reduced to the root first, so an alias of an alias refers straight to the root. An alias with
  // the root's own name is the root itself.
  base = RootType(base);
  if (base->Name == name)
    return base;
  TTypeRegistry& r = TypeRegistry();
  std::lock_guard lock(r.Lock);
  auto& slot = r.Aliases[name];
  if (!slot) {
    // Copies kind, range and names, so the alias can be used like its base; only the name and
    // BaseType differ.
    slot = std::make_unique<TTypeInfo>(*base);
    slot->Name = name;
    slot->BaseType = base;
  } else if (slot->BaseType != base) {
    throw EPropertyError("Type " + name + " is already declared as another type");
  }
  return slot.get();
}

// The type must not be null. A type that is no alias is returned as it is.
PTypeInfo RootType(PTypeInfo type) {
  while (type->BaseType)
    type = type->BaseType;
  return type;
}

AnsiString GetEnumName(PTypeInfo type, Int64 value) {
  type = RootType(type);
  // An ordinal outside the list gives an empty string and no exception; so does a member whose
  // name was left empty.
  if (value < 0 || value >= static_cast<Int64>(type->EnumNames.size()))
    return AnsiString();
  return type->EnumNames[static_cast<std::size_t>(value)];
}

// Ignores surrounding blanks and the case of ASCII letters. The answer is the position of the
// first match, which is the ordinal, or -1 when no name fits.
Integer GetEnumValue(PTypeInfo type, const AnsiString& name) {
  type = RootType(type);
  const AnsiString wanted = TrimBlanks(name);
  for (std::size_t i = 0; i < type->EnumNames.size(); ++i)
    if (SameTypeText(type->EnumNames[i], wanted))
      return static_cast<Integer>(i);
  return -1;
}

AnsiString SetToString(PTypeInfo setType, Int64 value, bool brackets) {
  PTypeInfo members = RootType(setType)->CompType;
  AnsiString result;
  for (Int64 i = 0; i <= members->MaxValue; ++i) {
    // Bit i stands for the member with ordinal i. The value 5 has bits 0 and 2 set, so a set over
    // A, B, C gives "A,C". The shift is done unsigned so that bit 63 is handled like the others.
    if (!(static_cast<UInt64>(value) >> i & 1))
      continue;
    if (!result.empty())
      result += ',';
    result += GetEnumName(members, i);
  }
  return brackets ? "[" + result + "]" : result;
}

// The reverse of SetToString: "[A, C]" over A, B, C gives bits 0 and 2, that is 5. Brackets are
// optional, and an empty text or "[]" gives the empty set.
Int64 StringToSet(PTypeInfo setType, const AnsiString& value) {
  PTypeInfo members = RootType(setType)->CompType;
  AnsiString text = TrimBlanks(value);
  if (!text.empty() && text.front() == '[')
    text.erase(0, 1);
  // Emptiness is tested again because a text of a single "[" has nothing left by now, and back()
  // needs a character.
  if (!text.empty() && text.back() == ']')
    text.pop_back();
  Int64 result = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == AnsiString::npos)
      comma = text.size();
    const AnsiString name = TrimBlanks(text.substr(start, comma - start));
    start = comma + 1;
    // Empty elements, as in "A,,C", are skipped; an unknown name ends the conversion with an
    // exception.
    if (name.empty())
      continue;
    const Integer ordinal = GetEnumValue(members, name);
    if (ordinal < 0)
      throw EPropertyConvertError("Invalid property element: " + name);
    result |= Int64(1) << ordinal;
  }
  return result;
}

// ---------------------------------------------------------------------------
// Registration

TPropInfo&& TPropInfo::Stored(bool stored) && {
  // A null StoredProc already counts as stored in IsStoredProp, so only the answer false needs a
  // function.
  if (stored)
    StoredProc = nullptr;
  else
    StoredProc = [](const TObject*) { return false; };
  // Returned as an rvalue so that further settings can be chained on the same temporary. The
  // reference must not outlive that temporary.
  return std::move(*this);
}

TPropInfo&& TPropInfo::TypeName(const AnsiString& name) && {
  PropType = AliasTypeInfo(PropType, name);
  return std::move(*this);
}

TPropInfo&& TPropInfo::Type(PTypeInfo type) && {
  // The getter and setter keep the alternative they were built for, so the new type must travel in
  // the same one. tkString and tkLString are interchangeable (both 2), while tkFloat (1) cannot
  // replace tkInteger (0).
  if (ValueIndexOf(type->Kind) != ValueIndexOf(PropType->Kind))
    throw EPropertyError("Property " + Name + " cannot be of type " + type->Name);
  PropType = type;
  return std::move(*this);
}

namespace runtime_detail {

bool AddProperties(TClass cls, std::vector<TPropInfo> properties) {
  TTypeRegistry& r = TypeRegistry();
  std::lock_guard lock(r.Lock);
  auto& list = r.Classes[cls].Properties;
  // A property registered again for the same class, ignoring case, overwrites the old object in
  // place. Its position in the list and its address stay, so pointers handed out before now show
  // the new description.
  for (TPropInfo& prop : properties) {
    prop.ClassType = cls;
    auto same = std::find_if(list.begin(), list.end(),
                             [&](const auto& p) { return SameTypeText(p->Name, prop.Name); });
    if (same != list.end())
      **same = std::move(prop);
    else
      list.push_back(std::make_unique<TPropInfo>(std::move(prop)));
  }
  return true;
}

}  // namespace runtime_detail

// ---------------------------------------------------------------------------
// Reading the registry

TPropList GetPropList(TClass cls, const TTypeKinds& kinds, bool sorted) {
  // Collected from the class up to the root and walked backwards below, so the properties of
  // ancestors come first.
  std::vector<TClass> chain;
  for (TClass c = cls; c; c = c->Parent)
    chain.push_back(c);
  TPropList all;
  {
    TTypeRegistry& r = TypeRegistry();
    std::lock_guard lock(r.Lock);
    for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
      auto entry = r.Classes.find(*c);
      if (entry == r.Classes.end())
        continue;
      for (const auto& prop : entry->second.Properties) {
        // A redeclared property keeps the place where the ancestor listed it but points to the
        // derived class's description, so each name occurs once.
        auto same = std::find_if(all.begin(), all.end(),
                                 [&](PPropInfo p) { return SameTypeText(p->Name, prop->Name); });
        if (same != all.end())
          *same = prop.get();
        else
          all.push_back(prop.get());
      }
    }
  }
  // Kinds are filtered only after redeclarations are settled. A property redeclared with an
  // unwanted kind is thus left out, and the ancestor's version does not reappear.
  TPropList result;
  for (PPropInfo p : all)
    if (kinds.Contains(p->Kind()))
      result.push_back(p);
  if (sorted)
    std::stable_sort(result.begin(), result.end(),
                     [](PPropInfo a, PPropInfo b) { return AsciiTextLess(a->Name, b->Name); });
  return result;
}

// Starts from the object's run-time class, so properties of derived classes are listed even
// through a base pointer. A null object gives an empty list.
TPropList GetPropList(const TObject* obj, const TTypeKinds& kinds, bool sorted) {
  return obj ? GetPropList(obj->ClassType(), kinds, sorted) : TPropList();
}

PPropInfo GetPropInfo(TClass cls, const AnsiString& name) {
  TTypeRegistry& r = TypeRegistry();
  std::lock_guard lock(r.Lock);
  // The most derived registration of the name wins.
  for (TClass c = cls; c; c = c->Parent) {
    auto entry = r.Classes.find(c);
    if (entry == r.Classes.end())
      continue;
    for (const auto& prop : entry->second.Properties)
      if (SameTypeText(prop->Name, name))
        return prop.get();
  }
  // Reached when neither the class nor an ancestor has the name, and also for a null class.
  return nullptr;
}

PPropInfo GetPropInfo(const TObject* obj, const AnsiString& name) {
  return obj ? GetPropInfo(obj->ClassType(), name) : nullptr;
}

// The value functions that take a name come through here. A null object finds no property, so they
// report it as a property that does not exist before ReadValue or WriteValue can test the object.
PPropInfo FindPropInfo(const TObject* obj, const AnsiString& name) {
  PPropInfo prop = GetPropInfo(obj, name);
  if (!prop)
    throw EPropertyError("Property " + name + " does not exist");
  return prop;
}

bool IsPublishedProp(TClass cls, const AnsiString& name) {
  return GetPropInfo(cls, name);
}

bool IsPublishedProp(const TObject* obj, const AnsiString& name) {
  return GetPropInfo(obj, name);
}

// The kinds must be identical: tkString and tkLString differ here although they share an
// alternative. A missing property raises an exception instead of answering false.
bool PropIsType(const TObject* obj, const AnsiString& name, TTypeKind kind) {
  return FindPropInfo(obj, name)->Kind() == kind;
}

TTypeKind PropType(const TObject* obj, const AnsiString& name) {
  return FindPropInfo(obj, name)->Kind();
}

// A property without a StoredProc counts as stored; otherwise the function decides for this
// object.
bool IsStoredProp(const TObject* obj, PPropInfo prop) {
  return !prop->StoredProc || prop->StoredProc(obj);
}

bool IsStoredProp(const TObject* obj, const AnsiString& name) {
  return IsStoredProp(obj, FindPropInfo(obj, name));
}

// ---------------------------------------------------------------------------
// Values

Int64 GetOrdProp(const TObject* obj, PPropInfo prop) {
  // Covers sets and enumerations as well as numbers: a set is read as its bit mask, an enumeration
  // as its ordinal, all in the Int64 alternative.
  if (!IsOrdinalKind(prop->Kind()))
    InvalidPropertyType(prop);
  return std::get<Int64>(ReadValue(obj, prop));
}

Int64 GetOrdProp(const TObject* obj, const AnsiString& name) {
  return GetOrdProp(obj, FindPropInfo(obj, name));
}

TPropValue OrdPropValue(PPropInfo prop, Int64 value) {
  if (!IsOrdinalKind(prop->Kind()))
    InvalidPropertyType(prop);
  // The root carries the range and the members, so an alias is checked like its base. For an
  // enumeration with ordinals 0 to 2, the value 3 raises ERangeError.
  PTypeInfo type = RootType(prop->PropType);
  if (type->Kind == tkEnumeration && (value < type->MinValue || value > type->MaxValue))
    throw ERangeError("Range check error");
  // Bits beyond the last member are dropped without an error: with three members the mask is 7, so
  // 15 becomes 7. Integer and character kinds pass unchanged.
  if (type->Kind == tkSet)
    value &= SetMask(type);
  return value;
}

void SetOrdProp(TObject* obj, PPropInfo prop, Int64 value) {
  // The value is packed before WriteValue runs, so a wrong kind or range is reported ahead of a
  // read-only property or a null object.
  WriteValue(obj, prop, OrdPropValue(prop, value));
}

void SetOrdProp(TObject* obj, const AnsiString& name, Int64 value) {
  SetOrdProp(obj, FindPropInfo(obj, name), value);
}

AnsiString GetEnumProp(const TObject* obj, const AnsiString& name) {
  PPropInfo prop = FindPropInfo(obj, name);
  CheckKind(prop, {tkEnumeration});
  return GetEnumName(prop->PropType, GetOrdProp(obj, prop));
}

void SetEnumProp(TObject* obj, const AnsiString& name, const AnsiString& value) {
  PPropInfo prop = FindPropInfo(obj, name);
  CheckKind(prop, {tkEnumeration});
  // -1 means that the name is unknown; it is turned into a conversion error here, before
  // SetOrdProp could report it as a range error.
  const Integer ordinal = GetEnumValue(prop->PropType, value);
  if (ordinal < 0)
    throw EPropertyConvertError("Invalid property element: " + value);
  SetOrdProp(obj, prop, ordinal);
}

AnsiString GetSetProp(const TObject* obj, const AnsiString& name, bool brackets) {
  PPropInfo prop = FindPropInfo(obj, name);
  CheckKind(prop, {tkSet});
  return SetToString(prop->PropType, GetOrdProp(obj, prop), brackets);
}

void SetSetProp(TObject* obj, const AnsiString& name, const AnsiString& value) {
  PPropInfo prop = FindPropInfo(obj, name);
  CheckKind(prop, {tkSet});
  // The whole text is converted before the setter is called, so an unknown member leaves the
  // property as it was.
  SetOrdProp(obj, prop, StringToSet(prop->PropType, value));
}

Extended GetFloatProp(const TObject* obj, PPropInfo prop) {
  CheckKind(prop, {tkFloat});
  return std::get<Extended>(ReadValue(obj, prop));
}

Extended GetFloatProp(const TObject* obj, const AnsiString& name) {
  return GetFloatProp(obj, FindPropInfo(obj, name));
}

// Checks the kind and packs the number without writing it; SetFloatProp passes the result on to
// WriteValue.
TPropValue FloatPropValue(PPropInfo prop, Extended value) {
  CheckKind(prop, {tkFloat});
  return value;
}

void SetFloatProp(TObject* obj, PPropInfo prop, Extended value) {
  WriteValue(obj, prop, FloatPropValue(prop, value));
}

void SetFloatProp(TObject* obj, const AnsiString& name, Extended value) {
  SetFloatProp(obj, FindPropInfo(obj, name), value);
}

AnsiString GetStrProp(const TObject* obj, PPropInfo prop) {
  CheckKind(prop, {tkString, tkLString, tkWString});
  TPropValue value = ReadValue(obj, prop);
  // The property's kind tells which alternative the value holds. Asking std::get for the other
  // string type would throw, so a wide value is fetched as such and then converted.
  if (prop->Kind() == tkWString)
    return WideToAnsi(std::get<WideString>(value));
  return std::get<AnsiString>(value);
}

AnsiString GetStrProp(const TObject* obj, const AnsiString& name) {
  return GetStrProp(obj, FindPropInfo(obj, name));
}

TPropValue StrPropValue(PPropInfo prop, const AnsiString& value) {
  CheckKind(prop, {tkString, tkLString, tkWString});
  // Packs the text in the string type the property itself uses, so the setter receives the
  // alternative that matches its kind.
  if (prop->Kind() == tkWString)
    return AnsiToWide(value);
  return value;
}

void SetStrProp(TObject* obj, PPropInfo prop, const AnsiString& value) {
  WriteValue(obj, prop, StrPropValue(prop, value));
}

void SetStrProp(TObject* obj, const AnsiString& name, const AnsiString& value) {
  SetStrProp(obj, FindPropInfo(obj, name), value);
}

WideString GetWideStrProp(const TObject* obj, PPropInfo prop) {
  // Accepts the same three kinds as GetStrProp, with the conversion the other way round: narrow
  // values are widened and wide ones returned directly.
  CheckKind(prop, {tkString, tkLString, tkWString});
  TPropValue value = ReadValue(obj, prop);
  if (prop->Kind() == tkWString)
    return std::get<WideString>(value);
  return AnsiToWide(std::get<AnsiString>(value));
}

WideString GetWideStrProp(const TObject* obj, const AnsiString& name) {
  return GetWideStrProp(obj, FindPropInfo(obj, name));
}

void SetWideStrProp(TObject* obj, PPropInfo prop, const WideString& value) {
  CheckKind(prop, {tkString, tkLString, tkWString});
  // A wide property gets the text unconverted; going through AnsiString would limit it to the
  // characters of Windows-1251.
  if (prop->Kind() == tkWString)
    WriteValue(obj, prop, value);
  else
    WriteValue(obj, prop, WideToAnsi(value));
}

void SetWideStrProp(TObject* obj, const AnsiString& name, const WideString& value) {
  SetWideStrProp(obj, FindPropInfo(obj, name), value);
}

Variant GetVariantProp(const TObject* obj, PPropInfo prop) {
  CheckKind(prop, {tkVariant});
  return std::get<Variant>(ReadValue(obj, prop));
}

Variant GetVariantProp(const TObject* obj, const AnsiString& name) {
  return GetVariantProp(obj, FindPropInfo(obj, name));
}

void SetVariantProp(TObject* obj, PPropInfo prop, const Variant& value) {
  CheckKind(prop, {tkVariant});
  WriteValue(obj, prop, value);
}

void SetVariantProp(TObject* obj, const AnsiString& name, const Variant& value) {
  SetVariantProp(obj, FindPropInfo(obj, name), value);
}

TObject* GetObjectProp(const TObject* obj, PPropInfo prop) {
  CheckKind(prop, {tkClass});
  return std::get<TObject*>(ReadValue(obj, prop));
}

TObject* GetObjectProp(const TObject* obj, const AnsiString& name) {
  return GetObjectProp(obj, FindPropInfo(obj, name));
}

// A null value is passed to the setter like any other; only a null `obj` is refused.
void SetObjectProp(TObject* obj, PPropInfo prop, TObject* value) {
  CheckKind(prop, {tkClass});
  WriteValue(obj, prop, value);
}

void SetObjectProp(TObject* obj, const AnsiString& name, TObject* value) {
  SetObjectProp(obj, FindPropInfo(obj, name), value);
}

// Takes a value that is already packed, such as OrdPropValue, FloatPropValue or StrPropValue
// returns. Only write access and a null object are checked on this path.
void SetPropValue(TObject* obj, PPropInfo prop, const TPropValue& value) {
  WriteValue(obj, prop, value);
}

// The handler comes wrapped in std::any, so the caller must know its exact type to take it out
// with std::any_cast.
std::any GetMethodProp(const TObject* obj, PPropInfo prop) {
  CheckKind(prop, {tkMethod});
  return std::get<std::any>(ReadValue(obj, prop));
}

std::any GetMethodProp(const TObject* obj, const AnsiString& name) {
  return GetMethodProp(obj, FindPropInfo(obj, name));
}

void SetMethodProp(TObject* obj, PPropInfo prop, const std::any& handler) {
  CheckKind(prop, {tkMethod});
  WriteValue(obj, prop, handler);
}

void SetMethodProp(TObject* obj, const AnsiString& name, const std::any& handler) {
  SetMethodProp(obj, FindPropInfo(obj, name), handler);
}

bool IsMethodPropAssigned(const TObject* obj, const AnsiString& name) {
  // An empty std::any stands for a property with no handler.
  return GetMethodProp(obj, name).has_value();
}

// ---------------------------------------------------------------------------
// The class registry

namespace runtime_detail {

void AddClass(TClass cls, TObjectFactory factory) {
  TTypeRegistry& r = TypeRegistry();
  std::lock_guard lock(r.Lock);
  const AnsiString key = TypeTextUpperCase(cls->Name);
  // Tested before anything is changed, so a refused class leaves the registry untouched. The same
  // class may be added again, which replaces its factory.
  if (const auto named = r.Registered.find(key);
      named != r.Registered.end() && named->second != cls)
    throw EFilerError(AnsiString("A class named ") + cls->Name + " already exists");
  // Finds or creates the entry; properties that AddProperties registered earlier are kept.
  TClassEntry& entry = r.Classes[cls];
  entry.Registered = true;
  entry.Factory = std::move(factory);
  r.Registered[key] = cls;
}

}  // namespace runtime_detail

void UnRegisterClass(TClass cls) {
  TTypeRegistry& r = TypeRegistry();
  std::lock_guard lock(r.Lock);
  auto entry = r.Classes.find(cls);
  if (entry == r.Classes.end())
    return;
  // The flag guards the name: a class that was never registered may share its name with one that
  // is, and erasing by name alone would remove the other class.
  if (entry->second.Registered)
    r.Registered.erase(TypeTextUpperCase(cls->Name));
  // The entry itself stays, with its properties, because pointers to them may be in use. The class
  // only stops being found by name and created.
  entry->second.Registered = false;
  entry->second.Factory = nullptr;
}

// Ignores the case of ASCII letters and answers null for an unknown name; FindClass raises
// EClassNotFound instead.
TClass GetClass(const AnsiString& name) {
  TTypeRegistry& r = TypeRegistry();
  std::lock_guard lock(r.Lock);
  const auto named = r.Registered.find(TypeTextUpperCase(name));
  return named == r.Registered.end() ? nullptr : named->second;
}

TClass FindClass(const AnsiString& name) {
  TClass cls = GetClass(name);
  if (!cls)
    throw EClassNotFound("Class " + name + " not found");
  return cls;
}

TObject* CreateObject(TClass cls, TComponent* owner) {
  // Copied under the lock and called after its release, so a constructor that runs long or uses
  // the registry does not hold up other threads, and a concurrent UnRegisterClass cannot empty the
  // function during the call.
  TObjectFactory factory;
  {
    TTypeRegistry& r = TypeRegistry();
    std::lock_guard lock(r.Lock);
    auto entry = r.Classes.find(cls);
    if (entry != r.Classes.end())
      factory = entry->second.Factory;
  }
  // Empty when the class has no entry, has only properties or was unregistered. The class must not
  // be null, as its name goes into the message.
  if (!factory)
    throw EInvalidOperation(AnsiString("Cannot create an object of class ") + cls->Name);
  return factory(owner);
}

// An unknown name raises EClassNotFound, while a class found without a factory raises
// EInvalidOperation.
TObject* CreateObject(const AnsiString& className, TComponent* owner) {
  return CreateObject(FindClass(className), owner);
}
