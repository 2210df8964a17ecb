#!/usr/bin/env bash
# The program's own Fcitx5 input context on a native Wayland window with no X display: keys
# from a virtual keyboard reach Anthy through the program; the composition and the candidates
# are drawn by the program; with the input method off digits type as before.
# Usage: wayland_fcitx_test.sh TOKINURA RENDER_REFERENCE WAYLAND_INPUT
source "$(dirname "$0")/sway_lib.sh"
source "$(dirname "$0")/../window/ime_lib.sh"
program=$1 render_reference=$2 wayland_input=$3
for need in fcitx5 fcitx5-remote /usr/share/fcitx5/inputmethod/anthy.conf; do
  if ! command -v "$need" >/dev/null && [ ! -e "$need" ]; then
    echo "SKIP: $need is not installed (scripts/install-deps installs it)"
    exit 77
  fi
done
start_session
start_sway main

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$XDG_CONFIG_HOME/fcitx5" "$XDG_CACHE_HOME"
export XMODIFIERS=@im=fcitx
printf '[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=anthy\n\n[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n[Groups/0/Items/1]\nName=anthy\nLayout=\n\n[GroupOrder]\n0=Default\n' \
  >"$XDG_CONFIG_HOME/fcitx5/profile"
# Only its D-Bus interface: its IBus emulation would answer for IBus, and its own Wayland input
# method would take the compositor's text input.
end=$((SECONDS + ENGINE_DEADLINE_S))
while [ $SECONDS -lt $end ]; do
  if [ -z "${FCITX_PID:-}" ] || ! kill -0 "$FCITX_PID" 2>/dev/null; then
    fcitx5 -D --disable=ibusfrontend,fcitx4frontend,wayland,waylandim >>fcitx.log 2>&1 &
    FCITX_PID=$!
  fi
  fcitx_running && break
  sleep 0.1
done
fcitx_running || skip_or_fail "fcitx5 did not start within $ENGINE_DEADLINE_S s: $(cat fcitx.log)"

"$program" &
pid=$!
read -r shell _ x y _ _ _ <<<"$(wait_window $pid)"
[ "$shell" = xdg_shell ] || fail "the window is a $shell window, not a native one"
shot() {
  input move 1 1
  sleep 0.4
  screenshot "$x" "$y" 640 480 "$1"
}
# Takes screenshots into $1 until the rest, a command, holds: the window follows the input
# method at its own pace on a loaded machine. Up to 10 s.
shot_until() {
  local file=$1
  shift
  for _ in $(seq 40); do
    shot "$file"
    "$@" && return 0
    sleep 0.25
  done
  return 1
}
digit_composed() { [ "$(count_color digit.png 300 200 32 32 '#FFFF00')" -gt 300 ]; }

input key 2
wait_log "input method: own input context with Fcitx" 10 || fail "no own Fcitx5 input context"
fcitx_input_method_on
sleep 0.3
input type 1
shot_until digit.png digit_composed || fail "the digit 1 did not compose through the input method"
input key Escape
sleep 0.3

# A reading converted: the candidates in the program's own box below the composition.
input type kanji key space key space
converting_shown() { [[ "$(candidate_frame converting.png)" =~ ^[0-9]+x([0-9]+)\+300\+0$ ]]; }
shot_until converting.png converting_shown || true
[ "$(count_color converting.png 300 200 64 32 '#FFFF00')" -gt 100 ] ||
  [ "$(count_color converting.png 300 200 64 32 '#FF0000')" -gt 100 ] || fail "no composition"
frame=$(candidate_frame converting.png)
[[ "$frame" =~ ^[0-9]+x([0-9]+)\+300\+0$ ]] && [ "${BASH_REMATCH[1]}" -ge 84 ] ||
  fail "no candidate box under the composition: $frame"

# Enter commits the full-width text, which the number field drops; with the input method off
# a digit types as before.
input key Return
sleep 0.3
fcitx5-remote -c
sleep 0.3
input type 3 key Return
sleep 0.3
input move 1 1
"$render_reference" entered.ppm 0 3 0
[ "$(matching_screenshot entered.png entered.ppm)" = 0 ] ||
  fail "after typing through the input method the screen is not that of 3 teams"
kill "$FCITX_PID"
input key Escape
wait_exit $pid
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
echo "Fcitx5 with Anthy on the native Wayland window: all checks passed"
