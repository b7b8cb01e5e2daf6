#!/usr/bin/env bash
# A form shown while the window manager is still starting, as on a desktop
# that starts the manager and the program together at login: the program
# and openbox started at once on a new X server, the program showing its
# form the moment the manager has taken the screen (the manager drops the
# map requests it gets then). The form must come on the screen: the X
# server is asked whether its window is mapped and viewable.
#
# Usage: tests/desktop/window-manager-start.sh PROGRAM   (the built
# form_at_window_manager_start)
#
# Every wait polls for what it waits for and gives up after a generous
# ceiling; every process started here ends with the script, also on failure.
set -euo pipefail

program=$1
ceiling=${DESKTOP_CEILING:-30}
work=$(mktemp -d -t orvek-wm-start.XXXXXX)
xvfb_pid='' wm_pid='' program_pid=''

cleanup() {
  for pid in $program_pid $wm_pid $xvfb_pid; do
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  [ -f "$work/program.log" ] && { echo "program output:" >&2; cat "$work/program.log" >&2; }
  exit 1
}

# shellcheck source=x-desktop.sh
source "$(dirname "$0")/x-desktop.sh"

viewable() {
  xwininfo -id "$1" | grep -q 'Map State: IsViewable'
}

for tool in Xvfb openbox xwininfo; do
  command -v "$tool" >/dev/null || fail "$tool is not installed; scripts/setup.sh installs it"
done

start_x_server

QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" "$program" >"$work/window" 2>"$work/program.log" </dev/null &
program_pid=$!
openbox --sm-disable >/dev/null 2>&1 </dev/null &
wm_pid=$!

wait_until "the program names no window of its form" test -s "$work/window"
window=$(head -n 1 "$work/window")
wait_until "the form's window $window is not mapped and viewable" viewable "$window"
kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
