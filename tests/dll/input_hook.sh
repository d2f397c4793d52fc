#!/usr/bin/env bash
# Runs the hook watcher on the product DLL and compares the events it saw.
#   input_hook.sh WINE-RUN INPUT-HOOK-EXE DLL
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
actual="$(cd "$here" && "$1" "$2" "$3" . ; echo "exit $?")"
if diff -u --label expected --label actual "$here/input_hook.expected" <(printf '%s\n' "$actual"); then
  echo "hooks: 1 passed, 0 failed"
else
  echo "hooks: 0 passed, 1 failed"
  exit 1
fi
