# Helpers for window tests with the real screen reader, Orca, whose speech is written to a file as
# text. Source it after xvfb_lib.sh. A test calls orca_as_user "$0" "$@" first, then
# start_orca_session, then starts the program and works it, checking what is spoken.
#
# Orca refuses to start while another Orca of the same user runs, and it wants an ordinary user
# with a home of its own: as root the test runs again as $TOKINURA_ORCA_USER (nobody unless
# set) in a clean environment, and the sessions of one user take turns through a lock.

ORCA_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# How long a phrase may take to be spoken on a loaded machine.
SPEECH_DEADLINE_S=${SPEECH_DEADLINE_S:-30}
# Orca is done with an event once its speech and its debug log have both stopped growing this
# long: the speech log alone can fall quiet while Orca still works on the event.
ORCA_QUIET_S=${ORCA_QUIET_S:-1.5}
# How long to wait for another session of the same user to end its Orca.
ORCA_LOCK_DEADLINE_S=${ORCA_LOCK_DEADLINE_S:-600}

# A test that cannot run here: skipped, except in CI (CI set).
orca_skip() {
  if [ -n "${CI:-}" ]; then fail "$* (CI never skips a test whose packages are installed)"; fi
  echo "SKIP: $*"
  exit 77
}

# Skips without the packages; as root, runs the script again as the test user with nothing of
# root's environment but CI and the harness's own settings. Usage: orca_as_user "$0" "$@"
orca_as_user() {
  command -v orca >/dev/null || orca_skip "no orca (scripts/install-deps installs it)"
  [ -x /usr/libexec/at-spi-bus-launcher ] || orca_skip "no accessibility bus (at-spi2-core)"
  /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || orca_skip "no python3-pyatspi"
  [ "$(id -u)" = 0 ] || return 0
  local user=${TOKINURA_ORCA_USER:-nobody}
  id "$user" >/dev/null 2>&1 || orca_skip "no user $user to run the screen reader as"
  local keep=(PATH=/usr/bin:/bin LANG=C.UTF-8)
  local name
  for name in CI TOKINURA_ORCA_RECORD SPEECH_DEADLINE_S ORCA_QUIET_S ORCA_LOCK_DEADLINE_S \
      TOKINURA_ORCA_KEEP; do
    [ -n "${!name:-}" ] && keep+=("$name=${!name}")
  done
  exec runuser -u "$user" -- env -i "${keep[@]}" "$@"
}

# Moves into a fresh folder, starts Xvfb, a session bus with the accessibility bus on it switched
# on as a screen reader does, and Orca with its speech going to $SPEECH_LOG. Returns once Orca has
# said that it is on and has gone quiet.
start_orca_session() {
  start_a11y_session
  start_orca
}

# Xvfb, the session bus and the accessibility bus, switched on: A11Y_ADDRESS is its address (for
# dbus-monitor), A11Y_LAUNCHER_PID its launcher's pid.
start_a11y_session() {
  start_session
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
  export XDG_DATA_HOME="$work/home/.local/share" GSETTINGS_BACKEND=memory
  unset NO_AT_BRIDGE
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME/orca"
  trap stop_orca_session EXIT

  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/launcher.log" 2>&1 &
  export A11Y_LAUNCHER_PID=$!
  local _
  for _ in $(seq 400); do
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.NameHasOwner org.a11y.Bus 2>/dev/null | grep -q true && break
    sleep 0.05
  done
  gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' >/dev/null ||
    fail "the accessibility bus did not start: $(cat "$work/launcher.log")"
  export A11Y_ADDRESS
  A11Y_ADDRESS=$(gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.a11y.Bus.GetAddress | sed "s/^('\(.*\)',)\$/\1/")
}

# Orca on the session, once no other session of this user runs one.
start_orca() {
  # One Orca a user: wait for the other sessions of this user to end theirs.
  exec {ORCA_LOCK_FD}>>"/tmp/tokinura-orca-$(id -u).lock"
  flock -w "$ORCA_LOCK_DEADLINE_S" "$ORCA_LOCK_FD" ||
    fail "another session of user $(id -un) held the screen reader for $ORCA_LOCK_DEADLINE_S s"
  [ -z "$(pgrep -u "$(id -u)" -x orca || true)" ] ||
    orca_skip "an Orca of user $(id -un) runs outside these tests: $(pgrep -a -u "$(id -u)" -x orca)"

  cp "$ORCA_LIB_DIR/orca_speech_log.py" "$XDG_DATA_HOME/orca/orca_speech_log.py"
  cp "$ORCA_LIB_DIR/orca_customizations.py" "$XDG_DATA_HOME/orca/orca-customizations.py"
  export SPEECH_LOG="$work/speech.txt" ORCA_DEBUG_LOG="$work/orca-debug.txt"
  : >"$SPEECH_LOG"
  TOKINURA_SPEECH_LOG=$SPEECH_LOG orca --debug-file "$ORCA_DEBUG_LOG" >"$work/orca.out" 2>&1 &
  ORCA_PID=$!
  wait_spoken "^Screen reader on" 0 || fail "Orca did not start: $(tail -n 20 "$work/orca.out")"
  wait_quiet
}

# Ends what the session started, by pid, and keeps the logs where asked (TOKINURA_ORCA_KEEP: a
# folder the test user may write to).
stop_orca_session() {
  # Orca's handler of TERM runs only once an event wakes it: it is killed outright, having
  # nothing of its own to tidy.
  if [ -n "${ORCA_PID:-}" ]; then
    kill -KILL "$ORCA_PID" 2>/dev/null || true
    wait "$ORCA_PID" 2>/dev/null || true
  fi
  # shellcheck disable=SC2046  # one pid a word
  kill $(jobs -p) 2>/dev/null || true
  kill "${XVFB_PID:-}" 2>/dev/null || true
  if [ -n "${TOKINURA_ORCA_KEEP:-}" ] && [ -n "${work:-}" ]; then
    cp "$work"/*.txt "$work"/*.log "$TOKINURA_ORCA_KEEP"/ 2>/dev/null || true
  fi
}

# Keys held down together in the window $wid long enough for a frame to see them (keys are read
# once a frame).
hold_keys() {
  timeout 20 xdotool windowfocus --sync "$wid" keydown "$@"
  sleep 0.1
  xdotool keyup "$@"
}

# One digit typed into the open entry $1, which then holds $3 (as $client, atspi_client.py, reads
# it), and heard.
type_digit() {
  begin_step "digit $2 into $1"
  hold_keys "$2"
  $client entry "$1" "$3" ${#3}
  expect_spoken "the digit echoed" "^$2\.?\$"
  end_step
}

# Where the speech log ends now: what is spoken after it is the speech since the mark.
speech_mark() {
  stat -c %s "$SPEECH_LOG"
}

# The utterances spoken since mark $1, one a line.
speech_since() {
  tail -c +$(($1 + 1)) "$SPEECH_LOG"
}

# Waits up to $SPEECH_DEADLINE_S for an utterance after mark $2 that matches the extended regular
# expression $1; 1 when none came.
wait_spoken() {
  local pattern=$1 mark=$2 end=$((SECONDS + SPEECH_DEADLINE_S))
  while :; do
    grep -qE -- "$pattern" <<<"$(speech_since "$mark")" && return 0
    [ $SECONDS -lt $end ] || return 1
    sleep 0.1
  done
}

# As wait_spoken, over the speech since the mark taken as one line, its utterances joined by
# spaces: for what Orca may say in parts, as a name and then its value.
wait_speech() {
  local pattern=$1 mark=$2 end=$((SECONDS + SPEECH_DEADLINE_S))
  while :; do
    grep -qE -- "$pattern" <<<"$(speech_since "$mark" | tr '\n' ' ')" && return 0
    [ $SECONDS -lt $end ] || return 1
    sleep 0.1
  done
}

# Waits until Orca's speech and its debug log have both stopped growing for $ORCA_QUIET_S: it has
# done with what it was given. Fails when Orca never falls quiet within the deadline.
wait_quiet() {
  local end=$((SECONDS + SPEECH_DEADLINE_S)) last="" now since
  since=$(date +%s.%N)
  while [ $SECONDS -lt $end ]; do
    now="$(stat -c %s "$SPEECH_LOG") $(stat -c %s "$ORCA_DEBUG_LOG")"
    if [ "$now" != "$last" ]; then
      last=$now
      since=$(date +%s.%N)
    elif awk -v a="$since" -v b="$(date +%s.%N)" -v q="$ORCA_QUIET_S" 'BEGIN { exit !(b - a >= q) }'; then
      return 0
    fi
    sleep 0.1
  done
  fail "Orca did not fall quiet within $SPEECH_DEADLINE_S s"
}

# Steps of a test: begin_step marks the speech log, the test acts, the expect_ functions check
# what was heard since the mark, end_step waits for Orca to be done and prints what it said.
# With TOKINURA_ORCA_RECORD set a test records instead of stopping at the first phrase that is
# missing: each step waits for Orca to fall quiet once, the checks look without waiting, and
# finish_steps lists what was missing and fails if anything was.
MISSING_SPEECH=()

begin_step() {
  STEP_NAME=$1
  STEP_MARK=$(speech_mark)
  STEP_QUIET=""
}

# Orca has done with the step.
settle_step() {
  [ -n "$STEP_QUIET" ] && return 0
  wait_quiet
  STEP_QUIET=1
}

# A check of the step failed: ends the test, or is recorded.
missing_speech() {
  if [ -n "${TOKINURA_ORCA_RECORD:-}" ]; then
    echo "MISSING: $STEP_NAME: $1"
    MISSING_SPEECH+=("$STEP_NAME: $1")
    return 0
  fi
  settle_step
  fail "$STEP_NAME: $1; heard: $(speech_since "$STEP_MARK" | tr '\n' '|')"
}

# An utterance of the step matches $2 (what it is: $1).
expect_spoken() {
  if [ -n "${TOKINURA_ORCA_RECORD:-}" ]; then
    settle_step
    SPEECH_DEADLINE_S=0 wait_spoken "$2" "$STEP_MARK" || missing_speech "$1 (/$2/)"
  else
    wait_spoken "$2" "$STEP_MARK" || missing_speech "$1 (/$2/)"
  fi
}

# The step's speech as one line matches $2 (what it is: $1).
expect_speech() {
  if [ -n "${TOKINURA_ORCA_RECORD:-}" ]; then
    settle_step
    SPEECH_DEADLINE_S=0 wait_speech "$2" "$STEP_MARK" || missing_speech "$1 (/$2/)"
  else
    wait_speech "$2" "$STEP_MARK" || missing_speech "$1 (/$2/)"
  fi
}

# Once Orca has done with the step, no utterance of it matches $2 (what must not be said: $1).
expect_not_spoken() {
  settle_step
  if grep -qE -- "$2" <<<"$(speech_since "$STEP_MARK")"; then
    missing_speech "$1 (/$2/ was spoken)"
  fi
}

# Waits for Orca to be done with the step and prints what it said.
end_step() {
  settle_step
  echo "heard at $STEP_NAME: $(speech_since "$STEP_MARK" | sed 's/^/"/; s/$/"/' | paste -sd ' ')"
}

# The end of a test's steps: in record mode, what was missing.
finish_steps() {
  [ ${#MISSING_SPEECH[@]} -eq 0 ] && return 0
  printf 'missing: %s\n' "${MISSING_SPEECH[@]}" >&2
  fail "${#MISSING_SPEECH[@]} expected phrases were not spoken"
}
