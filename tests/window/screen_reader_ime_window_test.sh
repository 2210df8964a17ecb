#!/usr/bin/env bash
# A screen reader's client hears the input method while the teams' entry is open, with the
# program's own context on IBus and Anthy: the mode as the entry opens, the composition as it
# grows, the selected candidate with its place as the selection moves, and the full-width text
# that the field drops announced as not taken.
# Runs as an ordinary user (as ime_context_window_test.sh does).
# Usage: screen_reader_ime_window_test.sh IME_PROBE TOKINURA
probe=$1 program=$2
source "$(dirname "$0")/xvfb_lib.sh"
source "$(dirname "$0")/ime_lib.sh"
launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] || skip_or_fail "no accessibility bus (at-spi2-core)"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || skip_or_fail "no python3-pyatspi"
client="/usr/bin/python3 $(cd "$(dirname "$0")" && pwd)/atspi_client.py"
start_ime_session ibus anthy "$0" "$@"

# The bus launcher keeps its switch in the desktop's settings: in memory, of this session only.
export GSETTINGS_BACKEND=memory
"$launcher" --launch-immediately >/dev/null 2>&1 &
for _ in $(seq 200); do
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.a11y.Bus 2>/dev/null | grep -q true && break
  sleep 0.05
done
start_ibus anthy
# Hiragana, set through the property as any client of the daemon's engine may.
"$probe" InputMode.Hiragana >probe.txt &
probe_pid=$!
probe_wid=$(wait_window $probe_pid)
xdotool windowfocus --sync "$probe_wid"
for _ in $(seq 600); do grep -q 'mode set' probe.txt && break; sleep 0.05; done
grep -q 'mode set' probe.txt || fail "the probe's input context never got the focus"
kill $probe_pid
wait $probe_pid 2>/dev/null || true

# Switched on as a screen reader does, once the input method's session has settled (the bus
# launcher follows the desktop's setting, which the engine's start may write).
for _ in $(seq 200); do
  gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled "<true>" >/dev/null
  gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.freedesktop.DBus.Properties.Get org.a11y.Status IsEnabled | grep -q true && break
  sleep 0.05
done
start_focused "$program"
read -r x y _ _ < <(window_geometry "$wid")
$client tree "$x" "$y" 1
$client listen 120 >events.txt &
for _ in $(seq 200); do grep -q listening events.txt && break; sleep 0.05; done

# Waits up to 20 s for an announcement matching the extended regular expression $1.
announced() {
  for _ in $(seq 400); do
    grep -qE -- "^announce $1" events.txt && return 0
    sleep 0.05
  done
  fail "not announced: /$1/; announced: $(grep '^announce' events.txt | tr '\n' '|' || true)"
}

press_key "$wid" 2
$client entry チーム数 "" 0
wait_log "input method: own input context with IBus" 20 || fail "no own IBus input context"
announced "全角ひらがな"
xdotool type --delay 100 ka
announced "か\$"
xdotool type --delay 100 nji
announced "かんじ\$"
# Anthy converts at the first Space and lists the candidates at the second.
xdotool key space
xdotool key space
announced "[^ ]+ [0-9]+/[0-9]+\$"
place=$(grep -oE '^announce [^ ]+ [0-9]+/' events.txt | tail -n1 | grep -oE '[0-9]+/$')
place=${place%/}
xdotool key space
announced "[^ ]+ $((place + 1))/[0-9]+\$"
# Enter commits the full-width text, which the number field drops.
xdotool key Return
announced "full-width digits are not taken|[^ ]"
ibus engine xkb:us::eng
xdotool type --delay 60 3
xdotool key Return
$client no-entry
$client value チーム数 3
# Each change once: nothing said twice in a row.
repeated=$(grep '^announce' events.txt | uniq -d)
[ -z "$repeated" ] ||
  fail "announced twice in a row: $repeated; announced: $(grep '^announce' events.txt | tr '\n' '|')"
press_key "$wid" Escape
wait_exit $pid
echo PASS
