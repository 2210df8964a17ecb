#!/usr/bin/env bash
# The real window under Xvfb, driven by real X events, checked by screenshots.
# Usage: calculator_window_test.sh TOKINURA RENDER_REFERENCE CLOSE_WINDOW
source "$(dirname "$0")/xvfb_lib.sh"
program=$1 render_reference=$2 close_window=$3
start_session

# Caption, size, the first screen pixel for pixel, a click on plus.
"$program" &
pid=$!
wid=$(wait_window $pid)
xdotool windowfocus --sync "$wid"
xprop -id "$wid" _NET_WM_NAME | grep -q '"トキヌラ"' || fail "caption: $(xprop -id "$wid" _NET_WM_NAME)"
geometry=$(xwininfo -id "$wid")
grep -q 'Width: 640' <<<"$geometry" || fail "width: $geometry"
grep -q 'Height: 480' <<<"$geometry" || fail "height: $geometry"
xprop -id "$wid" WM_NORMAL_HINTS | grep -q 'maximum size: 640 by 480' || fail "window can be resized"
xdotool mousemove 0 0
wait_screen "$REFERENCES/start.png"
click_at "$wid" 230 350
xdotool mousemove --window "$wid" 600 450
"$render_reference" one_left.ppm 0 0 1
wait_screen one_left.ppm

# A second copy: -1, no second window, the first goes on.
code=0
timeout 10 "$program" || code=$?
[ "$code" = 255 ] || fail "second copy ended with $code"
[ "$(xdotool search --class tokinura | wc -l)" = 1 ] || fail "a second window opened"
kill -0 $pid || fail "the first copy ended"

# Escape ends the program with 0.
press_key "$wid" Escape
wait_exit $pid
[ "$EXIT_CODE" = 0 ] || fail "Escape: exit code $EXIT_CODE"

# Log.txt: every line milliseconds, a colon and the text, ending CR LF. The second copy made it
# anew; the first copy's later lines are in it all the same.
[ -s Log.txt ] || fail "no Log.txt"
grep -q 'another copy' Log.txt || fail "the second copy's reason is not in the log"
grep -q ':shutdown' Log.txt || fail "the first copy's shutdown is not in the log"
if LC_ALL=C grep -avqE $'^[0-9]+:.*\r$' Log.txt; then fail "log lines: $(cat -A Log.txt)"; fi

# The window's close button ends the program with 0.
"$program" &
pid=$!
wid=$(wait_window $pid)
"$close_window" "$wid"
wait_exit $pid
[ "$EXIT_CODE" = 0 ] || fail "close: exit code $EXIT_CODE"

# No display: -1, and the reason on standard error and in the log.
code=0
DISPLAY=:9999 timeout 10 "$program" 2>stderr.txt || code=$?
[ "$code" = 255 ] || fail "without a display the exit code was $code"
grep -q 'display' stderr.txt || fail "no reason on standard error: $(cat stderr.txt)"
grep -q 'display' Log.txt || fail "no reason in the log"

echo "calculator window: 1 passed, 0 failed"
