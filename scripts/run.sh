#!/usr/bin/env bash
# Installs what is missing, builds the program, prepares its folder
# (<build>/program: orvek.ini in embedded mode and a new ledger database
# in data/ when there is none) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_ARGS:-}
cmake --build "$BUILD_DIR" -j "$(nproc)" --target orvek

program="$BUILD_DIR/program"
mkdir -p "$program/data" "$program/backup" "$program/archive" "$program/buffer" "$program/temp"
if [ ! -e "$program/orvek.ini" ]; then
  (umask 077 && printf '[db]\r\nmode=fbembed\r\n' >"$program/orvek.ini")
fi
bash scripts/create-db.sh "$program/data/orvek.fdb"

exec "$program/orvek"
