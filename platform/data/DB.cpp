#include "platform/data/DB.h"

#include <array>

namespace {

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

void DatabaseError(const AnsiString& message, TComponent* component) {
  if (component && !component->Name().empty())
    throw EDatabaseError(component->Name() + ": " + message);
  throw EDatabaseError(message);
}

void DatabaseErrorFmt(const AnsiString& format, std::initializer_list<TVarRec> args,
                      TComponent* component) {
  DatabaseError(Format(format, args), component);
}
