#!/usr/bin/env bash
# What a window manager and the desktop's tools do to the window: its caption read from WM_NAME,
# a full-screen request that the program takes back, and a window killed by the desktop, which
# ends the program with -1.
# Usage: window_manager_window_test.sh TOKINURA WINDOW_MESSAGE
source "$(dirname "$0")/xvfb_lib.sh"
program=$1 window_message=$2
start_session
start_window_manager

"$program" &
pid=$!
wid=$(wait_window $pid)
sleep 0.3
name=$(LC_ALL=C.UTF-8 xprop -id "$wid" WM_NAME)
[[ "$name" == *'= "トキヌラ"' ]] || fail "WM_NAME reads $name"

# Full screen asked for by the desktop: the window stays framed at 640 by 480.
frame=$(frame_of "$wid")
before=$(window_geometry "$frame")
"$window_message" "$wid" add _NET_WM_STATE_FULLSCREEN
sleep 0.5
xprop -id "$wid" _NET_WM_STATE | grep -q FULLSCREEN && fail "the window stayed full-screen"
[ "$(window_geometry "$frame")" = "$before" ] ||
  fail "the frame moved from $before to $(window_geometry "$frame")"
read -r _ _ w h <<<"$(window_geometry "$wid")"
[ "$w $h" = "640 480" ] || fail "the window is ${w}x$h after the full-screen request"
xdotool mousemove 0 0
wait_screen "$REFERENCES/start.png"

# A window manager that sets the state without moving or resizing the window (its size is
# fixed): the state alone is enough for the program to ask for it to be taken back.
xprop -id "$wid" -f _NET_WM_STATE 32a -set _NET_WM_STATE _NET_WM_STATE_FULLSCREEN
sleep 0.5
xprop -id "$wid" _NET_WM_STATE | grep -q FULLSCREEN && fail "a full-screen state set in place stayed"
[ "$(window_geometry "$frame")" = "$before" ] || fail "the frame moved to $(window_geometry "$frame")"

# The desktop kills the window's connection: the end is logged, the exit code is -1.
xdotool windowkill "$wid"
wait_exit $pid
[ "$EXIT_CODE" = 255 ] || fail "a lost connection ended the program with $EXIT_CODE"
grep -q 'connection to the X display was lost' Log.txt || fail "the lost connection is not logged"
echo "window under a window manager: all checks passed"
