# Helpers for tests of the real window on a virtual X server. Source it; it sets DISPLAY.
set -euo pipefail
# A command that ends the test by failing names itself, so no failure goes without a reason.
set -E
trap 'echo "FAIL: ${BASH_SOURCE[0]}:$LINENO: \"$BASH_COMMAND\" ended with $?" >&2' ERR

# The reference frames of the screen's states (scripts/update-references writes them).
REFERENCES=$(cd "$(dirname "${BASH_SOURCE[0]}")/../reference" && pwd)

fail() {
  echo "FAIL: $*" >&2
  if [ -f Log.txt ]; then echo "Log.txt:" >&2; cat Log.txt >&2; fi
  exit 1
}

# Starts Xvfb on a free display and exports DISPLAY; it is stopped when the script exits.
# -noreset: by default the server resets when its last client leaves, and a program started in
# that moment finds no display. XVFB_SCREEN sets another screen size.
start_xvfb() {
  local fd_file
  fd_file=$(mktemp)
  Xvfb -displayfd 1 -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp -noreset >"$fd_file" 2>/dev/null &
  XVFB_PID=$!
  trap 'kill $(jobs -p) 2>/dev/null || true; kill $XVFB_PID 2>/dev/null || true' EXIT
  for _ in $(seq 400); do
    grep -q '^[0-9][0-9]*$' "$fd_file" && break
    sleep 0.05
  done
  local number
  number=$(head -n1 "$fd_file")
  rm -f "$fd_file"
  [ -n "$number" ] || fail "Xvfb did not start within 20 s"
  export DISPLAY=":$number"
}

# Moves into a fresh folder of the test's own, starts Xvfb, and gives the programs a runtime
# folder (where the single-instance lock lives) and a D-Bus session bus of their own, as a
# desktop session would: without one, D-Bus would launch a bus for the display by itself.
start_session() {
  work=$(mktemp -d)
  cd "$work"
  start_xvfb
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  dbus-daemon --session --nofork --print-address=1 >"$work/bus.txt" 2>/dev/null &
  for _ in $(seq 200); do
    [ -s "$work/bus.txt" ] && break
    sleep 0.05
  done
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus.txt")
  [ -n "$DBUS_SESSION_BUS_ADDRESS" ] || fail "no D-Bus session bus"
  export DBUS_SESSION_BUS_ADDRESS
}

# Prints the id of the window that process $1 shows, waiting up to 10 s for it.
wait_window() {
  local pid=$1 wid=""
  for _ in $(seq 200); do
    wid=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n1 || true)
    [ -n "$wid" ] && break
    sleep 0.05
  done
  [ -n "$wid" ] || fail "no window for process $pid"
  echo "$wid"
}

# Waits up to $2 seconds (5 unless given) for the background process $1 to end; its exit code
# goes into EXIT_CODE.
wait_exit() {
  local pid=$1 seconds=${2:-5}
  for _ in $(seq $((seconds * 20))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$pid" 2>/dev/null && fail "process $pid did not end"
  EXIT_CODE=0
  wait "$pid" || EXIT_CODE=$?
}

# Saves the window's client area as a PNG.
screenshot() {
  import -window "$1" "$2"
}

# Prints how many pixels differ between two images.
differing_pixels() {
  compare -metric AE "$1" "$2" null: 2>&1 || true
}

# Holds the left button down long enough for a frame to see it.
click_at() {
  local wid=$1 x=$2 y=$3
  xdotool mousemove --window "$wid" "$x" "$y" mousedown 1
  sleep 0.1
  xdotool mouseup 1
  sleep 0.1
}

# Holds a key down long enough for a frame to see it (keys are read once a frame).
press_key() {
  local wid=$1 key=$2
  xdotool windowfocus --sync "$wid" keydown "$key"
  sleep 0.1
  xdotool keyup "$key"
}

# Starts openbox and waits until it manages the screen.
start_window_manager() {
  openbox --sm-disable >/dev/null 2>&1 &
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.05
  done
  fail "openbox did not start"
}

# Prints "X Y WIDTH HEIGHT" of a window on the screen.
window_geometry() {
  local info
  info=$(xwininfo -id "$1")
  echo "$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")" \
    "$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")" \
    "$(sed -n 's/.*Width: *//p' <<<"$info")" "$(sed -n 's/.*Height: *//p' <<<"$info")"
}

# Prints the id of the window manager's frame around window $1.
frame_of() {
  xwininfo -id "$1" -tree | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p'
}

# Saves what the tests compare of the program's window $wid as $1: here the whole window.
capture_window() {
  screenshot "$wid" "$1"
}

# How long a loaded machine may take to draw the next frame.
SCREEN_DEADLINE_S=15

# Compares the window $wid with the reference frame of the state of that name where there is
# one, else with the headless frame of the values ($render_reference draws it); $5 is how many
# pixels may differ.
expect_screen() {
  local name=$1 total=$2 teams=$3 left=$4 differing=${5:-0}
  sleep 0.3  # a pointer that clicked rests a moment before it moves off
  xdotool mousemove --window "$wid" 600 450
  local reference=$REFERENCES/$name.png
  if [ ! -f "$reference" ]; then
    reference=$name.ppm
    "$render_reference" "$reference" "$total" "$teams" "$left"
  fi
  # A loaded machine draws the next frame later: it may take a while to settle.
  local found end=$((SECONDS + SCREEN_DEADLINE_S))
  while :; do
    screenshot "$wid" "$name.png"
    found=$(differing_pixels "$name.png" "$reference")
    [ "$found" = "$differing" ] && break
    [ "$SECONDS" -lt "$end" ] || break
    sleep 0.1
  done
  [ "$found" = "$differing" ] || fail "$name: $found pixels differ from the frame of $total, $teams, $left"
}

# Waits up to $2 seconds ($SCREEN_DEADLINE_S unless given) for the window $wid to show the
# frame $1 (a reference or a headless frame) pixel for pixel.
wait_screen() {
  local frame=$1 end=$((SECONDS + ${2:-$SCREEN_DEADLINE_S})) found
  while :; do
    capture_window waited.png
    found=$(differing_pixels waited.png "$frame")
    [ "$found" = 0 ] && return 0
    [ "$SECONDS" -lt "$end" ] || fail "the window did not show $frame: $found pixels differ"
    sleep 0.05
  done
}

# Waits up to $SCREEN_DEADLINE_S for the window $wid to leave the frame $1 (taken before with
# capture_window); $2 says what the change stands for.
wait_change() {
  local before=$1 end=$((SECONDS + SCREEN_DEADLINE_S))
  while :; do
    capture_window changed.png
    [ "$(differing_pixels changed.png "$before")" != 0 ] && return 0
    [ "$SECONDS" -lt "$end" ] || fail "no $2 within $SCREEN_DEADLINE_S s"
    sleep 0.05
  done
}

# Runs the command $@ that opens an entry and waits for its prompt box to be drawn, so that
# nothing typed next can come before it.
open_entry() {
  capture_window before_entry.png
  "$@"
  wait_change before_entry.png "prompt box after \"$*\""
}

# Types into the open entry and ends it with Enter; a wait for the frame that follows comes next.
type_and_enter() {
  xdotool type --delay 40 "$1"
  xdotool key Return
}

# The desktop's accessibility bus, as a screen reader's session has it: its launcher on the
# session bus (pid in A11Y_LAUNCHER_PID), returned once the launcher owns its name.
A11Y_LAUNCHER=/usr/libexec/at-spi-bus-launcher
start_a11y_bus() {
  "$A11Y_LAUNCHER" --launch-immediately >/dev/null 2>&1 &
  A11Y_LAUNCHER_PID=$!
  local end=$((SECONDS + 30))
  until gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.a11y.Bus 2>/dev/null | grep -q true; do
    [ "$SECONDS" -lt "$end" ] || fail "the accessibility bus did not start"
    sleep 0.05
  done
}

# Switches accessibility on (true) or off (false) as a screen reader does.
switch_accessibility() {
  gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled "<$1>" >/dev/null
}
