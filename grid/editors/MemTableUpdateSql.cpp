/*
 * Builds the SQL text that writes one changed record back, and decides which object carries out
 * each step of doing so. BuildUpdateCommand chooses the statement by the record's update status
 * and leans on GetChangedFields and AddWhereClause for its parts. The resolver asks a user event
 * or procedure first, then its own operations, then those of the driver, and reports through the
 * handled flag. A shared resolver and a shared operations object live in one function-local
 * static.
 */
#include "grid/editors/MemTableUpdateSql.h"

#include "grid/editors/ToolCtrlsXo.h"
#include "platform/runtime/SysUtils.h"

namespace {

// Not a hard limit: the width is checked after an item is added, so a line may run past it by that
// item.
constexpr std::size_t kWrapWidth = 70;

std::unique_ptr<TStringList> SplitCommaText(const AnsiString& text) {
  auto list = std::make_unique<TStringList>();
  list->SetCommaText(text);
  return list;
}

// "  (a, b, c)" over as many lines as the width asks; continuation lines
// begin with three spaces and the separator.
void AddItemList(TStrings* sql, const std::vector<AnsiString>& items) {
  AnsiString line = "  (";
  for (std::size_t i = 0; i < items.size(); ++i) {
    line += (i == 0 ? "" : ", ") + items[i];
    // The last item never causes a break, which keeps the closing parenthesis on the same line as
    // an item.
    if (line.size() > kWrapWidth && i + 1 < items.size()) {
      sql->Add(line);
      line = "   ";
    }
  }
  sql->Add(line + ")");
}

// The pointer refers to the resolver in the same object, so this must not be copied: a copy would
// still point into the original.
struct TMTStatics {
  TServerSpecOperationsXo operations;
  TSQLDataDriverResolver resolver;
  TSQLDataDriverResolver* current = &resolver;
};

TMTStatics& Statics() {
  // Made on the first call and kept until the program ends.
  static TMTStatics statics;
  return statics;
}

}  // namespace

TMTUpdateCommandXo::TMTUpdateCommandXo() : FSQL(std::make_unique<TStringList>()) {}

TMTUpdateCommandXo::~TMTUpdateCommandXo() = default;

// --- Server-specific operations -----------------------------------------------------------------

void TServerSpecOperationsXo::AddWhereClause(TStrings* keyFieldNames, TStrings* sql) {
  if (keyFieldNames->Count() == 0)
    return;
  sql->Add("where");
  for (Integer i = 0; i < keyFieldNames->Count(); ++i) {
    AnsiString name = keyFieldNames->Strings(i);
    // The old value finds the row even when the key itself was edited. Key ID gives " ID =
    // :OLD_ID".
    AnsiString line = " " + name + " = :OLD_" + name;
    sql->Add(i + 1 < keyFieldNames->Count() ? line + " and" : line);
  }
}

void TServerSpecOperationsXo::GetChangedFields(const TMemoryRecordXo* record, TStrings* fieldNames,
                                               TStrings* result) {
  // Cleared before the names are read, so result must not be the same list as fieldNames.
  result->Clear();
  TMTDataStructXo* structure = record->DataStruct();
  for (Integer i = 0; i < fieldNames->Count(); ++i) {
    AnsiString name = fieldNames->Strings(i);
    Integer field = structure->FieldIndex(name);
    if (field < 0)
      throw Exception("Invalid field name " + AnsiQuotedStr(name, '"') + " in field list " +
                      AnsiQuotedStr(fieldNames->CommaText(), '"'));
    if (!VariantsEqual(record->GetDataValue(field, ivOld), record->GetDataValue(field, ivCurrent)))
      result->Add(name);
  }
}

void TServerSpecOperationsXo::ExecuteUpdate(IMTDataDriverXo* driver, const Variant& a,
                                            const Variant& b) {
  driver->ExecuteUpdate(a, b);
}

void TServerSpecOperationsXo::BuildUpdateCommand(const TMemoryRecordXo* record,
                                                 TMTUpdateCommandXo* command) {
  // Runs before the settings are read, so the handler can still change the table name or the field
  // lists.
  if (command->OnPrepare)
    command->OnPrepare(true);
  std::unique_ptr<TStringList> updateFields = SplitCommaText(command->UpdateFieldNames);
  std::unique_ptr<TStringList> keyFields = SplitCommaText(command->KeyFieldNames);
  TStrings* sql = command->SQL();
  sql->Clear();
  TStringList changed;
  TStrings* fields = updateFields.get();
  // Only a modified record is narrowed to its changed fields; an insert takes the full list.
  if (record->UpdateStatus() == usModified && command->ChangedFieldsOnly) {
    GetChangedFields(record, updateFields.get(), &changed);
    fields = &changed;
  }
  const AnsiString& table = command->TableName;
  switch (record->UpdateStatus()) {
    case usInserted: {
      std::vector<AnsiString> columns;
      std::vector<AnsiString> params;
      // Key fields come first, and both vectors grow together so that each parameter lines up with
      // its column. Key ID with fields ID and Name gives (ID, Name) and (:ID, :Name).
      for (TStrings* list : {static_cast<TStrings*>(keyFields.get()), fields})
        for (Integer i = 0; i < list->Count(); ++i) {
          // A key field that is also a field to write is named once: a
          // server refuses a column named twice in an insert.
          if (list == fields && keyFields->IndexOf(list->Strings(i)) >= 0)
            continue;
          columns.push_back(list->Strings(i));
          params.push_back(":" + list->Strings(i));
        }
      sql->Add("insert into " + table);
      AddItemList(sql, columns);
      sql->Add("values");
      AddItemList(sql, params);
      return;
    }
    case usModified:
      // With nothing to set, the command text is left empty instead of holding an update without
      // assignments.
      if (fields->Count() == 0) {
        sql->SetText("");
        return;
      }
      sql->Add("update " + table);
      sql->Add("set");
      for (Integer i = 0; i < fields->Count(); ++i) {
        AnsiString name = fields->Strings(i);
        sql->Add(" " + name + " = :" + name + (i + 1 < fields->Count() ? "," : ""));
      }
      AddWhereClause(keyFields.get(), sql);
      return;
    case usDeleted:
      sql->Add("delete from " + table);
      AddWhereClause(keyFields.get(), sql);
      return;
    case usUnmodified:
      return;
  }
}

// --- Resolver -----------------------------------------------------------------------------------

Integer TSQLDataDriverResolver::ExecuteCommand(const Variant& a, const Variant& b, bool& handled,
                                               const Variant& c, const Variant& d) {
  // An assigned event decides both the result and handled; without one the answer is -1 and not
  // handled.
  if (OnExecuteCommand)
    return OnExecuteCommand(a, b, handled, c, d);
  handled = false;
  return -1;
}

TServerSpecOperationsXo* TSQLDataDriverResolver::GetServerSpecOperations(bool& handled) {
  if (OnGetServerSpecOperations)
    return OnGetServerSpecOperations(handled, 0);
  // The flag is only ever raised here. Without operations it keeps the value the caller passed in.
  if (FOperations)
    handled = true;
  return FOperations;
}

void TSQLDataDriverResolver::ApplyRecordUpdate(IMTDataDriverXo* driver, const Variant& a,
                                               const Variant& b, bool& handled) {
  if (RecordUpdateProc)
    RecordUpdateProc(driver, a, b, handled);
  // The default also runs after a procedure that left handled false. The caller must pass false
  // in, or nothing happens when no procedure is set.
  if (!handled)
    DefaultApplyRecordUpdate(driver, a, b, handled);
}

void TSQLDataDriverResolver::DefaultApplyRecordUpdate(IMTDataDriverXo* driver, const Variant& a,
                                                      const Variant& b, bool& handled) {
  // Unless overridden, the operations' ExecuteUpdate calls the driver's own routine, so all three
  // branches end there by default.
  if (FOperations)
    FOperations->ExecuteUpdate(driver, a, b);
  else if (TServerSpecOperationsXo* own = driver->ServerSpecOperations())
    own->ExecuteUpdate(driver, a, b);
  else
    driver->ExecuteUpdate(a, b);
  handled = true;
}

void TSQLDataDriverResolver::ProcessRecord(IMTDataDriverXo* driver, const Variant& value,
                                           bool& handled, const Variant& a, const Variant& b) {
  // Unlike in ApplyRecordUpdate, an event replaces the default step entirely, even if it leaves
  // handled false.
  if (OnProcessRecord)
    OnProcessRecord(driver, value, handled, a, b);
  else
    DefaultProcessRecord(driver, value, handled);
}

void TSQLDataDriverResolver::DefaultProcessRecord(IMTDataDriverXo* driver, const Variant& value,
                                                  bool& handled) {
  if (FOperations)
    FOperations->ProcessRecordHook(value);
  else if (TServerSpecOperationsXo* held = driver->HeldOperations())
    held->ProcessRecordHook(value);
  else if (TServerSpecOperationsXo* own = driver->ServerSpecOperations())
    own->ProcessRecordHook(value);
  // Set even when no operations were found, as the hook is optional.
  handled = true;
}

TSQLDataDriverResolver* DefaultResolver() {
  return Statics().current;
}

TServerSpecOperationsXo* DefaultServerSpecOperations() {
  return &Statics().operations;
}

// Only the pointer is stored, so the caller keeps ownership and must keep the resolver alive while
// it is the default. Passing nullptr does not bring back the built-in one; for that, pass the
// returned previous pointer again.
TSQLDataDriverResolver* SetDefaultResolver(TSQLDataDriverResolver* resolver) {
  TSQLDataDriverResolver* previous = Statics().current;
  Statics().current = resolver;
  return previous;
}
