// The listeners a connection may carry for its statements, a logger and a
// statistics object, and what a statement reports to them and to the SQL
// monitor when it prepares, executes and fetches.
#pragma once

#include "platform/runtime/Interfaces.h"
#include "platform/runtime/Strings.h"

class TTRMQuery;

// Bits of ISQLLogger::GetLogKinds. Prepare entries are always written.
inline constexpr Integer SQLLogExecute = 2;
inline constexpr Integer SQLLogFetch = 4;

class ISQLLogger : public IInterface {
 public:
  virtual Integer GetLogKinds() = 0;
  // Kind: 1 execution entries, 0 prepare and fetch entries, 4 transactions.
  virtual void WriteLogEntry(const AnsiString& objectName, const AnsiString& caption,
                             const AnsiString& text, Integer kind) = 0;
};

// Values kept per statement text (the key) and value name.
class ISQLStatMaker : public IInterface {
 public:
  virtual void StartMeasure(const AnsiString& statKey, const AnsiString& name) = 0;
  // Milliseconds since StartMeasure.
  virtual Integer MeasuredValue(const AnsiString& statKey, const AnsiString& name) = 0;
  virtual Integer CurrentValue(const AnsiString& statKey, const AnsiString& name) = 0;
  virtual void IncreaseCounter(const AnsiString& statKey, const AnsiString& name) = 0;
  virtual void StoreText(const AnsiString& statKey, const AnsiString& name,
                         const AnsiString& text) = 0;
  // The sum after adding value.
  virtual Integer AddValue(const AnsiString& statKey, const AnsiString& name, Integer value) = 0;
  virtual void StoreValue(const AnsiString& statKey, const AnsiString& name, Integer value) = 0;
  virtual TStrings* StringListOf(const AnsiString& statKey, const AnsiString& name) = 0;
  virtual bool IsGathering() = 0;
};

// The message of the exception being handled (call it inside a catch block).
AnsiString CaughtExceptionMessage();

// The statement's reports. Each builds its texts only when a listener is
// present; exceptions of a logger or statistics object pass to the caller.
void ReportPrepared(TTRMQuery* query);
// Called while the prepare's exception is being handled.
void ReportPrepareError(TTRMQuery* query, const AnsiString& message);
void ReportBeforeExecute(TTRMQuery* query);
// Statistics and log entry of a finished execution.
void ReportExecuted(TTRMQuery* query);
// The monitor's execute notification, after the after-execution steps.
void TraceExecuted(TTRMQuery* query);
void ReportExecuteError(TTRMQuery* query, const AnsiString& message);
void ReportFetch(TTRMQuery* query);
