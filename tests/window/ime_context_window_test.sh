#!/usr/bin/env bash
# The program's own input context with a real input method framework under Xvfb: in the prompt
# of the number of teams a reading of two clauses is converted, the focus moved to the second
# clause and its candidates stepped through and paged; screenshots show each clause underlined,
# the clause being converted in red, the program's own candidate box with the selected
# candidate on the expected row and page, and the mode name. A digit composed and cancelled and
# the full-width commit never reach the field; with the input method off, digits type as before.
# Runs as an ordinary user (Mozc refuses root): as root it runs itself again as
# $TOKINURA_TEST_USER, by default nobody, with a home, session bus and profile of its own.
# Usage: ime_context_window_test.sh ibus|fcitx anthy|mozc IME_PROBE TOKINURA RENDER_REFERENCE
#        CLOSE_WINDOW
framework=$1 engine=$2 probe=$3 program=$4 render_reference=$5 close_window=$6
source "$(dirname "$0")/xvfb_lib.sh"
source "$(dirname "$0")/ime_lib.sh"
start_ime_session "$framework" "$engine" "$0" "$@"

if [ "$framework" = ibus ]; then
  start_ibus "$engine"
  # A known mode, set through the property, as any client of the daemon's engine may.
  "$probe" InputMode.Hiragana >probe.txt &
  pid=$!
  wid=$(wait_window $pid)
  xdotool windowfocus --sync "$wid"
  for _ in $(seq 600); do grep -q 'mode set' probe.txt && break; sleep 0.05; done
  grep -q 'mode set' probe.txt || fail "the probe's input context never got the focus"
  sleep 0.3
  grep -q 'input method: own input context with IBus' Log.txt || fail "no own IBus input context"
  "$close_window" "$wid"
  wait_exit $pid
  input_method_off() { ibus engine xkb:us::eng; }
else
  start_fcitx "$engine"
  input_method_off() { fcitx5-remote -c; }
fi

start_focused "$program"
press_key "$wid" 2
sleep 0.5
wait_log "input method: own input context with" 10 || fail "no own input context"
if [ "$framework" = fcitx ]; then
  fcitx_input_method_on
  sleep 0.3
fi

# A digit composed and cancelled never reaches the field.
xdotool type --delay 60 1
sleep 0.3
shot digit.png
[ "$(count_color digit.png 300 200 32 32 '#FFFF00')" -gt 300 ] ||
  fail "the digit 1 did not compose through the input method"
name=$(count_color digit.png 448 446 192 32 '#FFFF14')
[ "$name" -gt 100 ] || fail "no mode name in the bottom-right corner ($name pixels)"
xdotool key Escape
sleep 0.2
[ "$engine" = anthy ] || xdotool key Escape  # Mozc's first Escape leaves its suggestions
sleep 0.3

# Two clauses; the width of the first and what the second converts to, as each engine does.
if [ "$engine" = anthy ]; then
  # Anthy leaves Page Down to the panel: three more conversions reach the sixth of eleven.
  reading=watashihakou first_clause=32 chars=3 next_page=(space space space) after_page_rows=5
  selected_row=1
else
  # Mozc's Page Down goes from its first page of nine to the tenth of fourteen: the program's
  # page of the sixth to the tenth, the rows of Mozc's first page kept.
  reading=watashihanihongodesu first_clause=64 chars=8 next_page=(Next) after_page_rows=5
  selected_row=5
fi
xdotool type --delay 60 "$reading"
sleep 0.3
xdotool key space
sleep 0.3
xdotool key Right
sleep 0.3
xdotool key space
sleep 0.3
xdotool key space
sleep 0.3
shot converting.png

# Clause underlines: white, from 6 pixels into each clause to 6 pixels before its end, 3 rows
# from y 235; between the clauses nothing.
clause_end=$((300 + first_clause)) text_end=$((300 + 32 * chars))
first_line=$(count_color converting.png 306 235 $((first_clause - 12)) 3 '#FFFFFF')
second_line=$(count_color converting.png $((clause_end + 6)) 235 $((text_end - clause_end - 12)) 3 '#FFFFFF')
gap=$(count_color converting.png $((clause_end - 6)) 235 12 3 '#FFFFFF')
[ "$first_line" = $((3 * (first_clause - 12))) ] && [ "$second_line" = $((3 * (text_end - clause_end - 12))) ] &&
  [ "$gap" = 0 ] || fail "clause underlines: $first_line and $second_line pixels, $gap in the gap"
red_second=$(count_color converting.png "$clause_end" 200 $((text_end - clause_end)) 32 '#FF0000')
red_first=$(count_color converting.png 300 200 "$first_clause" 32 '#FF0000')
[ "$red_second" -gt 1000 ] && [ "$red_first" = 0 ] ||
  fail "the converting clause is not the second in red ($red_first, $red_second red pixels)"

# The candidate box: at the second clause, 248 down, five rows and the counter; the third
# candidate selected, in red on the third row.
frame=$(candidate_frame converting.png)
[[ "$frame" == *x212+${clause_end}+0 ]] || fail "candidate box frame $frame, not 5 rows at x $clause_end"
row3=$(count_color converting.png $((clause_end + 10)) $((258 + 64)) 200 32 '#FF0000')
rows=$(count_color converting.png $((clause_end + 10)) 258 200 64 '#FF0000')
white=$(count_color converting.png $((clause_end + 10)) 258 200 160 '#FFFFFF')
[ "$row3" -gt 50 ] && [ "$rows" = 0 ] && [ "$white" -gt 200 ] ||
  fail "selected candidate not on the third row ($rows red above, $row3 on it, $white white)"

# The next page: the selected candidate on its row of the program's next page of five.
for key in "${next_page[@]}"; do
  xdotool key "$key"
  sleep 0.3
done
shot paged.png
frame=$(candidate_frame paged.png)
height=$((32 * (after_page_rows + 1) + 20))
[[ "$frame" == *x${height}+${clause_end}+0 ]] || fail "on the next page the candidate box frame is $frame"
selected=$(count_color paged.png $((clause_end + 10)) $((258 + 32 * (selected_row - 1))) 200 32 '#FF0000')
[ "$selected" -gt 50 ] || fail "on the next page row $selected_row is not the selected candidate"

# Enter commits the full-width text, which the number field drops.
xdotool key Return
sleep 0.3
shot committed.png
[ "$(count_color committed.png 300 200 300 32 '#FFFF00')" = 0 ] || fail "the composition stayed"
input_method_off
sleep 0.3
xdotool type --delay 60 3
xdotool key Return
sleep 0.3
shot entered.png
"$render_reference" entered.ppm 0 3 0
[ "$(differing_pixels entered.png entered.ppm)" = 0 ] ||
  fail "after typing through the input method the screen is not that of 3 teams"
# An entry ended with the input method composing in hiragana, which stays on: the idle
# screen's keys are the physical keys, and 2 opens the entry all the same.
if [ "$framework" = ibus ] && [ "$engine" = anthy ]; then
  press_key "$wid" 2
  sleep 0.5
  for _ in $(seq 50); do  # answers 1 at times, yet switches
    ibus engine anthy >/dev/null 2>&1 || true
    [ "$(ibus engine 2>/dev/null)" = anthy ] && break
    sleep 0.1
  done
  sleep 0.3
  xdotool type --delay 60 5
  sleep 0.3
  shot five.png
  [ "$(count_color five.png 300 200 32 32 '#FFFF00')" -gt 300 ] || fail "5 did not compose"
  xdotool key F10  # half-width
  sleep 0.2
  xdotool key Return  # commits
  sleep 0.2
  xdotool key Return  # ends the entry
  sleep 0.5
  [ "$(ibus engine)" = anthy ] || fail "the input method went off with the entry"
  press_key "$wid" 2
  sleep 0.5
  input_method_off
  sleep 0.3
  xdotool type --delay 60 6
  xdotool key Return
  sleep 0.3
  shot idle_keys.png
  "$render_reference" idle_keys.ppm 0 6 0
  [ "$(differing_pixels idle_keys.png idle_keys.ppm)" = 0 ] ||
    fail "with the input method on, the idle screen's 2 did not open the teams' entry"
fi
# The framework goes away: the next entry takes typed digits through SDL's own text input.
# Ended by its pid: other tests may run daemons of their own as the same user.
if [ "$framework" = ibus ]; then daemon=ibus-daemon; else daemon=fcitx5; fi
kill "${IBUS_PID:-$FCITX_PID}"
sleep 0.5
grep -q 'went away' Log.txt || fail "the program did not notice that $daemon went away"
press_key "$wid" 2
sleep 0.3
xdotool type --delay 60 4
xdotool key Return
sleep 0.3
shot fallback.png
"$render_reference" fallback.ppm 0 4 0
[ "$(differing_pixels fallback.png fallback.ppm)" = 0 ] ||
  fail "after $daemon went away typed digits did not reach the field"
press_key "$wid" Escape
wait_exit $pid
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
echo "$framework with $engine on the program's own input context: 1 passed, 0 failed"
