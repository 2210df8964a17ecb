#!/usr/bin/env bash
# One copy a display, whatever the environment a launcher gives the second: each such copy ends
# with -1 before it opens a window and says why, and of copies started at the same moment one
# runs. The same user, home and runtime folder run a copy on each of two displays.
# Usage: second_copy_window_test.sh TOKINURA
source "$(dirname "$0")/xvfb_lib.sh"
program=$1
start_session
mkdir -p "$work/home" "$work/shared"
chmod 1777 "$work/shared"
ln -s "$XDG_RUNTIME_DIR" "$work/runtime-link"

windows() { xdotool search --class tokinura 2>/dev/null | wc -l; }

"$program" &
pid=$!
wait_window $pid >/dev/null

# Each row: what the second copy's environment is, then the env arguments that make it so.
cases=(
  "runtime folder unset|-u XDG_RUNTIME_DIR HOME=$work/home"
  "runtime folder a link to the first copy's|XDG_RUNTIME_DIR=$work/runtime-link HOME=$work/home"
  "runtime folder writable by others|XDG_RUNTIME_DIR=$work/shared HOME=$work/home"
  "HOME unset|-u HOME XDG_RUNTIME_DIR=$work/home"
  "runtime folder and HOME unset|-u XDG_RUNTIME_DIR -u HOME"
)
for row in "${cases[@]}"; do
  name=${row%%|*}
  read -ra environment <<<"${row#*|}"
  code=0
  env "${environment[@]}" timeout 5 "$program" 2>stderr.txt || code=$?
  [ "$code" = 255 ] || fail "$name: the second copy ended with $code"
  [ "$(windows)" = 1 ] || fail "$name: a second window opened"
  kill -0 $pid || fail "$name: the first copy ended"
  grep -q 'another copy' Log.txt || fail "$name: no reason in the log"
  grep -q 'another copy of the program is already running on this display' stderr.txt ||
    fail "$name: no reason on the standard error: $(cat stderr.txt)"
done
kill $pid
wait_exit $pid

# Four copies at once, each with a runtime folder of its own: one runs, three end with -1.
pids=()
for n in 1 2 3 4; do
  mkdir -m 700 "$work/runtime$n"
  XDG_RUNTIME_DIR="$work/runtime$n" "$program" 2>/dev/null &
  pids+=($!)
done
sleep 3
[ "$(windows)" = 1 ] || fail "$(windows) windows for four copies started at once"
ended=0
for p in "${pids[@]}"; do
  if kill -0 "$p" 2>/dev/null; then
    kill "$p"
    wait_exit "$p"
  else
    wait_exit "$p"
    [ "$EXIT_CODE" = 255 ] || fail "a copy that did not run ended with $EXIT_CODE"
    ended=$((ended + 1))
  fi
done
[ "$ended" = 3 ] || fail "$ended of four copies started at once ended"
# A second display: the same HOME and XDG_RUNTIME_DIR, and a copy runs on each. A second copy
# on either display, however its name is written, is still refused by the lock (the display's
# claim comes after it), and says so in the user's language.
first_display=$DISPLAY
"$program" 2>/dev/null &
one=$!
wait_window $one >/dev/null
start_xvfb
second_display=$DISPLAY
"$program" 2>stderr.txt &
two=$!
wait_window $two >/dev/null || fail "no copy on the second display: $(cat stderr.txt)"
kill -0 $one || fail "the copy on the first display ended"
for display in "$first_display" "$second_display" "unix$first_display.0"; do
  code=0
  DISPLAY=$display timeout 5 "$program" 2>stderr.txt || code=$?
  [ "$code" = 255 ] || fail "on $display, a third copy ended with $code"
  grep -q 'is locked' Log.txt || fail "on $display, the lock let a third copy through"
  grep -q 'another copy of the program is already running on this display' stderr.txt ||
    fail "on $display, no reason on the standard error: $(cat stderr.txt)"
done
code=0
env -u LC_ALL -u LC_MESSAGES LANG=ja_JP.UTF-8 timeout 5 "$program" 2>stderr.txt || code=$?
[ "$code" = 255 ] || fail "a third copy under a Japanese locale ended with $code"
grep -q 'ではすでにトキヌラが動いているので、起動しません' stderr.txt ||
  fail "no Japanese reason on the standard error: $(cat stderr.txt)"
for p in $one $two; do
  kill $p
  wait_exit $p
done
echo "second copies: all checks passed"
