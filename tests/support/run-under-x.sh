#!/usr/bin/env bash
# Runs a test program as its user meets the program: on an X server of its
# own (Xvfb, on a display it picks itself) with a window manager (openbox),
# a keyboard with the Latin and the Russian layout, and Qt's xcb platform.
# The test input helpers (tests/platform/ui/WindowSystemInput.h) then send
# their keys and clicks through the X server.
#
# Usage: run-under-x.sh PROGRAM [ARGUMENTS...]
#
# The server, the window manager and the program die with this script,
# whichever way it ends (its own end, a crash, CTest's time limit killing
# it): each is started with the parent-death signal, so no server is left.
set -euo pipefail

WAIT_CEILING=30

work=$(mktemp -d)
pids=()

cleanup() {
  local i
  # The program first, the server last: nobody sees its server go.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill -TERM "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

# A process that dies with this script.
start() {
  setpriv --pdeathsig KILL -- "$@" &
  pids+=($!)
}

# Waits up to the ceiling for a condition, or fails naming what it waited for.
wait_for() {
  local what=$1
  shift
  local deadline=$((SECONDS + WAIT_CEILING))
  until "$@"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "run-under-x: waited ${WAIT_CEILING} s for $what" >&2
      exit 1
    fi
    sleep 0.05
  done
}

# The server writes the display number it chose once it accepts clients.
start Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$work/display"
wait_for "the X server's display" test -s "$work/display"
export DISPLAY=":$(head -n 1 "$work/display")"

# Its complaints of a missing menu file are not the test's. Its window moves
# and resizes go with the Super key, as on most desktops today, so that an
# Alt click reaches the program (the designer opens a memo in place with it).
sed 's/mousebind button="A-/mousebind button="W-/' /etc/xdg/openbox/rc.xml >"$work/openbox.xml"
start openbox --sm-disable --config-file "$work/openbox.xml" 2>"$work/openbox.log"
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for "the window manager" wm_running

setxkbmap -layout us,ru

export QT_QPA_PLATFORM=xcb
# The message bus library Qt's X platform loads keeps a buffer until the
# process ends: a sanitizer build's leak check passes over it.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/../desktop" && pwd)/lsan-suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
start "$@"
program=${pids[-1]}
status=0
wait "$program" || status=$?
exit "$status"
