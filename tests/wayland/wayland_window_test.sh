#!/usr/bin/env bash
# The program as a native Wayland client with no X display at all: its caption and app id, its
# fixed size, the screen pixel for pixel, the calculator's job with keys and clicks from a
# virtual keyboard and pointer, a full-screen request refused; with an X display, XWayland unless
# Wayland is asked for; and a driver that gives no window to draw on leaves the window to
# XWayland, with the reason in the log.
# Usage: wayland_window_test.sh TOKINURA RENDER_REFERENCE WAYLAND_INPUT
source "$(dirname "$0")/sway_lib.sh"
program=$1 render_reference=$2 wayland_input=$3
start_session
start_sway main

# The app id comes from the program, not from the name of its file.
mkdir bin
cp "$program" bin/calculator-copy
bin/calculator-copy &
pid=$!
read -r shell app_id x y width height name <<<"$(wait_window $pid)"
[ "$shell" = xdg_shell ] || fail "the window is a $shell window, not a native one"
[ "$app_id" = tokinura ] || fail "app id $app_id"
[ "$name" = トキヌラ ] || fail "caption $name"
[ "${width}x$height" = 640x480 ] || fail "a window of ${width}x$height"
grep -q 'video driver: wayland' Log.txt || fail "not on the wayland driver"

# The picture goes through shared-memory buffers: no OpenGL context, so none of a software
# renderer's threads. SDL before 2.30 loads EGL for every Wayland window all the same (though it
# starts nothing in it); from 2.30 on no GPU library is mapped at all.
grep -q 'window created.*shared-memory buffers' Log.txt || fail "the window is not drawn through shared memory"
threads=$(awk '/^Threads:/ {print $2}' "/proc/$pid/status")
[ "$threads" -le 4 ] || fail "$threads threads"
sdl_minor=$(grep -o 'libSDL2-2\.0\.so\.0\.[0-9]*' "/proc/$pid/maps" | head -n1 | sed 's/.*\.//')
if [ "$((sdl_minor / 100))" -ge 30 ] && grep -E 'libGL|libEGL|llvmpipe|swrast|_dri\.so' "/proc/$pid/maps"; then
  fail "a GPU library is mapped"
fi

# The calculator's job, each state against its reference frame.
sleep 0.5
expect_screen start 0 0 0
input key a+k+space type 137 key Return
expect_screen total 137 0 0
input key 2 type 4 key Return
expect_screen teams 137 4 0
input click $((x + 230)) $((y + 350))
expect_screen one_left 137 4 1

# A full-screen request is refused: the window keeps its one size.
swaymsg "[pid=$pid] fullscreen enable" >/dev/null
sleep 0.5
read -r _ _ x y width height _ <<<"$(wait_window $pid)"
[ "${width}x$height" = 640x480 ] || fail "full screen: a window of ${width}x$height"
[ "$(swaymsg -t get_tree | jq "[.. | objects | select(.pid == $pid) | .fullscreen_mode] | .[0]")" = 0 ] ||
  fail "the window stayed full-screen"
grep -q 'made the window full-screen' Log.txt || fail "the refusal is not in the log"
expect_screen one_left 137 4 1

# Escape ends the program with 0.
input key Escape
wait_exit $pid
[ "$EXIT_CODE" = 0 ] || fail "Escape: exit code $EXIT_CODE"

# Wayland asked for, and no way to draw there (no GPU driver library for EGL, so SDL has no
# renderer): the window goes to XWayland, and the log says why.
SWAY_XWAYLAND=1 start_sway xwayland
x_display=""
for _ in $(seq 100); do
  # XWayland lets in the compositor's user only: the test's user is let in too.
  swaymsg exec 'xhost +si:localuser:root >/dev/null && echo $DISPLAY >$XDG_RUNTIME_DIR/display.txt' \
    >/dev/null
  sleep 0.2
  x_display=$(cat "$work/xwayland/display.txt" 2>/dev/null || true)
  [ -n "$x_display" ] && break
done
[ -n "$x_display" ] || fail "sway gives no X display"
# With an X display the window goes to XWayland unless Wayland is asked for.
for row in "|xwayland" "SDL_VIDEODRIVER=wayland|xdg_shell" "SDL_VIDEODRIVER=x11|xwayland"; do
  DISPLAY=$x_display env ${row%%|*} "$program" &
  pid=$!
  read -r shell _ <<<"$(wait_window $pid)"
  [ "$shell" = "${row#*|}" ] || fail "${row%%|*}: the window is a $shell window"
  kill $pid
  wait_exit $pid
done
rm -f Log.txt
DISPLAY=$x_display SDL_VIDEODRIVER=wayland __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent "$program" &
pid=$!
read -r shell _ x y width height name <<<"$(wait_window $pid)"
[ "$shell" = xwayland ] || fail "the window is a $shell window, not an XWayland one"
grep -qE 'with the wayland driver: [^ ]' Log.txt || fail "no reason in the log"
grep -q 'video driver: x11' Log.txt || fail "the x11 driver was not tried"
kill $pid
wait_exit $pid

echo "native Wayland window: all checks passed"
