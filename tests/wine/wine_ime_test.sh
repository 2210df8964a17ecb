#!/usr/bin/env bash
# A composition through a real Japanese input method under Wine: IBus's XIM server with Anthy,
# a Japanese locale; Wine turns it into IMM32 messages. In the number prompt the program draws
# the composition itself, black on yellow at the field's cursor; committed full-width digits
# are dropped and half-width ones taken.
# Usage: wine_ime_test.sh TOKINURA_EXE RENDER_REFERENCE
source "$(dirname "$0")/../window/xvfb_lib.sh"
source "$(dirname "$0")/wine_lib.sh"
program=$(realpath "$1") render_reference=$(realpath "$2")
[ -x "$render_reference" ] || fail "$render_reference is missing: build the dev preset first"
start_wine_with_japanese_input_method

count_color() {
  local image=$1 x=$2 y=$3 w=$4 h=$5 color=$6
  convert "$image" -crop "${w}x${h}+${x}+${y}" +repage -fill black +opaque "$color" \
    -fill white -opaque "$color" -format '%[fx:round(mean*w*h)]' info:
}

# Notepad, which takes the focus below, opens small in the corner, clear of the program.
printf '%s\r\n' 'REGEDIT4' '[HKEY_CURRENT_USER\Software\Microsoft\Notepad]' \
  '"iWindowPosX"=dword:00000000' '"iWindowPosY"=dword:00000000' \
  '"iWindowPosDX"=dword:00000078' '"iWindowPosDY"=dword:00000064' >notepad.reg
wine regedit /S notepad.reg >/dev/null 2>&1 || fail "the registry cannot be set"
start_wine_program "$program"
open_entry hold_keys 2
sleep 1  # the entry enables the input method for the window
# Types a 1 and waits up to 20 s for its composition, black on yellow at the field's cursor.
compose_one() {
  xdotool windowfocus --sync "$wid"
  xdotool type --delay 80 1
  pointer_to 600 450
  local end=$((SECONDS + 20))
  while :; do
    capture_client composing.png
    yellow=$(count_color composing.png 300 200 32 32 '#FFFF00')
    black=$(count_color composing.png 300 200 32 32 '#000000')
    [ "$yellow" -gt 500 ] && [ "$black" -gt 20 ] && return 0
    [ "$SECONDS" -lt "$end" ] || return 0
    sleep 0.05
  done
}
xdotool key ctrl+j  # Anthy starts in Latin mode: hiragana
sleep 0.5
compose_one
[ "$yellow" -gt 500 ] && [ "$black" -gt 20 ] ||
  fail "no composition black on yellow at the field's cursor ($yellow yellow, $black black)"

# Another program of the prefix takes the focus while the composition is open (Wine ignores an
# X focus change during a composition), and a click brings the program back. The restore step
# gives the kept composition back to the input method, which reports it again.
wine notepad &
for _ in $(seq 400); do
  other=$(xdotool search --onlyvisible --class notepad 2>/dev/null | head -n1 || true)
  [ -n "$other" ] && break
  sleep 0.05
done
[ -n "$other" ] || fail "no other window to take the focus"
sleep 1
xdotool windowfocus --sync "$other"
sleep 0.5
pointer_to 600 450
xdotool click 1
end=$((SECONDS + 20))
while :; do
  capture_client restored.png
  yellow=$(count_color restored.png 300 200 32 32 '#FFFF00')
  grep -aq 'composition is given back' Log.txt && [ "$yellow" -gt 500 ] && break
  [ "$SECONDS" -lt "$end" ] || break
  sleep 0.05
done
grep -aq 'the composition is kept' Log.txt || fail "the window did not go to the background"
grep -aq 'composition is given back' Log.txt || fail "no composition was given back"
[ "$yellow" -gt 500 ] || fail "the composition did not come back after the window was active again"
xdotool key Return  # commits the full-width 1, which the field drops
sleep 0.3
"${ibus_env[@]}" ibus engine xkb:us::eng
sleep 0.3
type_and_enter 3
expect_screen entered 0 3 0
hold_keys Escape
wait_exit $pid "$WINE_EXIT_SECONDS"
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
echo "input method under Wine: 1 passed, 0 failed"
