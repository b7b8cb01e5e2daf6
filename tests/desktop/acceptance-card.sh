#!/usr/bin/env bash
# The acceptance of the import buffer on a desktop of its own, as the window
# manager shows it: while the quarter picker asks, the acceptance card
# beneath it is drawn with its texts and has an empty title (not the
# program's name); the quarter and the operation chosen by keys, Ctrl+Enter
# moves the marked row into the book.
#
# Usage: tests/desktop/acceptance-card.sh PROGRAM   (the built orvek)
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

fail() {
  echo "FAILED: $*" >&2
  if [ -n "${DISPLAY:-}" ]; then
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


keys_to() {
  local name=$1
  shift
  wait_until "no active window '$name'" active_window_named "$name"
  xdotool key --delay 60 "$@"
}

for tool in Xvfb openbox xdotool xprop import convert isql-fb; do
  command -v "$tool" >/dev/null || fail "$tool is not installed; scripts/setup.sh installs it"
done

# A ledger of 2024 whose buffer holds one marked, dated row of a known client.
folder=$work/program
mkdir -p "$folder"/{data,backup,archive,buffer,temp}
cp "$program" "$folder/orvek"
printf '[db]\r\nmode=fbembed\r\n' >"$folder/orvek.ini"
cat >"$work/ledger.sql" <<'SQL'
UPDATE S_GOD SET STS = '';
INSERT INTO S_GOD (NMR, NAMEV, GOD, DAT_K, STS) VALUES (1002, 'Книга 2024', '2024', '2024-01-10', '*');
INSERT INTO S_KLIEN (NMR, KLIEN, NAMEP, STS) VALUES (1101, 'АЛЬФА', 'ООО "Альфа"', '');
INSERT INTO S_OPERA (NMR, OPERA, NAMEP, STS) VALUES (1201, 'ПРОДАЖА', 'Выручка от продажи', '');
INSERT INTO BUF_ORVEK (NMR, OPER, KLIEN, DATA, DOKU, SUMMA, OSNOV, STS)
VALUES (6001, 'd', 'АЛЬФА', '2024-06-01', '301', 1500.00, 'Оплата по счёту', '*');
UPDATE S_OFFIC SET NAMEP = 'ИП Ромашкина';
SET GENERATOR entity_id TO 10000;
SQL
# The engine's lock files in a folder of the run's own: a program killed
# elsewhere leaves the locks it held taken in a shared folder.
export FIREBIRD_LOCK=$work/lock
mkdir -m 700 "$FIREBIRD_LOCK"
bash "$source_dir/scripts/create-db.sh" "$folder/data/orvek.fdb" "$work/ledger.sql" ||
  fail "the ledger database is not made"

start_x_server
start_window_manager

suppressions="suppressions=$source_dir/tests/desktop/lsan-suppressions.txt"
(cd "$folder" && exec env QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" LSAN_OPTIONS="$suppressions${LSAN_OPTIONS:+:$LSAN_OPTIONS}" ./orvek) >"$work/program.log" 2>&1 </dev/null &
program_pid=$!

# The book, its buffer list (Alt+Z), the acceptance (Ctrl+Z): the quarter
# picker comes up over the acceptance card.
main='QZ · Орвек +ИП Ромашкина$'
keys_to "$main" Return
main_window=$(xdotool getactivewindow)
sleep 0.5
keys_to "$main" alt+z
keys_to 'Данные для приема' ctrl+z
list_window=$(xdotool search --onlyvisible --name 'Данные для приема')
wait_until "no quarter picker" sh -c "xdotool search --onlyvisible --pid $program_pid | wc -l | grep -qx 4"

# The program's four windows: the main window, the buffer list, the card
# and the picker (the active one).
picker=$(xdotool getactivewindow)
card=''
for window in $(xdotool search --onlyvisible --pid "$program_pid"); do
  case $window in
    "$main_window" | "$list_window" | "$picker") ;;
    *) card=$window ;;
  esac
done
[ -n "$card" ] || fail "no acceptance card under the picker"

# Its title as the window manager reads it: empty.
title=$(xprop -id "$card" _NET_WM_NAME)
[[ "$title" =~ ^_NET_WM_NAME(\(UTF8_STRING\))?\ =\ ?(\"\")?$ ]] ||
  fail "the acceptance card's title is not empty: $title"

# Drawn with its texts: dark pixels of the caption line and the blue year.
card_drawn() {
  local dark
  dark=$(import -window "$card" png:- | convert - -colorspace Gray -threshold 50% -negate \
    -format '%[fx:mean]' info:)
  awk -v dark="$dark" 'BEGIN { exit !(dark > 0.005) }'
}
wait_until "the acceptance card is an empty box under the picker" card_drawn

# The first quarter, the one operation, Ctrl+Enter accepts.
xdotool key --delay 60 Return
keys_to '^ *Операции *$' Return
wait_until "the card is not active after the choices" sh -c "[ \"\$(xdotool getactivewindow)\" = $card ]"
xdotool key ctrl+Return
wait_until "the card does not close on accepting" sh -c "! xdotool search --onlyvisible --pid $program_pid | grep -qx $card"

kill -TERM "$program_pid"
deadline=$((SECONDS + ceiling))
while kill -0 "$program_pid" 2>/dev/null; do
  ((SECONDS < deadline)) || fail "the program does not end on SIGTERM"
  sleep 0.1
done
wait "$program_pid" || true
program_pid=''

entry=$(printf 'set list on;\nselect KV, KLIEN, OPERA, DOKU from ORVEK;\nselect count(*) as LEFT_ from BUF_ORVEK;\n' |
  isql-fb -q -ch UTF8 -user SYSDBA -password plumbtide "$folder/data/orvek.fdb") ||
  fail "the database does not open after the program: $entry"
expected='KV 1
KLIEN АЛЬФА
OPERA ПРОДАЖА
DOKU 301
LEFT_ 0'
[ "$(echo "$entry" | awk 'NF' | sed 's/  */ /g')" = "$expected" ] ||
  fail "the marked row is not accepted:
$entry"
echo "The acceptance card is drawn under its picker with an empty title, and accepts the row."
