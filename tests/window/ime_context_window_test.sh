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
case "$framework/$engine" in
  ibus/anthy) needed=(ibus-daemon /usr/share/ibus/component/anthy.xml) ;;
  ibus/mozc) needed=(ibus-daemon /usr/share/ibus/component/mozc.xml /usr/lib/mozc/mozc_server) ;;
  fcitx/mozc) needed=(fcitx5 /usr/share/fcitx5/inputmethod/mozc.conf /usr/lib/mozc/mozc_server) ;;
  *) echo "unknown framework and engine: $framework $engine" >&2; exit 2 ;;
esac
for need in "${needed[@]}"; do
  if ! command -v "$need" >/dev/null && [ ! -e "$need" ]; then
    echo "SKIP: $need is not installed (scripts/install-deps installs it)"
    exit 77
  fi
done
if [ "$(id -u)" = 0 ]; then
  user=${TOKINURA_TEST_USER:-nobody}
  id "$user" >/dev/null 2>&1 || { echo "SKIP: no user $user to run the input method as"; exit 77; }
  exec runuser -u "$user" -- "$0" "$@"
fi
source "$(dirname "$0")/xvfb_lib.sh"
start_session
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$XDG_CONFIG_HOME/mozc" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
export PATH="/usr/bin:/bin:$PATH" NO_AT_BRIDGE=1  # ibus-anthy runs on Debian's own Python

# mozc_server detaches from the input method: find ours by its home and end it with the test.
stop_mozc() {
  for dir in /proc/[0-9]*; do
    [ "$(cat "$dir/comm" 2>/dev/null)" = mozc_server ] || continue
    tr '\0' '\n' <"$dir/environ" 2>/dev/null | grep -qx "HOME=$HOME" && kill "${dir#/proc/}"
  done
  true
}
trap 'stop_mozc; kill $(jobs -p) 2>/dev/null || true; kill $XVFB_PID 2>/dev/null || true' EXIT

if [ "$framework" = ibus ]; then
  export XMODIFIERS=@im=ibus
  # Mozc starts in hiragana; on X11 it would draw its candidates itself and send none.
  printf 'engines {\n  name : "mozc-jp"\n  longname : "Mozc"\n  layout : "default"\n  layout_variant : ""\n  layout_option : ""\n  rank : 80\n}\nactive_on_launch: True\n' \
    >"$XDG_CONFIG_HOME/mozc/ibus_config.textproto"
  XDG_SESSION_TYPE=wayland ibus-daemon --xim --replace --panel=disable --cache=refresh \
    >ibus.log 2>&1 &
  for _ in $(seq 200); do ibus engine >/dev/null 2>&1 && break; sleep 0.05; done
  ibus_engine=$engine
  [ "$engine" = mozc ] && ibus_engine=mozc-jp
  ibus engine "$ibus_engine" 2>/dev/null || true
  [ "$(ibus engine 2>/dev/null)" = "$ibus_engine" ] ||
    { echo "SKIP: the $engine engine does not start here: $(cat ibus.log)"; exit 77; }
  # A known mode, set through the property, as any client of the daemon's engine may.
  "$probe" InputMode.Hiragana >probe.txt &
  pid=$!
  wid=$(wait_window $pid)
  xdotool windowfocus --sync "$wid"
  for _ in $(seq 100); do grep -q 'mode set' probe.txt && break; sleep 0.05; done
  grep -q 'mode set' probe.txt || fail "the probe's input context never got the focus"
  sleep 0.3
  grep -q 'input method: own input context with IBus' Log.txt || fail "no own IBus input context"
  "$close_window" "$wid"
  wait_exit $pid
  input_method_off() { ibus engine xkb:us::eng; }
else
  export XMODIFIERS=@im=fcitx
  mkdir -p "$XDG_CONFIG_HOME/fcitx5"
  printf '[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=%s\n\n[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n[Groups/0/Items/1]\nName=%s\nLayout=\n\n[GroupOrder]\n0=Default\n' \
    "$engine" "$engine" >"$XDG_CONFIG_HOME/fcitx5/profile"
  # Its IBus emulation would answer for IBus; on X11 it draws its own panel unless told not to.
  FCITX_X11_USE_CLIENT_SIDE_UI=1 fcitx5 -D --disable=ibusfrontend,fcitx4frontend >fcitx.log 2>&1 &
  # Waits for its name on the bus without asking for it: that would start a second fcitx5.
  fcitx_running() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.fcitx.Fcitx5 2>/dev/null | grep -q true
  }
  for _ in $(seq 200); do fcitx_running && break; sleep 0.05; done
  fcitx_running || { echo "SKIP: fcitx5 does not start here: $(cat fcitx.log)"; exit 77; }
  input_method_off() { fcitx5-remote -c; }
fi

# Pixels of one colour in a rectangle of a screenshot.
count_color() {
  local image=$1 x=$2 y=$3 w=$4 h=$5 color=$6
  convert "$image" -crop "${w}x${h}+${x}+${y}" +repage -fill black +opaque "$color" \
    -fill white -opaque "$color" -format '%[fx:round(mean*w*h)]' info:
}

# The bounding box (WxH+X+Y) of the candidate box's frame, below the composition.
candidate_frame() {
  convert "$1" -crop 640x232+0+248 +repage -fill black +opaque '#FFFF00' \
    -fill white -opaque '#FFFF00' -trim -format '%wx%h%X%Y' info:
}

"$program" &
pid=$!
wid=$(wait_window $pid)
xdotool windowfocus --sync "$wid"
sleep 0.2
press_key "$wid" 2
sleep 0.5
grep -q "input method: own input context with" Log.txt || fail "no own input context"
if [ "$framework" = fcitx ]; then
  # From the keyboard layout to the input method, once the entry's context has the focus.
  for _ in $(seq 100); do
    fcitx5-remote -o
    [ "$(fcitx5-remote)" = 2 ] && break
    sleep 0.05
  done
  [ "$(fcitx5-remote)" = 2 ] || fail "fcitx5 did not switch its input method on"
  sleep 0.3
fi

shot() {
  xdotool mousemove --window "$wid" 600 10
  sleep 0.4
  screenshot "$wid" "$1"
}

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
# The framework goes away: the next entry takes typed digits through SDL's own text input.
if [ "$framework" = ibus ]; then daemon=ibus-daemon; else daemon=fcitx5; fi
pkill -U "$(id -u)" -x "$daemon"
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
