#!/usr/bin/env bash
# tokinura.exe under Wine on a virtual X server, driven by real X events, checked by
# screenshots against the headless frames: caption, client area, the first screens, the
# operator's whole job, the clipboard both ways, every way of ending it, a second copy. The
# client area is found from the program's own log: the sunken client edge lies around it.
# Usage: wine_window_test.sh TOKINURA_EXE RENDER_REFERENCE CLOSE_WINDOW
source "$(dirname "$0")/../window/xvfb_lib.sh"
source "$(dirname "$0")/wine_lib.sh"
program=$(realpath "$1") render_reference=$(realpath "$2") close_window=$(realpath "$3")
for tool in "$render_reference" "$close_window"; do
  [ -x "$tool" ] || fail "$tool is missing: build the dev preset first (scripts/build dev)"
done
command -v wine >/dev/null || fail "no wine: run scripts/install-deps"

# One file that needs only the system's DLLs.
imports=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
[ -n "$imports" ] || fail "no imports read from $program"
for dll in $imports; do
  case $dll in
    kernel32.dll | user32.dll | gdi32.dll | imm32.dll | dwmapi.dll | msvcrt.dll) ;;
    *) fail "tokinura.exe needs $dll" ;;
  esac
done
# The program's icon (a group icon resource) goes with the .exe: a user finds the program by it.
x86_64-w64-mingw32-objdump -p "$program" | grep -Eq '^[0-9a-f]+   Entry: ID: 0x00000e,' ||
  fail "tokinura.exe has no icon"
start_wine

wine "$program" &
pid=$!
wid=$(wait_wine_window)
xdotool windowfocus --sync "$wid"
[ "$(xdotool getwindowname "$wid")" = トキヌラ ] || fail "caption: $(xdotool getwindowname "$wid")"
find_client_area "$wid"
# Without a window manager Wine's X window is the client area with its 2-pixel sunken edge.
[ "${WINDOW_WIDTH}x$WINDOW_HEIGHT+$CLIENT_X+$CLIENT_Y" = 644x484+2+2 ] ||
  fail "no client edge: the client area is at $CLIENT_X,$CLIENT_Y in ${WINDOW_WIDTH}x$WINDOW_HEIGHT"
grep -aq 'font: .*IPAGothic' Log.txt || fail "the face is not logged or not IPAGothic"
expect_screen start 0 0 0

# The operator's job: a total of 137, 4 teams, three people gone: 33 a team.
open_entry hold_keys a k space
type_and_enter 137
# Placing the input method's candidate window at the field is no candidate list: no line says
# one came back empty. (Checked before the next reference frame, whose program starts Log.txt
# afresh.)
empty_list='漢字変換候補のデータサイズが０でした'
if grep -aq "$empty_list" Log.txt; then fail "an empty candidate list was logged"; fi
expect_screen total 137 0 0
open_entry hold_keys 2
type_and_enter 4
expect_screen teams 137 4 0
pointer_to 230 350
xdotool click --repeat 3 --delay 150 1
expect_screen three_left 137 4 3

# A second copy: -1, no second window, the first goes on.
code=0
timeout 60 wine "$program" || code=$?
[ "$code" = 255 ] || fail "second copy ended with $code"
[ "$(xdotool search --onlyvisible --name '^トキヌラ$' | wc -l)" = 1 ] || fail "a second window opened"
kill -0 $pid || fail "the first copy ended"
xdotool windowactivate --sync "$wid" 2>/dev/null || true
pointer_to 600 450
xdotool click 1  # a click makes the window active again
sleep 0.3

# The clipboard against the X clipboard, both ways, while the program runs.
open_entry hold_keys a k space
xdotool type --delay 60 1234
xdotool keydown shift
sleep 0.1
xdotool key Home
sleep 0.1
xdotool keyup shift
xdotool key ctrl+c
copied="" end=$((SECONDS + 20))
while [ -z "$copied" ] && [ "$SECONDS" -lt "$end" ]; do
  copied=$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)
  [ -n "$copied" ] || sleep 0.05
done
[ "$copied" = 1234 ] || fail "the X clipboard holds '$copied'"
xdotool key Return
# Drawn in a folder of its own: the renderer would start this Log.txt afresh.
mkdir -p frames
(cd frames && "$render_reference" copied.ppm 1234 4 3)
wait_screen frames/copied.ppm
printf 5678 | xclip -i -selection clipboard -quiet 2>/dev/null &
end=$((SECONDS + 20))
until [ "$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)" = 5678 ]; do
  [ "$SECONDS" -lt "$end" ] || fail "xclip did not take the clipboard"
  sleep 0.05
done
open_entry hold_keys a k space
capture_client before_paste.png
xdotool key ctrl+v
wait_change before_paste.png "pasted digits"
xdotool key Return
sleep 0.3
if grep -aq "$empty_list" Log.txt; then fail "an empty candidate list was logged"; fi
expect_screen pasted 5678 4 3

# Escape ends it with 0; the log's lines end CR LF.
hold_keys Escape
wait_exit $pid "$WINE_EXIT_SECONDS"
[ "$EXIT_CODE" = 0 ] || fail "Escape: exit code $EXIT_CODE"
if LC_ALL=C grep -avqE $'^[0-9]+:.*\r$' Log.txt; then fail "log lines: $(cat -A Log.txt)"; fi

# The close button ends it with 0.
wine "$program" &
pid=$!
wid=$(wait_wine_window)
"$close_window" "$wid"
wait_exit $pid "$WINE_EXIT_SECONDS"
[ "$EXIT_CODE" = 0 ] || fail "close button: exit code $EXIT_CODE"

# Alt+F4 ends it with 0.
wine "$program" &
pid=$!
wid=$(wait_wine_window)
xdotool windowfocus --sync "$wid" key alt+F4
wait_exit $pid "$WINE_EXIT_SECONDS"
[ "$EXIT_CODE" = 0 ] || fail "Alt+F4: exit code $EXIT_CODE"

echo "tokinura.exe under Wine: 1 passed, 0 failed"
