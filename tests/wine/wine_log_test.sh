#!/usr/bin/env bash
# Log.txt of tokinura.exe under Wine: a log of the program's own is made anew; a Log.txt of the
# user's, a read-only one or a folder of the name stays as it is, the log goes to the program's
# folder in the local application data, and the standard error says where and why, one line each,
# in Japanese under a Japanese locale. A second copy says why it does not start.
# Usage: wine_log_test.sh TOKINURA_EXE
source "$(dirname "$0")/../window/xvfb_lib.sh"
source "$(dirname "$0")/wine_lib.sh"
program=$(realpath "$1")
command -v wine >/dev/null || fail "no wine: run scripts/install-deps"
# A Japanese locale of the test's own, for Wine's user interface language.
locales=$(mktemp -d)
CLEAN_UP=$locales
localedef -i ja_JP -f UTF-8 "$locales/ja_JP.UTF-8" 2>/dev/null || true
[ -d "$locales/ja_JP.UTF-8" ] || fail "the Japanese locale cannot be built"
start_wine
wineserver -p
first_line=$'0:tokinura log\r'

# run_case FOLDER [ENV...]: runs the program in FOLDER until its window shows, then ends it with
# Escape; its standard error goes into FOLDER.stderr.
run_case() {
  local folder=$1
  shift
  (cd "$folder" && exec env "$@" wine "$program" 2>"../$folder.stderr") &
  local pid=$!
  wid=$(wait_wine_window)
  hold_keys Escape
  wait_exit $pid "$WINE_EXIT_SECONDS"
  [ "$EXIT_CODE" = 0 ] || fail "$folder: the program ended with $EXIT_CODE"
}

# Every line on the standard error is a whole message: no line break inside one.
whole_lines() {
  local stray
  stray=$(tr -d '\r' <"$1" | grep -v '^tokinura: ' || true)
  [ -z "$stray" ] || fail "$1: a message broken over lines: $(cat "$1")"
}

state_log() { find "$WINEPREFIX/drive_c/users" -path '*/AppData/Local/tokinura/Log.txt' | head -n1; }

# The program's own log of an earlier run is made anew, without a word.
mkdir own
printf '%s\n0:a line of the last run\r\n' "$first_line" >own/Log.txt
run_case own
[ "$(head -n1 own/Log.txt)" = "$first_line" ] || fail "own: the new log does not begin with its first line"
grep -aq 'window created' own/Log.txt || fail "own: no line of this run in the log"
grep -aq 'the last run' own/Log.txt && fail "own: the old log was not made anew"
[ ! -s own.stderr ] || fail "own: the standard error says $(cat own.stderr)"

# Each row: the case's folder, how its Log.txt is made, what the standard error says of it.
cases=(
  "notes|printf 'my notes\r\n' >Log.txt|was not written by this program: it is left as it is"
  "empty|: >Log.txt|was not written by this program: it is left as it is"
  "read-only|printf '%s\n0:an old line\r\n' \"\$first_line\" >Log.txt && chmod 444 Log.txt|cannot be made anew (error 5: Access"
  "folder|mkdir -p Log.txt/inside|cannot be made anew (error 336: "
)
for row in "${cases[@]}"; do
  IFS='|' read -r name make said <<<"$row"
  mkdir "$name"
  (cd "$name" && eval "$make")
  before=$(cd "$name" && { [ -f Log.txt ] && md5sum Log.txt || ls -la Log.txt; })
  rm -f "$(state_log)"
  run_case "$name"
  after=$(cd "$name" && { [ -f Log.txt ] && md5sum Log.txt || ls -la Log.txt; })
  [ "$before" = "$after" ] || fail "$name: Log.txt changed"
  whole_lines "$name.stderr"
  grep -qF "tokinura: Z:${work//\//\\}\\$name\\Log.txt $said" "$name.stderr" ||
    fail "$name: the standard error does not say '$said': $(cat "$name.stderr")"
  log=$(state_log)
  [ -n "$log" ] || fail "$name: no log in the local application data"
  tr -d '\r' <"$name.stderr" | grep -q '^tokinura: the log is written to C:\\users\\[^\\]*\\AppData\\Local\\tokinura\\Log.txt$' ||
    fail "$name: the standard error does not say where the log is: $(cat "$name.stderr")"
  [ "$(head -n1 "$log")" = "$first_line" ] || fail "$name: the log elsewhere does not begin with its first line"
  grep -aq 'window created' "$log" || fail "$name: no line of this run in the log elsewhere"
done

# Under a Japanese locale, the same in Japanese.
mkdir japanese
printf 'my notes\r\n' >japanese/Log.txt
run_case japanese LOCPATH="$locales" LANG=ja_JP.UTF-8
whole_lines japanese.stderr
grep -q 'はこのプログラムが書いたファイルではないので、そのままにします' japanese.stderr ||
  fail "japanese: $(cat japanese.stderr)"
grep -q 'ログは C:.*Log.txt に書き出します' japanese.stderr || fail "japanese: $(cat japanese.stderr)"

# A second copy says why it does not start.
(cd own && exec wine "$program" 2>/dev/null) &
first=$!
wid=$(wait_wine_window)
code=0
(cd own && timeout 20 wine "$program" 2>../second.stderr) || code=$?
[ "$code" = 255 ] || fail "the second copy ended with $code"
whole_lines second.stderr
grep -q 'another copy of the program is already running on this display' second.stderr ||
  fail "the second copy says nothing: $(cat second.stderr)"
hold_keys Escape
wait_exit $first "$WINE_EXIT_SECONDS"
echo "Log.txt under Wine: $((${#cases[@]} + 3)) cases passed, 0 failed"
