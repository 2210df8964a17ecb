#!/usr/bin/env bash
# Pasting on the real window from clipboard owners that answer as hostile or broken programs
# do: none ends the program, holds the window or overwrites what the user types, and only text
# is taken. A failed X request never ends a process with the program's X handlers.
# Usage: hostile_paste_window_test.sh TOKINURA RENDER_REFERENCE HOSTILE_OWNER X_ERROR_PROBE
source "$(dirname "$0")/xvfb_lib.sh"
program=$1 render_reference=$2 owner=$3 error_probe=$4
start_session

# Waits up to $3 seconds (10 unless given) for a line matching $2 in file $1.
wait_line() {
  local file=$1 pattern=$2 seconds=${3:-10}
  for _ in $(seq $((seconds * 20))); do
    grep -aq -- "$pattern" "$file" 2>/dev/null && return 0
    sleep 0.05
  done
  fail "no \"$pattern\" in $file within $seconds s: $(cat "$file" 2>/dev/null)"
}
owner_pid=""
start_owner() {
  [ -z "$owner_pid" ] || { kill "$owner_pid"; wait "$owner_pid" 2>/dev/null || true; }
  "$owner" "$@" >owner.txt &
  owner_pid=$!
  wait_line owner.txt "^ready$"
}
open_total() {
  open_entry xdotool key --delay 0 a k space
}

output=$("$error_probe") || fail "a failed X request ended the process: $output"
grep -q 'kept: BadWindow' <<<"$output" || fail "the failed request was not kept: $output"

mkdir program
cd program
"$program" &
pid=$!
cd ..
wid=$(wait_window $pid)
xdotool windowfocus --sync "$wid"
wait_screen "$REFERENCES/start.png"
log=program/Log.txt

# The owner destroys the window that its answer should go to: the paste fails with its reason,
# and the entry goes on.
start_owner destroy
open_total
xdotool key ctrl+v
wait_line owner.txt destroyed
wait_line $log "the paste failed"
xdotool key --delay 0 3 Return
expect_screen hostile_destroyed 3 0 0
kill -0 $pid || fail "the program ended"

# The owner has the server close the connection that asks it: the paste fails, the program goes
# on, and later pastes open a new connection.
start_owner kill
open_total
xdotool key ctrl+v
wait_line owner.txt killed
wait_line $log "the paste failed: the connection to the X display for the clipboard was lost"
xdotool key --delay 0 2 Return
expect_screen hostile_killed 2 0 0
kill -0 $pid || fail "the program ended"

# Increments that never end while 77 is typed into the teams entry: typing ends the paste, and
# the teams read 77.
start_owner endless
open_entry xdotool key 2
xdotool key ctrl+v
wait_line owner.txt sending
xdotool key --delay 0 7 7
wait_line owner.txt "ended after"
grep -aq "the paste ends: the user typed" $log || fail "the paste did not end with the typing"
xdotool key Return
expect_screen hostile_endless 2 77 0

# 12 MB of control characters, which the entry skips, in one answer: the window goes on
# answering while the paste is read, and the read stops at its limit.
start_owner controls "$wid"
open_total
xdotool key ctrl+v
wait_line owner.txt "pings answered while read" 60
answered=$(sed -n 's/pings answered while read: //p' owner.txt)
[ "$answered" -ge 3 ] || fail "the window answered $answered pings while the paste was read"
wait_line $log "the paste stops at 1 MB"
xdotool key --delay 0 4 Return
expect_screen hostile_controls 4 77 0

# Only text: an image is refused and logged; Latin-1 text, where the owner has no UTF-8, is
# taken converted.
start_owner png
open_total
xdotool key ctrl+v
wait_line owner.txt "^read$"
grep -aq "image/png, not text: the paste is refused" $log || fail "the image was not refused"
xdotool key --delay 0 5 Return
expect_screen hostile_png 5 77 0
start_owner latin1
open_total
xdotool key ctrl+v
wait_line owner.txt "^read$"
grep -aq "its Latin-1 text is asked for" $log || fail "no Latin-1 text was asked for"
xdotool key Return
expect_screen hostile_latin1 45 77 0

kill "$owner_pid"
wait "$owner_pid" 2>/dev/null || true
xdotool key Escape
wait_exit $pid
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
echo "hostile clipboard owners: all checks passed ($answered pings answered while 12 MB was read)"
