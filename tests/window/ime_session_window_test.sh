#!/usr/bin/env bash
# The program's own input context while its framework misbehaves, under Xvfb with a real daemon:
# - with no framework on the desktop, none of the framework libraries is mapped (IBus run);
# - with the daemon stopped, the window shows within two seconds and takes typed digits, also
#   on SDL's own input method support (TOKINURA_IM=sdl), and the own context is taken up once
#   the daemon resumes;
# - a daemon stopped while composing: the digits typed meanwhile reach the field once, and after
#   it resumes no composition holds them, and the fresh context composes with the input method
#   on as it was;
# - a daemon killed during a conversion takes its composition, candidates and mode name off the
#   screen; digits then type through SDL's text input, and no second Fcitx5 is started;
# - a daemon started again is used from the next entry: candidates show again.
# Runs as an ordinary user (Mozc refuses root).
# Usage: ime_session_window_test.sh ibus|fcitx ENGINE TOKINURA RENDER_REFERENCE CLOSE_WINDOW
framework=$1 engine=$2 program=$3 render_reference=$4 close_window=$5
source "$(dirname "$0")/xvfb_lib.sh"
source "$(dirname "$0")/ime_lib.sh"
start_ime_session "$framework" "$engine" "$0" "$@"
if [ "$framework" = ibus ]; then
  export XMODIFIERS=@im=ibus daemon=ibus-daemon
  start_daemon() { start_ibus "$engine"; DAEMON_PID=$IBUS_PID; }
  input_method_on() { :; }
else
  export XMODIFIERS=@im=fcitx daemon=fcitx5
  start_daemon() { start_fcitx "$engine"; DAEMON_PID=$FCITX_PID; }
  input_method_on() { fcitx_input_method_on; sleep 0.3; }
fi
# As a desktop sets it: SDL's own client would use this framework.
export SDL_IM_MODULE=$framework

# Starts the program and waits up to $1 seconds for its window (wid, pid).
start_program() {
  local limit=$1 started=$SECONDS
  "$program" &
  pid=$!
  wid=""
  local end=$(($(date +%s%N) + limit * 1000000000))
  while [ "$(date +%s%N)" -lt $end ]; do
    wid=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n1 || true)
    [ -n "$wid" ] && break
    sleep 0.05
  done
  [ -n "$wid" ] || fail "no window within $limit s (${TOKINURA_IM:-own context}, $daemon stopped)"
  xdotool windowfocus --sync "$wid"
  sleep 0.2
}

# Ends the prompt of the number of teams and checks that the screen that follows is that of
# $1 teams. The reference is drawn elsewhere: it would write over the program's Log.txt.
check_teams() {
  local teams=$1 what=$2
  xdotool key Return
  sleep 0.3
  shot "teams$teams.png"
  mkdir -p reference
  (cd reference && "$render_reference" "teams$teams.ppm" 0 "$teams" 0)
  [ "$(differing_pixels "teams$teams.png" "reference/teams$teams.ppm")" = 0 ] ||
    fail "$what: the screen is not that of $teams teams"
}

# The program's composition at the field (yellow, red where converting), the candidate box and
# the mode name, in pixels.
picture() {
  composition=$(($(count_color "$1" 300 200 200 32 '#FFFF00') + $(count_color "$1" 300 200 200 32 '#FF0000')))
  frame=$(count_color "$1" 0 248 640 200 '#FFFF00')
  mode_name=$(count_color "$1" 448 446 192 32 '#FFFF14')
}

stopped_start() {
  kill -STOP "$DAEMON_PID"
  # The window within two seconds, on the own context and on SDL's own support.
  for im in own sdl; do
    if [ $im = sdl ]; then export TOKINURA_IM=sdl; else unset TOKINURA_IM; fi
    start_program 2
    press_key "$wid" 2
    sleep 0.3
    xdotool type --delay 60 3
    check_teams 3 "with $daemon stopped ($im)"
    if [ $im = own ]; then
      # Taken up once the daemon answers.
      kill -CONT "$DAEMON_PID"
      wait_contexts 1 || fail "the own context was not made once $daemon resumed"
      kill -STOP "$DAEMON_PID"
    fi
    press_key "$wid" Escape
    wait_exit $pid 10
    [ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE ($im, $daemon stopped)"
  done
  unset TOKINURA_IM
  kill -CONT "$DAEMON_PID"
}

# Converts watashi through the input method, with its candidates shown, and reads the picture
# from the screenshot $1.
convert_watashi() {
  input_method_on
  xdotool type --delay 60 watashi
  xdotool key space
  sleep 0.3
  xdotool key space
  sleep 0.5
  shot "$1"
  picture "$1"
}

# Waits up to 10 s for the program's log to tell of its Nth own input context.
wait_contexts() {
  for _ in $(seq 200); do
    [ "$(grep -c 'own input context with' Log.txt)" -ge "$1" ] && return 0
    sleep 0.05
  done
  return 1
}

if [ "$framework" = ibus ]; then
  # No framework: nothing of GLib, GIO, GObject or IBus in the process.
  start_program 10
  mapped=$(grep -E 'lib(glib|gobject|gio|ibus)-|tokinura-(ibus|fcitx)' "/proc/$pid/maps" | awk '{print $6}' | sort -u || true)
  [ -z "$mapped" ] || fail "with no framework the process maps: $mapped"
  press_key "$wid" Escape
  wait_exit $pid
  [ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE with no framework"
fi

start_daemon
stopped_start

start_focused "$program"
press_key "$wid" 2
wait_contexts 1 || fail "no own input context"
sleep 0.3
input_method_on
# The daemon stops while a composition is under way: the digits typed meanwhile act once.
xdotool type --delay 60 nihon
sleep 0.3
shot composing.png
picture composing.png
[ "$composition" -gt 1000 ] || fail "no composition of nihon ($composition pixels)"
kill -STOP "$DAEMON_PID"
xdotool type --delay 60 12
sleep 3
kill -CONT "$DAEMON_PID"
sleep 1.5
shot resumed.png
picture resumed.png
[ "$composition" = 0 ] && [ "$frame" = 0 ] ||
  fail "after $daemon resumed a composition holds the keys ($composition, $frame pixels)"
check_teams 12 "with $daemon stopped while composing"

# The fresh context made once the daemon resumed has the input method as it was: on, composing
# without being switched on again.
press_key "$wid" 2
wait_contexts 2 || fail "no fresh context once $daemon resumed"
sleep 0.3
xdotool type --delay 60 nihon
sleep 0.3
shot fresh.png
picture fresh.png
[ "$composition" -gt 1000 ] || fail "the fresh context after the stall came back with the input method off"
xdotool key --delay 60 BackSpace BackSpace BackSpace
sleep 0.3

# The daemon is killed during a conversion.
convert_watashi converting.png
[ "$composition" -gt 100 ] && [ "$frame" -gt 100 ] ||
  fail "no conversion with candidates ($composition, $frame pixels)"
kill -9 "$DAEMON_PID"
wait "$DAEMON_PID" 2>/dev/null || true
wait_log "went away" 5 || fail "the program did not notice that $daemon went away"
sleep 0.5
shot killed.png
picture killed.png
[ "$composition" = 0 ] && [ "$frame" = 0 ] && [ "$mode_name" = 0 ] ||
  fail "$daemon left its picture: composition $composition, candidates $frame, mode $mode_name pixels"
xdotool type --delay 60 5
check_teams 5 "after $daemon went away"
if [ "$framework" = fcitx ]; then
  sleep 1
  ! fcitx_running || fail "a second fcitx5 was started through D-Bus activation"
fi

# Started again: the next entry converts with the program's candidates.
start_daemon
press_key "$wid" 2
wait_contexts 3 || fail "no own context after $daemon started again"
sleep 0.3
convert_watashi again.png
[ "$composition" -gt 100 ] && [ "$frame" -gt 100 ] ||
  fail "after $daemon started again no candidates ($composition, $frame pixels)"
"$close_window" "$wid"
wait_exit $pid 10
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
echo "$framework with $engine while its daemon stalls, dies and comes back: 1 passed, 0 failed"
