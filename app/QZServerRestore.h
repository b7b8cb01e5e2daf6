// Restoring a ledger database that a server keeps, from a backup of it, so
// that at every moment either the old ledger or the new one lies whole on
// the server, whatever cuts the work off (the program killed, the machine
// losing power, the network or the disk failing):
//
// 1. The backup is restored beside the database, into its part file
//    (PartFileOf), and checked there: online, of this program and version.
// 2. The program keeps an attachment to that copy until the swap is done,
//    so that a second program starting meanwhile sees a restore running;
//    until it holds the copy, from before the copy exists, an attachment
//    to the database claims the restore instead.
// 3. The database is taken out of use (refused while anybody else works in
//    it) and the backup restored over it. The old ledger is gone from here
//    on, and the copy beside it is whole.
// 4. Only once the restored database is online is the copy dropped, with
//    the database claimed again from before the copy is let go until it is
//    gone.
//
// The server restores with "replace" by dropping the old file first, and
// leaves a database it did not finish in single-user maintenance: such a
// database is never brought online or worked in. What an interruption
// leaves is found at the next start (FinishInterruptedRestore): a whole
// copy whose database is not online, or is older than the copy, means the
// swap was cut off; the program finishes it from the copy. Otherwise the
// database is whole and the copy goes.
#pragma once

#include <functional>

#include "platform/runtime/System.h"

// The result of a restore through the server.
enum class TRestoreOutcome {
  Restored,   // the restored database is in use
  Refused,    // nothing was replaced: the old ledger is in use
  Unfinished  // the old ledger is gone and the new one waits whole beside it
};

// Restores the backup file source over the working database of the server.
// The program's connection is closed on entry and stays closed. failure
// gets the Russian text to show unless the outcome is Restored.
TRestoreOutcome RestoreThroughServer(const AnsiString& source, AnsiString& failure);

// The step of the start-up (server mode, before the connection opens) that
// deals with what an interrupted restore left: it finishes the restore or
// keeps the old ledger, and says which in an information dialog. False
// (with the reason shown) when the program must not connect: another
// program is restoring right now, or the restore could not be finished.
bool FinishInterruptedRestore();

// The steps of RestoreThroughServer, as an observer set by the tests of an
// interrupted restore sees them.
enum class TRestoreStep {
  TrialFed,       // the server took the first part of the backup for the copy
  TrialRestored,  // the copy is restored, not yet held by the program
  TrialChecked,   // the copy is whole and held; the database is untouched
  OldShutDown,    // the database is out of use, still the old ledger
  FinalFed,       // the server took the first part of the backup for the database
  FinalRestored,  // the database is the restored one; the copy is still there
  CopyLetGo,      // the copy, still there, is let go; the database is claimed
  // The start finishing a cut-off restore from the copy:
  FinishBackedUp,  // the server wrote the first part of the copy's backup
  FinishFed        // the server took the first part of it for the database
};
void SetRestoreStepObserver(std::function<void(TRestoreStep)> observer);
