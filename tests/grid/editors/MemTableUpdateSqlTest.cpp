// The update statements built for changed records of the in-memory table,
// and the resolver's choice of who runs an update.
#include <gtest/gtest.h>

#include "grid/editors/MemTableUpdateSql.h"
#include "platform/runtime/SysUtils.h"

namespace {

// A table with ID, A, B and fields LONG_FIELD_NAME_01..15 in cached mode,
// holding one record of each update status.
struct Records {
  // Declared before list, which is initialised from it; swapping the two would call RecordsList()
  // on an object not yet built.
  TMemTableDataXo data;
  TRecordsListXo* list = data.RecordsList();

  // The order matters: the first three records are added before cached mode is switched on, and
  // the edit, the deletion and the insertion come after it, so that those changes are kept as
  // pending update statuses instead of being part of the starting data.
  Records() {
    // Field indexes follow creation order: ID is 0, A is 1, B is 2 and the long names start at 3.
    // SetDataValue below relies on these numbers.
    for (const char* name : {"ID", "A", "B"})
      data.DataStruct()->CreateField<TMTStringDataFieldXo>()->SetFieldName(name);
    // The format pads to two digits, so 1 gives LONG_FIELD_NAME_01 and every long name is 18
    // characters.
    for (Integer i = 1; i <= 15; ++i)
      data.DataStruct()->CreateField<TMTStringDataFieldXo>()->SetFieldName(
          Format("LONG_FIELD_NAME_%.2d", {i}));
    for (const char* id : {"1", "2", "3"}) {
      std::unique_ptr<TMemoryRecordXo> record = list->NewRecord();
      record->SetDataValue(0, ivCurrent, id);
      list->AddRecord(record);
    }
    list->SetCachedUpdates(true);
    Modify(list->GetRecord(0), "x");
    list->DeleteRecord(1);
    // The new record is given no values; the insert statement names fields and parameters, so it
    // does not need them.
    std::unique_ptr<TMemoryRecordXo> inserted = list->NewRecord();
    list->AddRecord(inserted);
  }

  // Writes field 1, which is A, between Edit and Post. B stays as it was, and the case with
  // ChangedFieldsOnly depends on that.
  static void Modify(TMemoryRecordXo* record, const char* a) {
    record->Edit();
    record->SetDataValue(1, ivCurrent, a);
    record->Post();
  }

  // Returns the first match in list order, or nullptr when there is none. The list keeps the
  // record, so the pointer must not outlive the fixture. A deleted record is found this way too,
  // since cached mode leaves it in the list.
  TMemoryRecordXo* OfStatus(TUpdateStatus status) const {
    for (Integer i = 0; i < list->Count(); ++i)
      if (list->GetRecord(i)->UpdateStatus() == status)
        return list->GetRecord(i);
    return nullptr;
  }
};

// Copies the statement into a vector so that one comparison checks the text, number and order of
// its lines.
std::vector<std::string> Lines(TStrings* sql) {
  std::vector<std::string> lines;
  for (Integer i = 0; i < sql->Count(); ++i)
    lines.push_back(sql->Strings(i));
  return lines;
}

}  // namespace

TEST(MemTableUpdateSqlTest, StatementsByUpdateStatus) {
  Records records;
  // A second set of records, because the unmodified case merges a record's change and so alters
  // its status; records keeps its own statuses.
  Records unmodifiedSource;
  struct Case {
    TUpdateStatus status;
    bool changedOnly;
    std::vector<std::string> sql;
  };
  // The insert names the key field first although UpdateFieldNames holds just A and B. The update
  // sets both with changedOnly off, but A alone with it on, since Modify touched nothing else.
  // Updates and deletes find the row by the old key, :OLD_ID. An unmodified record gives no lines.
  const Case cases[] = {
      {usInserted, false, {"insert into T", "  (ID, A, B)", "values", "  (:ID, :A, :B)"}},
      {usModified, false, {"update T", "set", " A = :A,", " B = :B", "where", " ID = :OLD_ID"}},
      {usModified, true, {"update T", "set", " A = :A", "where", " ID = :OLD_ID"}},
      {usDeleted, false, {"delete from T", "where", " ID = :OLD_ID"}},
      {usUnmodified, false, {}},
  };
  TServerSpecOperationsXo operations;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.status));
    TMTUpdateCommandXo command;
    // Text left from an earlier build must be gone afterwards, also in the unmodified case, where
    // the expected statement is empty.
    command.SQL()->Add("stale");
    std::vector<bool> prepared;
    // Records each call, so the check below catches a missing or repeated OnPrepare as well as a
    // wrong value.
    command.OnPrepare = [&](bool value) { prepared.push_back(value); };
    command.TableName = "T";
    command.KeyFieldNames = "ID";
    command.UpdateFieldNames = "A,B";
    command.ChangedFieldsOnly = c.changedOnly;
    TMemoryRecordXo* record =
        c.status == usUnmodified ? unmodifiedSource.list->GetRecord(0) : records.OfStatus(c.status);
    // Merging drops the pending edit of record 0, which leaves it unmodified.
    if (c.status == usUnmodified)
      record->MergeChange();
    operations.BuildUpdateCommand(record, &command);
    EXPECT_EQ(Lines(command.SQL()), c.sql);
    EXPECT_EQ(prepared, std::vector<bool>{true});
  }
}

TEST(MemTableUpdateSqlTest, ChangedOnlyWithNothingChangedAndBadNames) {
  Records records;
  // The fixture set A for the first time in Modify, so its old value is null and writing null back
  // makes old and current equal.
  TMemoryRecordXo* modified = records.OfStatus(usModified);
  // Back to its old value.
  modified->SetDataValue(1, ivCurrent, Null());
  TMTUpdateCommandXo command;
  command.TableName = "T";
  command.KeyFieldNames = "ID";
  command.UpdateFieldNames = "A,B";
  command.ChangedFieldsOnly = true;
  TServerSpecOperationsXo operations;
  // With no field left to set, the whole statement is empty; an update with an empty set list
  // would not be valid SQL.
  operations.BuildUpdateCommand(modified, &command);
  EXPECT_EQ(command.SQL()->Count(), 0);

  // A is a real field and NOPE is not. The message has to name the bad field and quote the full
  // list it came from.
  command.UpdateFieldNames = "A,NOPE";
  try {
    operations.BuildUpdateCommand(modified, &command);
    // Reached when nothing was thrown.
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Invalid field name \"NOPE\" in field list \"A,NOPE\"");
  }
}

// The insert lists are cut into lines, then joined again and compared with the unbroken list.
// Worked through: "  (ID" is 5 characters and each long name adds 20 with its comma and space,
// giving 25, 45, 65 and 85, so the first cut can come no earlier than after the fourth long name.
TEST(MemTableUpdateSqlTest, LongInsertListsWrap) {
  Records records;
  TMTUpdateCommandXo command;
  command.TableName = "T";
  command.KeyFieldNames = "ID";
  TStringList names;
  for (Integer i = 1; i <= 15; ++i)
    names.Add(Format("LONG_FIELD_NAME_%.2d", {i}));
  command.UpdateFieldNames = names.CommaText();
  TServerSpecOperationsXo().BuildUpdateCommand(records.OfStatus(usInserted), &command);
  std::vector<std::string> lines = Lines(command.SQL());
  AnsiString columns, params;
  bool inValues = false;
  // Starts at 1 to skip the "insert into" line; the "values" line then switches collection from
  // columns to parameters.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line == "values") {
      inValues = true;
      continue;
    }
    // A list opens with "  (" and goes on with "   , ". Both have three characters before the part
    // that matters, so dropping three from each line lets the pieces join into "ID,
    // LONG_FIELD_NAME_01, ..." without extra work.
    bool first = line.starts_with("  (");
    if (!first) {
      EXPECT_TRUE(line.starts_with("   , ")) << line;
    }
    // A line is cut only once it is past 70 characters.
    if (!line.ends_with(")")) {
      EXPECT_GT(line.size(), 70u) << line;
    }
    (inValues ? params : columns) += line.substr(3);
  }
  // Unwrapped, the statement would have four lines, as in the short insert case above.
  EXPECT_GT(lines.size(), 6u);
  EXPECT_EQ(columns, "ID, " + StringReplace(names.CommaText(), ",", ", ", {rfReplaceAll}) + ")");
  EXPECT_TRUE(params.starts_with(":ID, :LONG_FIELD_NAME_01, :LONG_FIELD_NAME_02"));
}

namespace {

// Writes its calls to Log and hands out whatever operations the test has put in Own and Held; both
// start null, meaning it has none.
struct TDriver : IMTDataDriverXo {
  std::vector<std::string> Log;
  TServerSpecOperationsXo* Own = nullptr;
  TServerSpecOperationsXo* Held = nullptr;
  void ExecuteUpdate(const Variant& a, const Variant&) override {
    Log.push_back("driver " + VarToStr(a));
  }
  TServerSpecOperationsXo* HeldOperations() const override { return Held; }
  TServerSpecOperationsXo* ServerSpecOperations() const override { return Own; }
};

// Writes to the driver's log through a pointer, so calls to the driver, to operations and to
// callbacks land in one sequence. The log must outlive this object.
struct TLoggingOperations : TServerSpecOperationsXo {
  std::vector<std::string>* Log;
  explicit TLoggingOperations(std::vector<std::string>* log) : Log(log) {}
  void ExecuteUpdate(IMTDataDriverXo*, const Variant& a, const Variant&) override {
    Log->push_back("operations " + VarToStr(a));
  }
  void ProcessRecordHook(const Variant& value) override {
    Log->push_back("step " + VarToStr(value));
  }
};

}  // namespace

TEST(MemTableUpdateSqlTest, ResolverDispatch) {
  TDriver driver;
  TSQLDataDriverResolver resolver;
  bool handled = false;
  // With no operations and no callback, the update falls through to the driver itself.
  resolver.ApplyRecordUpdate(&driver, 1, 0, handled);
  EXPECT_TRUE(handled);
  TLoggingOperations own(&driver.Log);
  driver.Own = &own;
  handled = false;
  resolver.ApplyRecordUpdate(&driver, 2, 0, handled);
  // The callback wins over the driver's own operations, which are still set. It reports the update
  // as handled by itself.
  resolver.RecordUpdateProc = [](IMTDataDriverXo* d, const Variant& a, const Variant&, bool& h) {
    static_cast<TDriver*>(d)->Log.push_back("callback " + VarToStr(a));
    h = true;
  };
  handled = false;
  resolver.ApplyRecordUpdate(&driver, 3, 0, handled);
  EXPECT_EQ(driver.Log, (std::vector<std::string>{"driver 1", "operations 2", "callback 3"}));

  // Starts true to show that ExecuteCommand clears it; the false it leaves then lets the later
  // check show that GetServerSpecOperations sets it.
  handled = true;
  EXPECT_EQ(resolver.ExecuteCommand(0, 0, handled, 0, 0), -1);
  EXPECT_FALSE(handled);
  EXPECT_EQ(resolver.GetServerSpecOperations(handled), nullptr);
  resolver.SetOperations(&own);
  EXPECT_EQ(resolver.GetServerSpecOperations(handled), &own);
  EXPECT_TRUE(handled);

  TSQLDataDriverResolver* initial = DefaultResolver();
  EXPECT_EQ(SetDefaultResolver(&resolver), initial);
  EXPECT_EQ(DefaultResolver(), &resolver);
  // The default must be put back before the local resolver is destroyed, or it would point to a
  // dead object.
  SetDefaultResolver(initial);
}

// The record step goes to the event when there is one, else to the first
// operations found: the resolver's own, those the driver holds, the
// driver's own server-specific ones; it is handled either way.
TEST(MemTableUpdateSqlTest, RecordStepDispatch) {
  TDriver driver;
  TLoggingOperations own(&driver.Log);
  TLoggingOperations held(&driver.Log);
  TLoggingOperations resolvers(&driver.Log);
  TSQLDataDriverResolver resolver;
  // Starts each step with handled false, so a true result was set during that call.
  auto step = [&](Integer value) {
    bool handled = false;
    resolver.ProcessRecord(&driver, value, handled, 0, 0);
    return handled;
  };
  // Nothing can run the step yet: it counts as handled but leaves no log entry, which is why the
  // expected log begins with "step 2".
  EXPECT_TRUE(step(1));
  driver.Own = &own;
  EXPECT_TRUE(step(2));
  driver.Held = &held;
  EXPECT_TRUE(step(3));
  resolver.SetOperations(&resolvers);
  EXPECT_TRUE(step(4));
  // The event does not touch its bool argument, so step(5) returns the false it started with. The
  // operations set earlier are not run as well.
  resolver.OnProcessRecord = [](IMTDataDriverXo* d, const Variant& v, bool&, const Variant&,
                                const Variant&) {
    static_cast<TDriver*>(d)->Log.push_back("event " + VarToStr(v));
  };
  EXPECT_FALSE(step(5));
  bool handled = false;
  // This event takes precedence over the operations given to SetOperations: held comes back
  // although resolvers is still set.
  resolver.OnGetServerSpecOperations = [&](bool& h, Integer) -> TServerSpecOperationsXo* {
    h = true;
    return &held;
  };
  EXPECT_EQ(resolver.GetServerSpecOperations(handled), &held);
  EXPECT_TRUE(handled);
  EXPECT_EQ(driver.Log, (std::vector<std::string>{"step 2", "step 3", "step 4", "event 5"}));
}
