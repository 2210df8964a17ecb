#!/usr/bin/env bash
# The program's own IBus input context on a native Wayland window with no X display: keys from
# a virtual keyboard reach Anthy through the program (Ctrl+J for hiragana); in the prompt of the
# number of teams a reading of two clauses is converted and the second clause's candidates are
# drawn by the program, each clause underlined, the converting one in red, the mode named; with
# the input method off digits type as before, and once the daemon has gone, through SDL's text
# input.
# Usage: wayland_ime_test.sh TOKINURA RENDER_REFERENCE WAYLAND_INPUT
source "$(dirname "$0")/sway_lib.sh"
source "$(dirname "$0")/../window/ime_lib.sh"
program=$1 render_reference=$2 wayland_input=$3
require_packages ibus anthy
start_session
start_sway main

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
export PATH="/usr/bin:/bin:$PATH" NO_AT_BRIDGE=1  # ibus-anthy runs on Debian's own Python
# The daemon and its clients meet at this address file, whatever the display's name.
export IBUS_ADDRESS_FILE="$work/ibus-address" XDG_SESSION_TYPE=wayland
unset XMODIFIERS
end=$((SECONDS + ENGINE_DEADLINE_S))
while [ $SECONDS -lt $end ]; do
  if [ -z "${IBUS_PID:-}" ] || ! kill -0 "$IBUS_PID" 2>/dev/null; then
    ibus-daemon --replace --panel=disable --cache=refresh >>ibus.log 2>&1 &
    IBUS_PID=$!
  fi
  ibus engine anthy >/dev/null 2>&1 || true
  [ "$(ibus engine 2>/dev/null)" = anthy ] && break
  sleep 0.2
done
[ "$(ibus engine 2>/dev/null)" = anthy ] ||
  skip_or_fail "the anthy engine did not answer within $ENGINE_DEADLINE_S s: $(cat ibus.log)"

start_program() {
  "$program" &
  pid=$!
  read -r shell _ x y _ _ _ <<<"$(wait_window $pid)"
  [ "$shell" = xdg_shell ] || fail "the window is a $shell window, not a native one"
}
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

# A digit composed through the input method, then cancelled. The 2 opens the teams' prompt, whose
# focus reaches the context before the keys after it; Anthy starts in Latin mode, Ctrl+J gives
# hiragana.
start_program
input key 2
wait_log "input method: own input context with IBus" 10 || fail "no own IBus input context"
input key ctrl+j type 1
shot_until digit.png digit_composed || fail "the digit 1 did not compose through the input method"
name=$(count_color digit.png 448 446 192 32 '#FFFF14')
[ "$name" -gt 100 ] || fail "no mode name in the bottom-right corner ($name pixels)"
input key Escape
sleep 0.3

# Two clauses, the second converting with its candidates.
first_clause=32 chars=3
input type watashihakou key space key Right key space key space
clause_end=$((300 + first_clause)) text_end=$((300 + 32 * chars))
converting_shown() { [[ "$(candidate_frame converting.png)" == *x212+${clause_end}+0 ]]; }
shot_until converting.png converting_shown || true
first_line=$(count_color converting.png 306 235 $((first_clause - 12)) 3 '#FFFFFF')
second_line=$(count_color converting.png $((clause_end + 6)) 235 $((text_end - clause_end - 12)) 3 '#FFFFFF')
gap=$(count_color converting.png $((clause_end - 6)) 235 12 3 '#FFFFFF')
[ "$first_line" = $((3 * (first_clause - 12))) ] && [ "$second_line" = $((3 * (text_end - clause_end - 12))) ] &&
  [ "$gap" = 0 ] || fail "clause underlines: $first_line and $second_line pixels, $gap in the gap"
red_second=$(count_color converting.png "$clause_end" 200 $((text_end - clause_end)) 32 '#FF0000')
red_first=$(count_color converting.png 300 200 "$first_clause" 32 '#FF0000')
[ "$red_second" -gt 1000 ] && [ "$red_first" = 0 ] ||
  fail "the converting clause is not the second in red ($red_first, $red_second red pixels)"
frame=$(candidate_frame converting.png)
[[ "$frame" == *x212+${clause_end}+0 ]] || fail "candidate box frame $frame, not 5 rows at x $clause_end"
row3=$(count_color converting.png $((clause_end + 10)) $((258 + 64)) 200 32 '#FF0000')
rows=$(count_color converting.png $((clause_end + 10)) 258 200 64 '#FF0000')
[ "$row3" -gt 50 ] && [ "$rows" = 0 ] ||
  fail "selected candidate not on the third row ($rows red above, $row3 on it)"

# Enter commits the full-width text, which the number field drops; with the input method off
# a digit types as before.
input key Return
sleep 0.3
ibus engine xkb:us::eng || true
[ "$(ibus engine)" = xkb:us::eng ] || fail "the input method was not switched off"
sleep 0.3
input type 3 key Return
sleep 0.3
input move 1 1
"$render_reference" entered.ppm 0 3 0
[ "$(matching_screenshot entered.png entered.ppm)" = 0 ] ||
  fail "after typing through the input method the screen is not that of 3 teams"
# The daemon goes away: the next entry takes typed digits through SDL's own text input.
kill "$IBUS_PID"
wait_log 'went away' 10 || fail "the program did not notice that ibus-daemon went away"
input key 2
# Typed only once the prompt shows, as a user types: keys before it count as no entry's.
wait_screen_leaves prompt.png entered.ppm || fail "the teams' prompt did not open after ibus-daemon went away"
input type 4 key Return
sleep 0.3
input move 1 1
"$render_reference" fallback.ppm 0 4 0
[ "$(matching_screenshot fallback.png fallback.ppm)" = 0 ] ||
  fail "after ibus-daemon went away typed digits did not reach the field"
input key Escape
wait_exit $pid
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
echo "IBus with Anthy on the native Wayland window: all checks passed"
