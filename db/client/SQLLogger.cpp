/*
 * Tells up to three listeners what a statement does: the SQL monitor through TraceToMonitor, and
 * the logger and statistics object held by the statement's database. The logger and statistics
 * object are looked up again on each report, so they may be assigned or removed between two steps
 * of one statement. Execution statistics span two calls: ReportBeforeExecute starts the clock and
 * raises ExecuteCount, then ReportExecuted reads the elapsed time and divides the sum by that
 * count. Both use the server text as the key, so it has to stay the same between them.
 */
#include "db/client/SQLLogger.h"

#include <cmath>

#include "db/client/StdFuncs.h"
#include "db/client/TRMDatabase.h"
#include "db/client/TRMQuery.h"
#include "db/client/TRMSQLMonitor.h"
#include "db/client/TRMTransaction.h"
#include "platform/runtime/SysUtils.h"

namespace {

ISQLLogger* Logger(TTRMQuery* query) {
  TTRMDatabase* db = query->Database();
  return db ? db->SQLLogger : nullptr;
}

// Statistics run only while the object is assigned and gathering.
ISQLStatMaker* Statistics(TTRMQuery* query) {
  TTRMDatabase* db = query->Database();
  ISQLStatMaker* stats = db ? db->SQLStatMaker : nullptr;
  return stats && stats->IsGathering() ? stats : nullptr;
}

bool LogWants(ISQLLogger* logger, Integer kind) {
  return logger && (logger->GetLogKinds() & kind) != 0;
}

// "Params[i]=(low,high)" for a blob or array id (the high half as an
// unsigned number), else "Params[i]='text'". The monitor's trace writes the
// halves the other way round.
AnsiString ParamLine(TTRMXSQLVAR* var, Integer index) {
  AnsiString line = "Params[" + IntToStr(static_cast<Int64>(index)) + "]=";
  if (var->SQLType() == SQL_BLOB || var->SQLType() == SQL_ARRAY) {
    // A high half of -1 is written as 4294967295, because the cast to uint32_t comes before the
    // widening to Int64; widening first would print -1.
    const ISC_QUAD id = var->AsQuad();
    return line + "(" + IntToStr(static_cast<Int64>(id.gds_quad_low)) + "," +
           IntToStr(static_cast<Int64>(static_cast<uint32_t>(id.gds_quad_high))) + ")";
  }
  return line + "'" + var->AsString() + "'";
}

AnsiString ExecuteLogBody(TTRMQuery* query) {
  AnsiString body = query->ServerText();
  TTRMXSQLDA* params = query->InputParams();
  for (Integer i = 0; i < params->Count(); ++i)
    body += "\r\n" + ParamLine(params->Vars(i), i);
  return body;
}

// Without a transaction the id is written as 0. The trailing blank separates this prefix from the
// caption that the callers append.
AnsiString TransactionCaption(TTRMQuery* query) {
  TTRMTransaction* tr = query->Transaction();
  return "TrID=" + IntToStr(static_cast<Int64>(tr ? tr->GetTransactionID() : 0)) + " ";
}

void StoreSlowestParams(ISQLStatMaker* stats, TTRMQuery* query) {
  TStrings* lines = stats->StringListOf(query->ServerText(), "MaxTimeExecute");
  if (!lines)
    return;
  // Emptied first, so that the list holds the parameters of the slowest run alone and not those of
  // earlier record holders.
  lines->Clear();
  TTRMXSQLDA* params = query->Params();
  for (Integer i = 0; i < params->Count(); ++i)
    lines->Add(ParamLine(params->Vars(i), i));
}

// Needs the measure and the count set by ReportBeforeExecute. With times 10 and 15 the sum is 25
// and the count 2; nearbyint in the default rounding mode takes 12.5 to the even neighbour, so 12
// is stored.
void GatherExecuteStatistics(ISQLStatMaker* stats, TTRMQuery* query) {
  const AnsiString& key = query->ServerText();
  const Integer last = stats->MeasuredValue(key, "LastTimeExecute");
  const Integer sum = stats->AddValue(key, "SumTimeExecute", last);
  const Integer count = stats->CurrentValue(key, "ExecuteCount");
  if (count != 0)
    stats->StoreValue(key, "AvgTimeExecute",
                      static_cast<Integer>(std::nearbyint(static_cast<double>(sum) / count)));
  // The comparison is strict, so a run that merely equals the maximum leaves the stored parameters
  // alone.
  if (stats->CurrentValue(key, "MaxTimeExecute") < last) {
    stats->StoreValue(key, "MaxTimeExecute", last);
    StoreSlowestParams(stats, query);
  }
}

// "Owner.Name" with the immediate owner, else the statement's name alone.
AnsiString OwnerAndName(TTRMQuery* query) {
  TComponent* owner = query->Owner();
  return owner ? owner->Name() + "." + query->Name() : query->Name();
}

}  // namespace

// Rethrows the exception in progress to sort it by type; a type outside the two named ones gives
// an empty message. With no exception in progress, the bare throw ends the program through
// std::terminate.
AnsiString CaughtExceptionMessage() {
  try {
    throw;
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "";
  }
}

void ReportPrepared(TTRMQuery* query) {
  TraceToMonitor([&](TTRMSQLMonitorHook& hook) { hook.TracePrepare(query); });
  if (ISQLStatMaker* stats = Statistics(query)) {
    stats->StoreText(query->ServerText(), "LastQueryName", DottedComponentName(query));
    stats->IncreaseCounter(query->ServerText(), "PrepareCount");
  }
  if (ISQLLogger* logger = Logger(query))
    logger->WriteLogEntry(DottedComponentName(query), "Prepare:", query->ServerText(), 0);
}

void ReportPrepareError(TTRMQuery* query, const AnsiString& message) {
  TraceToMonitor([&](TTRMSQLMonitorHook& hook) {
    if (hook.Active())
      hook.PostTrace(OwnerAndName(query) + ": [Prepare] " + message, tdPrepare);
  });
  if (ISQLLogger* logger = Logger(query))
    logger->WriteLogEntry(DottedComponentName(query), "Error on Prepare:", query->ServerText(), 0);
}

void ReportBeforeExecute(TTRMQuery* query) {
  if (ISQLStatMaker* stats = Statistics(query)) {
    const AnsiString& key = query->ServerText();
    stats->StoreText(key, "LastQueryName", DottedComponentName(query));
    stats->StartMeasure(key, "LastTimeExecute");
    stats->IncreaseCounter(key, "ExecuteCount");
  }
}

void ReportExecuted(TTRMQuery* query) {
  if (ISQLStatMaker* stats = Statistics(query))
    GatherExecuteStatistics(stats, query);
  ISQLLogger* logger = Logger(query);
  if (LogWants(logger, SQLLogExecute))
    logger->WriteLogEntry(DottedComponentName(query),
                          TransactionCaption(query) + "Execute query:", ExecuteLogBody(query), 1);
}

void TraceExecuted(TTRMQuery* query) {
  TraceToMonitor([&](TTRMSQLMonitorHook& hook) { hook.TraceExecute(query); });
}

void ReportExecuteError(TTRMQuery* query, const AnsiString& message) {
  TraceToMonitor([&](TTRMSQLMonitorHook& hook) {
    hook.TraceExecute(query);
    if (hook.Active())
      hook.PostTrace(DottedComponentName(query) + ": [Execute] " + message, tdExecute);
  });
  ISQLLogger* logger = Logger(query);
  if (LogWants(logger, SQLLogExecute))
    logger->WriteLogEntry(
        DottedComponentName(query),
        TransactionCaption(query) + "Error on execute query. Error message: \"" + message + "\"",
        ExecuteLogBody(query), 1);
}

void ReportFetch(TTRMQuery* query) {
  TraceToMonitor([&](TTRMSQLMonitorHook& hook) { hook.TraceFetch(query); });
  ISQLLogger* logger = Logger(query);
  // Leaves before the row is read, since turning the columns into text is wasted work when fetches
  // are not logged.
  if (!LogWants(logger, SQLLogFetch))
    return;
  AnsiString body = "\r\n";
  TTRMXSQLDA* columns = query->Current();
  for (Integer i = 0; i < columns->Count(); ++i) {
    TTRMXSQLVAR* var = columns->Vars(i);
    body += var->Name() + " = " + (var->IsNull() ? AnsiString("NULL") : var->AsString()) + "\r\n";
  }
  if (query->Eof())
    body += "\r\n  End of file reached";
  logger->WriteLogEntry(DottedComponentName(query), "Fetch:", body, 0);
}
