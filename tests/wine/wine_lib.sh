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

# A real Japanese input method for tokinura.exe under Wine: IBus's XIM server with Anthy on a
# D-Bus session bus of its own, and a Japanese locale built for the test, so that Wine's thread
# locale is Japanese; Wine turns what the input method does into IMM32 messages. Starts Wine
# (start_wine) on the way; ibus_env is the command prefix that reaches that IBus. Exits 77 where
# the machine has no Japanese input method; in CI it never skips.
start_wine_with_japanese_input_method() {
  if ! command -v ibus-daemon >/dev/null || [ ! -f /usr/share/ibus/component/anthy.xml ] ||
    [ ! -d /usr/share/i18n/locales ]; then
    echo "SKIP: no Japanese input method (ibus, ibus-anthy) or no locale sources on this machine"
    exit 77
  fi
  locales=$(mktemp -d)
  trap 'rm -rf "$locales"' EXIT
  CLEAN_UP=$locales  # for start_wine's clean-up, which takes over
  localedef -i ja_JP -f UTF-8 "$locales/ja_JP.UTF-8" 2>/dev/null || true
  [ -d "$locales/ja_JP.UTF-8" ] || fail "the Japanese locale cannot be built"
  export LOCPATH=$locales LANG=ja_JP.UTF-8
  start_wine
  export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"

  # The input method on a D-Bus session bus of its own; Wine itself stays off D-Bus.
  dbus-daemon --session --nofork --print-address=1 >bus.txt 2>/dev/null &
  for _ in $(seq 200); do [ -s bus.txt ] && break; sleep 0.05; done
  local ibus_bus
  ibus_bus=$(head -n1 bus.txt)
  [ -n "$ibus_bus" ] || fail "no D-Bus session bus for the input method"
  ibus_env=(env DBUS_SESSION_BUS_ADDRESS="$ibus_bus" PATH="/usr/bin:/bin" NO_AT_BRIDGE=1)
  "${ibus_env[@]}" ibus-daemon --xim --replace --panel=disable >ibus.log 2>&1 &
  # Waits for the engine as long as a loaded machine may need; in CI it never skips.
  for _ in $(seq 450); do
    "${ibus_env[@]}" ibus engine anthy >/dev/null 2>&1 || true
    [ "$("${ibus_env[@]}" ibus engine 2>/dev/null)" = anthy ] && break
    sleep 0.2
  done
  if [ "$("${ibus_env[@]}" ibus engine 2>/dev/null)" != anthy ]; then
    [ -z "${CI:-}" ] || fail "the Anthy engine did not answer within 90 s: $(cat ibus.log)"
    echo "SKIP: the Anthy engine does not start here"
    exit 77
  fi
  export XMODIFIERS=@im=ibus
}

# Starts the Active Accessibility client $1 listening to the window's announcements into the
# file $2 for $3 seconds (60 unless given), and returns once it listens; its process is
# $listener.
start_listener() {
  local client=$1 file=$2 seconds=${3:-60}
  wine "$client" listen "$seconds" >"$file" 2>/dev/null &
  listener=$!
  for _ in $(seq 100); do grep -q listening "$file" 2>/dev/null && break; sleep 0.1; done
  grep -q listening "$file" || fail "the client cannot listen"
}

# Finds the process of tokinura.exe ($1) in this test's prefix, waiting up to 20 s, into exe_pid:
# other tests run the same program beside this one.
find_program_process() {
  local program=$1 candidate
  exe_pid=""
  for _ in $(seq 200); do
    for candidate in $(pgrep -xf "$program"); do
      if tr '\0' '\n' <"/proc/$candidate/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
        exe_pid=$candidate
        return 0
      fi
    done
    sleep 0.1
  done
  fail "no process of $program in $WINEPREFIX"
}

# Starts tokinura.exe ($1) and returns once its window, focused, shows the first frame: pid
# is its Wine process, wid its X window, CLIENT_X and CLIENT_Y its client area's corner there.
start_wine_program() {
  wine "$1" &
  pid=$!
  wid=$(wait_wine_window)
  find_client_area "$wid"
  xdotool windowfocus --sync "$wid"
  expect_screen start 0 0 0
}

# Prints the id of the program's window, found by its whole caption (the class also names a
# small input method window that is never shown), waiting up to 60 s: on a loaded machine the
# Wine tests start their prefixes side by side.
wait_wine_window() {
  local wid="" end=$((SECONDS + 60))
  while :; do
    wid=$(xdotool search --onlyvisible --name '^トキヌラ$' 2>/dev/null | head -n1 || true)
    [ -n "$wid" ] && break
    [ "$SECONDS" -lt "$end" ] || fail "no window within 60 s"
    sleep 0.05
  done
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
  # A loaded machine draws the next frame later: it may take a while to settle.
  local found end=$((SECONDS + SCREEN_DEADLINE_S))
  while :; do
    capture_client "$name.png"
    found=$(differing_pixels "$name.png" "$reference")
    [ "$found" = 0 ] && return 0
    [ "$SECONDS" -lt "$end" ] || fail "$name: $found pixels differ from the frame of $total, $teams, $left"
    sleep 0.1
  done
}

# The waits of xvfb_lib.sh (wait_screen, wait_change, open_entry) compare the client area only:
# Wine's own frame may change with the focus; and a frame under Wine may take longer.
capture_window() {
  capture_client "$1"
}
SCREEN_DEADLINE_S=20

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
