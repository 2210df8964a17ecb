#!/usr/bin/env bash
# Two copies of tokinura.exe started at the same moment, several rounds: each round exactly one
# window opens, one copy ends with -1 and no window, and the other runs until Escape ends it.
# Usage: wine_single_copy_test.sh TOKINURA_EXE
source "$(dirname "$0")/../window/xvfb_lib.sh"
source "$(dirname "$0")/wine_lib.sh"
program=$(realpath "$1")
command -v wine >/dev/null || fail "no wine: run scripts/install-deps"
start_wine
# One wineserver for the whole test, already running: the copies start as fast as they can, so
# that both look for a window before either has made one.
wineserver -p
wine cmd /c exit 0 >/dev/null 2>&1 || true

rounds=4
for round in $(seq "$rounds"); do
  mkdir -p "round$round/a" "round$round/b"
  (cd "round$round/a" && exec wine "$program") &
  first=$!
  (cd "round$round/b" && exec wine "$program") &
  second=$!
  # The loser ends at once; the winner shows its window.
  loser="" winner=""
  for _ in $(seq 300); do
    if ! kill -0 $first 2>/dev/null; then loser=$first winner=$second; break; fi
    if ! kill -0 $second 2>/dev/null; then loser=$second winner=$first; break; fi
    sleep 0.05
  done
  windows=$(xdotool search --onlyvisible --name '^トキヌラ$' 2>/dev/null | wc -l || true)
  [ -n "$loser" ] || fail "round $round: both copies still run after 15 s ($windows windows)"
  wait_exit "$loser" 1
  [ "$EXIT_CODE" = 255 ] || fail "round $round: the copy that ended exited with $EXIT_CODE"
  wid=$(wait_wine_window)
  sleep 1  # a window that the second copy made would show by now
  windows=$(xdotool search --onlyvisible --name '^トキヌラ$' | wc -l)
  [ "$windows" = 1 ] || fail "round $round: $windows windows"
  kill -0 "$winner" || fail "round $round: the copy with the window ended"
  hold_keys Escape
  wait_exit "$winner" "$WINE_EXIT_SECONDS"
  [ "$EXIT_CODE" = 0 ] || fail "round $round: Escape ended the window's copy with $EXIT_CODE"
  for folder in a b; do
    grep -aq 'window created\|another copy' "round$round/$folder/Log.txt" ||
      fail "round $round: copy $folder logged neither its window nor another copy"
  done
done
echo "two copies at once under Wine: $rounds rounds passed, 0 failed"
