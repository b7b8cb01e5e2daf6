#!/usr/bin/env bash
# Creates a fresh fixture database and runs checks.sql against it.
set -euo pipefail
root=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$root/scripts/create-db.sh" "$dir/ledger.fdb" "$root/tests/fixtures/ledger-fixture.sql"
{
  echo "SET NAMES UTF8;"
  echo "CONNECT '$dir/ledger.fdb' USER 'SYSDBA' PASSWORD 'plumbtide';"
  cat "$(dirname "$0")/checks.sql"
} | isql-fb -q -bail -e
