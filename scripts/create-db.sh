#!/usr/bin/env bash
# Creates a ledger database file at PATH from app/schema/orvek.sql through the
# embedded engine (no server needed), as any user (scripts/engine-lock.sh).
# Never overwrites an existing file.
# Usage: scripts/create-db.sh PATH [EXTRA_SQL_FILE...]
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 PATH [EXTRA_SQL_FILE...]" >&2
  exit 2
fi
target=$1
shift
if [ -e "$target" ]; then
  echo "$target already exists; leaving it as it is" >&2
  exit 0
fi

here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/scripts/engine-lock.sh"
mkdir -p "$(dirname "$target")"
target_abs=$(cd "$(dirname "$target")" && pwd)/$(basename "$target")
tmp="$target_abs.creating"
rm -f "$tmp"

{
  echo "SET NAMES UTF8;"
  echo "SET SQL DIALECT 3;"
  echo "CREATE DATABASE '$tmp' USER 'SYSDBA' PASSWORD 'plumbtide' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1251;"
  cat "$here/app/schema/orvek.sql"
  for extra in "$@"; do cat "$extra"; done
} | isql-fb -q -bail -e >/dev/null 2>"$tmp.log" || {
  cat "$tmp.log" >&2
  rm -f "$tmp" "$tmp.log"
  exit 1
}
rm -f "$tmp.log"
mv "$tmp" "$target_abs"
