#!/usr/bin/env bash
# A screen reader's client on a private session and accessibility bus reads and works the real
# window; without accessibility switched on nothing of it is mapped, and a stalled or vanished
# accessibility bus changes nothing on the screen.
# Usage: accessibility_window_test.sh TOKINURA RENDER_REFERENCE
source "$(dirname "$0")/xvfb_lib.sh"
program=$1 render_reference=$2
client="/usr/bin/python3 $(cd "$(dirname "$0")" && pwd)/atspi_client.py"

skip() {
  if [ -n "${CI:-}" ]; then fail "$* (CI never skips a test whose packages are installed)"; fi
  echo "SKIP: $*"
  exit 77
}
[ -x "$A11Y_LAUNCHER" ] || skip "no accessibility bus (at-spi2-core)"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || skip "no python3-pyatspi"

# Room for a window twice as large.
XVFB_SCREEN=1600x1200x24 start_session
A11Y_LAUNCHER_PID=""
trap 'kill -CONT $A11Y_LAUNCHER_PID 2>/dev/null || true; kill $(jobs -p) 2>/dev/null || true; kill $XVFB_PID 2>/dev/null || true' EXIT

# A session bus of its own for each part: the accessibility bus belongs to it.
new_bus() {
  dbus-daemon --session --nofork --print-address=1 >"$work/bus$1.txt" 2>/dev/null &
  for _ in $(seq 200); do
    [ -s "$work/bus$1.txt" ] && break
    sleep 0.05
  done
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus$1.txt")
  [ -n "$DBUS_SESSION_BUS_ADDRESS" ] || fail "no D-Bus session bus"
}


# What the program has mapped of the accessibility module, its D-Bus library and the
# accessibility libraries (SDL's own D-Bus client is mapped either way).
mapped_accessibility() {
  grep -oE 'tokinura-a11y[^ ]*|libgio[^ ]*|libatspi[^ ]*|libatk[^ ]*' \
    "/proc/$1/maps" | sort -u || true
}

start_program() {
  "$program" &
  pid=$!
  wid=$(wait_window $pid)
  xdotool windowfocus --sync "$wid"
}

end_program() {
  xdotool windowfocus --sync "$wid"
  press_key "$wid" Escape
  wait_exit $pid
  [ "$EXIT_CODE" = 0 ] || fail "Escape: exit code $EXIT_CODE"
}

# 1. Accessibility on from the start.
new_bus 1
export DBUS_SESSION_BUS_ADDRESS
start_a11y_bus
switch_accessibility true
start_program
read -r x y _ _ < <(window_geometry "$wid")
$client tree "$x" "$y" 1
[ -n "$(mapped_accessibility $pid | grep tokinura-a11y)" ] || fail "the module is not loaded"

# Calls for objects that are not there are refused, and the program goes on.
address=$(gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
  --method org.a11y.Bus.GetAddress | sed "s/^('\(.*\)',)\$/\1/")
name=""
for candidate in $(gdbus call --address "$address" --dest org.freedesktop.DBus \
    --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.ListNames | grep -o ':[0-9.]*'); do
  owner=$(gdbus call --address "$address" --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.GetConnectionUnixProcessID "$candidate" 2>/dev/null |
    grep -o '[0-9][0-9]*' | tail -n1 || true)
  [ "$owner" = "$pid" ] && name=$candidate
done
[ -n "$name" ] || fail "the program is not on the accessibility bus"
for bogus in 99999999999999999999 10 entry1 entry frame/0 notice/0; do
  if gdbus call --address "$address" --dest "$name" --object-path "/org/a11y/atspi/accessible/$bogus" \
      --method org.a11y.atspi.Accessible.GetRole >/dev/null 2>&1; then
    fail "an object $bogus answered"
  fi
done
kill -0 $pid || fail "the program ended on calls for objects that are not there"

# The plus button's action counts one, as a click does; the screen is the plain one of 0, 0, 1.
$client press 退散人数を1人増やす
$client value 退散人数 1
expect_screen a11y_plus 0 0 1
$client press 退散人数を1人減らす
$client value 退散人数 0

# An entry is the focused object while it is open, and holds what is typed; focus moves to it.
$client listen-focus 20 >"$work/focus.txt" &
listener=$!
for _ in $(seq 100); do grep -q listening "$work/focus.txt" && break; sleep 0.1; done
wait_screen "$REFERENCES/start.png"
open_entry press_key "$wid" 2
xdotool type --delay 40 42
$client entry チーム数 42 2
xdotool key Left
$client entry チーム数 42 1
xdotool key Return
$client no-entry
$client value チーム数 42
kill $listener 2>/dev/null || true
grep -q "focus entry チーム数" "$work/focus.txt" || fail "no focus event for the entry: $(cat "$work/focus.txt")"
# After the entry the result has the focus: the window is not named again.
grep -q "focus text 片チームの人数" "$work/focus.txt" || fail "focus did not go to the result"
[ "$(grep -c "focus frame" "$work/focus.txt")" = 0 ] || fail "focus went back to the frame"

# Another window takes the focus and gives it back: the frame is deactivated and activated.
$client listen-focus 20 >"$work/activation.txt" &
listener=$!
for _ in $(seq 100); do grep -q listening "$work/activation.txt" && break; sleep 0.1; done
xlogo &
other=$!
other_wid=""
for _ in $(seq 200); do
  other_wid=$(xdotool search --onlyvisible --class xlogo 2>/dev/null | head -n1 || true)
  [ -n "$other_wid" ] && break
  sleep 0.05
done
[ -n "$other_wid" ] || fail "no other window"
xdotool windowfocus --sync "$other_wid"
for _ in $(seq 200); do grep -q "^window:deactivate" "$work/activation.txt" && break; sleep 0.1; done
xdotool windowfocus --sync "$wid"
for _ in $(seq 100); do grep -q "^window:activate" "$work/activation.txt" && break; sleep 0.1; done
kill $listener $other 2>/dev/null || true
grep -q "^window:deactivate トキヌラ" "$work/activation.txt" || fail "no deactivation: $(cat "$work/activation.txt")"
grep -q "^window:activate トキヌラ" "$work/activation.txt" || fail "no activation: $(cat "$work/activation.txt")"
grep -q "focus text 片チームの人数" "$work/activation.txt" || fail "no focus on activation"

# The boxes' keys, read back through the bus.
for key_and_value in KP_Add:1 KP_Add:2 minus:1 equal:2 KP_Subtract:1; do
  press_key "$wid" "${key_and_value%%:*}"
  $client value 退散人数 "${key_and_value##*:}"
done
expect_screen a11y_keys 0 42 1

# The accessibility bus vanishes: the window goes on as before.
kill $A11Y_LAUNCHER_PID
wait $A11Y_LAUNCHER_PID 2>/dev/null || true
sleep 0.5
press_key "$wid" KP_Add
expect_screen a11y_vanished 0 42 2
# A screen reader's session starts the accessibility bus again: the program comes back on it.
start_a11y_bus
switch_accessibility true
$client value 退散人数 2
end_program
kill $A11Y_LAUNCHER_PID
wait $A11Y_LAUNCHER_PID 2>/dev/null || true

# 2. Accessibility off: nothing of it is mapped; switched on later, the tree comes.
new_bus 2
start_a11y_bus
switch_accessibility false
start_program
press_key "$wid" KP_Add
expect_screen a11y_off 0 0 1
found=$(mapped_accessibility $pid)
[ -z "$found" ] || fail "mapped with accessibility off: $found"
switch_accessibility true
read -r x y _ _ < <(window_geometry "$wid")
$client value 退散人数 1
end_program
kill $A11Y_LAUNCHER_PID
wait $A11Y_LAUNCHER_PID 2>/dev/null || true

# 3. No accessibility bus at all: nothing mapped, nothing started for it.
new_bus 3
start_program
press_key "$wid" KP_Subtract
press_key "$wid" KP_Add
expect_screen a11y_none 0 0 1
found=$(mapped_accessibility $pid)
[ -z "$found" ] || fail "mapped without an accessibility bus: $found"
gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.NameHasOwner org.a11y.Bus | grep -q false ||
  fail "the accessibility bus was started for the program"
end_program

# 4. Twice the scale: the places are twice as large.
new_bus 5
start_a11y_bus
switch_accessibility true
GDK_SCALE=2 "$program" &
pid=$!
wid=$(wait_window $pid)
xdotool windowfocus --sync "$wid"
read -r x y width _ < <(window_geometry "$wid")
[ "$width" = 1280 ] || fail "the window is $width wide at GDK_SCALE=2"
$client tree "$x" "$y" 2
end_program
kill $A11Y_LAUNCHER_PID
wait $A11Y_LAUNCHER_PID 2>/dev/null || true

# 5. A stalled accessibility bus (it never answers): the window does not wait for it.
new_bus 4
start_a11y_bus
kill -STOP $A11Y_LAUNCHER_PID
start_program
press_key "$wid" KP_Add
press_key "$wid" KP_Add
expect_screen a11y_stalled 0 0 2
end_program
kill -CONT $A11Y_LAUNCHER_PID
kill $A11Y_LAUNCHER_PID
echo PASS
