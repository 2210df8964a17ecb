# Helpers for tests of tokinura.exe under Wine on a virtual X server. Source it after
# tests/window/xvfb_lib.sh.

# How long a closing program may take: Wine's X11 driver waits for a timeout when there is no
# window manager.
WINE_EXIT_SECONDS=15

# A fresh Wine prefix and home in the test's own folder, so that nothing of the user's is read
# or written; Wine starts no D-Bus daemon, no menu builder and no .NET or HTML installer.
start_wine() {
  work=$(mktemp -d)
  cd "$work"
  start_xvfb
  export WINEPREFIX="$work/prefix" HOME="$work/home" WINEARCH=win64 WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export DBUS_SESSION_BUS_ADDRESS=disabled: XDG_RUNTIME_DIR="$work/runtime"
  mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
  # A prefix takes about a gigabyte: it goes with the test (and the folders in CLEAN_UP);
  # screenshots and Log.txt stay.
  trap 'wineserver -k 2>/dev/null || true; kill $(jobs -p) 2>/dev/null || true
        kill $XVFB_PID 2>/dev/null || true; rm -rf "$WINEPREFIX" "$HOME" ${CLEAN_UP:-}' EXIT
  wineboot --init >/dev/null 2>&1 || fail "wineboot failed"
  wineserver -w
}

# Prints the id of the program's window, found by its whole caption (the class also names a
# small input method window that is never shown), waiting up to 20 s.
wait_wine_window() {
  local wid=""
  for _ in $(seq 400); do
    wid=$(xdotool search --onlyvisible --name '^トキヌラ$' 2>/dev/null | head -n1 || true)
    [ -n "$wid" ] && break
    sleep 0.05
  done
  [ -n "$wid" ] || fail "no window"
  echo "$wid"
}

# Finds the client area inside the X window of $1: the program logs where its client area lies on
# the screen (GetClientRect, ClientToScreen); the X window may hold more than the client area
# (the sunken client edge, which Wine draws itself). Sets CLIENT_X and CLIENT_Y, the client
# area's corner in the X window, and checks that the client area is $2 (640x480 unless given)
# and inside it.
find_client_area() {
  local window=$1 size=${2:-640x480} line="" info
  for _ in $(seq 100); do
    line=$(grep -ao 'client area [0-9]*x[0-9]* at -\?[0-9]*,-\?[0-9]* on the screen' Log.txt 2>/dev/null |
      head -n1 || true)
    [ -n "$line" ] && break
    sleep 0.05
  done
  [ -n "$line" ] || fail "the program logs no client area with its place on the screen"
  [[ $line =~ ^client\ area\ ([0-9]+)x([0-9]+)\ at\ (-?[0-9]+),(-?[0-9]+) ]] || fail "log: $line"
  [ "${BASH_REMATCH[1]}x${BASH_REMATCH[2]}" = "$size" ] || fail "client area $line"
  local screen_x=${BASH_REMATCH[3]} screen_y=${BASH_REMATCH[4]}
  CLIENT_WIDTH=${BASH_REMATCH[1]} CLIENT_HEIGHT=${BASH_REMATCH[2]}
  info=$(xwininfo -id "$window")
  local x y width height
  x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
  width=$(sed -n 's/^ *Width: *//p' <<<"$info")
  height=$(sed -n 's/^ *Height: *//p' <<<"$info")
  CLIENT_X=$((screen_x - x)) CLIENT_Y=$((screen_y - y))
  WINDOW_WIDTH=$width WINDOW_HEIGHT=$height
  if [ "$CLIENT_X" -lt 0 ] || [ "$CLIENT_Y" -lt 0 ] || [ $((CLIENT_X + CLIENT_WIDTH)) -gt "$width" ] ||
    [ $((CLIENT_Y + CLIENT_HEIGHT)) -gt "$height" ]; then
    fail "the client area at $CLIENT_X,$CLIENT_Y is not inside the X window of ${width}x$height"
  fi
}

# Saves the client area of the program's window as $1.
capture_client() {
  xwd -silent -id "$wid" | convert xwd:- -crop "${CLIENT_WIDTH}x$CLIENT_HEIGHT+$CLIENT_X+$CLIENT_Y" +repage "$1"
}

# Moves the pointer to the client area's point ($1, $2).
pointer_to() {
  xdotool mousemove --window "$wid" $(($1 + CLIENT_X)) $(($2 + CLIENT_Y))
}

# Compares the window with the headless frame of a state of the calculator.
expect_screen() {
  local name=$1 total=$2 teams=$3 left=$4
  pointer_to 600 450
  local reference=$REFERENCES/$name.png  # the reference frame of the state, where there is one
  [ -f "$reference" ] || { reference=$name.ppm && "$render_reference" "$reference" "$total" "$teams" "$left"; }
  # A loaded machine draws the next frame later: up to 20 s for the screen to settle.
  local found end=$((SECONDS + 20))
  while :; do
    capture_client "$name.png"
    found=$(differing_pixels "$name.png" "$reference")
    [ "$found" = 0 ] && return 0
    [ "$SECONDS" -lt "$end" ] || fail "$name: $found pixels differ from the frame of $total, $teams, $left"
    sleep 0.1
  done
}

# As on X, but the client area only: Wine's own frame may change with the focus.
wait_screen() {
  local frame=$1 end=$((SECONDS + 20)) found
  while :; do
    capture_client waited.png
    found=$(differing_pixels waited.png "$frame")
    [ "$found" = 0 ] && return 0
    [ "$SECONDS" -lt "$end" ] || fail "the window did not show $frame: $found pixels differ"
    sleep 0.05
  done
}

wait_change() {
  local before=$1 end=$((SECONDS + 20))
  while :; do
    capture_client changed.png
    [ "$(differing_pixels changed.png "$before")" != 0 ] && return 0
    [ "$SECONDS" -lt "$end" ] || fail "no $2 within 20 s"
    sleep 0.05
  done
}

open_entry() {
  capture_client before_entry.png
  "$@"
  wait_change before_entry.png "prompt box after \"$*\""
}

hold_keys() {
  xdotool windowfocus --sync "$wid" keydown "$@"
  sleep 0.15
  xdotool keyup "$@"
  sleep 0.2
}

type_and_enter() {
  xdotool windowfocus --sync "$wid"
  xdotool type --delay 60 "$1"
  xdotool key Return
  sleep 0.3
}
