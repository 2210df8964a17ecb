#!/usr/bin/env bash
# The native Wayland window on an output with a whole scale above 1: the window is that many
# times larger on the output, every pixel of the picture a sharp block, and clicks map back to
# the picture's pixels; a scale that is not whole is drawn at the largest whole scale below it.
# Usage: wayland_scale_test.sh TOKINURA RENDER_REFERENCE WAYLAND_INPUT
source "$(dirname "$0")/sway_lib.sh"
program=$1 render_reference=$2 wayland_input=$3
start_session
SWAY_SCALE=2 start_sway main

"$program" &
pid=$!
read -r shell _ x y width height _ <<<"$(wait_window $pid)"
[ "$shell" = xdg_shell ] || fail "the window is a $shell window, not a native one"
# 640 by 480 layout pixels, which are 1280 by 960 pixels of the output.
[ "${width}x$height" = 640x480 ] || fail "a window of ${width}x$height layout pixels"
for _ in $(seq 100); do
  grep -q 'drawn at whole scale 2' Log.txt && break
  sleep 0.05
done
grep -q 'drawn at whole scale 2' Log.txt || fail "the picture is not drawn at the output's scale"

# Every pixel of the first screen as a 2 by 2 block.
input move 1 1
convert "$REFERENCES/start.png" -scale 200% scaled_reference.png
found=$(matching_screenshot scaled.png scaled_reference.png 2)
[ "$(identify -format %wx%h scaled.png)" = 1280x960 ] ||
  fail "the window covers $(identify -format %wx%h scaled.png) pixels of the output"
[ "$found" = 0 ] || fail "at scale 2, $found pixels differ from the enlarged first screen"

# A click on plus lands on plus.
# The pointer rests on the box for a moment, as a hand does, before it leaves.
input click $((x + 230)) $((y + 350)) sleep 500 move 1 1
"$render_reference" one_left.ppm 0 0 1
convert one_left.ppm -scale 200% one_left_reference.png
found=$(matching_screenshot one_left.png one_left_reference.png 2)
[ "$found" = 0 ] || fail "after a click on plus at scale 2, $found pixels differ"

input key Escape
wait_exit $pid
[ "$EXIT_CODE" = 0 ] || fail "Escape: exit code $EXIT_CODE"

# At an output scale of 1.5 the largest whole scale below it is 1: the window's buffer is of its
# own size (the compositor stretches it), not of the whole scale above.
rm -f Log.txt
SWAY_SCALE=1.5 start_sway fractional
"$program" &
pid=$!
read -r _ _ x y width height _ <<<"$(wait_window $pid)"
[ "${width}x$height" = 640x480 ] || fail "at scale 1.5: a window of ${width}x$height layout pixels"
sleep 0.5
grep -q 'drawn at whole scale 1' Log.txt || fail "at scale 1.5 the picture is not drawn at scale 1"
if grep -q 'drawn at whole scale 2' Log.txt; then fail "at scale 1.5 the picture is drawn at 2"; fi
kill $pid
wait_exit $pid
echo "native Wayland window at scale 2: all checks passed"
