#!/usr/bin/env bash
# What a screen reader's client hears of the real window beyond its objects: each label names
# its value, an edit of the entry is told as the characters it changed, the window and the entry
# describe themselves in the user's language, a refused number is announced once with its range,
# and the window's keys reach a keystroke listener first, which may keep them from the program.
# Usage: screen_reader_window_test.sh TOKINURA RENDER_REFERENCE
source "$(dirname "$0")/xvfb_lib.sh"
program=$1 render_reference=$2
client="/usr/bin/python3 $(cd "$(dirname "$0")" && pwd)/atspi_client.py"

skip() {
  if [ -n "${CI:-}" ]; then fail "$* (CI never skips a test whose packages are installed)"; fi
  echo "SKIP: $*"
  exit 77
}
[ -x "$A11Y_LAUNCHER" ] || skip "no accessibility bus (at-spi2-core)"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || skip "no python3-pyatspi"

start_session
start_a11y_bus
switch_accessibility true

# A listener in the background, printing into $work/$1.txt; returns once it listens.
listen() {
  local name=$1
  shift
  $client "$@" >"$work/$name.txt" &
  LISTENER=$!
  for _ in $(seq 200); do
    grep -q listening "$work/$name.txt" && return
    sleep 0.05
  done
  fail "the listener $name did not start"
}

# Waits up to 10 s for a line $2 in the listener's output $1.
heard() {
  for _ in $(seq 200); do
    grep -qxF -- "$2" "$work/$1.txt" && return
    sleep 0.05
  done
  fail "not heard: \"$2\"; heard: $(tr '\n' '|' <"$work/$1.txt")"
}

start_program() {
  env "$@" "$program" &
  pid=$!
  wid=$(wait_window $pid)
  xdotool windowfocus --sync "$wid"
  read -r x y _ _ < <(window_geometry "$wid")
  $client tree "$x" "$y" 1
}

end_program() {
  press_key "$wid" Escape
  wait_exit $pid
  [ "$EXIT_CODE" = 0 ] || fail "Escape: exit code $EXIT_CODE"
}

# The same words in both languages where they name what is on the screen; the rest in the
# user's language.
for language in C ja_JP.UTF-8; do
  if [ "$language" = C ]; then
    window_words=(A K Space 2 plus minus Escape) range="2 to 99"
    refused="1 is out of range: 2 to 99"
  else
    window_words=(A K スペース 2 プラス マイナス Escape) range="2から99まで"
    refused="1は範囲外です。2から99まで"
  fi
  start_program LANG="$language" LC_ALL= LC_MESSAGES=
  $client relations
  $client describes "${window_words[@]}"

  # The teams' entry: its range, then 1 refused and announced once before it asks again.
  listen events-$language listen 60
  press_key "$wid" 2
  $client entry チーム数 "" 0
  $client entry-describes "$range"
  xdotool type --delay 40 1
  $client entry チーム数 1 1
  xdotool key Return
  heard events-$language "announce $refused"
  $client entry チーム数 "" 0
  $client entry-describes "$range"
  xdotool type --delay 40 3
  $client entry チーム数 3 1
  xdotool key Return
  $client no-entry
  $client value チーム数 3
  $client focused 片チームの人数
  kill $LISTENER 2>/dev/null || true
  [ "$(grep -c '^announce ' "$work/events-$language.txt")" = 1 ] ||
    fail "announced more than once: $(tr '\n' '|' <"$work/events-$language.txt")"
  end_program
done

# An edit is told as what it changed: Backspace after 100 deletes "0" at offset 2.
start_program
listen text listen 60
hold() {
  xdotool keydown "$@"
  sleep 0.1
  xdotool keyup "$@"
}
hold a k space
$client entry 全体人数 "" 0
# A digit at a time, each once the last is in the field: two digits in one frame are one edit.
xdotool type 1
$client entry 全体人数 1 1
xdotool type 0
$client entry 全体人数 10 2
xdotool type 0
$client entry 全体人数 100 3
xdotool key BackSpace
$client entry 全体人数 10 2
heard text "delete 2 0"
kill $LISTENER 2>/dev/null || true
expected_text=$'insert 0 1\ninsert 1 0\ninsert 2 0\ndelete 2 0'
[ "$(grep -E '^(insert|delete) ' "$work/text.txt")" = "$expected_text" ] ||
  fail "text changes: $(tr '\n' '|' <"$work/text.txt")"
xdotool key Return
$client no-entry
$client value 全体人数 10

# The keys go to a screen reader's keystroke listener first: the keypad's plus, which it
# consumes, does nothing in the program; the main keyboard's, which it leaves, counts.
listen keys keys 60 +
# The program hears of the listener from the registry.
for _ in $(seq 200); do
  grep -q "keys go to a screen reader first" Log.txt && break
  sleep 0.05
done
grep -q "keys go to a screen reader first" Log.txt || fail "the program did not hear of the listener"
press_key "$wid" KP_Add
heard keys "press +"
heard keys "release +"
press_key "$wid" equal
heard keys "press ="
press_key "$wid" Left
heard keys "press Left"
$client value 退散人数 1
expect_screen screen_reader_keys 10 0 1
# A listener that stops answering holds a key only for a moment: it goes on to the program.
kill -STOP $LISTENER
press_key "$wid" equal
$client value 退散人数 2
kill -CONT $LISTENER
kill $LISTENER 2>/dev/null || true
end_program
echo PASS
