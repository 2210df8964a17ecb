#!/usr/bin/env bash
# A real Japanese input method (IBus with Anthy) through SDL's own text input, the fallback where
# the program has no input context of its own (TOKINURA_IM=sdl), under Xvfb, with a home and a
# D-Bus session bus of the test's own: romaji become a composition in the platform's mirror, a conversion marks
# its clause, a commit reaches the typed character queue in code page 932; and in the number
# prompt of the program the composition shows at the field's cursor with the mode name in the
# corner, committed full-width digits are dropped and half-width ones taken.
# Usage: ime_window_test.sh IME_PROBE TOKINURA RENDER_REFERENCE CLOSE_WINDOW
source "$(dirname "$0")/xvfb_lib.sh"
source "$(dirname "$0")/ime_lib.sh"
probe=$1 program=$2 render_reference=$3 close_window=$4
require_packages ibus anthy
start_session
prepare_home

start_ibus anthy
export SDL_IM_MODULE=ibus TOKINURA_IM=sdl

# The mirror and the queue, read by a probe on the platform's real window.
"$probe" >probe.txt &
pid=$!
wid=$(wait_window $pid)
# Types a key and waits up to 20 s for the probe to print a line matching $2: each state is
# seen before the next key can change it, however slowly the probe runs.
key_until() {
  xdotool key "$1"
  for _ in $(seq 200); do
    grep -q "$2" probe.txt && return 0
    sleep 0.1
  done
  fail "no line $2 after the key $1: $(cat probe.txt)"
}
xdotool windowfocus --sync "$wid"
sleep 1  # the input method connects to the window's input context
xdotool key ctrl+j  # Anthy starts in Latin mode: hiragana
key_until n '^composition \[6e\] '
key_until i '^composition \[82 c9\] '
key_until h '^composition \[82 c9 68\] '
key_until o '^composition \[82 c9 82 d9\] '
key_until n '^composition \[82 c9 82 d9 6e\] '
key_until space '^composition \[93 fa 96 7b\] '
key_until Return '^queue '
"$close_window" "$wid"
wait_exit $pid
grep -q '^composition \[82 c9 82 d9\] cursor 2 clauses 0 4 converting open 1$' probe.txt ||
  fail "no composition にほ in the mirror: $(cat probe.txt)"
grep -q '^composition \[93 fa 96 7b\] cursor 0 clauses 0 4 converting 0 1 2 3 open 1$' probe.txt ||
  fail "no converted clause 日本 in the mirror: $(cat probe.txt)"
grep -q '^queue 93 fa 96 7b$' probe.txt || fail "the commit did not reach the queue: $(cat probe.txt)"
[ "$(grep -c '^queue' probe.txt)" = 1 ] || fail "the commit was taken more than once: $(cat probe.txt)"
last_mirror=$(grep '^composition' probe.txt | tail -n1)
[[ "$last_mirror" == *" open 0" ]] || fail "the input method stayed open: $last_mirror"

# The number of teams, typed through the input method.
start_focused "$program"
press_key "$wid" 2
sleep 1  # the entry enables the input method, which connects to the window again
# Anthy may keep the hiragana mode of the probe's session or start in Latin mode again.
compose_one() {
  xdotool type --delay 80 1
  sleep 0.4
  xdotool mousemove --window "$wid" 600 450
  sleep 0.2
  screenshot "$wid" composing.png
  yellow=$(count_color composing.png 300 200 32 32 '#FFFF00')
  black=$(count_color composing.png 300 200 32 32 '#000000')
}
compose_one
if [ "$yellow" = 0 ]; then
  xdotool key BackSpace ctrl+j
  sleep 0.5
  compose_one
fi
[ "$yellow" -gt 500 ] && [ "$black" -gt 20 ] ||
  fail "no composition black on yellow at the field's cursor ($yellow yellow, $black black)"
name=$(count_color composing.png 448 446 192 32 '#FFFF14')
[ "$name" -gt 100 ] || fail "no mode name in the bottom-right corner ($name pixels)"
xdotool key Return  # commits the full-width 1, which the field drops
sleep 0.3
ibus engine xkb:us::eng
sleep 0.3
xdotool type --delay 80 3
xdotool key Return
"$render_reference" entered.ppm 0 3 0
wait_screen entered.ppm  # after typing through the input method: the screen of 3 teams
press_key "$wid" Escape
wait_exit $pid
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
echo "input method on the window: 1 passed, 0 failed"
