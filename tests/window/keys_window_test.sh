#!/usr/bin/env bash
# Keys as tools, remote desktops and on-screen keyboards send them: a press and its release
# together, faster than a frame (xdotool key --delay 0); and control keys on other layouts.
# Usage: keys_window_test.sh TOKINURA RENDER_REFERENCE QUEUE_PROBE CLOSE_WINDOW
source "$(dirname "$0")/xvfb_lib.sh"
program=$1 render_reference=$2 probe=$3 close_window=$4
start_session

tap() {
  xdotool key --delay 0 "$@"
}

"$program" &
pid=$!
wid=$(wait_window $pid)
xdotool windowfocus --sync "$wid"
wait_screen "$REFERENCES/start.png"

# A, K and Space tapped together open the total; a tapped 2 opens the teams.
open_entry tap a k space
type_and_enter 137
expect_screen tapped_total 137 0 0
open_entry tap 2
type_and_enter 4
expect_screen tapped_teams 137 4 0

# Shift pressed and released around Left within a frame selects; Shift pressed just after a
# plain Left does not. What Ctrl+C copies tells.
open_entry tap a k space
xdotool type --delay 40 1234
sleep 0.2
xdotool keydown Shift_L key --delay 0 Left keyup Shift_L
sleep 0.2
xdotool key ctrl+c
copied=""
for _ in $(seq 30); do  # a loaded machine may take a while to answer for the clipboard
  sleep 0.1
  copied=$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)
  [ -n "$copied" ] && break
done
[ "$copied" = 4 ] || fail "Shift around Left: the clipboard holds '$copied', not 4"
xdotool key --delay 0 Left keydown Shift_L
sleep 0.2
xdotool keyup Shift_L
xdotool key ctrl+c
sleep 0.5
copied=$(timeout 5 xclip -o -selection clipboard || true)
[ "$copied" = 4 ] || fail "Shift after Left: the clipboard holds '$copied', not 4"
xdotool key Return
expect_screen shift_keys 1234 4 0

# A total ending in 2 typed at machine speed with Enter right after it, all within a frame (a
# keyboard macro, a barcode reader): the 2 went into the field and opens no teams' entry, and
# an Escape typed into the field before Enter does not end the program.
for total in 12 32 102 1002; do
  open_entry tap a k space
  # shellcheck disable=SC2046  # one key a digit
  xdotool key --delay 0 $(sed 's/./& /g' <<<"$total") Escape Return
  expect_screen "typed_total_$total" "$total" 4 0
done

# A tapped Escape ends the program with 0.
tap Escape
wait_exit $pid
[ "$EXIT_CODE" = 0 ] || fail "tapped Escape: exit code $EXIT_CODE"

# Control keys by the character that the layout puts on the key, bytes as the queue gets them.
bytes_on_layout() {
  setxkbmap "$@"
  "$probe" text >out.txt &
  local probe_pid=$!
  wid=$(wait_window $probe_pid)
  xdotool windowfocus --sync "$wid"
  "${sent[@]}"
  sleep 0.3
  "$close_window" "$wid"
  wait_exit $probe_pid
  tr '\n' ' ' <out.txt | sed 's/ *$//'
}
sent=(xdotool key --delay 30 ctrl+c ctrl+v ctrl+x ctrl+a ctrl+p ctrl+j ctrl+k)
got=$(bytes_on_layout -layout us -variant dvorak)
[ "$got" = '03 16 18 01 10 0d' ] || fail "Dvorak: got '$got'"
sent=(xdotool key --delay 30 ctrl+at ctrl+bracketleft ctrl+c)
got=$(bytes_on_layout -layout jp)
[ "$got" = '1b 03' ] || fail "JIS: got '$got'"
setxkbmap -layout us

echo "keys on the window: 1 passed, 0 failed"
