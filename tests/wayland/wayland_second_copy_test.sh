#!/usr/bin/env bash
# One copy a user and Wayland display, with no X display to claim: a second copy on the same
# display, however its socket is named, ends with -1 before it shows a window; a copy on
# another Wayland display runs.
# Usage: wayland_second_copy_test.sh TOKINURA WAYLAND_INPUT
source "$(dirname "$0")/sway_lib.sh"
program=$1 wayland_input=$2
start_session
start_sway other
other_display=$WAYLAND_DISPLAY other_ipc=$SWAYSOCK
start_sway main
ln -s "$work/main" "$work/main-link"

window_count() { windows | wc -l; }

"$program" &
pid=$!
wait_window $pid >/dev/null

# Each row: how the second copy names the same display.
cases=(
  "the same name|$WAYLAND_DISPLAY"
  "a path through a link|$work/main-link/$(basename "$WAYLAND_DISPLAY")"
)
for row in "${cases[@]}"; do
  name=${row%%|*}
  code=0
  WAYLAND_DISPLAY=${row#*|} timeout 10 "$program" 2>stderr.txt || code=$?
  [ "$code" = 255 ] || fail "$name: the second copy ended with $code"
  [ "$(window_count)" = 1 ] || fail "$name: a second window opened"
  kill -0 $pid || fail "$name: the first copy ended"
  grep -q 'another copy' Log.txt || fail "$name: no reason in the log"
done

# A copy on another Wayland display runs beside the first.
WAYLAND_DISPLAY=$other_display "$program" &
other=$!
SWAYSOCK=$other_ipc wait_window $other >/dev/null
kill -0 $pid || fail "the first copy ended"
kill $other
wait_exit $other
kill $pid
wait_exit $pid
echo "second copies on Wayland: all checks passed"
