// The local files that keep the process-wide schema caches between runs:
// table and column descriptions in the named file, dataset descriptions in
// the same name with the extension ".dt", user error messages with ".err".
// The formats are written by the caches' own SaveToFile and LoadFromFile
// (TableInfo.h, TRMRepositories.h).
#pragma once

#include "platform/runtime/Strings.h"

class TTRMDatabase;

// The name of the dataset description file and of the error message file
// that go with a table description file.
AnsiString DataSetCacheFileName(const AnsiString& fileName);
AnsiString ErrorMessageCacheFileName(const AnsiString& fileName);

// Writes the three files; errors while writing are ignored.
void SaveSchemaCache(const AnsiString& fileName);
// Reads the three files; with validate, loaded entries are checked against
// the server when they are first used. Answers whether the table
// description file existed. A file that cannot be read raises EReadError
// and leaves its cache empty, so the descriptions come from the server.
bool LoadSchemaCache(const AnsiString& fileName, bool validate, TTRMDatabase* database);
