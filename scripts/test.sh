#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Usage: scripts/test.sh [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_ARGS:-}
cmake --build "$BUILD_DIR" -j "$(nproc)"

# A machine busy with other work stretches every ceiling of the tests (a
# wait, a modal window, a test, a CTest entry) by a factor: one more for
# each time the load fills every core, so that a slow run fails only where
# it is really stuck. ORVEK_TEST_TIME_FACTOR set beforehand is taken as it is.
if [ -z "${ORVEK_TEST_TIME_FACTOR:-}" ]; then
  read -r load _ </proc/loadavg
  ORVEK_TEST_TIME_FACTOR=$(awk -v load="$load" -v cores="$(nproc)" \
    'BEGIN { f = 1 + int(load / cores); print (f > 8 ? 8 : f) }')
fi
export ORVEK_TEST_TIME_FACTOR
echo "test time factor: $ORVEK_TEST_TIME_FACTOR"
cmake -S . -B "$BUILD_DIR" -DORVEK_TEST_TIME_FACTOR="$ORVEK_TEST_TIME_FACTOR" >/dev/null

# Each test entry names its Qt platform itself: offscreen, or xcb on an X
# server of its own for the tests that drive widgets (cmake/Orvek.cmake).
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" "$@"
