#!/usr/bin/env bash
# The idle screen's keys under Wine with a real Japanese input method left on: IBus's XIM
# server with Anthy, left in hiragana by an entry. No field is open, so the input method has
# no say: holding 2, or A, K and Space, opens the entry as it does with the input method off.
# Usage: wine_ime_idle_keys_test.sh TOKINURA_EXE RENDER_REFERENCE
source "$(dirname "$0")/../window/xvfb_lib.sh"
source "$(dirname "$0")/wine_lib.sh"
program=$(realpath "$1") render_reference=$(realpath "$2")
[ -x "$render_reference" ] || fail "$render_reference is missing: build the dev preset first"
start_wine_with_japanese_input_method

start_wine_program "$program"

# Ends the open entry with a value typed in hiragana: a digit composes full-width, F10 makes it
# half-width, Enter commits it and Enter again ends the entry. The input method stays on.
enter_in_hiragana() {
  sleep 1  # the entry enables the input method for the window
  xdotool windowfocus --sync "$wid"
  xdotool type --delay 80 "$1"
  sleep 0.3
  xdotool key F10
  sleep 0.3
  xdotool key Return
  sleep 0.3
  xdotool key Return
  sleep 0.5
}

open_entry hold_keys 2
sleep 1
xdotool windowfocus --sync "$wid"
xdotool key ctrl+j  # Anthy starts in Latin mode: hiragana
sleep 0.5
enter_in_hiragana 3
expect_screen hiragana_teams 0 3 0
# The idle screen's keys, the input method still in hiragana.
open_entry hold_keys 2
enter_in_hiragana 4
expect_screen idle_two 0 4 0
open_entry hold_keys a k space
enter_in_hiragana 8
expect_screen idle_a_k_space 8 4 0
"${ibus_env[@]}" ibus engine xkb:us::eng
sleep 0.3
hold_keys Escape
wait_exit $pid "$WINE_EXIT_SECONDS"
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
echo "idle keys with the input method on under Wine: 1 passed, 0 failed"
