#!/usr/bin/env bash
# Another user on the same display cannot keep the program from starting: clients of a second
# user (nobody unless TOKINURA_TEST_USER says) hold the display's claim and the next name
# first; the program starts, says whose they are, and a second copy of this user is still
# refused. Closing the claim's connection does not end the program either.
# Usage: foreign_claim_window_test.sh TOKINURA SILENT_CLIPBOARD_OWNER HOSTILE_CLIPBOARD_OWNER
source "$(dirname "$0")/xvfb_lib.sh"
source "$(dirname "$0")/ime_lib.sh"
program=$1 holder=$2 hostile=$3
[ "$(id -u)" = 0 ] || skip_or_fail "running a client as a second user needs root"
user=${TOKINURA_TEST_USER:-nobody}
id "$user" >/dev/null 2>&1 || skip_or_fail "no user $user"
start_session

# The claim's name, as a first copy takes it on a display where nobody holds it.
"$program" &
pid=$!
wait_window $pid >/dev/null
name=$(tr -d '\r' <Log.txt | sed -n 's/^[0-9]*:single display claim: \([^;]*\).*/\1/p')
[ -n "$name" ] || fail "no claim in the log"
kill $pid
wait_exit $pid

# The holder, where the second user may run it.
shared=$(mktemp -d)
chmod 755 "$shared"
install -m 755 "$holder" "$shared/holder"
install -m 755 "$hostile" "$shared/hostile"
for taken in "$name" "$name#2"; do
  runuser -u "$user" -- "$shared/holder" "$taken" >"$shared/ready.txt" &
  for _ in $(seq 100); do
    grep -q ready "$shared/ready.txt" && break
    sleep 0.05
  done
  grep -q ready "$shared/ready.txt" || fail "the second user's client did not take $taken"
  rm "$shared/ready.txt"
done

"$program" 2>stderr.txt &
pid=$!
wait_window $pid >/dev/null || fail "the program did not start: $(cat stderr.txt)"
grep -aq "single display claim: $name#3" Log.txt || fail "the claim did not pass to the third name"
grep -aq "is held by process [0-9]* of user $(id -u "$user")" Log.txt ||
  fail "the log does not say whose the names are"

# This user's second copy, with a lock of its own elsewhere, still meets the first.
mkdir -m 700 "$work/other-runtime"
code=0
XDG_RUNTIME_DIR=$work/other-runtime timeout 5 "$program" 2>stderr.txt || code=$?
[ "$code" = 255 ] || fail "a second copy ended with $code"
grep -q 'another copy of the program is already running on this display' stderr.txt ||
  fail "no reason on the standard error: $(cat stderr.txt)"
kill -0 $pid || fail "the first copy ended"

# The second user has the server close the connection that holds the claim: the program goes
# on and ends as it always does.
runuser -u "$user" -- "$shared/hostile" killclaim "$name#3" >"$shared/killed.txt" ||
  fail "the claim's holder could not be found"
grep -q killed "$shared/killed.txt" || fail "the claim's connection was not closed"
wid=$(wait_window $pid)
xdotool windowfocus --sync "$wid" key Escape
wait_exit $pid
[ "$EXIT_CODE" = 0 ] || fail "after the claim's connection was closed, the program ended with $EXIT_CODE"
rm -rf "$shared"
echo "a claim held by another user: all checks passed"
