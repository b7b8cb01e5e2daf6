// The service manager of a database server, reached through the client
// library the connections load: a backup written to the client's side, a
// restore read from it, and taking a database out of use. The
// server does the work on its own files; the backup itself travels over
// the connection, so the client needs no access to the server's folders.
#pragma once

#include <ibase.h>

#include "db/client/IBClientLibrary.h"
#include "platform/runtime/System.h"

class TStream;

// The server's code for a shutdown that found the database still in use.
inline constexpr Integer ShutdownFailedCode = isc_shutfail;

class TTRMServices {
 public:
  // Attaches to the service manager of server ("host/port" or "host") as
  // user, in role when one is given; raises the server's error when that
  // fails.
  TTRMServices(const AnsiString& libraryName, const AnsiString& server, const AnsiString& user,
               const AnsiString& password, const AnsiString& role = "");
  ~TTRMServices();
  TTRMServices(const TTRMServices&) = delete;
  TTRMServices& operator=(const TTRMServices&) = delete;

  // Writes the backup of database (a path on the server) into target.
  void Backup(const AnsiString& database, TStream* target);
  // Makes database (a path on the server) from the backup in source, read
  // from its start. An existing database is replaced, so it must be out of
  // use (Shutdown): the server drops it first. A restore that fails half
  // way leaves an incomplete database in single-user maintenance.
  void Restore(TStream* source, const AnsiString& database);
  // Takes database out of use without forcing anybody out: raises the
  // server's error (ShutdownFailedCode) while another attachment is open.
  void Shutdown(const AnsiString& database);
  // The server's report of the header page of database (a path on the
  // server), as its statistics tool prints it.
  AnsiString HeaderStatistics(const AnsiString& database);
  // Removes a database the server keeps, through an attachment of its own.
  void Drop(const AnsiString& database);

 private:
  void Start(const AnsiString& request);
  // Queries the started service for items until an answer brings nothing
  // more: its output goes to output, and what it asks to read comes from
  // input.
  void Run(const AnsiString& items, TStream* output, TStream* input);
  [[noreturn]] void RaiseError();

  IIBClientLibrary* FLibrary;
  AnsiString FServer;
  AnsiString FUser;
  AnsiString FPassword;
  AnsiString FRole;
  isc_svc_handle FHandle = 0;
};
