#!/usr/bin/env bash
# The READMEs: README.md links the Japanese README at its top and names the licence; the
# Japanese README tells what a Japanese user needs: the keys and ranges, the input methods,
# how to install the package or the zip, and the two commands.
# Usage: readme_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
fail() { echo "FAIL: $*" >&2; exit 1; }
head -n 5 README.md | grep -qF '(README.ja.md)' || fail "README.md does not link README.ja.md at its top"
grep -qF '(LICENSE)' README.md || fail "README.md does not name LICENSE"
grep -qx 'MIT License' <(head -n1 LICENSE) || fail "LICENSE is not the MIT licence"
[ -f README.ja.md ] || fail "no README.ja.md"
head -n 5 README.ja.md | grep -qF '(README.md)' || fail "README.ja.md does not link README.md"
for wanted in '**A** と **K** と **スペース**' '1～9,999,999' '2～99' '**2**' '**＋**' '**－**' '**Esc**' \
    '**Enter**' 'IBus' 'Fcitx5' 'TOKINURA_IM=sdl' 'sudo apt-get install ./tokinura_' \
    'tokinura-<バージョン>-windows-x64.zip' 'はじめにお読みください.txt' '    scripts/run' \
    '    scripts/test' 'Log.txt' '~/.local/state/tokinura/Log.txt' 'ユーザーと' '(LICENSE)' '収まる最大の整数倍' 'tokinura-ibus.so' \
    'テンキーの **+**' 'テンキーかメインキーボードの **-**' 'tokinura-a11y.so' 'スクリーンリーダー'; do
  grep -qF -- "$wanted" README.ja.md || fail "README.ja.md does not say $wanted"
done
for wanted in '~/.local/state/tokinura/Log.txt' 'for each user and display' 'A set `GDK_SCALE` decides'; do
  grep -qF -- "$wanted" README.md || fail "README.md does not say $wanted"
done
grep -qF '`GDK_SCALE` が設定されて' README.ja.md || fail "README.ja.md does not say that GDK_SCALE decides"
echo "readmes: 1 passed, 0 failed"
