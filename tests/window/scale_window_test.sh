#!/usr/bin/env bash
# The enlarged window of a high-density desktop on a screen too small for the desktop's scale:
# the largest whole scale at which the window fits is taken, and a scale that is not a whole
# number counts as 1.
# Usage: scale_window_test.sh TOKINURA
source "$(dirname "$0")/xvfb_lib.sh"
program=$1
XVFB_SCREEN=1280x1024x24 start_session

# Each row: the desktop's setting, then the window's place and size on a 1280 by 1024 screen.
cases=(
  "GDK_SCALE=3|0 32 1280 960"
  "Xft.dpi: 288|0 32 1280 960"
  "GDK_SCALE=1000|0 32 1280 960"
  "GDK_SCALE=2|0 32 1280 960"
  "GDK_SCALE=99999999999|320 272 640 480"
  "GDK_SCALE=0|320 272 640 480"
  "GDK_SCALE=-1|320 272 640 480"
  "GDK_SCALE=abc|320 272 640 480"
  "GDK_SCALE=2.5|320 272 640 480"
)
for row in "${cases[@]}"; do
  setting=${row%%|*} expected=${row#*|}
  environment=()
  case $setting in
    Xft.*) echo "$setting" | xrdb -merge ;;
    *) environment=("$setting") ;;
  esac
  env "${environment[@]}" "$program" &
  pid=$!
  wid=$(wait_window $pid)
  sleep 0.2
  found=$(window_geometry "$wid")
  [ "$found" = "$expected" ] || fail "$setting: window at $found, not $expected"
  if [ "$setting" = GDK_SCALE=3 ]; then
    # Every pixel of the first screen as a 2 by 2 block.
    xdotool mousemove 0 0
    convert "$REFERENCES/start.png" -scale 200% scaled_reference.png
    wait_screen scaled_reference.png
  fi
  kill $pid
  wait_exit $pid
  xrdb -remove
done

# A panel along the bottom leaves a work area of 1280 by 900: scale 2 no longer fits, and the
# window stands in the middle of that area.
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA 0,0,1280,900
GDK_SCALE=2 "$program" &
pid=$!
wid=$(wait_window $pid)
found=$(window_geometry "$wid")
[ "$found" = "320 210 640 480" ] || fail "in a work area of 1280 by 900 the window is at $found"
kill $pid
wait_exit $pid
xprop -root -remove _NET_WORKAREA

# Under a window manager the window and its frame lie inside the screen, at a whole scale.
start_window_manager
for setting in GDK_SCALE=3 GDK_SCALE=2; do
  env "$setting" "$program" &
  pid=$!
  wid=$(wait_window $pid)
  sleep 0.3
  read -r x y w h <<<"$(window_geometry "$(frame_of "$wid")")"
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1280 ] && [ $((y + h)) -le 1024 ] ||
    fail "$setting: the framed window ${w}x$h at $x,$y leaves the 1280 by 1024 screen"
  read -r _ _ w h <<<"$(window_geometry "$wid")"
  [ $((w * 3)) = $((h * 4)) ] && [ $((w % 640)) = 0 ] || fail "$setting: a window of ${w}x$h"
  kill $pid
  wait_exit $pid
done
echo "scaled window: all checks passed"
