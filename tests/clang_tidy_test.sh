#!/usr/bin/env bash
# Every source of the program that the Linux build compiles (its compile_commands.json: the
# calculator, the number entry, the platform and its modules) passes clang-tidy with the checks
# of .clang-tidy at the root, headers included. One a core, on every core the machine has.
# Usage: clang_tidy_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
if ! command -v clang-tidy >/dev/null; then
  echo "SKIP: clang-tidy is not installed (scripts/install-deps installs it)"
  exit 77
fi
[ -f "$build/compile_commands.json" ] || { echo "FAIL: no $build/compile_commands.json"; exit 1; }
mapfile -t files < <(grep -o '"file": *"[^"]*"' "$build/compile_commands.json" |
  sed 's/^"file": *"//; s/"$//' | grep -E "^$source/(app|number_entry|platform)/" | sort -u)
[ ${#files[@]} -gt 0 ] || { echo "FAIL: no sources of the program in compile_commands.json"; exit 1; }
echo "clang-tidy over ${#files[@]} sources"
if ! printf '%s\0' "${files[@]}" |
  xargs -0 -P"$(nproc)" -n1 clang-tidy -p "$build" --quiet --warnings-as-errors='*' 2>/dev/null; then
  echo "FAIL: clang-tidy found the faults above (a finding that is no fault: NOLINT(check) with the reason)"
  exit 1
fi
