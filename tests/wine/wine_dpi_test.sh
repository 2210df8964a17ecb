#!/usr/bin/env bash
# tokinura.exe on a high-density desktop under Wine: the prefix's DPI set to 192, the program
# (aware of each monitor's DPI by its manifest) shows every pixel as a sharp 2 by 2 block in a
# client area of 1280 by 960, a click lands on the pixel under it, and a screen reader finds
# each object where it is shown, twice as large.
# Usage: wine_dpi_test.sh TOKINURA_EXE RENDER_REFERENCE MSAA_CLIENT
source "$(dirname "$0")/../window/xvfb_lib.sh"
source "$(dirname "$0")/wine_lib.sh"
program=$(realpath "$1") render_reference=$(realpath "$2") client=$(realpath "$3")
[ -x "$render_reference" ] || fail "$render_reference is missing: build the dev preset first"
command -v wine >/dev/null || fail "no wine: run scripts/install-deps"

# The manifest is in the .exe: the Windows versions it knows and its DPI awareness.
x86_64-w64-mingw32-objdump -p "$program" | grep -Eq '^[0-9a-f]+   Entry: ID: 0x000018,' ||
  fail "tokinura.exe has no manifest"
grep -aq 'PerMonitorV2' "$program" || fail "the manifest asks for no per-monitor DPI awareness"

XVFB_SCREEN=1920x1200x24
start_wine
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1 ||
  fail "the DPI cannot be set"
wineserver -w

wine "$program" &
wid=$(wait_wine_window)
xdotool windowfocus --sync "$wid"
find_client_area "$wid" 1280x960
# Where it lies on the screen, read before the reference frames' tool writes a log of its own.
client_line=$(grep -ao 'client area 1280x960 at -\?[0-9]*,-\?[0-9]*' Log.txt | head -n1)
grep -aq '192 dpi; 2 window pixels a pixel' Log.txt || fail "the log gives no scale of 2 at 192 dpi"
grep -aq 'desktop: 24 bits a pixel\|desktop: 32 bits a pixel' Log.txt ||
  fail "the log gives no colour depth of the desktop"

# Each pixel of the headless frame as a 2 by 2 block, exactly.
expect_scaled_screen() {
  local name=$1 total=$2 teams=$3 left=$4
  xdotool mousemove --window "$wid" $((1200 + CLIENT_X)) $((900 + CLIENT_Y))
  sleep 0.3
  capture_client "$name.png"
  "$render_reference" "$name.ppm" "$total" "$teams" "$left"
  convert "$name.ppm" -filter point -resize 200% "${name}_2x.png"
  local found
  found=$(differing_pixels "$name.png" "${name}_2x.png")
  [ "$found" = 0 ] || fail "$name: $found pixels differ from the frame of $total, $teams, $left at 2x"
}
expect_scaled_screen start 0 0 0

# The plus box at 213..245, 335..367 of the picture: a click at its middle in window pixels.
xdotool mousemove --window "$wid" $((2 * 230 + CLIENT_X)) $((2 * 350 + CLIENT_Y)) mousedown 1
sleep 0.15
xdotool mouseup 1
sleep 0.2
expect_scaled_screen one_left 0 0 1

# The count of those who left, at 250,335 of the picture and 130 by 32: on the screen at twice
# that from the client area's corner.
x=${client_line##* at } && x=${x%%,*}
y=${client_line##*,}
left_count="41|退散人数|1|$((x + 500)),$((y + 670)),260,64|64"
for _ in $(seq 50); do
  wine "$client" tree 2>/dev/null | tr -d '\r' | grep -qxF "$left_count" && break
  sleep 0.2
done
wine "$client" tree 2>/dev/null | tr -d '\r' | grep -qxF "$left_count" ||
  fail "the screen reader finds the count elsewhere: $(wine "$client" tree 2>/dev/null | tr -d '\r')"

# Closing ends the program.
xdotool key --window "$wid" Escape
for _ in $(seq $((WINE_EXIT_SECONDS * 20))); do
  xdotool search --onlyvisible --name '^トキヌラ$' >/dev/null 2>&1 || break
  sleep 0.05
done
echo "high-density desktop under Wine: 1 passed, 0 failed"
