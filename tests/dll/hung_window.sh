#!/usr/bin/env bash
# Mod_Exit while a trigger worker activates a window that does not answer.
#   hung_window.sh WINE-RUN HUNG-WINDOW-EXE DLL
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
actual="$(cd "$here" && INPUTMAP_WINE_TIMEOUT=60 "$1" "$2" "$3" . ; echo "exit $?")"
expected="$(printf 'Load setting ok\nMod_Init -> 0\nCall Mod_Exit\nMod_Exit returned at once\nexit 0')"
if [[ "$actual" == "$expected" ]]; then
  echo "hung window: 1 passed, 0 failed"
else
  printf 'hung window: expected\n%s\nactual\n%s\n' "$expected" "$actual"
  exit 1
fi
