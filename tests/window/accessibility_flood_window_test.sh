#!/usr/bin/env bash
# Eight clients call the program on the accessibility bus as fast as they can, never waiting
# for an answer, while the window is pinged as a window manager pings it (_NET_WM_PING): the
# window answers every ping in time, a screen reader's own call is still answered, and the
# program's memory stays near its figure at rest.
# Usage: accessibility_flood_window_test.sh TOKINURA WINDOW_PING BUS_FLOOD
source "$(dirname "$0")/xvfb_lib.sh"
program=$1 ping=$2 flood=$3
clients=8 seconds=8
# Bounds far above what the window needs (a frame, a pump's share of the calls), far below
# what a window held by its clients shows (seconds, and a hundred megabytes).
worst_ping_ms=250 memory_rise_kb=$((24 * 1024))

skip() {
  if [ -n "${CI:-}" ]; then fail "$* (CI never skips a test whose packages are installed)"; fi
  echo "SKIP: $*"
  exit 77
}
[ -x "$A11Y_LAUNCHER" ] || skip "no accessibility bus (at-spi2-core)"

# In the sanitizer build, memory that is freed is held back to find its use after the free:
# here it is given back at once, so that the figures are the program's own.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0:thread_local_quarantine_size_kb=0"

start_session
start_a11y_bus
switch_accessibility true
address=$(gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
  --method org.a11y.Bus.GetAddress | sed "s/^('\(.*\)',)\$/\1/")
[ -n "$address" ] || fail "no accessibility bus"

"$program" &
pid=$!
wid=$(wait_window $pid)
xdotool windowfocus --sync "$wid"

# The program's name on the accessibility bus, once it is there.
program_name() {
  local candidate owner
  for candidate in $(gdbus call --address "$address" --dest org.freedesktop.DBus \
      --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.ListNames | grep -o ':[0-9.]*'); do
    owner=$(gdbus call --address "$address" --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.GetConnectionUnixProcessID "$candidate" 2>/dev/null |
      grep -o '[0-9][0-9]*' | tail -n1 || true)
    if [ "$owner" = "$pid" ]; then echo "$candidate"; return; fi
  done
}
name=""
for _ in $(seq 200); do
  name=$(program_name)
  [ -n "$name" ] && break
  sleep 0.05
done
[ -n "$name" ] || fail "the program is not on the accessibility bus"
frame_role() {
  gdbus call --address "$address" --dest "$name" --object-path /org/a11y/atspi/accessible/frame \
    --method org.a11y.atspi.Accessible.GetRole "$@"
}
# Its objects are there once it has taken its connection up in a frame.
answering=""
for _ in $(seq 200); do
  frame_role >/dev/null 2>&1 && answering=yes && break
  sleep 0.05
done
[ -n "$answering" ] || fail "the program does not answer on the accessibility bus"

resident_kb() {
  sed -n 's/^VmRSS:[^0-9]*\([0-9]*\).*/\1/p' "/proc/$pid/status"
}
# At rest: pinged for a second, answered.
read -r _ answers < <("$ping" "$wid" 1)
[ "$answers" -gt 0 ] || fail "the window does not answer a ping at rest"
rest=$(resident_kb)

floods=()
for i in $(seq $clients); do
  "$flood" "$address" "$name" "$seconds" >"$work/flood$i.txt" &
  floods+=($!)
done
"$ping" "$wid" "$seconds" >"$work/ping.txt" &
pinger=$!
# A screen reader's own call, among the floods: answered within a few seconds.
(frame_role --timeout 5 >"$work/meanwhile.txt" 2>&1 || true) &
reader=$!
peak=$rest
while kill -0 $pinger 2>/dev/null; do
  now=$(resident_kb)
  [ "$now" -gt "$peak" ] && peak=$now
  sleep 0.2
done
wait $pinger
for flooder in "${floods[@]}"; do wait "$flooder"; done
wait $reader
read -r worst answers <"$work/ping.txt"
echo "worst answer to a ping ${worst} ms of $answers; memory at rest ${rest} kB, at most ${peak} kB"
for i in $(seq $clients); do
  read -r answered refused <"$work/flood$i.txt"
  echo "client $i: $answered answered, $refused refused"
  [ "$answered" -gt 0 ] || fail "client $i got no answer at all"
done
[ "$answers" -gt 0 ] || fail "the window did not answer a ping during the flood"
[ "$worst" -le "$worst_ping_ms" ] || fail "a ping was answered after $worst ms (bound $worst_ping_ms)"
[ $((peak - rest)) -le "$memory_rise_kb" ] ||
  fail "memory rose from $rest kB to $peak kB (bound: $memory_rise_kb kB more)"
grep -q "^(uint32 23,)" "$work/meanwhile.txt" ||
  fail "a call of another client was not answered during the flood: $(cat "$work/meanwhile.txt")"

# Afterwards the program answers as before, and ends as usual.
frame_role >/dev/null || fail "the program does not answer after the flood"
xdotool windowfocus --sync "$wid"
press_key "$wid" Escape
wait_exit $pid
[ "$EXIT_CODE" = 0 ] || fail "Escape: exit code $EXIT_CODE"
echo PASS
