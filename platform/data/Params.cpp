/*
 * Keeps the parameters of a statement as named, typed variant values and turns the ":name" markers
 * of SQL text into "?" placeholders. With doCreate, ParseSQL rebuilds the list in marker order, so
 * a parameter's index matches the position of its placeholder. Values then arrive by name, through
 * FindParam and the methods built on it, or straight into a TParam. A parameter's type comes from
 * a caller, a field or, while it is still ftUnknown, from the value given. Names need not be
 * unique, and a lookup answers the first match.
 */
#include "platform/data/Params.h"

#include "platform/runtime/SysUtils.h"

namespace {

// The field type of a value's variant type.
TFieldType FieldTypeOfVariant(const Variant& value) {
  switch (VarType(value) & varTypeMask) {
    case varSmallint:
    case varShortInt:
    case varByte:
      return ftSmallint;
    case varWord:
      return ftWord;
    case varInteger:
    case varLongWord:
      return ftInteger;
    case varInt64:
      return ftLargeint;
    case varSingle:
    case varDouble:
      return ftFloat;
    case varCurrency:
      return ftCurrency;
    case varDate:
      return ftDateTime;
    case varBoolean:
      return ftBoolean;
    case varOleStr:
      return ftWideString;
    case varString:
      return ftString;
    default:
      // These two kinds are recognised by test functions, not by a case label. Null and Empty
      // match neither and stay ftUnknown.
      if (VarIsFMTBcd(value))
        return ftFMTBcd;
      if (VarIsSQLTimeStamp(value))
        return ftTimeStamp;
      return ftUnknown;
  }
}

bool IsParamNameChar(char c) {
  // Bytes from 0x80 up count as part of a name, which keeps multi-byte letters whole. The cast is
  // needed because char may be signed, and such bytes would then compare as negative.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

// --- TParam ----------------------------------------------------------------------------------

void TParam::SetDataType(TFieldType value) {
  FDataType = value;
}

void TParam::SetValue(const Variant& value) {
  // A known type stays: an Integer 5 makes a fresh parameter ftInteger, and a later string changes
  // just the value. Null leaves the type unknown, so the next value can still decide it.
  if (FDataType == ftUnknown)
    FDataType = FieldTypeOfVariant(value);
  FValue = value;
  FBound = true;
}

// FDataType and FBound stay as they are, so a bound parameter is now bound to Null.
void TParam::Clear() {
  FValue = Null();
}

// Unlike SetValue, this replaces a type that is already known. SetAsString and SetAsMemo store the
// same kind of value and differ in this type alone.
void TParam::SetTyped(TFieldType type, const Variant& value) {
  FDataType = type;
  FValue = value;
  FBound = true;
}

void TParam::AssignField(TField* field) {
  if (!field)
    return;
  FName = field->FieldName();
  FDataType = field->DataType();
  FSize = field->Size();
  FValue = field->Value();
  FBound = true;
}

// Leaves FName alone, so the parameter can still be found under its own name. A null field changes
// nothing, not even FBound.
void TParam::AssignFieldValue(TField* field, const Variant& value) {
  if (!field)
    return;
  FDataType = field->DataType();
  FSize = field->Size();
  FValue = value;
  FBound = true;
}

void TParam::Assign(TPersistent* source) {
  // Copying the members directly, not through SetValue, lets an unbound source leave this
  // parameter unbound too.
  if (auto* param = dynamic_cast<TParam*>(source)) {
    FName = param->FName;
    FDataType = param->FDataType;
    FParamType = param->FParamType;
    FSize = param->FSize;
    FPrecision = param->FPrecision;
    FNumericScale = param->FNumericScale;
    FBound = param->FBound;
    FValue = param->FValue;
  } else if (auto* field = dynamic_cast<TField*>(source)) {
    AssignField(field);
  } else {
    TCollectionItem::Assign(source);
  }
}

// --- TParams ---------------------------------------------------------------------------------

TParams::TParams(TPersistent* owner) : TOwnedCollection(owner, CollectionItemClass<TParam>()) {}

TParam* TParams::CreateParam(TFieldType dataType, const AnsiString& name, TParamType paramType) {
  TParam* param = AddParameter();
  param->SetName(name);
  param->SetDataType(dataType);
  param->SetParamType(paramType);
  return param;
}

TParam* TParams::FindParam(const AnsiString& name) const {
  for (Integer i = 0; i < Count(); ++i)
    if (SameText(Items(i)->Name(), name))
      return Items(i);
  return nullptr;
}

TParam* TParams::ParamByName(const AnsiString& name) const {
  TParam* param = FindParam(name);
  if (!param)
    DatabaseErrorFmt(DBConsts::SParameterNotFound, {name}, dynamic_cast<TComponent*>(Owner()));
  return param;
}

// A missing name raises through ParamByName, so a caller never works with a partial list. The
// collection still owns the parameters pointed to.
std::vector<TParam*> TParams::GetParamList(const AnsiString& names) const {
  std::vector<TParam*> result;
  for (const AnsiString& name : SplitFieldNames(names))
    result.push_back(ParamByName(name));
  return result;
}

Variant TParams::ParamValues(const AnsiString& names) const {
  std::vector<TParam*> params = GetParamList(names);
  if (params.size() == 1)
    return params[0]->Value();
  // The bounds are inclusive: three names give {0, 2}. Element i belongs to the i-th name, the
  // layout SetParamValues reads back.
  Variant result = VarArrayCreate({0, static_cast<Integer>(params.size()) - 1}, varVariant);
  for (std::size_t i = 0; i < params.size(); ++i)
    VarArrayPut(result, params[i]->Value(), {static_cast<Integer>(i)});
  return result;
}

void TParams::SetParamValues(const AnsiString& names, const Variant& value) {
  std::vector<TParam*> params = GetParamList(names);
  // A single name with an array value goes on to the loop and takes element 0.
  if (params.size() == 1 && !VarIsArray(value)) {
    params[0]->SetValue(value);
    return;
  }
  for (std::size_t i = 0; i < params.size(); ++i)
    params[i]->SetValue(VarArrayGet(value, {static_cast<Integer>(i)}));
}

// Assign brings type, direction, size and bound flag along with the value. If this list holds a
// name twice, the first one alone is updated.
void TParams::AssignValues(TParams* source) {
  for (Integer i = 0; i < source->Count(); ++i)
    if (TParam* param = FindParam(source->Items(i)->Name()))
      param->Assign(source->Items(i));
}

bool TParams::IsEqual(TParams* other) const {
  if (Count() != other->Count())
    return false;
  // Compares by position, so the same parameters in another order are unequal. Case matters in
  // names here, unlike in FindParam; size, precision and scale are ignored.
  for (Integer i = 0; i < Count(); ++i) {
    TParam* a = Items(i);
    TParam* b = other->Items(i);
    if (a->Name() != b->Name() || a->DataType() != b->DataType() ||
        a->ParamType() != b->ParamType() || a->Bound() != b->Bound() ||
        !VarSameValue(a->Value(), b->Value()))
      return false;
  }
  return true;
}

AnsiString TParams::ParseSQL(const AnsiString& sql, bool doCreate) {
  if (doCreate)
    Clear();
  AnsiString result;
  std::size_t i = 0;
  while (i < sql.size()) {
    char c = sql[i];
    // Quoted text is copied whole, so the colon in 'a:b' starts no marker. A doubled quote, as in
    // 'it''s', reads as two adjacent literals and comes out unchanged; an unclosed quote runs to
    // the end.
    if (c == '\'' || c == '"') {
      std::size_t end = sql.find(c, i + 1);
      end = end == AnsiString::npos ? sql.size() : end + 1;
      result += sql.substr(i, end - i);
      i = end;
    } else if (c == ':' && i + 1 < sql.size() && sql[i + 1] == ':') {
      result += ':';
      // Skipping both colons keeps the second from starting a marker: "a::b" becomes "a:b".
      i += 2;
    } else if (c == ':' && i + 1 < sql.size() &&
               (IsParamNameChar(sql[i + 1]) || sql[i + 1] == '"')) {
      AnsiString name;
      std::size_t j = i + 1;
      if (sql[j] == '"') {
        std::size_t end = sql.find('"', j + 1);
        end = end == AnsiString::npos ? sql.size() : end;
        name = sql.substr(j + 1, end - j - 1);
        // Without a closing quote, end is sql.size() and j lands one past it, which still ends the
        // outer loop.
        j = end + 1;
      } else {
        while (j < sql.size() && IsParamNameChar(sql[j]))
          name += sql[j++];
      }
      // Repeats are not merged: "a = :x or b = :x" makes two parameters named x, one for each "?".
      if (doCreate)
        CreateParam(ftUnknown, name, ptInput);
      result += '?';
      i = j;
    } else {
      result += c;
      ++i;
    }
  }
  return result;
}

[[maybe_unused]] const bool kTParamProperties = RegisterProperties<TParam>(
    Property("DataType", &TParam::DataType, &TParam::SetDataType).Default(ftUnknown),
    Property("Name", &TParam::Name, &TParam::SetName),
    Property("NumericScale", &TParam::NumericScale, &TParam::SetNumericScale).Default(0),
    Property("ParamType", &TParam::ParamType, &TParam::SetParamType).Default(ptUnknown),
    Property("Precision", &TParam::Precision, &TParam::SetPrecision).Default(0),
    Property("Size", &TParam::Size, &TParam::SetSize).Default(0),
    Property("Value", &TParam::Value, &TParam::SetValue));
