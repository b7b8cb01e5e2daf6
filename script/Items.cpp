#include "script/Items.h"

#include <algorithm>

#include "platform/runtime/SysUtils.h"

void TmvItemList::Clear() {
  for (auto& child : Children)
    child.reset();
  Children.clear();
}

Integer TmvItemList::Add(std::unique_ptr<TObject> item) {
  Children.push_back(std::move(item));
  return GetCount() - 1;
}

std::unique_ptr<TObject> TmvItemList::Remove(TObject* item) {
  auto it = std::find_if(Children.begin(), Children.end(),
                         [item](const auto& child) { return child.get() == item; });
  if (it == Children.end())
    return nullptr;
  std::unique_ptr<TObject> owned = std::move(*it);
  Children.erase(it);
  return owned;
}

TmvCustomVariable::TmvCustomVariable(const AnsiString& name, const AnsiString& typeName,
                                     TmvVarType varTyp)
    : Name(name),
      VarTyp(varTyp),
      TypeName(typeName),
      UpperName(AnsiUpperCase(name)),
      Value(Null()) {}

void TmvCustomVariable::SetValue(const Variant& value) {
  if (!ReadOnly)
    Value = value;
}

Variant TmvCustomVariable::GetValue() {
  return Value;
}

AnsiString TmvCustomVariable::TypeNameText() const {
  switch (VarTyp) {
    case fvtInt:
      return "Integer";
    case fvtBool:
      return "Boolean";
    case fvtFloat:
      return "Extended";
    case fvtChar:
      return "Char";
    case fvtString:
      return "String";
    case fvtClass:
    case fvtEnum:
      return TypeName;
    case fvtArray:
      return "Array";
    case fvtInt64:
      return "Int64";
    default:
      return "Variant";
  }
}

void TmvVariable::SetValue(const Variant& value) {
  if (ReadOnly)
    return;
  switch (VarTyp) {
    case fvtInt:
      Value = static_cast<Integer>(value);
      break;
    case fvtBool:
      Value = static_cast<bool>(value);
      break;
    case fvtFloat:
      Value = static_cast<Double>(value);
      break;
    case fvtString:
      Value = static_cast<AnsiString>(value);
      break;
    default:
      Value = value;
  }
}

// The hook's answer replaces the stored value unless it is Null.
static Variant ReadThroughHook(TmvCustomVariable& item, const Variant& stored) {
  if (!item.OnGetVarValue)
    return stored;
  Variant answer = item.OnGetVarValue(item.Name, item.VarTyp, stored);
  return VarIsNull(answer) ? stored : answer;
}

Variant TmvVariable::GetValue() {
  return ReadThroughHook(*this, Value);
}

void TmvStringVariable::SetValue(const Variant& value) {
  if (!ReadOnly)
    TextValue = static_cast<AnsiString>(value);
}

Variant TmvStringVariable::GetValue() {
  return ReadThroughHook(*this, Variant(TextValue));
}
