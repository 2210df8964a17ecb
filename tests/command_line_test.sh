#!/usr/bin/env bash
# The options answer without a window: --version, --help (in Japanese under a Japanese locale)
# and a wrong command line, with their exit codes. Each case runs with a display that does not
# exist, so a program that went on to open its window would end with 255 and write Log.txt.
# Usage: command_line_test.sh TOKINURA VERSION
set -euo pipefail
program=$(realpath "$1") version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0

# expect NAME CODE STDOUT_PATTERN STDERR_PATTERN -- ENV... -- ARGS... (an empty pattern: not read)
expect() {
  local name=$1 code=$2 out_pattern=$3 err_pattern=$4
  shift 5
  local env=()
  while [ "$1" != -- ]; do env+=("$1"); shift; done
  shift
  local got=0
  env -u LC_ALL -u LC_MESSAGES -u LANG -u WAYLAND_DISPLAY DISPLAY=:9999 "${env[@]}" \
    timeout 10 "$program" "$@" >out.txt 2>err.txt || got=$?
  local wrong=""
  [ "$got" = "$code" ] || wrong+=" exit code $got, not $code;"
  [ -z "$out_pattern" ] || grep -qE -- "$out_pattern" out.txt || wrong+=" standard output lacks /$out_pattern/;"
  [ -z "$err_pattern" ] || grep -qE -- "$err_pattern" err.txt || wrong+=" standard error lacks /$err_pattern/;"
  if [ "$code" = 0 ] && [ -s err.txt ]; then wrong+=" standard error not empty;"; fi
  if [ "$code" = 2 ] && [ -s out.txt ]; then wrong+=" standard output not empty;"; fi
  [ -e Log.txt ] && wrong+=" the program started (Log.txt written);"
  if [ -n "$wrong" ]; then
    echo "FAIL: $name:$wrong" >&2
    echo "  stdout: $(cat out.txt)" >&2
    echo "  stderr: $(cat err.txt)" >&2
    failures=$((failures + 1))
  fi
  rm -f Log.txt out.txt err.txt
}

english_keys='A \+ K \+ Space.*1 to 9,999,999'
teams_en='2 \(main keyboard\).*2 to 99'
japanese_keys='A \+ K \+ スペース.*全体人数.*1～9,999,999'
teams_ja='チーム数を入力 \(2～99\)'
expect version 0 "^tokinura $version\$" '' -- -- --version
expect "version, Japanese" 0 "^tokinura $version\$" '' -- LANG=ja_JP.UTF-8 -- --version
expect help 0 "$english_keys" '' -- -- --help
expect "help, the teams" 0 "$teams_en" '' -- LANG=C.UTF-8 -- --help
expect "help, Escape" 0 'Escape.*quit' '' -- -- --help
expect "help, the plus key" 0 '\+ \(keypad\), or the key right' '' -- -- --help
expect "help, the minus key" 0 '- \(keypad or main keyboard\) +the same' '' -- -- --help
expect "help, the boxes' keys in Japanese" 0 'テンキーの \+、または - の右隣' '' -- LANG=ja_JP.UTF-8 -- --help
expect "short help" 0 "$english_keys" '' -- LANG=en_GB.UTF-8 -- -h
expect "help, LANG Japanese" 0 "$japanese_keys" '' -- LANG=ja_JP.UTF-8 -- --help
expect "help, teams in Japanese" 0 "$teams_ja" '' -- LANG=ja_JP.UTF-8 -- --help
expect "help, LC_MESSAGES Japanese" 0 "$japanese_keys" '' -- LANG=C LC_MESSAGES=ja_JP.UTF-8 -- --help
expect "help, plain ja" 0 "$japanese_keys" '' -- LANG=ja -- --help
expect "help, LC_ALL over LANG" 0 "$english_keys" '' -- LANG=ja_JP.UTF-8 LC_ALL=C -- --help
expect "help, not Japanese" 0 "$english_keys" '' -- LANG=jam_JM -- --help
expect "unknown option" 2 '' "unknown option '--bogus'" -- -- --bogus
expect "unknown short option" 2 '' "unknown option '-x'" -- -- -x
expect "unknown option, Japanese" 2 '' "^tokinura: '--versio' というオプションはありません\$" -- LANG=ja_JP.UTF-8 -- --versio
expect "unknown option, Japanese, the hint" 2 '' "^詳しくは 'tokinura --help' を見てください。\$" -- LC_MESSAGES=ja_JP.UTF-8 -- -x
expect "an argument, Japanese" 2 '' "^tokinura: 引数 'list.txt' は受け付けません\$" -- LC_ALL=ja_JP.UTF-8 -- list.txt
expect "help and version, Japanese" 2 '' "^tokinura: オプション '-h' と '--version' は一緒に使えません\$" -- LANG=ja -- -h --version
expect "unknown option, LC_ALL over LANG" 2 '' "^tokinura: unknown option '-x'\$" -- LANG=ja_JP.UTF-8 LC_ALL=C -- -x
expect "help, where the log goes" 0 '~/.local/state/tokinura/' '' -- -- --help
expect "help, where the log goes in Japanese" 0 'ホームフォルダーで起動したとき' '' -- LANG=ja_JP.UTF-8 -- --help
expect "an argument" 2 '' "unexpected argument 'list.txt'" -- -- list.txt
expect "help and more" 2 '' "unexpected argument 'extra'" -- -- --help extra
expect "version and help" 2 '' "options '--version' and '--help' cannot be combined" -- -- --version --help
expect "help and version" 2 '' "options '-h' and '--version' cannot be combined" -- -- -h --version
expect "help twice" 2 '' "options '--help' and '--help' cannot be combined" -- -- --help --help
expect "version and more" 2 '' "unknown option '--bogus'" -- -- --version --bogus
expect "help, Escape in an entry" 0 'Escape does$' '' -- -- --help
expect "help, only Enter ends an entry" 0 '^ +nothing: only Enter ends the entry\)$' '' -- -- --help
expect "help, Escape in an entry in Japanese" 0 '数の入力中は Esc は効かず、Enter でのみ$' '' -- LANG=ja_JP.UTF-8 -- --help

# With no argument it does go on to the window: here the missing display ends it with 255.
code=0
env -u WAYLAND_DISPLAY DISPLAY=:9999 timeout 10 "$program" >/dev/null 2>&1 || code=$?
if [ "$code" != 255 ]; then echo "FAIL: with no argument the exit code was $code" >&2; failures=$((failures + 1)); fi
# The missing display is said on the standard error, in Japanese under a Japanese locale.
for locale in C.UTF-8 ja_JP.UTF-8; do
  said='no display: SDL cannot start video: '
  [ $locale = C.UTF-8 ] || said='ディスプレイがありません。SDL の映像を開始できません: '
  env -u LC_ALL -u LC_MESSAGES -u WAYLAND_DISPLAY LANG=$locale DISPLAY=:9999 timeout 10 "$program" \
    >/dev/null 2>err.txt || true
  if ! grep -q "^tokinura: $said" err.txt; then
    echo "FAIL: with no display under $locale the standard error says: $(cat err.txt)" >&2
    failures=$((failures + 1))
  fi
  rm -f Log.txt err.txt
done

# A full standard output is a failure, not a silent 0.
if [ -w /dev/full ]; then
  code=0
  "$program" --help >/dev/full 2>/dev/null || code=$?
  if [ "$code" = 0 ]; then echo "FAIL: --help into a full output ended with 0" >&2; failures=$((failures + 1)); fi
fi

[ $failures = 0 ] || exit 1
echo "command line: 1 passed, 0 failed"
