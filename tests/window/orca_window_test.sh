#!/usr/bin/env bash
# What a blind user hears of the calculator's whole job done with keys alone, through the real
# screen reader, Orca, its speech written down as text: the prompt of each entry as it opens,
# each digit as it is typed, the result once the teams are in, the count and the result after
# each box key, and flat review reading each label with its number; the window's name is said
# once, not again after each Enter.
# Usage: orca_window_test.sh TOKINURA
# With TOKINURA_ORCA_RECORD=1 it goes through every step and lists each phrase not heard.
source "$(dirname "$0")/xvfb_lib.sh"
source "$(dirname "$0")/orca_lib.sh"
[ $# = 1 ] || { echo "usage: orca_window_test.sh TOKINURA" >&2; exit 2; }
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
orca_as_user "$(cd "$(dirname "$0")" && pwd)/$(basename "$0")" "$program"
# Bounded as a whole: a program that stops answering the bus would hold each of its calls.
client="timeout 60 /usr/bin/python3 $ORCA_LIB_DIR/atspi_client.py"

start_orca_session
# Off the window: Orca would speak what the pointer is over.
xdotool mousemove 1000 740
"$program" &
pid=$!
wid=$(wait_window $pid)

# A box key: the number of leavers becomes $2, the players of one team $3.
box_key() {
  begin_step "$1 to $2 leavers"
  hold_keys "$1"
  $client value 退散人数 "$2"
  $client value 片チームの人数 "$3"
  expect_speech "the new count" "退散人数[^0-9]*$2([^0-9]|\$)"
  expect_speech "the new result" "片チームの人数[^0-9]*$3([^0-9]|\$)"
  end_step
}

# A flat review key: what Orca reads back matches $2.
review_key() {
  begin_step "flat review $1"
  hold_keys "$1"
  expect_spoken "$3" "$2"
  end_step
}

begin_step "focus"
xdotool windowfocus --sync "$wid"
expect_spoken "the window's name" "^トキヌラ frame"
expect_spoken "what the window does and its keys" "Hold A, K and Space together"
end_step

# A, K and Space held together open the total.
begin_step "A+K+Space"
hold_keys a k space
$client entry 全体人数 "" 0
expect_spoken "the total's prompt" "全体人数"
end_step
type_digit 全体人数 1 1
type_digit 全体人数 0 10
type_digit 全体人数 0 100

begin_step "Enter on the total"
hold_keys Return
$client no-entry
$client value 全体人数 100
# The result has the focus after each entry: no team count yet, so 0.
expect_speech "the result" "片チームの人数[^0-9]*0([^0-9]|\$)"
expect_not_spoken "the window's name again" "frame"
end_step

begin_step "2"
hold_keys 2
$client entry チーム数 "" 0
expect_spoken "the teams' prompt" "チーム数"
expect_spoken "the teams' range" "^2 to 99"
end_step
type_digit チーム数 3 3

begin_step "Enter on the teams"
hold_keys Return
$client no-entry
$client value チーム数 3
$client value 片チームの人数 33
expect_speech "the result" "片チームの人数[^0-9]*33([^0-9]|\$)"
expect_not_spoken "the window's name again" "frame"
end_step

# The key right of - on the main keyboard (+ with Shift) and -: the keypad's are Orca's own.
box_key equal 1 33
box_key equal 2 32
box_key minus 1 33

# Flat review (Orca's desktop layout): keypad minus turns it on, Insert with keypad 7 goes to
# the top, keypad 8 reads the line, keypad 9 reads the next one.
begin_step "flat review on"
hold_keys KP_Subtract
expect_spoken "flat review on" "Entering flat review"
end_step
begin_step "flat review top"
hold_keys Insert KP_Home
end_step
review_key KP_Up "全体人数[^0-9]*100([^0-9]|\$)" "the total's line"
review_key KP_Page_Up "チーム数[^0-9]*3([^0-9]|\$)" "the teams' line"
review_key KP_Page_Up "片チームの人数[^0-9]*33([^0-9]|\$)" "the result's line"
review_key KP_Subtract "Leaving flat review" "flat review off"

hold_keys Escape
wait_exit $pid 10
[ "$EXIT_CODE" = 0 ] || fail "Escape: exit code $EXIT_CODE"
finish_steps
echo "the window through Orca: 1 passed, 0 failed"
