#!/usr/bin/env bash
# The environment is changed only while the program runs one thread, and is as it was once the
# window has started or failed to start; a session without a D-Bus session bus gets none
# launched for the program.
# Usage: environment_window_test.sh ENVIRONMENT_PROBE
source "$(dirname "$0")/xvfb_lib.sh"
probe=$1
start_session

# Runs the probe with env arguments; its output goes to probe.txt.
run_probe() {
  env "$@" timeout 20 "$probe" >probe.txt 2>probe-errors.txt || fail "the probe ended with $?"
}

# expects NAME VALUE (or "unset"): the variable as the probe saw it after the start.
expect_variable() {
  local line
  if [ "$2" = unset ]; then line="$1 unset"; else line="$1=$2"; fi
  grep -qxF "$line" probe.txt || fail "$case_name: $1 after the start is not $2: $(grep "^$1" probe.txt)"
}

bus_launched() {
  xprop -root 2>/dev/null | grep -q '_DBUS_SESSION_BUS' && return 0
  xlsatoms 2>/dev/null | grep -q '_DBUS_SESSION_BUS_SELECTION'
}

# Each row: the case, then the env arguments (its -u options first). The desktop names a framework in each, so that
# the window changes the variables that SDL's start reads; the last has no session bus at all.
cases=(
  "Fcitx named|-u SDL_IM_MODULE -u IBUS_ADDRESS XMODIFIERS=@im=fcitx"
  "IBus named by its address|-u XMODIFIERS SDL_IM_MODULE=ibus IBUS_ADDRESS=unix:path=$work/no-daemon"
  "no session bus|-u SDL_IM_MODULE -u IBUS_ADDRESS -u DBUS_SESSION_BUS_ADDRESS XMODIFIERS=@im=fcitx XDG_RUNTIME_DIR=$work/empty-runtime"
)
mkdir -m 700 "$work/empty-runtime"
for row in "${cases[@]}"; do
  case_name=${row%%|*}
  read -ra environment <<<"${row#*|}"
  run_probe "${environment[@]}"
  grep -qx 'init 0' probe.txt || fail "$case_name: the window did not start: $(cat probe.txt probe-errors.txt)"
  writes=$(sed -n 's/^writes \([0-9]*\)$/\1/p' probe.txt)
  [ "${writes:-0}" -gt 0 ] || fail "$case_name: the probe saw no change of the environment at all"
  grep -qx 'writes beside a thread 0' probe.txt ||
    fail "$case_name: the environment was written while another thread ran: $(cat probe-errors.txt)"
  for argument in "${environment[@]}"; do
    case $argument in
      -u) ;;
      *=*) [ "${argument%%=*}" = XDG_RUNTIME_DIR ] || expect_variable "${argument%%=*}" "${argument#*=}" ;;
    esac
  done
  for name in XMODIFIERS SDL_IM_MODULE IBUS_ADDRESS DBUS_SESSION_BUS_ADDRESS; do
    for ((i = 0; i < ${#environment[@]}; ++i)); do
      [ "${environment[i]}" = -u ] && [ "${environment[i + 1]}" = "$name" ] && expect_variable "$name" unset
    done
  done
done

# Without a session bus nothing launched one for the display.
if bus_launched; then fail "a D-Bus session bus was launched for the program"; fi

# A start that fails after the variables were changed puts them back: no driver finds a display.
case_name="failed start"
run_probe -u SDL_IM_MODULE -u IBUS_ADDRESS -u WAYLAND_DISPLAY XMODIFIERS=@im=fcitx DISPLAY=:9999
grep -qx 'init -1' probe.txt || fail "$case_name: the start did not fail: $(cat probe.txt)"
grep -qx 'writes 0' probe.txt && fail "$case_name: the start failed before it changed the environment"
expect_variable XMODIFIERS @im=fcitx
expect_variable SDL_IM_MODULE unset
expect_variable IBUS_ADDRESS unset
expect_variable DBUS_SESSION_BUS_ADDRESS "$DBUS_SESSION_BUS_ADDRESS"
echo "PASS"
