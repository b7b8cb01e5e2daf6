// The SQL text tools over any text: clauses found, replaced and added,
// tables and aliases listed, comments stripped. Errors must be the runtime's
// own exceptions; nothing may read or write out of bounds.
#include "db/client/SqlTxtRtns.h"
#include "fuzz/FuzzInput.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput input(data, size);
  const AnsiString sql = input.Text();
  const AnsiString other = input.Text();
  try {
    AddWhereCondition(sql, other, input.Flag());
    MakeCountQuery(sql);
    Integer start = 0, end = 0;
    AnsiString text;
    GetOrderBy(sql, start, end, text);
    GetWhereClause(sql, input.Byte() % 4, start, end, text);
    MainWhereIndex(sql);
    WhereCount(sql);
    GetModifiedTableName(sql, input.Flag());
    ReplaceOrderBy(sql, other);
    TStringList tables;
    ListSelectTables(sql, &tables, input.Flag(), input.Flag());
    ListStatementTables(sql, &tables, input.Flag(), input.Flag());
    AliasOfTable(sql, other);
    TableOfAlias(sql, other);
    ResolveAliasedField(sql, other);
    TableNameOfRef(other);
    AliasOfRef(other);
    ParseOrderBy(sql);
    InvertOrderBy(other);
    FieldComparedWithParam(sql, other);
    StripSQLComments(sql);
    TSQLParser parser(sql);
    parser.SetOrderClause(other);
    parser.SetMainWhereClause(other);
    parser.SetPlanClause(other);
  } catch (const Exception&) {
  }
  return 0;
}
