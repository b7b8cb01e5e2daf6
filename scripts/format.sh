#!/usr/bin/env bash
# Formats every C++ source of the tree with the project's .clang-format.
# Usage: scripts/format.sh [--check]
#   --check  lists the files that differ from their formatted form and exits
#            non-zero when there are any; changes nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' |
  while read -r f; do [ -f "$f" ] && echo "$f"; done)

if [ "${1:-}" = "--check" ]; then
  differ=0
  for f in "${files[@]}"; do
    if ! clang-format --style=file "$f" | cmp -s - "$f"; then
      echo "$f"
      differ=1
    fi
  done
  exit $differ
fi

printf '%s\0' "${files[@]}" | xargs -0 -r -P "$(nproc)" -n 50 clang-format --style=file -i
