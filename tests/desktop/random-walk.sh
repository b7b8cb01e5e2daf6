#!/usr/bin/env bash
# A random walk over the program as a new user tries it: seeded random
# clicks, double and right clicks, short drags, wheel turns, keys with Ctrl,
# Alt and Shift and typed text (Cyrillic and Latin words, numbers, dates) on
# a virtual X server with a window manager, in the active window and anywhere
# on the screen. The program runs under gdb: a crash prints its signal and
# stack, a normal exit starts it again. A program whose main thread is not
# once seen waiting in its event loop (in poll, as the kernel tells) within the
# ceiling hangs: its main thread's stack is printed. Either prints the seed
# and the last actions, so that the walk can be tried again with the seed.
# After each walk the database is whole (gfix -v -full finds nothing) and the
# program opens it again.
#
# Usage: tests/desktop/random-walk.sh PROGRAM [SECONDS [SEED[:START]...]]
#   PROGRAM   the built orvek (its reports/ folder beside it)
#   SECONDS   the walk's length for each seed; without it, the tests' short
#             walk: seeds 1:designer 2:ledger 3:empty, 20 s each (a minute)
#   START     ledger: the test ledger (tests/fixtures/ledger-fixture.sql);
#             designer: the same, the walk starting in the designer of the
#             book's print form, opened by keys from the menu;
#             empty: a new ledger without data. Without it, from the seed:
#             0, 1, 2 modulo 3 give ledger, designer, empty.
# The ceilings, in seconds: DESKTOP_CEILING for the desktop and the
# program's windows to come up, WALK_HANG_CEILING for a hang (30 each, times
# the test command's ORVEK_TEST_TIME_FACTOR for a busy machine). On a
# machine whose cores are all busy a start under gdb alone can outlast 30 s:
# raise them there (the walks of a loaded machine here ran with 90 and 120).
#
# The program works in a mount namespace where everything but the run's own
# folder is read-only: a walk through its file dialogs cannot touch the
# user's files. Its settings and files stay in the run's folder.
set -uo pipefail

program=$(realpath "$1")
seconds=${2:-20}
shift $(($# < 2 ? $# : 2))
walks=("$@")
[ ${#walks[@]} -gt 0 ] || walks=(1:designer 2:ledger 3:empty)

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
ceiling=${DESKTOP_CEILING:-$((30 * ${ORVEK_TEST_TIME_FACTOR:-1}))}
hang_ceiling=${WALK_HANG_CEILING:-$((30 * ${ORVEK_TEST_TIME_FACTOR:-1}))}
work=$(mktemp -d -t orvek-walk.XXXXXX)
xvfb_pid='' wm_pid='' gdb_pid='' inferior=''
findings=0

cleanup() {
  for pid in $inferior $gdb_pid $wm_pid $xvfb_pid; do
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

for tool in Xvfb openbox xdotool xprop setxkbmap gdb gfix isql-fb unshare; do
  command -v "$tool" >/dev/null || fail "$tool is not installed; scripts/setup.sh installs it"
done

# shellcheck source=x-desktop.sh
source "$(dirname "$0")/x-desktop.sh"

# The program's read-only world: a mount namespace in which every mount but
# the run's folder (and the kernel's own) is remounted read-only.
if [ "$(id -u)" = 0 ]; then
  sandbox=(unshare --mount --propagation private)
else
  sandbox=(unshare --map-root-user --mount --propagation private)
fi
read_only_but() {
  local keep=$1 point
  shift
  mount --bind "$keep" "$keep" || return 1
  while read -r _ _ _ _ point _; do
    case $point in
      /proc | /proc/* | /sys | /sys/* | /dev | /dev/* | "$keep" | "$keep"/*) continue ;;
    esac
    mount -o remount,bind,ro "$point" 2>/dev/null || [ "$point" != / ] || return 1
  done </proc/self/mountinfo
  exec "$@"
}
export -f read_only_but
"${sandbox[@]}" bash -c 'read_only_but "$@"' _ "$work" sh -c "! touch '$source_dir/.walk-probe' 2>/dev/null && touch '$work/probe'" ||
  fail "the program's read-only namespace cannot be made (unshare --mount)"

# The ledgers every walk starts from: the test ledger and an empty one.
export FIREBIRD_LOCK=$work/lock
mkdir -m 700 "$FIREBIRD_LOCK"
bash "$source_dir/scripts/create-db.sh" "$work/ledger.fdb" "$source_dir/tests/fixtures/ledger-fixture.sql" ||
  fail "the test ledger is not made"
bash "$source_dir/scripts/create-db.sh" "$work/empty.fdb" || fail "the empty ledger is not made"

start_x_server
# The window manager on one desktop and without its root menu, whose items
# would end the window manager or start other programs.
sed -e 's|<number>4</number>|<number>1</number>|' -e 's|<menu>root-menu</menu>|<menu>client-list-combined-menu</menu>|' \
  /etc/xdg/openbox/rc.xml >"$work/openbox.xml"
start_window_manager --sm-disable --config-file "$work/openbox.xml"
setxkbmap -layout us,ru

# Files the program would open in other programs are only noted.
mkdir -p "$work/bin" "$work/runtime" "$work/tmp" "$work/home"
chmod 700 "$work/runtime"
printf '#!/bin/sh\necho "$@" >>"%s/opened"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"

keys=(Return Return Escape Escape Tab Tab shift+Tab Insert Delete F2 F3 F4 F5 F7 F8 F9 F10 F12
  Up Down Left Right Up Down Home End Page_Up Page_Down space BackSpace Menu shift+F10
  ctrl+a ctrl+c ctrl+v ctrl+x ctrl+z ctrl+f ctrl+p ctrl+s ctrl+n ctrl+o ctrl+Return ctrl+Delete
  ctrl+Home ctrl+End ctrl+Up ctrl+Down ctrl+Page_Up ctrl+Page_Down ctrl+Tab ctrl+plus ctrl+minus
  alt alt+Down alt+Up alt+Left alt+Right alt+f alt+x alt+w alt+p alt+s alt+h alt+t alt+F4 alt+Tab
  shift+Down shift+Up shift+Left shift+Right shift+Home shift+End shift+Delete shift+Insert
  KP_Add KP_Subtract ctrl+shift+alt+Return)
words=("альфа" "Тест" "ООО Ромашка" "Ёлка" "а б" "x" "abc" "Test 1" "O'Brien" '"%_' "0" "-5" "12,50"
  "1234.56" "99999999999" "01.02.2024" "31.12.2023" "29.02.2023" "1" "7")

# The walk's state: its seed, actions and the last forty of them.
declare -A windows_seen
seed='' start_kind='' walk_dir='' folder='' actions=0 starts=0 last_wait=0
log=()
act() {
  log+=("$*")
  [ ${#log[@]} -gt 40 ] && log=("${log[@]:1}")
  actions=$((actions + 1))
  xdotool "$@" >/dev/null 2>&1
}

# The program under gdb in its read-only world: a signal stops it and prints
# the stack of the thread it came to, then of the main thread.
start_program() {
  starts=$((starts + 1))
  : >"$walk_dir/gdb.log"
  (cd "$folder" && exec env PATH="$work/bin:$PATH" HOME="$work/home" XDG_CONFIG_HOME="$walk_dir/config" \
    XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp" QT_QPA_PLATFORM=xcb \
    "${sandbox[@]}" bash -c 'read_only_but "$@"' _ "$work" \
    gdb -q -nx -batch -ex 'set startup-with-shell off' -ex 'set pagination off' \
    -ex 'handle SIGPIPE SIGTERM SIGUSR1 SIGUSR2 nostop noprint pass' \
    -ex run -ex 'bt 40' -ex 'thread 1' -ex 'bt 40' --args ./orvek) >"$walk_dir/gdb.log" 2>&1 </dev/null &
  gdb_pid=$!
  inferior=''
  last_wait=$SECONDS
  local deadline=$((SECONDS + ceiling))
  until inferior=$(pgrep -P "$gdb_pid" -x orvek); do
    ((SECONDS < deadline)) || fail "the program does not start under gdb: $(cat "$walk_dir/gdb.log")"
    sleep 0.1
  done
}

program_windows() {
  xdotool search --onlyvisible --pid "$inferior" 2>/dev/null
}

main_window() {
  local window
  for window in $(program_windows); do
    [[ "$(xdotool getwindowname "$window" 2>/dev/null)" == *"QZ · Орвек"* ]] && echo "$window" && return 0
  done
  return 1
}

# Waits for the end of gdb, killing it after the ceiling.
wait_gdb() {
  local deadline=$((SECONDS + ceiling))
  while kill -0 "$gdb_pid" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.1; done
  kill -KILL "$inferior" "$gdb_pid" 2>/dev/null
  wait "$gdb_pid" 2>/dev/null
  gdb_pid='' inferior=''
}

# stack first|last: gdb's first stack (the thread the signal came to) or its
# last (the main thread's).
stack() {
  awk -v which="$1" '/^#0 /{n++; if (which == "first" && n > 1) exit; block = ""}
    /^#[0-9]+ /{block = block $0 "\n"} END {printf "%s", block}' "$walk_dir/gdb.log" |
    cut -c1-240 | sed 's/^/    /'
}

report() {
  findings=$((findings + 1))
  echo "$1 (seed $seed, $actions actions, start $starts): $2"
  echo "  replay: tests/desktop/random-walk.sh PROGRAM $seconds $seed:$start_kind"
  echo "  the last actions:"
  printf '    xdotool %s\n' "${log[@]}"
}

# The program has ended: a crash is reported with its stack, every end
# starts it again.
program_ended() {
  wait "$gdb_pid" 2>/dev/null
  if grep -q 'received signal' "$walk_dir/gdb.log"; then
    report CRASH "$(grep -m1 'received signal' "$walk_dir/gdb.log")"
    echo "  the stack:"
    stack first
  elif ! grep -q 'exited normally' "$walk_dir/gdb.log"; then
    report END "$(grep -m1 -E 'exited with code|Inferior 1' "$walk_dir/gdb.log" || tail -n 3 "$walk_dir/gdb.log")"
  fi
  gdb_pid='' inferior=''
  log=()
  start_program
}

# The main thread waits in its event loop's poll whenever it has nothing to
# do, in a modal window's loop as well. Never seen waiting there within the
# ceiling, the program hangs: its main thread's stack is printed and it
# starts again.
main_thread_waits() {
  local wchan call=''
  wchan=$(cat "/proc/$inferior/wchan" 2>/dev/null) || return 1
  [[ $wchan == *poll* ]] && return 0
  # Held by the debugger (reading the symbols of a library the program
  # loads, slow on a busy machine), the program is not the one that hangs.
  local state
  state=$(awk '{ print $3 }' "/proc/$inferior/stat" 2>/dev/null)
  [[ $state == t ]] && return 0
  # The program may end between the two reads.
  { read -r call _ <"/proc/$inferior/syscall"; } 2>/dev/null || return 1
  [[ $call == 7 || $call == 271 ]]
}
check_answers() {
  local _
  for _ in 1 2 3 4 5; do
    if main_thread_waits; then
      last_wait=$SECONDS
      return 0
    fi
    sleep 0.02
  done
  ((SECONDS - last_wait > hang_ceiling)) || return 0
  kill -0 "$inferior" 2>/dev/null || return 0
  report HANG "the main thread has not waited for events in $hang_ceiling s"
  kill -INT "$inferior"
  wait_gdb
  echo "  the main thread's stack:"
  stack last
  log=()
  start_program
}

# The book's print form in the designer: the book's preview from the reports
# menu, the designer from the preview.
open_designer() {
  local deadline=$((SECONDS + ceiling))
  until main_window >/dev/null && [[ "$(xdotool getactivewindow getwindowname 2>/dev/null)" == *"QZ · Орвек"* ]]; do
    ((SECONDS < deadline)) || return 0
    sleep 0.2
  done
  # The menu is in keyboard mode at the start: Return opens the book.
  sleep 1
  act key Return
  sleep 2
  act key --delay 80 alt Right Right Right Right Down Down Return
  deadline=$((SECONDS + ceiling))
  until [[ "$(xdotool getactivewindow getwindowname 2>/dev/null)" == *"Предварительный просмотр"* ]]; do
    ((SECONDS < deadline)) || return 0
    sleep 0.2
  done
  sleep 1
  act key --delay 80 ctrl+shift+alt+Return
  sleep 2
}

# An action in the active window (its name noted) or anywhere on the screen.
random_action() {
  local X=0 Y=0 WIDTH=1280 HEIGHT=1000 x y line
  while IFS= read -r line; do
    case $line in
      X=* | Y=* | WIDTH=* | HEIGHT=*) [[ $line =~ ^[A-Z]+=[0-9]+$ ]] && eval "$line" ;;
      WINDOW=* | SCREEN=*) ;;
      *) windows_seen[${line:-(no name)}]=1 ;;
    esac
  done < <(xdotool getactivewindow getwindowname getwindowgeometry --shell 2>/dev/null)
  ((WIDTH > 1)) || WIDTH=2
  ((HEIGHT > 1)) || HEIGHT=2
  x=$((X + RANDOM % WIDTH)) y=$((Y + RANDOM % HEIGHT))
  case $((RANDOM % 20)) in
    0 | 1 | 2 | 3 | 4) act mousemove $x $y click 1 ;;
    5) act mousemove $x $y click --repeat 2 --delay 80 1 ;;
    6) act mousemove $x $y click 3 ;;
    7) act mousemove $x $y mousedown 1 mousemove_relative -- $((RANDOM % 81 - 40)) $((RANDOM % 81 - 40)) mouseup 1 ;;
    8) act mousemove $x $y click --repeat $((1 + RANDOM % 3)) $((4 + RANDOM % 2)) ;;
    9 | 10 | 11 | 12 | 13 | 14) act key --delay 60 "${keys[RANDOM % ${#keys[@]}]}" ;;
    15 | 16 | 17) act type --delay 30 "${words[RANDOM % ${#words[@]}]}" ;;
    18) act mousemove $((RANDOM % 1280)) $((RANDOM % 1000)) click 1 ;;
    19) act mousemove $((RANDOM % 1280)) $((RANDOM % 1000)) click --repeat 2 --delay 80 1 ;;
  esac
}

# The program has the ledger's file open: it has connected.
holds_database() {
  local descriptor
  for descriptor in "/proc/$inferior/fd"/*; do
    [[ "$(readlink "$descriptor")" == */data/orvek.fdb ]] && return 0
  done
  return 1
}

# The program ends on SIGTERM, the database is whole and the program opens
# it again with the walk's first settings.
finish_walk() {
  local status=0 deadline checks
  if [ -n "$gdb_pid" ] && kill -0 "$inferior" 2>/dev/null; then
    kill -TERM "$inferior"
    deadline=$((SECONDS + ceiling))
    while kill -0 "$gdb_pid" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.1; done
    if kill -0 "$gdb_pid" 2>/dev/null; then
      report HANG "the program does not end on SIGTERM in $ceiling s"
      kill -INT "$inferior"
      wait_gdb
      echo "  the main thread's stack:"
      stack last
    else
      wait "$gdb_pid" 2>/dev/null
      grep -q 'received signal' "$walk_dir/gdb.log" &&
        report CRASH "on SIGTERM: $(grep -m1 'received signal' "$walk_dir/gdb.log")" && stack first
      gdb_pid='' inferior=''
    fi
  fi

  checks=$(gfix -v -full -user SYSDBA -password plumbtide "$folder/data/orvek.fdb" 2>&1) || status=$?
  if [ "$status" != 0 ] || [ -n "$checks" ]; then
    report DAMAGE "gfix -v -full: status $status
$checks"
  else
    echo "  gfix -v -full: nothing found"
  fi

  cp "$walk_dir/orvek.ini" "$folder/orvek.ini"
  log=()
  start_program
  deadline=$((SECONDS + ceiling))
  until main_window >/dev/null && holds_database; do
    if ((SECONDS >= deadline)) || ! kill -0 "$inferior" 2>/dev/null; then
      report REOPEN "the program does not open the database again; its windows: $(for w in $(program_windows); do printf "'%s' " "$(xdotool getwindowname "$w")"; done)"
      break
    fi
    sleep 0.2
  done
  kill -TERM "$inferior" 2>/dev/null
  wait_gdb
}

walk() {
  local spec=$1 end
  seed=${spec%%:*}
  start_kind=${spec#*:}
  [ "$start_kind" != "$spec" ] || start_kind=$(
    kinds=(ledger designer empty)
    echo "${kinds[seed % 3]}"
  )
  RANDOM=$seed
  actions=0 starts=0 log=() windows_seen=()
  walk_dir=$work/walk-$seed
  folder=$walk_dir/program
  mkdir -p "$folder"/{data,backup,archive,buffer,temp} "$walk_dir/config"
  cp "$program" "$folder/orvek"
  cp -r "$(dirname "$program")/reports" "$folder/"
  printf '[db]\r\nmode=fbembed\r\n' >"$walk_dir/orvek.ini"
  cp "$walk_dir/orvek.ini" "$folder/orvek.ini"
  if [ "$start_kind" = empty ]; then cp "$work/empty.fdb" "$folder/data/orvek.fdb"; else cp "$work/ledger.fdb" "$folder/data/orvek.fdb"; fi
  echo "walk: seed $seed, start $start_kind, $seconds s"

  start_program
  [ "$start_kind" = designer ] && open_designer
  end=$((SECONDS + seconds))
  while ((SECONDS < end)); do
    if ! kill -0 "$gdb_pid" 2>/dev/null; then
      program_ended
      continue
    fi
    check_answers
    random_action
    sleep 0.1
  done
  echo "  $actions actions, $starts starts of the program"
  printf '  windows:'
  printf " '%s'" "${!windows_seen[@]}"
  echo
  finish_walk
}

for spec in "${walks[@]}"; do
  walk "$spec"
done
echo "random walk: ${#walks[@]} walks of $seconds s, $findings findings"
[ "$findings" -eq 0 ]
