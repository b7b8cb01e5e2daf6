// Copying the ledger database file while the connection is closed, for the
// backup and archive services: the connection always comes back on the
// working database with the organisation dataset open.
#pragma once

#include "platform/runtime/System.h"

// Copies source over target through a temporary file beside it
// (CopyFileReplacing); the source is opened for reading with exclusive
// sharing. A failed copy leaves target as it was.
void CopyFileExclusive(const AnsiString& source, const AnsiString& target);

// Opens the connection (errors raised) and the organisation dataset.
void ReopenWorkingDatabase();

// Closes the connection, copies the database file to target and reopens
// the connection whatever happened. A copy error is shown and logged;
// the result says whether the copy was made.
bool CopyDatabaseFile(const AnsiString& target);
