#!/usr/bin/env bash
# The program natively on Wayland sleeps while nothing happens: its threads together are
# switched to at most a few times in 10 s, at rest and with an entry open (a loop that draws
# every frame is switched to some 600 times), and it still answers a key at once after a rest.
# The bound is far above zero so that a loaded machine cannot make the test fail.
# Usage: wayland_rest_test.sh TOKINURA RENDER_REFERENCE WAYLAND_INPUT
source "$(dirname "$0")/sway_lib.sh"
program=$1 render_reference=$2 wayland_input=$3
bound=20
start_session
start_sway main

# Context switches of all the process's threads, voluntary or not.
switches() {
  cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ {n += $2} END {print n}'
}

# Fails when process $1 was switched to more than $bound times in 10 s, named $2.
expect_rest() {
  local before after
  before=$(switches "$1")
  sleep 10
  after=$(switches "$1")
  echo "$2: $((after - before)) context switches in 10 s"
  [ $((after - before)) -le $bound ] || fail "$2: $((after - before)) context switches in 10 s"
}

"$program" &
pid=$!
read -r _ _ x y _ _ _ <<<"$(wait_window $pid)"
grep -q 'video driver: wayland' Log.txt || fail "not on the wayland driver"
expect_screen start 0 0 0
expect_rest $pid "at rest"
input key a+k+space
sleep 1
expect_rest $pid "with an entry open"
input type 25 key Return
expect_screen after_rest_total 25 0 0
input click $((x + 230)) $((y + 350))
expect_screen after_rest_left 25 0 1
input key Escape
wait_exit $pid
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
echo "PASS"
