#!/usr/bin/env bash
# The program sleeps while nothing happens: its threads together are switched to at most a few
# times in 10 s at rest, with an entry open, in an entry with IBus or Fcitx5 connected to its
# own input context, and with the accessibility bus on and a screen reader listening. A loop
# that draws every frame is switched to some 600 times in 10 s; the bound is far above the
# program's figure so that a loaded machine cannot make the test fail. After a rest a key, a
# click and a screen reader's call are taken at once, and a window that covered it and went away
# leaves its picture whole without waking it for a frame. Runs as an ordinary user, as the input
# method tests.
# Usage: rest_window_test.sh TOKINURA RENDER_REFERENCE CLOSE_WINDOW COVER_WINDOW
program=$1 render_reference=$2 close_window=$3 cover_window=$4
source "$(dirname "$0")/xvfb_lib.sh"
source "$(dirname "$0")/ime_lib.sh"
client="/usr/bin/python3 $(cd "$(dirname "$0")" && pwd)/atspi_client.py"
[ -x "$A11Y_LAUNCHER" ] || skip_or_fail "no accessibility bus (at-spi2-core)"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || skip_or_fail "no python3-pyatspi"
require_packages fcitx mozc
start_ime_session ibus anthy "$0" "$@"
bound=20

# Context switches of all the process's threads, voluntary or not.
switches() {
  cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ {n += $2} END {print n}'
}

# Fails when the program was switched to more than $bound times in 10 s; $1 names the state.
expect_rest() {
  local before after
  before=$(switches $pid)
  sleep 10
  after=$(switches $pid)
  echo "$1: $((after - before)) context switches in 10 s"
  [ $((after - before)) -le $bound ] || fail "$1: $((after - before)) context switches in 10 s"
}

start_program() {
  start_focused "$program"
  xdotool mousemove --window "$wid" 600 450
}

end_program() {
  "$close_window" "$wid"
  wait_exit $pid
  [ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
}

# 1. No input method framework, no accessibility bus.
start_program
expect_screen start 0 0 0
expect_rest "at rest"
"$cover_window" "$wid" >cover.txt &
cover_pid=$!
for _ in $(seq 300); do grep -q covered cover.txt && break; sleep 0.05; done
grep -q covered cover.txt || fail "the covering window was not drawn"
screenshot "$wid" covered.png
[ "$(differing_pixels covered.png "$REFERENCES/start.png")" != 0 ] ||
  fail "the covering window did not cover the program's"
kill $cover_pid
wait $cover_pid 2>/dev/null || true
expect_screen start 0 0 0
expect_rest "after a window covered it"
xdotool keydown a keydown k keydown space
sleep 0.1
xdotool keyup a keyup k keyup space
sleep 1
expect_rest "with an entry open"
type_and_enter 25
expect_screen rest_total 25 0 0
click_at "$wid" 230 350
expect_screen rest_left 25 0 1
end_program

# 2. IBus connected to the program's own input context, in an entry.
start_ibus anthy
start_program
press_key "$wid" 2
wait_log "input method: own input context with IBus" 20 || fail "no own IBus input context"
sleep 1
expect_rest "in an entry with IBus"
end_program
kill $IBUS_PID
wait $IBUS_PID 2>/dev/null || true

# 3. Fcitx5 connected instead, in an entry.
start_fcitx mozc
start_program
press_key "$wid" 2
wait_log "input method: own input context with Fcitx5" 20 || fail "no own Fcitx5 input context"
sleep 1
expect_rest "in an entry with Fcitx5"
end_program
kill $FCITX_PID
wait $FCITX_PID 2>/dev/null || true

# 4. The accessibility bus on, a screen reader listening. The launcher keeps the switch in
# memory: the test user may have no settings store of its own.
GSETTINGS_BACKEND=memory start_a11y_bus
switch_accessibility true
start_program
read -r x y _ _ < <(window_geometry "$wid")
$client tree "$x" "$y" 1
$client listen-focus 60 >listener.txt &
for _ in $(seq 100); do grep -q listening listener.txt && break; sleep 0.1; done
sleep 1
expect_rest "with a screen reader listening"
$client value 退散人数 0  # answered inside the wait
$client press 退散人数を1人増やす
$client value 退散人数 1
expect_screen rest_a11y 0 0 1
end_program
echo "PASS"
