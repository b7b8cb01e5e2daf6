/*
 * Checks what a connection reports to its SQL logger and its statistics maker, and in which order.
 * Two recording classes stand in for the real receivers: one keeps the log entries, the other
 * lists its calls and does simple sums on a fixed measured time, so expected values can be worked
 * out by hand. Tests attach them to the connection, run statements and compare the records. When
 * the logger's journal points at the statistics' call list, both streams land in one sequence and
 * their relative order can be checked.
 */
#include <map>
#include <string>
#include <vector>

#include "db/client/SQLLogger.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/SysUtils.h"
#include "tests/db/client/StatementFixture.h"

namespace {

struct TLogEntry {
  AnsiString ObjectName;
  AnsiString Caption;
  AnsiString Text;
  Integer Kind;
};

// Answers with a fixed set of kinds, which are flags that can be combined with |. It stores
// whatever it is given without filtering, so an entry of an unrequested kind would show up in the
// tests.
class RecordingLogger : public ISQLLogger {
 public:
  explicit RecordingLogger(Integer kinds) : kinds_(kinds) {}
  Integer GetLogKinds() override { return kinds_; }
  void WriteLogEntry(const AnsiString& objectName, const AnsiString& caption,
                     const AnsiString& text, Integer kind) override {
    entries.push_back({objectName, caption, text, kind});
    // Pointing this at RecordingStatistics::calls interleaves log entries with statistics calls.
    // The list is not owned and must outlive the logging.
    if (journal)
      journal->push_back("Log " + caption);
  }
  std::vector<TLogEntry> entries;
  // When set, every entry's caption is also written here.
  std::vector<AnsiString>* journal = nullptr;

 private:
  Integer kinds_;
};

// Keeps the values and records every call as "Operation Name[=value]".
class RecordingStatistics : public ISQLStatMaker {
 public:
  void StartMeasure(const AnsiString&, const AnsiString& name) override {
    calls.push_back("StartMeasure " + name);
  }
  // Returns the preset time instead of a real one, which makes sums, averages and maxima
  // predictable.
  Integer MeasuredValue(const AnsiString&, const AnsiString& name) override {
    calls.push_back("MeasuredValue " + name);
    return measured;
  }
  Integer CurrentValue(const AnsiString& key, const AnsiString& name) override {
    calls.push_back("CurrentValue " + name);
    // A key not seen before is created with 0, so the first run of a statement always beats the
    // stored maximum when measured is positive.
    return values[key + "|" + name];
  }
  void IncreaseCounter(const AnsiString& key, const AnsiString& name) override {
    calls.push_back("IncreaseCounter " + name);
    ++values[key + "|" + name];
  }
  void StoreText(const AnsiString&, const AnsiString& name, const AnsiString& text) override {
    calls.push_back("StoreText " + name + "=" + text);
  }
  Integer AddValue(const AnsiString& key, const AnsiString& name, Integer value) override {
    calls.push_back("AddValue " + name + "=" + IntToStr(static_cast<Int64>(value)));
    // Returns the new total, from which the average can be taken: 7 after the first run, 9 once a
    // run of 2 is added.
    return values[key + "|" + name] += value;
  }
  void StoreValue(const AnsiString& key, const AnsiString& name, Integer value) override {
    calls.push_back("StoreValue " + name + "=" + IntToStr(static_cast<Int64>(value)));
    values[key + "|" + name] = value;
  }
  // One list serves whatever name is asked for, and it stays owned by this object.
  TStrings* StringListOf(const AnsiString&, const AnsiString& name) override {
    calls.push_back("StringListOf " + name);
    return &lines;
  }
  // Not recorded in calls, so a test can expect an empty list even though this was asked.
  bool IsGathering() override { return gathering; }

  std::vector<AnsiString> calls;
  std::map<AnsiString, Integer> values;
  TStringList lines;
  Integer measured = 7;
  bool gathering = true;
};

}  // namespace

class SqlLoggerTest : public StatementTest {
 protected:
  // Loggers and statistics are locals of the test body and are already destroyed here, so the
  // connection must drop its pointers before the base class works with it again.
  void TearDown() override {
    db->SQLLogger = nullptr;
    db->SQLStatMaker = nullptr;
    StatementTest::TearDown();
  }
};

TEST_F(SqlLoggerTest, FetchKindWithoutExecuteKindLogsPrepareAndFetchOnly) {
  // Runs before the logger is attached and therefore adds no entry.
  Exec("insert into CLIENT (NMR, NAME) values (1, '"_a + "Иванов"_a + "')");
  RecordingLogger logger(SQLLogFetch);
  db->SQLLogger = &logger;
  auto query = Query("select NMR, NAME from CLIENT");
  // ExecQuery already fetches the first row, and Next then meets the end: with the prepare entry
  // that makes three.
  query->ExecQuery();
  query->Next();
  ASSERT_EQ(logger.entries.size(), 3u);
  const TLogEntry& prepare = logger.entries[0];
  EXPECT_EQ(prepare.ObjectName, "q");
  EXPECT_EQ(prepare.Caption, "Prepare:");
  EXPECT_EQ(prepare.Text, query->ServerText());
  EXPECT_EQ(prepare.Text.find("select NMR, NAME from CLIENT"), 0u);
  EXPECT_EQ(prepare.Kind, 0);
  EXPECT_EQ(logger.entries[1].Caption, "Fetch:");
  EXPECT_EQ(logger.entries[1].Text, "\r\nNMR = 1\r\nNAME = "_a + "Иванов"_a + "\r\n");
  // The entry for the end repeats the last row's values before the end mark.
  EXPECT_EQ(logger.entries[2].Text,
            "\r\nNMR = 1\r\nNAME = "_a + "Иванов"_a + "\r\n\r\n  End of file reached");
}

TEST_F(SqlLoggerTest, ExecutionEntriesShowParametersAndErrors) {
  RecordingLogger logger(SQLLogExecute);
  db->SQLLogger = &logger;
  auto insert = Query("insert into ENTRY (NMR, CLIENT, SUMMA) values (:NMR, :CLIENT, :SUMMA)");
  insert->ParamByName("NMR")->SetAsInteger(1);
  // A cleared parameter is listed as an empty quoted text.
  insert->ParamByName("CLIENT")->Clear();
  // Entered with a comma, but listed with a point as '12.50'.
  insert->ParamByName("SUMMA")->SetAsString("12,50");
  insert->ExecQuery();
  const AnsiString caption = "TrID=" + IntToStr(static_cast<Int64>(tr->GetTransactionID())) + " ";
  // The first entry is the prepare one, which is written although just the execute kind was asked
  // for.
  ASSERT_EQ(logger.entries.size(), 2u);
  const TLogEntry& execute = logger.entries[1];
  EXPECT_EQ(execute.Caption, caption + "Execute query:");
  EXPECT_EQ(execute.Kind, 1);
  EXPECT_EQ(execute.Text,
            insert->ServerText() + "\r\nParams[0]='1'\r\nParams[1]=''\r\nParams[2]='12.50'");

  logger.entries.clear();
  insert->ParamByName("NMR")->SetAsInteger(2);
  insert->ParamByName("CLIENT")->SetAsInteger(999);  // no such client
  EXPECT_THROW(insert->ExecQuery(), ETRMError);
  // The statement is still prepared, so no prepare entry returns, and the failed insert leaves its
  // error entry without an "Execute query:" one.
  ASSERT_EQ(logger.entries.size(), 1u);
  const TLogEntry& error = logger.entries[0];
  EXPECT_EQ(error.Caption.find(caption + "Error on execute query. Error message: \""), 0u);
  EXPECT_EQ(error.Caption.back(), '"');
  EXPECT_NE(error.Caption.find("FK_ENTRY_CLIENT"), AnsiString::npos);

  logger.entries.clear();
  auto broken = Query("select NOSUCH from CLIENT");
  EXPECT_THROW(broken->Prepare(), ETRMError);
  // A failed prepare writes the error entry in place of the usual "Prepare:".
  ASSERT_EQ(logger.entries.size(), 1u);
  EXPECT_EQ(logger.entries[0].Caption, "Error on Prepare:");
  EXPECT_EQ(logger.entries[0].Text, broken->ServerText());
}

TEST_F(SqlLoggerTest, StatisticsFollowTheStatement) {
  RecordingStatistics stats;
  db->SQLStatMaker = &stats;
  auto query = Query("select NMR from CLIENT where NMR = :N");
  query->ParamByName("N")->SetAsInteger(5);
  query->Prepare();
  query->ExecQuery();
  // The first two calls come from Prepare, the rest from ExecQuery. With 7 measured and one
  // execution, the sum and average are both 7; the old maximum is 0, so 7 is stored and the
  // parameter list is requested to be filled.
  const std::vector<AnsiString> expected = {
      "StoreText LastQueryName=q",    "IncreaseCounter PrepareCount",
      "StoreText LastQueryName=q",    "StartMeasure LastTimeExecute",
      "IncreaseCounter ExecuteCount", "MeasuredValue LastTimeExecute",
      "AddValue SumTimeExecute=7",    "CurrentValue ExecuteCount",
      "StoreValue AvgTimeExecute=7",  "CurrentValue MaxTimeExecute",
      "StoreValue MaxTimeExecute=7",  "StringListOf MaxTimeExecute",
  };
  EXPECT_EQ(stats.calls, expected);
  ASSERT_EQ(stats.lines.Count(), 1);
  EXPECT_EQ(stats.lines.Strings(0), "Params[0]='5'");

  // A second, faster run keeps the slowest one's parameters.
  stats.calls.clear();
  stats.measured = 2;
  query->ParamByName("N")->SetAsInteger(6);
  query->ExecQuery();
  // The run of 2 does not beat 7, so the sequence stops after reading the maximum and the list is
  // left alone.
  EXPECT_EQ(stats.calls.back(), "CurrentValue MaxTimeExecute");
  EXPECT_EQ(stats.values[query->ServerText() + "|AvgTimeExecute"], 4);  // 9 / 2 rounded to even
  ASSERT_EQ(stats.lines.Count(), 1);
  EXPECT_EQ(stats.lines.Strings(0), "Params[0]='5'");

  stats.calls.clear();
  // With gathering off, an execution must make no recorded call.
  stats.gathering = false;
  query->ExecQuery();
  EXPECT_TRUE(stats.calls.empty());
}

TEST_F(SqlLoggerTest, ConnectionsAndTransactionsWriteTheirOwnEntries) {
  // No kinds are requested, yet connection and transaction entries are still expected.
  RecordingLogger logger(0);
  TTRMDatabase other;
  other.SetName("dbOther");
  // Attached before opening, or the "Connect" entry would be missed.
  other.SQLLogger = &logger;
  OpenTestConnection(other, file);
  TTRMTransaction transaction;
  transaction.SetName("trOther");
  transaction.SetDefaultDatabase(&other);
  transaction.TRParams()->SetText("read\nread_committed");
  transaction.StartTransaction();
  // Read while the transaction is active, since the captions of both its start and its commit
  // carry this id.
  const AnsiString id = IntToStr(static_cast<Int64>(transaction.GetTransactionID()));
  transaction.Commit();
  other.Close();

  ASSERT_EQ(logger.entries.size(), 4u);
  EXPECT_EQ(logger.entries[0].ObjectName, "dbOther");
  EXPECT_EQ(logger.entries[0].Caption, "Connect");
  EXPECT_EQ(logger.entries[0].Kind, 3);
  EXPECT_EQ(logger.entries[1].ObjectName, "trOther");
  EXPECT_EQ(logger.entries[1].Caption, "StartTransaction(TransactionID=" + id + ")");
  EXPECT_EQ(logger.entries[1].Text.find("TransactionParams:\r\nread"), 0u);
  EXPECT_EQ(logger.entries[1].Kind, 4);
  // The commit caption ends with a blank; the start caption does not.
  EXPECT_EQ(logger.entries[2].Caption, "Commit(TransactionID=" + id + ") ");
  EXPECT_EQ(logger.entries[3].Caption, "Disconnect");
}

// The execution is logged and measured once the server ran the statement,
// before a select fetches its first row; a failing procedure still gets its
// execution entry and statistics before the error entry; the parameters
// listed are those the server received, without the macros.
TEST_F(SqlLoggerTest, ExecutionEntriesComeRightAfterTheServerCall) {
  Exec("insert into CLIENT (NMR, NAME) values (1, 'A')");
  RecordingStatistics stats;
  RecordingLogger logger(SQLLogExecute | SQLLogFetch);
  // stats is declared before logger, so the shared list outlives the logger that writes to it.
  logger.journal = &stats.calls;
  db->SQLStatMaker = &stats;
  db->SQLLogger = &logger;
  auto select = Query("select NMR from CLIENT where NMR = :N order by @@ORD%NMR@");
  select->ParamByName("N")->SetAsInteger(1);
  select->ExecQuery();
  // Four calls are enough to show the order: the statistics finish, the execution is logged, then
  // the first row is fetched.
  const std::vector<AnsiString> selectTail(stats.calls.end() - 4, stats.calls.end());
  const AnsiString caption = "TrID=" + IntToStr(static_cast<Int64>(tr->GetTransactionID())) + " ";
  EXPECT_EQ(selectTail,
            (std::vector<AnsiString>{"StoreValue MaxTimeExecute=7", "StringListOf MaxTimeExecute",
                                     "Log " + caption + "Execute query:", "Log Fetch:"}));
  ASSERT_EQ(logger.entries.size(), 3u);
  // One parameter is listed, N; the ORD macro is part of the server text instead.
  EXPECT_EQ(logger.entries[1].Text, select->ServerText() + "\r\nParams[0]='1'");

  // In a transaction started before the logger came, whose id the execution
  // entry reads first.
  db->SQLLogger = nullptr;
  // The logger is detached meanwhile, so neither the commit nor the new start is logged.
  tr->Commit();
  tr->StartTransaction();
  db->SQLLogger = &logger;
  stats.calls.clear();
  auto procedure = Query("execute procedure ADD_CLIENT :NAME");
  procedure->ParamByName("NAME")->SetAsString("A");  // a second client of that name
  const AnsiString message = Raised<ETRMError>([&] { procedure->ExecQuery(); }).Message;
  EXPECT_NE(message.find("on table \"CLIENT\""), AnsiString::npos) << message;
  const AnsiString procedureCaption =
      "TrID=" + IntToStr(static_cast<Int64>(tr->GetTransactionID())) + " ";
  // Guards the iterator arithmetic below, which would run off the front of a shorter list.
  ASSERT_GE(stats.calls.size(), 9u);
  // Takes the eight calls before the last one; the last is the error entry, checked separately by
  // its beginning. Statistics are keyed by statement text, so the procedure starts with a maximum
  // of 0 and its 7 counts as a new one.
  const std::vector<AnsiString> procedureTail(stats.calls.end() - 9, stats.calls.end() - 1);
  EXPECT_EQ(procedureTail,
            (std::vector<AnsiString>{"MeasuredValue LastTimeExecute", "AddValue SumTimeExecute=7",
                                     "CurrentValue ExecuteCount", "StoreValue AvgTimeExecute=7",
                                     "CurrentValue MaxTimeExecute", "StoreValue MaxTimeExecute=7",
                                     "StringListOf MaxTimeExecute",
                                     "Log " + procedureCaption + "Execute query:"}));
  EXPECT_EQ(stats.calls.back().find("Log " + procedureCaption + "Error on execute query."), 0u);
}

// A blob parameter is listed by the two halves of its id, the low half
// first, in the execution entry and among the slowest run's parameters.
TEST_F(SqlLoggerTest, BlobParametersShowTheLowHalfOfTheirIdFirst) {
  RecordingLogger logger(SQLLogExecute);
  RecordingStatistics stats;
  db->SQLLogger = &logger;
  db->SQLStatMaker = &stats;
  auto insert = Query("insert into ALLTYPES (NMR, T) values (:NMR, :T)");
  insert->ParamByName("NMR")->SetAsInteger(1);
  insert->ParamByName("T")->SetAsString("a text blob");
  insert->ExecQuery();
  // Read after the execution, when the parameter holds the id of the blob written from the text.
  const ISC_QUAD id = insert->ParamByName("T")->AsQuad();
  // With equal halves, a swapped order would go unnoticed.
  ASSERT_NE(id.gds_quad_low, id.gds_quad_high);
  // The high half is a signed type, so it is cast to unsigned before widening to match the
  // unsigned number in the listing.
  const AnsiString line = "Params[1]=(" + IntToStr(static_cast<Int64>(id.gds_quad_low)) + "," +
                          IntToStr(static_cast<Int64>(static_cast<uint32_t>(id.gds_quad_high))) +
                          ")";
  ASSERT_EQ(logger.entries.size(), 2u);
  EXPECT_EQ(logger.entries[1].Text, insert->ServerText() + "\r\nParams[0]='1'\r\n" + line);
  // The first run sets the maximum, so both parameters are in the list, one line each.
  ASSERT_EQ(stats.lines.Count(), 2);
  EXPECT_EQ(stats.lines.Strings(1), line);
}
