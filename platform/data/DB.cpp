/*
 * Implements the helpers of the dataset model: naming and classing field types, splitting field
 * lists and raising database errors. Both error functions end in the same throw, the formatting
 * one by way of the plain one.
 */
#include "platform/data/DB.h"

#include <array>

#include "platform/runtime/SysUtils.h"

namespace {

// Indexed by the value of `TFieldType`, so the names must stand in the enumeration's order:
// `ftSmallint` is 2 and finds "SmallInt".
constexpr std::array<const char*, 42> kFieldTypeNames = {
    "Unknown",    "String",     "SmallInt",      "Integer",     "Word",         "Boolean",
    "Float",      "Currency",   "BCD",           "Date",        "Time",         "DateTime",
    "Bytes",      "VarBytes",   "AutoInc",       "Blob",        "Memo",         "Graphic",
    "FmtMemo",    "ParadoxOle", "dBaseOle",      "TypedBinary", "Cursor",       "FixedChar",
    "WideString", "Largeint",   "ADT",           "Array",       "Reference",    "DataSet",
    "OraBlob",    "OraClob",    "Variant",       "Interface",   "IDispatch",    "Guid",
    "TimeStamp",  "FMTBcd",     "FixedWideChar", "WideMemo",    "OraTimeStamp", "OraInterval"};

}  // namespace

AnsiString FieldTypeName(TFieldType type) {
  // `at` throws `std::out_of_range` for a value beyond the table instead of reading past it.
  return kFieldTypeNames.at(static_cast<std::size_t>(type));
}

bool IsBlobType(TFieldType type) {
  switch (type) {
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
    case ftOraClob:
    case ftWideMemo:
      return true;
    default:
      return false;
  }
}

std::vector<AnsiString> SplitFieldNames(const AnsiString& names) {
  std::vector<AnsiString> result;
  std::size_t start = 0;
  // With `<=` the text after a last separator gets its own pass. "A; B;" yields "A", then "B",
  // then an empty name that is dropped; an empty list yields nothing.
  while (start <= names.size()) {
    std::size_t end = names.find(';', start);
    if (end == AnsiString::npos)
      end = names.size();
    AnsiString name = Trim(names.substr(start, end - start));
    if (!name.empty())
      result.push_back(name);
    start = end + 1;
  }
  return result;
}

void DatabaseError(const AnsiString& message, TComponent* component) {
  if (component && !component->Name().empty())
    throw EDatabaseError(component->Name() + ": " + message);
  throw EDatabaseError(message);
}

void DatabaseErrorFmt(const AnsiString& format, std::initializer_list<TVarRec> args,
                      TComponent* component) {
  // The text is formatted before the name is put in front, so a percent sign in a component's name
  // is not taken for a placeholder.
  DatabaseError(Format(format, args), component);
}
