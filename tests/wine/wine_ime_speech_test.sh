#!/usr/bin/env bash
# What a screen reader's client hears of a real Japanese input method under Wine while the
# number prompt is open: IBus's XIM server with Anthy under a Japanese locale, which Wine turns
# into IMM32 messages, and a client of Active Accessibility listening to the window's alerts.
# It hears the input mode with the first composition of each entry (Wine opens the input
# context only once the input method composes, and the overlay shows the mode as it is), the
# composition as it grows and as it is converted, and the dropped full-width digit, each once.
# Wine's IMM32 passes no candidate list, so no candidate with its place is heard here: that
# part is read from data laid out as Windows lays it out (imm_translation_test,
# accessible_screen_test).
# Then, with NVDA's helper in the program's process (a stand-in of that name that a global hook
# loads, as NVDA's own is loaded), the input method is left to the screen reader: only the
# program's own messages are heard, the dropped digit and a refused number.
# Usage: wine_ime_speech_test.sh TOKINURA_EXE MSAA_CLIENT RENDER_REFERENCE HELPER_DLL
source "$(dirname "$0")/../window/xvfb_lib.sh"
source "$(dirname "$0")/wine_lib.sh"
program=$(realpath "$1") client=$(realpath "$2") render_reference=$(realpath "$3")
helper=$(realpath "$4")
[ -x "$render_reference" ] || fail "$render_reference is missing: build the dev preset first"
start_wine_with_japanese_input_method

start_wine_program "$program"
heard=heard.txt
start_listener "$client" "$heard" 280

# Waits up to 30 s for the alert (role 8) after the ones read so far from $heard and puts its
# message in $alert: each key waits for what it makes, so that no two compositions fall into one
# frame.
alerts_read=0
next_alert() {
  local end=$((SECONDS + 30)) lines
  while :; do
    lines=$(tr -d '\r' <"$heard" | sed -n 's/^alert 8 //p')
    if [ "$(wc -l <<<"$lines")" -gt "$alerts_read" ] && [ -n "$lines" ]; then
      alerts_read=$((alerts_read + 1))
      alert=$(sed -n "${alerts_read}p" <<<"$lines")
      return 0
    fi
    [ "$SECONDS" -lt "$end" ] || fail "alert $((alerts_read + 1)) not heard within 30 s: $(cat "$heard")"
    sleep 0.1
  done
}
# Sends the keys $1 and expects the next alert to say $2.
expect_alert() {
  xdotool windowfocus --sync "$wid"
  xdotool key "$1"
  next_alert
  [ "$alert" = "$2" ] || fail "after $1: heard '$alert', not '$2'"
}
# Waits up to 30 s for the open entry's focus event, told once the entry has switched the input
# method on for the window; the count of such events before is $1.
wait_entry_focus() {
  local end=$((SECONDS + 30))
  until [ "$(tr -d '\r' <"$heard" | grep -c '^focus 11$')" -gt "$1" ]; do
    [ "$SECONDS" -lt "$end" ] || fail "no focus on the entry within 30 s: $(cat "$heard")"
    sleep 0.1
  done
}

open_entry hold_keys 2
wait_entry_focus 0
# Anthy starts in Latin mode; Wine learns that the input method is on from its first
# composition, and the mode comes with it, in one announcement.
xdotool windowfocus --sync "$wid"
xdotool key ctrl+j
expect_alert k "全角ひらがな k"
expect_alert a "か"
expect_alert n "かn"
expect_alert n "かん"
# Converted: Wine shows each candidate chosen as the composition itself.
xdotool key space
next_alert
converted=$alert
case $converted in "" | かん | *[a-z]*) fail "Space: heard '$converted', not the converted composition" ;; esac
xdotool key space
next_alert
[ -n "$alert" ] && [ "$alert" != "$converted" ] || fail "Space again: heard '$alert' after '$converted'"
xdotool key Return  # committed, and dropped by the numeric field: nothing to say of it
expect_alert 1 "１"
expect_alert Return "全角の数字は入力できません"
# Ends the entry with a digit made half-width (F10) and committed.
expect_alert 3 "３"
expect_alert F10 "3"
xdotool key Return Return
expect_screen hiragana_teams 0 3 0

# The next entry tells the mode afresh, with its first composition.
open_entry hold_keys 2
wait_entry_focus 1
expect_alert 4 "全角ひらがな ４"
expect_alert F10 "4"
xdotool key Return Return
expect_screen idle_two 0 4 0
# Anthy back in Latin mode: left in hiragana it would compose the next program's first keys,
# before that program has a field.
xdotool key ctrl+j
hold_keys Escape
wait_exit $pid "$WINE_EXIT_SECONDS"
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
kill "$listener" 2>/dev/null || true
said=$(tr -d '\r' <"$heard" | sed -n 's/^alert 8 //p' | tr '\n' '|')
echo "heard: $said"
[ "$(tr -d '\r' <"$heard" | grep -c '^alert')" = "$alerts_read" ] || fail "more was said: $said"

# With NVDA's helper loaded: the program asks as an entry opens, and then says nothing of the
# mode or the composition; the first alert is its own message.
wine "$program" &
pid=$!
wid=$(wait_wine_window)
find_client_area "$wid"
find_program_process "$program"
if grep -qi 'nvdaHelperRemote' "/proc/$exe_pid/maps"; then fail "the helper is loaded before the hook"; fi
wine "$client" hook "$(winepath -w "$helper")" 280 >hook.txt 2>&1 &
end=$((SECONDS + 30))
until grep -qi 'nvdaHelperRemote' "/proc/$exe_pid/maps"; do
  [ "$SECONDS" -lt "$end" ] || fail "the hook did not load the helper into the program: $(cat hook.txt)"
  sleep 0.1
done
xdotool windowfocus --sync "$wid"
expect_screen start 0 0 0
heard=heard_with_helper.txt alerts_read=0
start_listener "$client" "$heard" 200
open_entry hold_keys 2
wait_entry_focus 0
xdotool windowfocus --sync "$wid"
xdotool key ctrl+j 1
expect_alert Return "全角の数字は入力できません"
# A 1 composed, made half-width and committed, is refused: told at once after the digit, with
# nothing of its composition between.
xdotool key 1 F10 Return
expect_alert Return "1は範囲外です。2から99まで"
xdotool key 3 F10 Return Return
expect_screen hiragana_teams 0 3 0
xdotool key ctrl+j
hold_keys Escape
wait_exit $pid "$WINE_EXIT_SECONDS"
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
echo "heard with the helper: $(tr -d '\r' <"$heard" | sed -n 's/^alert 8 //p' | tr '\n' '|')"
echo "input method read aloud under Wine, and left to NVDA's helper: 1 passed, 0 failed"