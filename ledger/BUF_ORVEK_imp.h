// The load of the import file into the buffer: what the load card runs when
// the user presses "Загрузить".
#pragma once

#include "ledger/DbfReader.h"
#include "platform/runtime/System.h"

// The import file's path: the buffer folder followed by "\orvek.dbf".
AnsiString BufferFilePath();

// Appends the records of the import file to the open buffer dataset
// Dm->qBUF_ORVEK, each row posted (and so committed) by itself. A missing
// or refused file shows its message in the error dialog and loads nothing.
// A file that cannot be opened raises the stream's open error; a row the
// database refuses raises its error, and the rows before it stay.
void LoadBufferFile(TDbfCoding coding);
