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

# Compares the window with the headless frame of a state of the calculator.
expect_screen() {
  local name=$1 total=$2 teams=$3 left=$4
  xdotool mousemove --window "$wid" 600 450
  sleep 0.3
  xwd -silent -id "$wid" | convert xwd:- "$name.png"
  local reference=$REFERENCES/$name.png  # the reference frame of the state, where there is one
  [ -f "$reference" ] || { reference=$name.ppm && "$render_reference" "$reference" "$total" "$teams" "$left"; }
  local found
  found=$(differing_pixels "$name.png" "$reference")
  [ "$found" = 0 ] || fail "$name: $found pixels differ from the frame of $total, $teams, $left"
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
