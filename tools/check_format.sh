#!/usr/bin/env bash
# Fails when a tracked C++ source is not formatted as .clang-format says,
# naming each such file after clang-format's own report of the lines that
# differ. `make format` formats them all.
# Usage: check_format.sh [SOURCE_DIR]   (default: the directory above tools/)
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2
command -v clang-format >/dev/null || { echo "check_format: clang-format is not installed" >&2; exit 2; }
files=$(git ls-files '*.cpp' '*.h') || { echo "check_format: $root is not a git checkout" >&2; exit 2; }
[ -n "$files" ] || exit 0
report=$(printf '%s\n' "$files" | xargs -d '\n' -n 40 -P 4 clang-format --dry-run -Werror 2>&1)
status=$?
if [ $status -ne 0 ]; then
  printf '%s\n' "$report" | head -40
  bad=$(printf '%s\n' "$report" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
  echo "check_format: not formatted (make format fixes them):" $bad >&2
  exit 1
fi
