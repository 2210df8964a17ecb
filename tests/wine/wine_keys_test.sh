#!/usr/bin/env bash
# tokinura.exe under Wine: keys tapped faster than a frame after a click, Shift that travels
# with its key, and control keys by the character of a Dvorak layout.
# Usage: wine_keys_test.sh TOKINURA_EXE RENDER_REFERENCE
source "$(dirname "$0")/../window/xvfb_lib.sh"
source "$(dirname "$0")/wine_lib.sh"
program=$(realpath "$1") render_reference=$(realpath "$2")
[ -x "$render_reference" ] || fail "$render_reference is missing: build the dev preset first"
command -v wine >/dev/null || fail "no wine: run scripts/install-deps"
start_wine

tap() {
  xdotool key --delay 0 "$@"
}

start_wine_program "$program"
pointer_to 600 450
xdotool click 1
sleep 0.3

# After a click, A, K and Space tapped together open the total; a tapped 2 the teams.
open_entry tap a k space
type_and_enter 137
expect_screen tapped_total 137 0 0
open_entry tap 2
type_and_enter 4
expect_screen tapped_teams 137 4 0

# Shift pressed and released around Left within a frame selects: Ctrl+C copies the 4.
open_entry tap a k space
xdotool type --delay 60 1234
sleep 0.2
xdotool keydown Shift_L key --delay 0 Left keyup Shift_L
sleep 0.3
xdotool key ctrl+c
copied="" end=$((SECONDS + 20))
while [ -z "$copied" ] && [ "$SECONDS" -lt "$end" ]; do
  copied=$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)
  [ -n "$copied" ] || sleep 0.05
done
[ "$copied" = 4 ] || fail "Shift around Left: the X clipboard holds '$copied', not 4"
xdotool key Return
expect_screen shift_keys 1234 4 0

# Totals ending in 2 typed at machine speed, Escape and Enter right after them: the 2 and the
# Escape went into the field; no teams' entry opens and the program goes on.
for total in 12 1002; do
  open_entry tap a k space
  # shellcheck disable=SC2046  # one key a digit
  xdotool key --delay 0 $(sed 's/./& /g' <<<"$total") Escape Return
  expect_screen "typed_total_$total" "$total" 4 0
done

# A tapped Escape ends the program with 0.
tap Escape
wait_exit $pid "$WINE_EXIT_SECONDS"
[ "$EXIT_CODE" = 0 ] || fail "tapped Escape: exit code $EXIT_CODE"

# Dvorak: Ctrl+C and Ctrl+V are the keys that the layout marks C and V (the US I and period).
# Wine gives these keys the scan codes of the US C and V, so this shows that the control
# characters of WM_CHAR arrive, not that the key's position is passed over.
wineserver -k 2>/dev/null || true
wineserver -w
setxkbmap -layout us -variant dvorak
start_wine_program "$program"
pointer_to 600 450
xdotool click 1
sleep 0.3
open_entry hold_keys a k space
xdotool type --delay 60 56
sleep 0.2
xdotool key shift+Home
sleep 0.2
xdotool key ctrl+c
copied="" end=$((SECONDS + 20))
while [ -z "$copied" ] && [ "$SECONDS" -lt "$end" ]; do
  copied=$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)
  [ -n "$copied" ] || sleep 0.05
done
[ "$copied" = 56 ] || fail "Dvorak Ctrl+C: the X clipboard holds '$copied', not 56"
capture_client selected.png
xdotool key End
wait_change selected.png "cursor at the end"
capture_client before_paste.png
xdotool key ctrl+v
wait_change before_paste.png "pasted digits"
xdotool key Return
expect_screen dvorak_paste 5656 0 0
hold_keys Escape
wait_exit $pid "$WINE_EXIT_SECONDS"
setxkbmap -layout us

echo "keys of tokinura.exe under Wine: 1 passed, 0 failed"
