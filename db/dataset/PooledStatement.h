// A statement of the process-wide pool taken for one use: its transaction
// is started when it is not active (and, for a reading use, committed again
// when this use started it), and the statement goes back to the pool on
// every path.
#pragma once

#include "platform/runtime/Strings.h"

class TTRMQuery;
class TTRMTransaction;

class TPooledStatement {
 public:
  TPooledStatement(TTRMTransaction* transaction, const AnsiString& sql, bool trimChars,
                   bool readOnly = true);
  ~TPooledStatement();
  TPooledStatement(const TPooledStatement&) = delete;
  TPooledStatement& operator=(const TPooledStatement&) = delete;

  TTRMQuery* operator->() const { return FQuery; }
  TTRMQuery* Query() const { return FQuery; }

 private:
  TTRMTransaction* FTransaction;
  TTRMQuery* FQuery;
  bool FStarted = false;
};
