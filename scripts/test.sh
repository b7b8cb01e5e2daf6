#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Usage: scripts/test.sh [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_ARGS:-}
cmake --build "$BUILD_DIR" -j "$(nproc)"

# Each test entry names its Qt platform itself: offscreen, or xcb on an X
# server of its own for the tests that drive widgets (cmake/Orvek.cmake).
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" "$@"
