# Helpers for tests of the program as a native Wayland client: a headless sway session with
# software rendering (sway refuses to run as root, so it runs as another user), keys and clicks
# from a virtual keyboard and pointer (wayland_input), screenshots with grim. Source it.
set -euo pipefail
set -E
trap 'echo "FAIL: ${BASH_SOURCE[0]}:$LINENO: \"$BASH_COMMAND\" ended with $?" >&2' ERR

REFERENCES=$(cd "$(dirname "${BASH_SOURCE[0]}")/../reference" && pwd)
# SDL's Wayland backend and what it loads (libdecor's plugin, Mesa's EGL) keep allocations past
# SDL_Quit, some in libraries unloaded by then, so no suppression can name them: leaks are
# checked in the X11 tests, which run the same code of the program's own.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"; fi
SWAY_USER=${SWAY_USER:-nobody}

fail() {
  echo "FAIL: $*" >&2
  if [ -f Log.txt ]; then echo "Log.txt:" >&2; cat Log.txt >&2; fi
  for log in "${work:-/nonexistent}"/sway*.log; do
    [ -f "$log" ] && { echo "$log (end):" >&2; tail -n 20 "$log" >&2; }
  done
  exit 1
}

# A test that cannot run here: skipped, except in CI (CI set), where a test whose packages are
# installed must pass or fail.
skip_or_fail() {
  if [ -n "${CI:-}" ]; then fail "$* (CI never skips a test whose packages are installed)"; fi
  echo "SKIP: $*"
  exit 77
}

# Skips (even in CI) when the compositor or its tools are not installed.
require_sway() {
  local tool
  for tool in sway swaymsg grim compare runuser jq xhost; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
  id "$SWAY_USER" >/dev/null 2>&1 || skip_or_fail "no user $SWAY_USER to run sway as"
}

# Moves into a fresh folder of the test's own with a runtime folder and a D-Bus session bus for
# the program, as a desktop session gives them. No X display: DISPLAY is unset.
start_session() {
  require_sway
  work=$(mktemp -d)
  chmod 755 "$work"
  cd "$work"
  unset DISPLAY
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  trap 'stop_all' EXIT
  dbus-daemon --session --nofork --print-address=1 >"$work/bus.txt" 2>/dev/null &
  for _ in $(seq 200); do
    [ -s "$work/bus.txt" ] && break
    sleep 0.05
  done
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus.txt")
  [ -n "$DBUS_SESSION_BUS_ADDRESS" ] || fail "no D-Bus session bus"
  export DBUS_SESSION_BUS_ADDRESS
}

SWAY_PIDS=()
# Ends what the test started; the test's folder is removed unless KEEP_WORK is set (to look at
# the screenshots and logs of a failure).
stop_all() {
  kill $(jobs -p) 2>/dev/null || true
  local pid
  for pid in "${SWAY_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  sleep 0.2
  if [ -n "${work:-}" ] && [ -z "${KEEP_WORK:-}" ]; then rm -rf "$work"; fi
}

# Starts a headless sway session named $1 (its folders under $work/$1) with an output of
# 1920x1200 at scale ${SWAY_SCALE:-1}; XWayland only with SWAY_XWAYLAND=1. Exports
# WAYLAND_DISPLAY (the socket's full path) and SWAYSOCK for it.
start_sway() {
  local name=$1 runtime="$work/$1"
  mkdir -m 700 "$runtime"
  chown "$SWAY_USER" "$runtime"
  {
    echo "output HEADLESS-1 resolution 1920x1200 scale ${SWAY_SCALE:-1}"
    [ "${SWAY_XWAYLAND:-0}" = 1 ] || echo "xwayland disable"
    echo "focus_on_window_activation focus"
  } >"$work/$name.config"
  chmod 644 "$work/$name.config"
  runuser -u "$SWAY_USER" -- env -i PATH=/usr/bin:/bin HOME="$runtime" XDG_RUNTIME_DIR="$runtime" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=1 \
    sway -c "$work/$name.config" >"$work/sway-$name.log" 2>&1 &
  SWAY_PIDS+=($!)
  local socket="" ipc=""
  for _ in $(seq 200); do
    socket=$(ls "$runtime"/wayland-[0-9] 2>/dev/null | head -n1 || true)
    ipc=$(ls "$runtime"/sway-ipc.*.sock 2>/dev/null | head -n1 || true)
    [ -n "$socket" ] && [ -n "$ipc" ] && SWAYSOCK=$ipc swaymsg -t get_outputs >/dev/null 2>&1 && break
    sleep 0.05
  done
  [ -n "$socket" ] && [ -n "$ipc" ] || fail "sway $name did not start"
  export WAYLAND_DISPLAY=$socket SWAYSOCK=$ipc
}

# The tree of windows as lines "pid shell app_id x y width height name", one a window; with
# the argument "placed", only windows that sway has framed with their title bar. Until a new
# window's decoration is settled, sway lists it without one, its content higher by the title
# bar's height than where it then stays.
windows() {
  swaymsg -t get_tree | python3 -c '
import json, sys
placed = sys.argv[1:] == ["placed"]
def walk(node):
    if node.get("pid") and (not placed or node.get("deco_rect", {}).get("height", 0) > 0):
        r = node["rect"]; w = node.get("window_rect", {})
        print(node["pid"], node.get("shell"), node.get("app_id"), r["x"] + w.get("x", 0),
              r["y"] + w.get("y", 0), w.get("width", r["width"]), w.get("height", r["height"]),
              node.get("name"))
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))' "$@"
}

# Prints "shell app_id x y width height name" of the window of process $1 once it is in its
# place with its title bar, waiting up to 10 s.
wait_window() {
  local pid=$1 line=""
  for _ in $(seq 200); do
    line=$(windows placed | awk -v pid="$pid" '$1 == pid { $1 = ""; print substr($0, 2); exit }')
    [ -n "$line" ] && break
    kill -0 "$pid" 2>/dev/null || fail "process $pid ended before it showed a window"
    sleep 0.05
  done
  [ -n "$line" ] || fail "no window for process $pid"
  echo "$line"
}

# Saves the window's content (layout pixels x, y, width, height) as a PNG at output scale $6.
screenshot() {
  local x=$1 y=$2 width=$3 height=$4 file=$5 scale=${6:-1}
  grim -s "$scale" -g "$x,$y ${width}x$height" "$file"
}

# Prints how many pixels differ between two images.
differing_pixels() {
  compare -metric AE "$1" "$2" null: 2>&1 || true
}

# Keys and clicks through one virtual keyboard and pointer for the whole session (a new keyboard
# would take the window's keyboard focus away and back, which ends a composition); each call's
# steps are done when it returns. Started anew for another display.
input() {
  if [ "${INPUT_DISPLAY:-}" != "$WAYLAND_DISPLAY" ]; then
    if [ -n "${INPUT_DISPLAY:-}" ]; then
      exec {INPUT_CLIENT[1]}>&-
      wait "$INPUT_CLIENT_PID" 2>/dev/null || true
    fi
    coproc INPUT_CLIENT { "$wayland_input" -; }
    INPUT_DISPLAY=$WAYLAND_DISPLAY
  fi
  echo "$*" >&"${INPUT_CLIENT[1]}"
  local reply=""
  read -r reply <&"${INPUT_CLIENT[0]}" || true
  [ "$reply" = ok ] || fail "keys and clicks: $* (${reply:-the client ended})"
}

# Screenshots of the window of process $pid at output scale $3 into $1 until one equals the
# image $2, up to 10 s (the frame, or the window's place, may still be on its way); prints how
# many pixels of the last one differ.
matching_screenshot() {
  local file=$1 reference=$2 scale=${3:-1} found="" left top
  for _ in $(seq 50); do
    read -r _ _ left top _ _ _ <<<"$(wait_window "$pid")"
    screenshot "$left" "$top" 640 480 "$file" "$scale"
    found=$(differing_pixels "$file" "$reference")
    [ "$found" = 0 ] && break
    sleep 0.2
  done
  echo "$found"
}

# Waits up to 10 s until the window no longer shows the frame $2: an entry has opened over it.
wait_screen_leaves() {
  local file=$1 reference=$2 left top found
  for _ in $(seq 50); do
    read -r _ _ left top _ _ _ <<<"$(wait_window "$pid")"
    screenshot "$left" "$top" 640 480 "$file"
    found=$(differing_pixels "$file" "$reference")
    [[ "$found" =~ ^[0-9]+$ ]] && [ "$found" -gt 0 ] && return 0
    sleep 0.2
  done
  return 1
}

# Compares the window with the reference frame of the state of that name where there is one,
# else with the headless frame of the values ($render_reference draws it); the pointer is moved
# off the window first (the screenshot shows it).
expect_screen() {
  local name=$1 total=$2 teams=$3 left=$4
  input sleep 300 move 1 1  # a pointer that clicked rests a moment before it moves off
  local reference=$REFERENCES/$name.png
  if [ ! -f "$reference" ]; then
    reference=$name.ppm
    "$render_reference" "$reference" "$total" "$teams" "$left"
  fi
  local found
  found=$(matching_screenshot "$name.png" "$reference")
  [ "$found" = 0 ] || fail "$name: $found pixels differ from the frame of $total, $teams, $left"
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
