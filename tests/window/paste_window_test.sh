#!/usr/bin/env bash
# Pasting on the real window from the X clipboard: an owner that never answers freezes nothing
# (keys typed meanwhile count), and a text large enough to come in increments pastes its start.
# Usage: paste_window_test.sh TOKINURA RENDER_REFERENCE SILENT_CLIPBOARD_OWNER
source "$(dirname "$0")/xvfb_lib.sh"
program=$1 render_reference=$2 silent_owner=$3
start_session
command -v xclip >/dev/null || fail "xclip is not installed"

tap() {
  xdotool key --delay 0 "$@"
}

# In a folder of its own: the reference frames' renderer writes a Log.txt of its own.
mkdir program
cd program
"$program" &
pid=$!
cd ..
wid=$(wait_window $pid)
xdotool windowfocus --sync "$wid"
wait_screen "$REFERENCES/start.png"

# The owner never answers: five pastes, each dropping the one before, while 1 and 2 are typed
# and the entry ended; the window shows the total at once, long before any paste is given up.
"$silent_owner" >owner.txt &
owner_pid=$!
for _ in $(seq 100); do
  grep -q ready owner.txt && break
  sleep 0.05
done
grep -q ready owner.txt || fail "the silent owner did not take the clipboard"
open_entry tap a k space
xdotool key --delay 0 ctrl+v ctrl+v ctrl+v ctrl+v ctrl+v 1 2 Return
expect_screen silent_owner 12 0 0
# A paste left waiting is given up after a while; the entry goes on as before.
open_entry tap a k space
xdotool key ctrl+v
for _ in $(seq 200); do
  grep -aq 'did not answer: the paste is given up' program/Log.txt && break
  sleep 0.05
done
grep -aq 'did not answer: the paste is given up' program/Log.txt ||
  fail "a paste that the clipboard's owner never answered was not given up"
xdotool key --delay 0 3 Return
expect_screen given_up 3 0 0
kill "$owner_pid"
wait "$owner_pid" 2>/dev/null || true

# 5 MB of digits: the owner sends them in increments; the field takes its first seven (and
# further digits take the last place of the full field: all of them are 7).
head -c 5000000 /dev/zero | tr '\0' '7' | sed 's/^7/123456/' >big.txt
xclip -i -selection clipboard -quiet big.txt 2>/dev/null &
xclip_pid=$!
for _ in $(seq 100); do
  timeout 5 xclip -o -selection clipboard -t TARGETS >/dev/null 2>&1 && break
  sleep 0.05
done
open_entry tap a k space
screenshot "$wid" before_paste.png
xdotool key ctrl+v
wait_change before_paste.png "pasted digits"
xdotool key Return
expect_screen large_paste 1234567 0 0
grep -q "comes in increments" program/Log.txt || fail "the text did not come in increments"
kill "$xclip_pid" 2>/dev/null || true

tap Escape
wait_exit $pid
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
echo "paste on the window: 1 passed, 0 failed"
