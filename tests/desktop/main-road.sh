#!/usr/bin/env bash
# The program itself on a desktop of its own, driven through the X server
# as a bookkeeper drives it: a virtual X server with a window manager, the
# program started from a fresh program folder; an income entry walked
# through its client and operation, its period chosen by mouse from the
# list, saved; the income and expense book's preview; SIGTERM ending the
# program; the entry read back from the database.
#
# Usage: tests/desktop/main-road.sh PROGRAM   (the built orvek; its reports/
# folder beside it)
#
# The program keeps its settings in the run's own folder, away from the
# user's and from other runs beside it.
# Every wait polls for what it waits for and gives up after a generous
# ceiling; every process started here ends with the script, also on failure.
set -euo pipefail

program=$1
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
ceiling=${DESKTOP_CEILING:-30}
work=$(mktemp -d -t orvek-desktop.XXXXXX)
xvfb_pid='' wm_pid='' program_pid=''

cleanup() {
  for pid in $program_pid $wm_pid $xvfb_pid; do
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# What the desktop looked like when a step failed.
fail() {
  echo "FAILED: $*" >&2
  if [ -n "${DISPLAY:-}" ]; then
    echo "active window: '$(xdotool getactivewindow getwindowname 2>/dev/null)'" >&2
    echo "the program's windows:" >&2
    for window in $(xdotool search --onlyvisible --pid "${program_pid:-0}" 2>/dev/null); do
      echo "  '$(xdotool getwindowname "$window")'" >&2
    done
  fi
  [ -f "$work/program.log" ] && { echo "program output:" >&2; cat "$work/program.log" >&2; }
  exit 1
}

# shellcheck source=x-desktop.sh
source "$(dirname "$0")/x-desktop.sh"


# active_window_id WHAT NAME: the active window's id once its name matches
# NAME, failing with WHAT after the ceiling. The id is read with the name in
# one go: between two checks the window manager may have no active window.
active_window_id() {
  local what=$1 name=$2 deadline=$((SECONDS + ceiling)) id
  until id=$(xdotool getactivewindow 2>/dev/null) &&
    [[ "$(xdotool getwindowname "$id" 2>/dev/null)" =~ $name ]]; do
    ((SECONDS < deadline)) || fail "$what"
    sleep 0.1
  done
  echo "$id"
}

# Keys go to the window that has the input focus when they are sent: each
# step waits for its window first.
keys_to() {
  local name=$1
  shift
  wait_until "no active window '$name'" active_window_named "$name"
  xdotool key --delay 60 "$@"
}

for tool in Xvfb openbox xdotool xprop import convert isql-fb; do
  command -v "$tool" >/dev/null || fail "$tool is not installed; scripts/setup.sh installs it"
done

# The program folder: the program, its report templates, the settings of
# the embedded database and a new ledger with the firm's name, one client and
# one operation.
folder=$work/program
mkdir -p "$folder"/{data,backup,archive,buffer,temp}
cp "$program" "$folder/orvek"
cp -r "$(dirname "$program")/reports" "$folder/"
printf '[db]\r\nmode=fbembed\r\n' >"$folder/orvek.ini"
cat >"$work/references.sql" <<'SQL'
INSERT INTO S_KLIEN (NMR, KLIEN, NAMEP, STS) VALUES (1101, 'АЛЬФА', 'ООО "Альфа"', '+');
INSERT INTO S_OPERA (NMR, OPERA, NAMEP, STS) VALUES (1201, 'ПРОДАЖА', 'Выручка от продажи', '+');
UPDATE S_OFFIC SET NAMEP = 'ИП Ромашкина';
SQL
# The engine's lock files in a folder of the run's own: a program killed
# elsewhere leaves the locks it held taken in a shared folder.
export FIREBIRD_LOCK=$work/lock
mkdir -m 700 "$FIREBIRD_LOCK"
bash "$source_dir/scripts/create-db.sh" "$folder/data/orvek.fdb" "$work/references.sql" ||
  fail "the ledger database is not made"

start_x_server
start_window_manager

suppressions="suppressions=$source_dir/tests/desktop/lsan-suppressions.txt"
(cd "$folder" && exec env QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" LSAN_OPTIONS="$suppressions${LSAN_OPTIONS:+:$LSAN_OPTIONS}" ./orvek) >"$work/program.log" 2>&1 </dev/null &
program_pid=$!

# The main window first, its caption naming the firm once the program has
# opened the ledger and built its menu: keys sent before then reach a
# window still starting and are lost. The book section opens from the
# menu's first item.
main='QZ · Орвек'
main_window=$(active_window_id "no main window with the firm's name" "$main +ИП Ромашкина$")

# A new entry in the book: income, the client and the operation picked
# from their lists.
keys_to "$main" Return Insert
keys_to '^ *$' Return
keys_to '^ *Клиенты *$' Return
keys_to '^ *Операции *$' Return
card=$(active_window_id "no card of the new entry" '^ *Доход *$')

# The document number, on past the date to the amount.
xdotool type --delay 40 '17'
xdotool key --delay 60 Tab Tab
xdotool type --delay 40 '1234,50'

# The period: the list opened with a click on the box's button (the box
# lies at 90, 44 in the card's client area, 120 x 20), the second quarter
# clicked in it.
# The list is a window of the program's own, four items high.
popup() {
  for window in $(xdotool search --onlyvisible --pid "$program_pid"); do
    if [ "$window" != "$main_window" ] && [ "$window" != "$card" ]; then
      echo "$window"
      return 0
    fi
  done
  return 1
}
xdotool mousemove --window "$card" 201 54 click 1
wait_until "the period's list does not open" popup
list=$(popup)
eval "$(xdotool getwindowgeometry --shell "$list")"
xdotool mousemove --window "$list" 30 $((HEIGHT * 3 / 8)) click 1
wait_until "the period's list stays open after the click" sh -c "! xdotool search --onlyvisible --pid $program_pid | grep -qvxE '$main_window|$card'"

# Saved with Ctrl+Enter, back in the book.
xdotool key ctrl+Return
wait_until "the card does not close on saving" active_window_named "$main"

# The income and expense book from the reports menu: its preview.
keys_to "$main" alt Right Right Right Right Down Down Return
preview=$(active_window_id "no preview of the book" '^ *Предварительный просмотр *$')
# Drawn, the first page fills much of the window with white.
page_drawn() {
  local white
  white=$(import -window "$preview" png:- | convert - -fill black +opaque white -format '%[fx:mean]' info:)
  awk -v white="$white" 'BEGIN { exit !(white > 0.4) }'
}
wait_until "the preview draws no page of the book" page_drawn

# SIGTERM ends the program, the preview still open.
kill -TERM "$program_pid"
deadline=$((SECONDS + ceiling))
while kill -0 "$program_pid" 2>/dev/null; do
  ((SECONDS < deadline)) || fail "the program does not end on SIGTERM"
  sleep 0.1
done
status=0
wait "$program_pid" || status=$?
program_pid=''
[ "$status" -eq 0 ] || fail "the program ended on SIGTERM with status $status"

# The entry as the database keeps it.
entry=$(printf 'set list on;\nselect KV, OPER, KLIEN, OPERA, DOKU, SUMMA from ORVEK;\n' |
  isql-fb -q -ch UTF8 -user SYSDBA -password plumbtide "$folder/data/orvek.fdb") ||
  fail "the database does not open after the program: $entry"
expected='KV 2
OPER d
KLIEN АЛЬФА
OPERA ПРОДАЖА
DOKU 17
SUMMA 1234.50'
[ "$(echo "$entry" | awk 'NF' | sed 's/  */ /g')" = "$expected" ] ||
  fail "the entry is not saved as typed and chosen:
$entry"
echo "The entry is saved, the book previewed and the program ended on SIGTERM."
