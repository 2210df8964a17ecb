#!/usr/bin/env bash
# scripts/install-deps by purpose. What `run` installs is enough to build the program and to run
# it without a display (every header the build reads, every tool scripts/run and
# scripts/screenshot call, the face), and it leaves out what only testing needs; `test` holds
# all of `run`. Checked against the packages that own those files on this machine.
# Usage: install_deps_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$(realpath "$1")
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run_list=$("$source_dir/scripts/install-deps" --list run)
test_list=$("$source_dir/scripts/install-deps" --list test)
[ -n "$run_list" ] || fail "no packages for run"

# test holds run.
missing=$(comm -23 <(sort <<<"$run_list") <(sort <<<"$test_list"))
[ -z "$missing" ] || fail "the test purpose lacks $missing"

# run leaves out what only the tests, the Windows program and the input method tests need.
for only_test in wine wine64 g++-mingw-w64-x86-64 clang valgrind libgtest-dev libbenchmark-dev \
    ibus ibus-mozc fcitx5 lintian; do
  grep -qx "$only_test" <<<"$run_list" && fail "run installs $only_test"
  grep -qx "$only_test" <<<"$test_list" || fail "test does not install $only_test"
done

# The packages that the run list brings in: the listed ones and all they depend on, as dpkg
# knows them here (alternatives and virtual packages count when installed).
dpkg-query -W -f='${Status}\t${Package}\t${Provides}\t${Pre-Depends}, ${Depends}\n' |
  awk -F'\t' '$1 ~ / installed$/' >"$work/installed.txt"
closure=$(awk -F'\t' -v roots="$(tr '\n' ' ' <<<"$run_list")" '
  function names(field, out,   parts, n, i, name) {
    gsub(/\([^)]*\)|:[a-z0-9]+|\[[^]]*\]/, "", field)
    n = split(field, parts, /[,|]/)
    for (i = 1; i <= n; i++) { name = parts[i]; gsub(/ /, "", name); if (name != "") out[name] = 1 }
  }
  {
    deps[$2] = $4
    split("", provided); names($3, provided)
    for (v in provided) providers[v] = providers[v] " " $2
  }
  END {
    n = split(roots, queue, " ")
    for (i = 1; i <= n; i++) seen[queue[i]] = 1
    for (i = 1; i <= n; i++) {
      name = queue[i]
      split("", next_names)
      if (name in deps) names(deps[name], next_names)
      if (name in providers) { m = split(providers[name], p, " "); for (j = 1; j <= m; j++) next_names[p[j]] = 1 }
      for (d in next_names) if (!(d in seen)) { seen[d] = 1; queue[++n] = d }
    }
    for (name in seen) print name
  }' "$work/installed.txt")

# Prints the packages owning the given files, asked of dpkg at once (links resolved).
owners() {
  local paths
  paths=$(realpath "$@" | sort -u)
  dpkg -S $paths >"$work/owners.txt" 2>"$work/owners.err" || fail "no package owns: $(cat "$work/owners.err")"
  sed 's/: .*//; s/, /\n/g' "$work/owners.txt" | sed 's/:[a-z0-9]*$//' | sort -u
}

# Every header that building the program reads: the build's own compile commands, asked for
# their dependencies only.
cmake -S "$source_dir" -B "$work/build" -DTOKINURA_TESTS=OFF -DTOKINURA_BENCHMARKS=OFF \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null || fail "the program alone does not configure"
perl -ne '$dir = $1 if /"directory": "(.*)",?$/;
  if (/"command": "(.*)",?$/) { ($c = $1) =~ s/\\"/"/g; $c =~ s/ -o \S+ -c / -M -MF deps.txt -c /; print "$dir\t$c\n" }' \
  "$work/build/compile_commands.json" >"$work/commands.txt"
[ -s "$work/commands.txt" ] || fail "no compile commands"
while IFS=$'\t' read -r dir command; do
  (cd "$dir" && sh -c "$command") || fail "cannot list the headers of: $command"
  sed 's/^[^:]*://; s/\\$//' "$dir/deps.txt" | tr ' ' '\n' | grep '^/usr/' >>"$work/headers.txt" || true
done <"$work/commands.txt"
[ -s "$work/headers.txt" ] || fail "no system headers found"
needed=$(owners $(sort -u "$work/headers.txt"))

# The tools of the build and of a run without a display, and the face.
tools=()
for tool in cmake make g++ pkg-config Xvfb xdotool import dbus-daemon; do
  tools+=("$(command -v $tool)") || fail "$tool is not installed here"
done
face=$(find /usr/share/fonts -name ipag.ttf -print -quit)
[ -n "$face" ] || fail "no IPAGothic (ipag.ttf) installed here"
needed+=$'\n'$(owners "${tools[@]}" "$face")

lacking=$(comm -23 <(sort -u <<<"$needed") <(sort -u <<<"$closure"))
[ -z "$lacking" ] || fail "install-deps run does not bring in: $(tr '\n' ' ' <<<"$lacking")"
grep -q '^scripts/install-deps run$' "$source_dir/scripts/run" || fail "scripts/run does not install for run"
grep -q '^scripts/install-deps test$' "$source_dir/scripts/test" || fail "scripts/test does not install for test"
echo "install-deps: 1 passed, 0 failed"
