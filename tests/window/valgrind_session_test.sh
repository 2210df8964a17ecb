#!/usr/bin/env bash
# A scripted session of the real program under valgrind's memcheck: an entry, clicks, closing
# the window. Any memory error fails it, and so does a leak of the program's own; the leaks of
# the libraries named in the suppressions file are theirs.
# Usage: valgrind_session_test.sh TOKINURA RENDER_REFERENCE CLOSE_WINDOW SUPPRESSIONS
source "$(dirname "$0")/xvfb_lib.sh"
program=$1 render_reference=$2 close_window=$3 suppressions=$4
start_session
valgrind --quiet --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite \
  --suppressions="$suppressions" --error-exitcode=99 --log-file=valgrind.txt "$program" &
pid=$!
for _ in $(seq 300); do  # valgrind starts slowly
  wid=$(xdotool search --onlyvisible --pid $pid 2>/dev/null | head -n1 || true)
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || fail "no window under valgrind"
xdotool windowfocus --sync "$wid"
sleep 2
xdotool keydown a keydown k keydown space
sleep 1  # frames are slow under valgrind
xdotool keyup a keyup k keyup space
sleep 2
xdotool type --delay 200 42
xdotool key Return
sleep 2
xdotool mousemove --window "$wid" 230 350 mousedown 1
sleep 1
xdotool mouseup 1
xdotool mousemove --window "$wid" 600 450
sleep 2
screenshot "$wid" session.png
"$render_reference" session.ppm 42 0 1
[ "$(differing_pixels session.png session.ppm)" = 0 ] || fail "the session did not enter 42 and count 1"
"$close_window" "$wid"
for _ in $(seq 600); do
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
EXIT_CODE=0
wait $pid || EXIT_CODE=$?
cat valgrind.txt
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE under valgrind (99: errors or leaks found)"
grep -q '^[0-9]*:window ready' Log.txt || fail "the program did not start"
echo "valgrind session: 1 passed, 0 failed"
