#!/usr/bin/env bash
# Gives an existing ledger database at PATH the stored procedures of
# app/schema/orvek.sql: each one is created, or replaced where the database
# has it; tables, triggers and data stay as they are. A database made with an
# earlier version of the script takes the later procedures this way. Run it
# while no program has the database open (the embedded engine opens the file
# exclusively).
# Usage: scripts/update-db.sh PATH
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 PATH" >&2
  exit 2
fi
if [ ! -f "$1" ]; then
  echo "$1: no such database" >&2
  exit 1
fi
target=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/scripts/engine-lock.sh"

{
  echo "SET NAMES UTF8;"
  echo "CONNECT '$target' USER 'SYSDBA' PASSWORD 'plumbtide';"
  echo "SET AUTODDL ON;"
  echo "SET TERM ^ ;"
  # From the first procedure to the end of the procedures.
  sed -n '/^CREATE PROCEDURE /,/^SET TERM ; ^/p' "$here/app/schema/orvek.sql" |
    sed -e '$d' -e 's/^CREATE PROCEDURE /CREATE OR ALTER PROCEDURE /'
  echo "SET TERM ; ^"
  echo "COMMIT;"
} | isql-fb -q -bail -e >/dev/null
