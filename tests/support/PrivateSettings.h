// Each run of a test program keeps the user's settings (the program's
// registry file, Qt's own settings) and the database engine's lock files in
// a folder of its own, made for the run and removed at its end. CTest runs
// the parts of a program, and other programs, side by side: with one shared
// folder a designer placed by one part would open where another part left
// it, and the user's real settings would take what the tests write. The
// engine's locks are shared memory guarded by mutexes that a process killed
// while holding one (a test ending a program or a server on purpose, or a
// run stopped by its ceiling) leaves held for good: shared, they would stop
// every later run that met them.
#pragma once

// Points XDG_CONFIG_HOME and FIREBIRD_LOCK at the run's own folders (call
// first in main, before anything reads a setting or starts the engine); a
// FIREBIRD_LOCK given already (by the test that started this program, or by
// hand) is kept. A test that needs a folder of its own still sets and
// restores the variable itself; the programs and scripts a test starts
// inherit both.
void UsePrivateUserSettings();
