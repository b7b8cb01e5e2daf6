// The lock folder of the embedded database engine. The engine keeps its
// lock files in /tmp/firebird unless told otherwise, and the server
// package leaves that folder to the firebird user and group alone, so that
// a normal user's engine cannot open a database there. The program (and
// scripts/engine-lock.sh, by the same rule) gives it a folder of the
// user's own: orvek-firebird in the user's runtime folder, else
// orvek-firebird-<uid> in the temporary folder. Two engines with different
// lock folders still never open one database together: each takes the
// database file exclusively.
#pragma once

// Names the program's own lock folder in FIREBIRD_LOCK, created when
// missing, unless the variable is set already or the folder is not the
// user's own. Runs before any engine starts in the process.
void UseOwnEngineLockFolder();
