// Copying the ledger database while the connection is closed, for the
// backup and archive services: the connection always comes back on the
// working database with the organisation dataset open. A database served
// by a server is backed up and restored through the server's service
// manager, since its file is the server's.
#pragma once

#include <memory>

#include "db/client/TRMServices.h"
#include "platform/runtime/System.h"

// Why a copy of the database file or a restore over it was refused: another
// program (another user's engine, or a server) has the file open.
AnsiString DatabaseInUseText();
// Why a restore through the server was refused: other users are connected.
AnsiString UsersConnectedText();

// Copies source over target (CopyFileReplacing), source opened for reading
// with exclusive sharing; a new target is private. A failed copy leaves
// target as it was.
void CopyFileExclusive(const AnsiString& source, const AnsiString& target);

// Opens the connection (errors raised) and the organisation dataset.
void ReopenWorkingDatabase();

// Closes the connection, copies the database file to target and reopens
// the connection whatever happened. A copy error is shown and logged (a
// file in use elsewhere with DatabaseInUseText); the result says whether
// the copy was made.
bool CopyDatabaseFile(const AnsiString& target);

// The backup service's copy into target: the database file in embedded
// mode (CopyDatabaseFile), else the server's backup of the database,
// written as a whole or not at all, errors shown and logged the same way.
bool BackupDatabase(const AnsiString& target);

// The service manager of the working database's server, as the connection
// reaches it.
std::unique_ptr<TTRMServices> ConnectServices();
