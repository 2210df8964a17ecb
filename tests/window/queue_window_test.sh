#!/usr/bin/env bash
# Keys sent to the real window by xdotool, as they arrive in the typed character queue.
# Usage: queue_window_test.sh QUEUE_PROBE CLOSE_WINDOW
source "$(dirname "$0")/xvfb_lib.sh"
probe=$1 close_window=$2
start_session

# Runs the probe in a mode, sends the keys of "$@" with xdotool, and prints what arrived.
bytes_for() {
  local mode=$1
  shift
  "$probe" "$mode" >"out_$mode.txt" &
  local pid=$!
  local wid
  wid=$(wait_window $pid)
  xdotool windowfocus --sync "$wid"
  "$@"
  sleep 0.3
  "$close_window" "$wid"
  wait_exit $pid
  tr '\n' ' ' <"out_$mode.txt" | sed 's/ *$//'
}

send_everything() {
  xdotool type --delay 30 'aZ1'
  xdotool key --delay 30 ctrl+a ctrl+c ctrl+p ctrl+v ctrl+x ctrl+z ctrl+b \
    Left Right Up Down Home End Prior Next Delete BackSpace Tab Return Escape KP_Enter ctrl+Return \
    shift+Left
}
expected='61 5a 31 01 03 10 16 18 1d 1c 1e 1f 1a 19 17 15 10 08 09 0d 1b 0d 0d 1d'
got=$(bytes_for text send_everything)
[ "$got" = "$expected" ] || fail "with text input: got '$got', expected '$expected'"

# Without the input method the window reports no text: the keys' own characters stand in.
send_plain() {
  xdotool type --delay 30 'aZ1 .'
  xdotool key --delay 30 ctrl+a Delete
}
expected='61 5a 31 20 2e 01 10'
got=$(bytes_for keys send_plain)
[ "$got" = "$expected" ] || fail "without text input: got '$got', expected '$expected'"

echo "queue on the window: 1 passed, 0 failed"
