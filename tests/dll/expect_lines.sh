#!/usr/bin/env bash
# Runs a program that loads the real DLL by hand under Wine, in this folder,
# and compares what it prints and its exit status with the lines expected.
#   expect_lines.sh NAME WINE-RUN EXE DLL LINE...
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
name="$1"
shift
actual="$(cd "$here" && INPUTMAP_WINE_TIMEOUT=60 "$1" "$2" "$3" . ; echo "exit $?")"
shift 3
expected="$(printf '%s\n' "$@")"
if [[ "$actual" == "$expected" ]]; then
  echo "$name: 1 passed, 0 failed"
else
  printf '%s: expected\n%s\nactual\n%s\n' "$name" "$expected" "$actual"
  exit 1
fi
