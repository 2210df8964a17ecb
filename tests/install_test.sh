#!/usr/bin/env bash
# cmake --install puts the program, its desktop entry and its icon into the prefix, and the
# installed program loads its input method modules from that prefix, not from the build folder.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -x "$prefix/bin/tokinura" ] || fail "no program in bin"
desktop="$prefix/share/applications/tokinura.desktop"
[ -f "$desktop" ] || fail "no desktop entry"
grep -qx 'Name=Tokinura' "$desktop" || fail "desktop entry name"
grep -qx 'Name\[ja\]=トキヌラ' "$desktop" || fail "desktop entry name in Japanese"
grep -q '^Comment=.' "$desktop" && grep -q '^Comment\[ja\]=.' "$desktop" || fail "desktop entry comment"
[ -s "$prefix/share/man/man1/tokinura.1" ] || fail "no manual page"
[ -s "$prefix/share/man/ja/man1/tokinura.1" ] || fail "no Japanese manual page"
grep -qx 'Exec=tokinura' "$desktop" || fail "desktop entry command"
[ -f "$prefix/share/icons/hicolor/scalable/apps/tokinura.svg" ] || fail "no icon"
modules=$(find "$prefix" -name 'tokinura-ibus.so')
[ -n "$modules" ] || fail "no input method module installed"

# With an IBus address named, the program loads its IBus module as it starts; the dynamic
# loader's trace says from where.
cd "$prefix"
mkdir -m 700 runtime
source "$(dirname "$(realpath "$0")")/window/xvfb_lib.sh"
start_xvfb
trap 'kill $XVFB_PID 2>/dev/null || true; rm -rf "$prefix"' EXIT
code=0
XDG_RUNTIME_DIR=$prefix/runtime IBUS_ADDRESS=unix:path=$prefix/no-daemon LD_DEBUG=files \
  timeout 5 "$prefix/bin/tokinura" 2>loader.txt || code=$?
[ "$code" = 124 ] || fail "the installed program ended with $code"
loaded=$(sed -n 's/.*file=\([^ ]*tokinura-ibus\.so\) .*generating link map.*/\1/p' loader.txt)
[ -n "$loaded" ] || fail "the installed program loaded no IBus module: $(grep -a 'input method' Log.txt)"
[[ "$loaded" == "$prefix/"* ]] || fail "the installed program loaded its module from $loaded"
echo "install: 1 passed, 0 failed"
