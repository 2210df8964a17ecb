#!/usr/bin/env bash
# The window on a desktop: clicks as short as a tap, placement under a window manager, and the
# enlarged window of a high-density screen.
# Usage: desktop_window_test.sh TOKINURA RENDER_REFERENCE
source "$(dirname "$0")/xvfb_lib.sh"
program=$1 render_reference=$2
XVFB_SCREEN=1600x1200x24 start_session

# Screenshots the window into $1 until it shows the reference $2, for up to 5 s, and prints the
# pixels that differ in the last one: a loaded machine draws the next frame later.
settled_difference() {
  local found
  for _ in $(seq 25); do
    screenshot "$wid" "$1"
    found=$(differing_pixels "$1" "$2")
    [ "$found" = 0 ] && break
    sleep 0.2
  done
  echo "$found"
}

# Press and release sent at once, as touchpads and remote desktops do: every click counts once.
"$program" &
pid=$!
wid=$(wait_window $pid)
xdotool mousemove --window "$wid" 230 350
for _ in 1 2 3 4 5; do
  xdotool click 1
  sleep 0.05
done
sleep 0.5  # the pointer rests on the box for a moment, as a hand does, before it leaves
xdotool mousemove --window "$wid" 600 450
"$render_reference" taps.ppm 0 0 5
[ "$(settled_difference taps.png taps.ppm)" = 0 ] || fail "five instant clicks did not count five"
"$program" 2>/dev/null && fail "a second copy started"
kill $pid
wait_exit $pid

# A scale factor of 2: the window is twice as large, each pixel a 2 by 2 block, and the
# program's coordinates stay those of its 640 by 480 screen.
echo "Xft.dpi: 192" | xrdb -merge
"$program" &
pid=$!
wid=$(wait_window $pid)
geometry=$(xwininfo -id "$wid")
grep -q 'Width: 1280' <<<"$geometry" || fail "scaled width: $geometry"
grep -q 'Height: 960' <<<"$geometry" || fail "scaled height: $geometry"
xdotool mousemove --window "$wid" 460 700
xdotool click 1
sleep 0.5
xdotool mousemove --window "$wid" 1200 900
"$render_reference" one_left.ppm 0 0 1
convert one_left.ppm -scale 200% scaled_reference.png
found=$(settled_difference scaled.png scaled_reference.png)
[ "$found" = 0 ] || fail "the scaled window differs from the enlarged frame: $found pixels"
kill $pid
wait_exit $pid
xrdb -remove

# Under a window manager the whole window, frame included, stands in the middle of the screen.
openbox --sm-disable >/dev/null 2>&1 &
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
"$program" &
pid=$!
wid=$(wait_window $pid)
sleep 0.3
frame=$(xwininfo -id "$wid" -tree | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')
frame_info=$(xwininfo -id "$frame")
frame_x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$frame_info")
frame_y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$frame_info")
frame_w=$(sed -n 's/.*Width: *//p' <<<"$frame_info")
frame_h=$(sed -n 's/.*Height: *//p' <<<"$frame_info")
[ "$frame_w" -gt 640 ] && [ "$frame_h" -gt 480 ] || fail "no frame around the window: $frame_info"
[ "$frame_x" = $(((1600 - frame_w) / 2)) ] && [ "$frame_y" = $(((1200 - frame_h) / 2)) ] ||
  fail "frame ${frame_w}x${frame_h} at $frame_x,$frame_y, not centred"
# Clicks still land where the program draws its boxes.
xdotool mousemove --window "$wid" 230 350 click 1 mousemove --window "$wid" 600 450
wait_screen one_left.ppm
kill $pid
wait_exit $pid
echo "desktop window: all checks passed"
