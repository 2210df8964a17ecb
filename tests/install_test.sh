#!/usr/bin/env bash
# cmake --install puts the program, its desktop entry and its icon into the prefix.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -x "$prefix/bin/tokinura" ] || fail "no program in bin"
desktop="$prefix/share/applications/tokinura.desktop"
[ -f "$desktop" ] || fail "no desktop entry"
grep -qx 'Name=トキヌラ' "$desktop" || fail "desktop entry name"
grep -qx 'Exec=tokinura' "$desktop" || fail "desktop entry command"
[ -f "$prefix/share/icons/hicolor/scalable/apps/tokinura.svg" ] || fail "no icon"
echo "install: 1 passed, 0 failed"
