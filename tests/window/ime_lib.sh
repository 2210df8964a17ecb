# Helpers for the window tests with a real input method framework. Source it after xvfb_lib.sh.

# A test that cannot run here: skipped, except in CI (CI set), where a test whose packages are
# installed must pass or fail.
skip_or_fail() {
  if [ -n "${CI:-}" ]; then fail "$* (CI never skips a test whose packages are installed)"; fi
  echo "SKIP: $*"
  exit 77
}

# Skips (even in CI) when the packages of a framework and engine are not installed.
require_packages() {
  local needed=()
  case "$1/$2" in
    ibus/anthy) needed=(ibus-daemon /usr/share/ibus/component/anthy.xml) ;;
    ibus/mozc) needed=(ibus-daemon /usr/share/ibus/component/mozc.xml /usr/lib/mozc/mozc_server) ;;
    fcitx/mozc) needed=(fcitx5 /usr/share/fcitx5/inputmethod/mozc.conf /usr/lib/mozc/mozc_server) ;;
    *) echo "unknown framework and engine: $1 $2" >&2; exit 2 ;;
  esac
  for need in "${needed[@]}"; do
    if ! command -v "$need" >/dev/null && [ ! -e "$need" ]; then
      echo "SKIP: $need is not installed (scripts/install-deps installs it)"
      exit 77
    fi
  done
}

# Mozc refuses to run as root: as root, runs the script again as $TOKINURA_TEST_USER (by
# default nobody). Usage: run_as_user "$0" "$@"
run_as_user() {
  [ "$(id -u)" = 0 ] || return 0
  local user=${TOKINURA_TEST_USER:-nobody}
  id "$user" >/dev/null 2>&1 || skip_or_fail "no user $user to run the input method as"
  exec runuser -u "$user" -- "$@"
}

# The test's session with a framework and engine, as an ordinary user: skips without their
# packages, runs the script again as the test user (run_as_user), then starts the X server and
# session bus with a home of the test's own. Usage: start_ime_session FRAMEWORK ENGINE "$0" "$@"
start_ime_session() {
  require_packages "$1" "$2"
  shift 2
  run_as_user "$@"
  start_session
  prepare_home
}

# Starts the program and gives its window the focus: pid and wid.
start_focused() {
  "$1" &
  pid=$!
  wid=$(wait_window $pid)
  xdotool windowfocus --sync "$wid"
  sleep 0.2
}

# A screenshot of the window $wid, with the pointer moved off the field and candidates.
shot() {
  xdotool mousemove --window "$wid" 600 10
  sleep 0.4
  screenshot "$wid" "$1"
}

# A home of the test's own, and ends Mozc with the test: mozc_server detaches from the input
# method, so ours is found by its home.
prepare_home() {
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
  export XDG_DATA_HOME="$work/home/.local/share"
  mkdir -p "$XDG_CONFIG_HOME/mozc" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
  export PATH="/usr/bin:/bin:$PATH" NO_AT_BRIDGE=1  # ibus-anthy runs on Debian's own Python
  trap 'kill -CONT ${IBUS_PID:-} ${FCITX_PID:-} 2>/dev/null || true; stop_mozc; kill $(jobs -p) 2>/dev/null || true; kill $XVFB_PID 2>/dev/null || true' EXIT
}

stop_mozc() {
  for dir in /proc/[0-9]*; do
    [ "$(cat "$dir/comm" 2>/dev/null)" = mozc_server ] || continue
    if { tr '\0' '\n' <"$dir/environ"; } 2>/dev/null | grep -qx "HOME=$HOME"; then kill "${dir#/proc/}" 2>/dev/null || true; fi
  done
  true
}

# How long an engine may take to come up on a loaded machine.
ENGINE_DEADLINE_S=${ENGINE_DEADLINE_S:-90}

# Starts ibus-daemon with an engine (anthy or mozc) and waits until the engine answers;
# IBUS_PID is the daemon's pid.
start_ibus() {
  local engine=$1 name=$1
  [ "$engine" = mozc ] && name=mozc-jp
  export XMODIFIERS=@im=ibus
  # Mozc starts in hiragana; on X11 it would draw its candidates itself and send none.
  printf 'engines {\n  name : "mozc-jp"\n  longname : "Mozc"\n  layout : "default"\n  layout_variant : ""\n  layout_option : ""\n  rank : 80\n}\nactive_on_launch: True\n' \
    >"$XDG_CONFIG_HOME/mozc/ibus_config.textproto"
  local end=$((SECONDS + ENGINE_DEADLINE_S))
  while [ $SECONDS -lt $end ]; do
    # Started again if it ended while starting.
    if [ -z "${IBUS_PID:-}" ] || ! kill -0 "$IBUS_PID" 2>/dev/null; then
      XDG_SESSION_TYPE=wayland ibus-daemon --xim --replace --panel=disable --cache=refresh \
        >>ibus.log 2>&1 &
      IBUS_PID=$!
    fi
    ibus engine "$name" >/dev/null 2>&1 || true
    [ "$(ibus engine 2>/dev/null)" = "$name" ] && return 0
    sleep 0.2
  done
  skip_or_fail "the $engine engine did not answer within $ENGINE_DEADLINE_S s: $(cat ibus.log)"
}

# Whether fcitx5 owns its name on the bus, asked without starting one.
fcitx_running() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.fcitx.Fcitx5 2>/dev/null | grep -q true
}

# Starts fcitx5 with an engine and waits for it on the bus; FCITX_PID is its pid.
start_fcitx() {
  local engine=$1
  export XMODIFIERS=@im=fcitx
  mkdir -p "$XDG_CONFIG_HOME/fcitx5"
  printf '[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=%s\n\n[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n[Groups/0/Items/1]\nName=%s\nLayout=\n\n[GroupOrder]\n0=Default\n' \
    "$engine" "$engine" >"$XDG_CONFIG_HOME/fcitx5/profile"
  # Its IBus emulation would answer for IBus; on X11 it draws its own panel unless told not to.
  local end=$((SECONDS + ENGINE_DEADLINE_S))
  while [ $SECONDS -lt $end ]; do
    # Started again if it ended while starting.
    if [ -z "${FCITX_PID:-}" ] || ! kill -0 "$FCITX_PID" 2>/dev/null; then
      FCITX_X11_USE_CLIENT_SIDE_UI=1 fcitx5 -D --disable=ibusfrontend,fcitx4frontend \
        >>fcitx.log 2>&1 &
      FCITX_PID=$!
    fi
    fcitx_running && return 0
    sleep 0.1
  done
  skip_or_fail "fcitx5 did not start within $ENGINE_DEADLINE_S s: $(cat fcitx.log)"
}

# Fcitx5 starts on the keyboard layout: the input method on, once the entry's context has the
# focus.
fcitx_input_method_on() {
  for _ in $(seq 200); do
    fcitx5-remote -o
    [ "$(fcitx5-remote)" = 2 ] && return 0
    sleep 0.05
  done
  fail "fcitx5 did not switch its input method on"
}

# Waits up to $2 seconds for a line matching $1 in Log.txt.
wait_log() {
  for _ in $(seq $(($2 * 20))); do
    grep -q "$1" Log.txt 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

# Pixels of one colour in a rectangle of a screenshot.
count_color() {
  local image=$1 x=$2 y=$3 w=$4 h=$5 color=$6
  convert "$image" -crop "${w}x${h}+${x}+${y}" +repage -fill black +opaque "$color" \
    -fill white -opaque "$color" -format '%[fx:round(mean*w*h)]' info:
}

# The bounding box (WxH+X+Y) of the candidate box's frame, below the composition.
candidate_frame() {
  convert "$1" -crop 640x232+0+248 +repage -fill black +opaque '#FFFF00' \
    -fill white -opaque '#FFFF00' -trim -format '%wx%h%X%Y' info:
}
