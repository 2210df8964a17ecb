#!/usr/bin/env bash
# Where the real program keeps its log. Started in the home folder, as a menu starts it, it
# writes the log into the state folder and leaves the home folder's Log.txt (the user's) as it
# is; started elsewhere beside a Log.txt of the user's, it keeps that file byte for byte, logs
# to the state folder and says where on the standard error; its own log it makes anew.
# Usage: log_window_test.sh TOKINURA
source "$(dirname "$0")/xvfb_lib.sh"
program=$1
start_session
export HOME=$work/home
unset XDG_STATE_HOME
mkdir -p "$HOME" "$work/folder"
state_log=$HOME/.local/state/tokinura/Log.txt
first_line=$'0:tokinura log\r'

# run_in FOLDER: runs the program there until its window shows, then ends it with Escape; its
# standard error goes into stderr.txt in the test's folder.
run_in() {
  local pid
  (cd "$1" && exec "$program" 2>"$work/stderr.txt") &
  pid=$!
  local wid
  wid=$(wait_window $pid)
  press_key "$wid" Escape
  wait_exit $pid
  [ "$EXIT_CODE" = 0 ] || fail "in $1, the program ended with $EXIT_CODE"
}

printf 'my notes\n' >"$HOME/Log.txt"
run_in "$HOME"
[ "$(cat "$HOME/Log.txt")" = "my notes" ] || fail "the home folder's Log.txt changed"
[ ! -s "$work/stderr.txt" ] || fail "a start in the home folder says: $(cat "$work/stderr.txt")"
[ "$(head -n1 "$state_log")" = "$first_line" ] || fail "no log of the program's own in the state folder"
grep -q 'window created' "$state_log" || fail "the state folder's log has no line of the run"
[ "$(stat -c %a "$HOME/.local/state/tokinura")" = 700 ] || fail "the state folder is open to others"
rm "$HOME/Log.txt"
run_in "$HOME"
[ ! -e "$HOME/Log.txt" ] || fail "a start in the home folder left a Log.txt there"

printf 'notes of the user\r\n' >"$work/folder/Log.txt"
before=$(md5sum <"$work/folder/Log.txt")
rm "$state_log"
run_in "$work/folder"
[ "$(md5sum <"$work/folder/Log.txt")" = "$before" ] || fail "the user's Log.txt changed"
grep -qx "tokinura: $work/folder/Log.txt was not written by this program: it is left as it is" \
  "$work/stderr.txt" || fail "the standard error does not name the user's file: $(cat "$work/stderr.txt")"
grep -qx "tokinura: the log is written to $state_log" "$work/stderr.txt" ||
  fail "the standard error does not say where the log is: $(cat "$work/stderr.txt")"
grep -q 'window created' "$state_log" || fail "no line of the run in the state folder's log"

printf '%s\n0:a line of the last run\r\n' "$first_line" >"$work/folder/Log.txt"
run_in "$work/folder"
grep -q 'the last run' "$work/folder/Log.txt" && fail "the program's own log was not made anew"
grep -q 'window created' "$work/folder/Log.txt" || fail "no line of the run in the folder's log"
[ ! -s "$work/stderr.txt" ] || fail "the program's own log made anew, yet it says: $(cat "$work/stderr.txt")"
echo "log places: all checks passed"
