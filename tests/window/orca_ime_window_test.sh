#!/usr/bin/env bash
# What a blind user hears of the input method through the real screen reader, Orca, its speech
# written down as text, with the program's own context on IBus and Anthy, keys alone: the mode as
# it changes and as the total's entry opens with the input method on, the composition as it
# grows, the selected candidate with its place as the list opens and the selection moves, a
# full-width digit that the field drops announced as not taken; and with the input method off
# the total typed digit by digit and its result, as without an input method.
# Usage: orca_ime_window_test.sh TOKINURA
# With TOKINURA_ORCA_RECORD=1 it goes through every step and lists each phrase not heard.
source "$(dirname "$0")/xvfb_lib.sh"
source "$(dirname "$0")/ime_lib.sh"
source "$(dirname "$0")/orca_lib.sh"
[ $# = 1 ] || { echo "usage: orca_ime_window_test.sh TOKINURA" >&2; exit 2; }
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
# Without IBus and Anthy it skips, but never in CI.
(require_packages ibus anthy) >/dev/null || orca_skip "no IBus with Anthy (scripts/install-deps)"
orca_as_user "$(cd "$(dirname "$0")" && pwd)/$(basename "$0")" "$program"
# Bounded as a whole: a program that stops answering the bus would hold each of its calls.
client="timeout 60 /usr/bin/python3 $ORCA_LIB_DIR/atspi_client.py"

start_a11y_session
# IBus's engines are programs of their own that need not show themselves to the screen reader.
mkdir -p "$XDG_CONFIG_HOME/mozc"
NO_AT_BRIDGE=1 start_ibus anthy
start_orca
# Off the window: Orca would speak what the pointer is over.
xdotool mousemove 1000 740
"$program" &
pid=$!
wid=$(wait_window $pid)

# What the program announces, as Orca speaks it: apart from the keys it echoes.
announcement() {
  echo "^notification $1\.?\$"
}

# The program's own words in the language of the test's locale, as the program chooses it.
locale=${LC_ALL:-${LC_MESSAGES:-${LANG:-}}}
if [[ "$locale" =~ ^ja([_.@]|$) ]]; then
  not_taken=全角の数字は入力できません total_range=1から9999999まで
else
  not_taken="full-width digits are not taken" total_range="1 to 9999999"
fi

begin_step "focus"
xdotool windowfocus --sync "$wid"
expect_spoken "the window's name" "^トキヌラ frame"
end_step

# Anthy starts in Latin mode: the entry opens saying so.
begin_step "A+K+Space"
hold_keys a k space
$client entry 全体人数 "" 0
wait_log "input method: own input context with IBus" 20 || fail "no own IBus input context"
expect_spoken "the total's prompt" "全体人数"
expect_spoken "the mode as the entry opens" "$(announcement 半角英数)"
end_step

# Ctrl+J switches Anthy between Latin and hiragana.
begin_step "input method on"
hold_keys ctrl+j
expect_spoken "the new mode" "$(announcement 全角ひらがな)"
end_step

# Each key grows the composition: k, か, かn, かんj, かんじ.
compose() {
  begin_step "typing $1"
  hold_keys "$1"
  expect_spoken "the composition" "$(announcement "$2")"
  end_step
}
compose k k
compose a か
compose n かn
compose j かんj
compose i かんじ

# Anthy converts at the first Space and lists the candidates at the second.
begin_step "converting"
hold_keys space
expect_spoken "the converted text" "$(announcement "[^ ]+")"
end_step
begin_step "the candidate list"
hold_keys space
expect_spoken "the selected candidate and its place" "$(announcement "[^ ]+ [0-9]+/[0-9]+")"
place=$(speech_since "$STEP_MARK" | grep -oE "$(announcement "[^ ]+ [0-9]+/[0-9]+")" | tail -n1 |
  grep -oE '[0-9]+/[0-9]+' || echo 0/0)
end_step
candidate_count=${place#*/} place=${place%/*}
begin_step "Down in the candidate list"
hold_keys Down
expect_spoken "the next candidate and its place" \
  "$(announcement "[^ ]+ $((place + 1))/$candidate_count")"
end_step

# Enter commits the kanji, which the number field drops; a full-width 1 is dropped and told.
begin_step "committing"
hold_keys Return
$client entry 全体人数 "" 0
end_step
begin_step "a full-width digit"
hold_keys 1
expect_spoken "the full-width digit composed" "$(announcement １)"
end_step
begin_step "committing the full-width digit"
hold_keys Return
expect_spoken "the digit not taken" "$(announcement "$not_taken")"
end_step

# Enter on the empty total: refused, the entry opens again, with the input method on.
begin_step "Enter on the empty total"
hold_keys Return
expect_spoken "the range" "$(announcement "$total_range")"
expect_spoken "the mode as the entry opens" "$(announcement 全角ひらがな)"
expect_speech "the range, then the entry and its mode" \
  "notification $total_range\..* 全体人数 entry\..* notification 全角ひらがな\."
$client entry 全体人数 "" 0
end_step

# Off again, the total typed and heard as without an input method.
begin_step "input method off"
hold_keys ctrl+j
expect_spoken "the new mode" "$(announcement 半角英数)"
end_step
type_digit 全体人数 1 1
type_digit 全体人数 0 10
type_digit 全体人数 0 100

begin_step "Enter on the total"
hold_keys Return
$client no-entry
$client value 全体人数 100
expect_speech "the result" "片チームの人数[^0-9]*0([^0-9]|\$)"
expect_not_spoken "the window's name again" "frame"
end_step

# Each announcement is heard with its own message, once: none read twice in place of another.
repeated=$(grep '^notification ' "$SPEECH_LOG" | uniq -d)
[ -z "$repeated" ] || fail "announced twice in a row: $repeated; heard: $(tr '\n' '|' <"$SPEECH_LOG")"

hold_keys Escape
wait_exit $pid 10
[ "$EXIT_CODE" = 0 ] || fail "Escape: exit code $EXIT_CODE"
finish_steps
echo "the input method through Orca: 1 passed, 0 failed"
