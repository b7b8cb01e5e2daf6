// Copying the ledger database while the connection is closed, for the
// backup and archive services: the connection always comes back on the
// working database with the organisation dataset open. A database served
// by a server is backed up and restored through the server's service
// manager, since its file is the server's.
#pragma once

#include <memory>

#include "app/QZDm.h"
#include "db/client/TRMServices.h"
#include "platform/runtime/System.h"

// Why a copy of the database file or a restore over it was refused: another
// program (another user's engine, or a server) has the file open.
AnsiString DatabaseInUseText();
// Why a restore through the server was refused: other users are connected.
AnsiString UsersConnectedText();

// Why a copy of the ledger cannot replace the working database: "База
// данных другой программы" or "... другой версии программы"; empty when it
// is a copy of this program and version.
AnsiString CopyIdentityFailure(const TQZDm::TIdentity& identity);

// What went wrong in a backup or restore, in Russian, with what to do: the
// server's disk full, the user without the rights, the connection lost, a
// file not written on this side, or the server's own message.
AnsiString ServiceProblemText(const Exception& e);

// A restore that replaced nothing, and why (a ServiceProblemText).
AnsiString RestoreRefusedText(const AnsiString& cause);

// Copies source over target (CopyFileReplacing), source opened for reading
// with exclusive sharing; a new target is private. A failed copy leaves
// target as it was.
void CopyFileExclusive(const AnsiString& source, const AnsiString& target);

// Opens the connection (errors raised) and the organisation dataset.
void ReopenWorkingDatabase();

// Closes the connection, copies the database file to target and reopens
// the connection whatever happened. A copy error is shown (in the words of
// ServiceProblemText; a file in use elsewhere with DatabaseInUseText) and
// logged; the result says whether the copy was made.
bool CopyDatabaseFile(const AnsiString& target);

// The backup service's copy into target: the database file in embedded
// mode (CopyDatabaseFile), else the server's backup of the database,
// written as a whole or not at all, errors shown and logged the same way.
bool BackupDatabase(const AnsiString& target);

// The service manager of the working database's server, as the connection
// reaches it.
std::unique_ptr<TTRMServices> ConnectServices();
