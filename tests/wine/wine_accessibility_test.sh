#!/usr/bin/env bash
# tokinura.exe under Wine read and worked by a client of Active Accessibility in the same
# prefix: the client object's children with their roles, names, values and places; the plus
# button's default action; the open entry as the focus; the boxes' keys.
# Usage: wine_accessibility_test.sh TOKINURA_EXE MSAA_CLIENT RENDER_REFERENCE
source "$(dirname "$0")/../window/xvfb_lib.sh"
source "$(dirname "$0")/wine_lib.sh"
program=$(realpath "$1") client=$(realpath "$2") render_reference=$(realpath "$3")
[ -x "$render_reference" ] || fail "$render_reference is missing: build the dev preset first"
command -v wine >/dev/null || fail "no wine: run scripts/install-deps"
start_wine

# Roles and states as Active Accessibility numbers them.
ALERT=8 CLIENT=10 STATIC_TEXT=41 TEXT=42 PUSH_BUTTON=43
READ_ONLY=64 FOCUSED=4 FOCUSABLE=1048576

# Runs the client until its output equals $2 (up to 10 s): $1 is its command line.
expect_client() {
  local arguments=$1 expected=$2 seen=""
  for _ in $(seq 50); do
    # shellcheck disable=SC2086
    seen=$(wine "$client" $arguments 2>/dev/null | tr -d '\r' || true)
    [ "$seen" = "$expected" ] && return 0
    sleep 0.2
  done
  fail "msaa_client $arguments:
$seen
expected:
$expected"
}

# Waits (up to 10 s) until the listener has read an alert, then stops it.
wait_alert() {
  for _ in $(seq 100); do grep -q '^alert' "$1" 2>/dev/null && break; sleep 0.1; done
  kill "$listener" 2>/dev/null || true
  wait "$listener" 2>/dev/null || true
}

start_wine_program "$program"
line=$(grep -ao 'client area 640x480 at -\?[0-9]*,-\?[0-9]*' Log.txt | head -n1)
x=${line##* at } && x=${x%%,*}
y=${line##*,}

# The tree: the client area named by the caption, then row by row each label before its value,
# the boxes on either side of 退散人数. The client area has the focus until an entry has ended;
# the result has it then ($5 set).
tree() {
  local total=$1 teams=$2 per_team=$3 left=$4 result_focused=${5:-}
  local client_state=$((FOCUSABLE + FOCUSED)) result_state=$READ_ONLY
  if [ -n "$result_focused" ]; then
    client_state=$FOCUSABLE result_state=$((READ_ONLY + FOCUSABLE + FOCUSED))
  fi
  echo "$CLIENT|トキヌラ||$x,$y,640,480|$client_state"
  echo "$STATIC_TEXT|全体人数|全体人数|$((x + 245)),$((y + 35)),128,32|0"
  echo "$STATIC_TEXT|全体人数|$total|$((x + 250)),$((y + 35)),130,32|$READ_ONLY"
  echo "$STATIC_TEXT|チーム数|チーム数|$((x + 245)),$((y + 135)),128,32|0"
  echo "$STATIC_TEXT|チーム数|$teams|$((x + 250)),$((y + 135)),130,32|$READ_ONLY"
  echo "$STATIC_TEXT|片チームの人数|片チームの人数|$((x + 200)),$((y + 235)),224,32|0"
  echo "$STATIC_TEXT|片チームの人数|$per_team|$((x + 250)),$((y + 235)),130,32|$result_state"
  echo "$STATIC_TEXT|退散人数|退散人数|$((x + 245)),$((y + 335)),128,32|0"
  echo "$PUSH_BUTTON|退散人数を1人増やす||$((x + 213)),$((y + 335)),32,32|0"
  echo "$STATIC_TEXT|退散人数|$left|$((x + 250)),$((y + 335)),130,32|$READ_ONLY"
  echo "$PUSH_BUTTON|退散人数を1人減らす||$((x + 385)),$((y + 335)),32,32|0"
}
# Until a client asks, Active Accessibility is not loaded (Wine loads COM itself).
find_program_process "$program"
if grep -qi 'oleacc' "/proc/$exe_pid/maps"; then fail "oleacc.dll loaded before a client asked"; fi
expect_client tree "$(tree 0 0 0 0)"
grep -qi 'oleacc' "/proc/$exe_pid/maps" || fail "a client was answered without oleacc.dll"
# Each label names its value, and the value is named by it (the boxes name themselves).
expect_client relations "1 label-for 2
2 labelled-by 1
3 label-for 4
4 labelled-by 3
5 label-for 6
6 labelled-by 5
7 label-for 9
9 labelled-by 7"

# The plus button's default action counts one, as a click does.
expect_client "press 退散人数を1人増やす" "action 押す"
expect_client tree "$(tree 0 0 0 1)"
expect_screen a11y_plus 0 0 1

# The open entry is the focus and holds what is typed; after Enter the value reads the number
# and the result has the focus. Each change is announced; a box's press is an alert read
# whatever has the focus, with both numbers it changed.
expect_client caret "no caret"
start_listener "$client" events.txt
open_entry hold_keys 2
expect_client caret "caret $((x + 300)),$((y + 200)),1,32"
xdotool type --delay 60 42
expect_client focus "$TEXT|チーム数|42|$((x + 300)),$((y + 200)),34,32|$((FOCUSABLE + FOCUSED))"
# The system caret follows the entry's, a half-width cell (16 pixels) a digit.
expect_client caret "caret $((x + 332)),$((y + 200)),1,32"
xdotool key BackSpace
expect_client caret "caret $((x + 316)),$((y + 200)),1,32"
xdotool type 2
xdotool key Return
expect_client caret "no caret"
expect_client focus "$STATIC_TEXT|片チームの人数|0|$((x + 250)),$((y + 235)),130,32|$((READ_ONLY + FOCUSABLE + FOCUSED))"
expect_client tree "$(tree 0 42 0 1 focused)"
hold_keys KP_Add
expect_client tree "$(tree 0 42 0 2 focused)"
wait_alert events.txt
# Digits typed within one frame change the text once: repeats are one announcement here.
events=$(tr -d '\r' <events.txt | grep -v listening | uniq | tr '\n' ' ')
[ "$events" = "focus 11 value 11 value 4 focus 6 value 9 alert $ALERT 退散人数 2, 片チームの人数 0 " ] ||
  fail "announced: '$events', not the entry's focus and text, the value, the result's focus, the count and the press"

# The boxes' keys, main keyboard and keypad.
hold_keys minus
expect_client tree "$(tree 0 42 0 1 focused)"
hold_keys equal
hold_keys KP_Subtract
hold_keys KP_Subtract
expect_client tree "$(tree 0 42 0 0 focused)"
expect_screen a11y_keys 0 42 0

# A number refused is an alert with its reason, before the entry asks again.
start_listener "$client" refused.txt
hold_keys 2
xdotool type --delay 60 1
xdotool key Return
wait_alert refused.txt
refused=$(tr -d '\r' <refused.txt | grep '^alert' | tr '\n' ' ')
[ "$refused" = "alert $ALERT 1 is out of range: 2 to 99 " ] || fail "refused 1: announced '$refused'"
type_and_enter 42
expect_client tree "$(tree 0 42 0 0 focused)"

hold_keys Escape
wait_exit $pid $WINE_EXIT_SECONDS
[ "$EXIT_CODE" = 0 ] || fail "Escape: exit code $EXIT_CODE"
echo PASS
