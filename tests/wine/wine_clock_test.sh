#!/usr/bin/env bash
# The system clock set back an hour while tokinura.exe runs under Wine (through libfaketime in
# the program and its wineserver, the monotonic clock left alone, as a real clock change leaves
# it): the frame loop goes on, keys are answered and the screen follows at once.
# Usage: wine_clock_test.sh TOKINURA_EXE RENDER_REFERENCE
source "$(dirname "$0")/../window/xvfb_lib.sh"
source "$(dirname "$0")/wine_lib.sh"
program=$(realpath "$1") render_reference=$(realpath "$2")
[ -x "$render_reference" ] || fail "$render_reference is missing: build the dev preset first"
command -v wine >/dev/null || fail "no wine: run scripts/install-deps"
faketime_library=""
for candidate in /usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1 \
  /usr/lib/faketime/libfaketimeMT.so.1; do
  [ -f "$candidate" ] && faketime_library=$candidate && break
done
if [ -z "$faketime_library" ]; then
  [ -n "${CI:-}" ] && fail "no libfaketime: run scripts/install-deps"
  echo "SKIP: no libfaketime (package faketime)"
  exit 77
fi
start_wine

# The clock's offset, read again every second by every process of the prefix.
clock_file=$work/clock
echo "+0" >"$clock_file"
env LD_PRELOAD="$faketime_library" FAKETIME_TIMESTAMP_FILE="$clock_file" \
  FAKETIME_CACHE_DURATION=1 FAKETIME_DONT_FAKE_MONOTONIC=1 wine "$program" &
pid=$!
wid=$(wait_wine_window)
find_client_area "$wid"
xdotool windowfocus --sync "$wid"
expect_screen start 0 0 0
open_entry hold_keys a k space
type_and_enter 137
expect_screen total 137 0 0

echo "-3600" >"$clock_file"
sleep 2.5  # every process has read the new offset
[ "$(env LD_PRELOAD="$faketime_library" FAKETIME_TIMESTAMP_FILE="$clock_file" date +%s)" -lt \
  $(($(date +%s) - 3000)) ] || fail "the clock was not set back"
open_entry hold_keys 2
type_and_enter 4
expect_screen teams 137 4 0
hold_keys Escape
wait_exit $pid "$WINE_EXIT_SECONDS"
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
echo "a clock set back under Wine: 1 passed, 0 failed"
