#!/usr/bin/env bash
# The idle screen's keys under Wine with a real Japanese input method left on: IBus's XIM
# server with Anthy, left in hiragana by an entry. No field is open, so the input method has
# no say: holding 2, or A, K and Space, opens the entry as it does with the input method off.
# Usage: wine_ime_idle_keys_test.sh TOKINURA_EXE RENDER_REFERENCE
source "$(dirname "$0")/../window/xvfb_lib.sh"
source "$(dirname "$0")/wine_lib.sh"
program=$(realpath "$1") render_reference=$(realpath "$2")
[ -x "$render_reference" ] || fail "$render_reference is missing: build the dev preset first"
if ! command -v ibus-daemon >/dev/null || [ ! -f /usr/share/ibus/component/anthy.xml ] ||
  [ ! -d /usr/share/i18n/locales ]; then
  echo "SKIP: no Japanese input method (ibus, ibus-anthy) or no locale sources on this machine"
  exit 77
fi

# A Japanese locale of the test's own, so that Wine's thread locale is Japanese.
locales=$(mktemp -d)
trap 'rm -rf "$locales"' EXIT
CLEAN_UP=$locales  # for start_wine's clean-up, which takes over
localedef -i ja_JP -f UTF-8 "$locales/ja_JP.UTF-8" 2>/dev/null || true
[ -d "$locales/ja_JP.UTF-8" ] || fail "the Japanese locale cannot be built"
export LOCPATH=$locales LANG=ja_JP.UTF-8
start_wine
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"

# The input method on a D-Bus session bus of its own; Wine itself stays off D-Bus.
dbus-daemon --session --nofork --print-address=1 >bus.txt 2>/dev/null &
for _ in $(seq 200); do [ -s bus.txt ] && break; sleep 0.05; done
ibus_bus=$(head -n1 bus.txt)
[ -n "$ibus_bus" ] || fail "no D-Bus session bus for the input method"
ibus_env=(env DBUS_SESSION_BUS_ADDRESS="$ibus_bus" PATH="/usr/bin:/bin" NO_AT_BRIDGE=1)
"${ibus_env[@]}" ibus-daemon --xim --replace --panel=disable >ibus.log 2>&1 &
# Waits for the engine as long as a loaded machine may need; in CI it never skips.
for _ in $(seq 450); do
  "${ibus_env[@]}" ibus engine anthy >/dev/null 2>&1 || true
  [ "$("${ibus_env[@]}" ibus engine 2>/dev/null)" = anthy ] && break
  sleep 0.2
done
if [ "$("${ibus_env[@]}" ibus engine 2>/dev/null)" != anthy ]; then
  [ -z "${CI:-}" ] || fail "the Anthy engine did not answer within 90 s: $(cat ibus.log)"
  echo "SKIP: the Anthy engine does not start here"
  exit 77
fi
export XMODIFIERS=@im=ibus

wine "$program" &
pid=$!
wid=$(wait_wine_window)
find_client_area "$wid"
xdotool windowfocus --sync "$wid"
expect_screen start 0 0 0

# Ends the open entry with a value typed in hiragana: a digit composes full-width, F10 makes it
# half-width, Enter commits it and Enter again ends the entry. The input method stays on.
enter_in_hiragana() {
  sleep 1  # the entry enables the input method for the window
  xdotool windowfocus --sync "$wid"
  xdotool type --delay 80 "$1"
  sleep 0.3
  xdotool key F10
  sleep 0.3
  xdotool key Return
  sleep 0.3
  xdotool key Return
  sleep 0.5
}

open_entry hold_keys 2
sleep 1
xdotool windowfocus --sync "$wid"
xdotool key ctrl+j  # Anthy starts in Latin mode: hiragana
sleep 0.5
enter_in_hiragana 3
expect_screen hiragana_teams 0 3 0
# The idle screen's keys, the input method still in hiragana.
open_entry hold_keys 2
enter_in_hiragana 4
expect_screen idle_two 0 4 0
open_entry hold_keys a k space
enter_in_hiragana 8
expect_screen idle_a_k_space 8 4 0
"${ibus_env[@]}" ibus engine xkb:us::eng
sleep 0.3
hold_keys Escape
wait_exit $pid "$WINE_EXIT_SECONDS"
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
echo "idle keys with the input method on under Wine: 1 passed, 0 failed"
