# The virtual desktop the desktop checks run the program on: an X server of
# their own and a window manager. Sourced by those scripts, which define
# `fail` (what to say and how to end), `ceiling` (seconds for each wait) and
# `work` (the run's folder), and end xvfb_pid and wm_pid with the run.

# Runs the command until it succeeds, for at most the ceiling.
wait_until() {
  local what=$1
  shift
  local deadline=$((SECONDS + ceiling))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || fail "$what"
    sleep 0.1
  done
}

# The X server picks a free display itself and names it on descriptor 3.
start_x_server() {
  Xvfb -displayfd 3 -screen 0 1280x1000x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 </dev/null &
  xvfb_pid=$!
  wait_until "the X server names no display" test -s "$work/display"
  DISPLAY=:$(cat "$work/display")
  export DISPLAY
}

# The window manager (with the arguments given), once it has taken the screen.
start_window_manager() {
  openbox "$@" >/dev/null 2>&1 </dev/null &
  wm_pid=$!
  wait_until "the window manager does not run" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
}

active_window_named() {
  [[ "$(xdotool getactivewindow getwindowname)" =~ $1 ]]
}
