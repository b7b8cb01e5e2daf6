#!/usr/bin/env bash
# Redraws the picture strips of the report engine's image lists and the print
# dialog's pictures from scripts/draw-pictures.cpp.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046
g++ -std=c++20 -O1 -fPIC scripts/draw-pictures.cpp -o "$work/draw-pictures" \
  $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$work/draw-pictures" resources/report/engine resources/report/output
