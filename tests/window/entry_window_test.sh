#!/usr/bin/env bash
# The calculator's whole job on the real window, as an operator does it: the entries opened by
# their keys, typing, the clipboard, the boxes; checked by screenshots against headless frames.
# Usage: entry_window_test.sh TOKINURA RENDER_REFERENCE CLOSE_WINDOW
source "$(dirname "$0")/xvfb_lib.sh"
program=$1 render_reference=$2 close_window=$3
start_session

hold_keys() {
  xdotool windowfocus --sync "$wid" keydown "$@"
  sleep 0.1
  xdotool keyup "$@"
}

"$program" &
pid=$!
wid=$(wait_window $pid)
xdotool windowfocus --sync "$wid"

# Each value set in turn, against the reference frames of those states.
expect_screen start 0 0 0
open_entry hold_keys a k space
type_and_enter 137
expect_screen total 137 0 0
open_entry hold_keys 2
type_and_enter 4
expect_screen teams 137 4 0
click_at "$wid" 230 350
click_at "$wid" 230 350
click_at "$wid" 230 350
expect_screen three_left 137 4 3

# An entry open with digits typed, against its reference frame; then the total is taken again.
open_entry hold_keys a k space
xdotool type --delay 40 1234
expect_screen entry_open 137 4 3
xdotool key BackSpace BackSpace BackSpace BackSpace
type_and_enter 137
expect_screen three_left 137 4 3

# 1 team is asked again: the frozen picture with an empty field, only its cursor bar drawn.
open_entry hold_keys 2
type_and_enter 1
expect_screen asked_again 137 4 3 64
type_and_enter 3
expect_screen recomputed 137 3 3

# The clipboard: digits copied from the field can be read by others, and pasted back.
open_entry hold_keys a k space
xdotool type --delay 40 1234
xdotool keydown shift
sleep 0.1
xdotool key Home
sleep 0.1
xdotool keyup shift
xdotool key ctrl+c
copied="" end=$((SECONDS + 15))
while [ -z "$copied" ] && [ "$SECONDS" -lt "$end" ]; do
  copied=$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)
  [ -n "$copied" ] || sleep 0.05
done
[ "$copied" = 1234 ] || fail "the clipboard holds '$copied'"
xdotool key Return
expect_screen copied 1234 3 3
printf '56\n78' | xclip -i -selection clipboard -quiet 2>/dev/null &
end=$((SECONDS + 15))
until [ "$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)" = $'56\n78' ]; do
  [ "$SECONDS" -lt "$end" ] || fail "xclip did not take the clipboard"
  sleep 0.05
done
open_entry hold_keys a k space
screenshot "$wid" before_paste.png
xdotool key ctrl+v
wait_change before_paste.png "pasted digits"
xdotool key Return
expect_screen pasted 5678 3 3

# Closing the window during an entry ends the program with 0.
open_entry hold_keys 2
"$close_window" "$wid"
wait_exit $pid
[ "$EXIT_CODE" = 0 ] || fail "closed during an entry: exit code $EXIT_CODE"

echo "entries on the window: 1 passed, 0 failed"
