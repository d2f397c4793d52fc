#!/usr/bin/env bash
# Unloads the product DLL while its worker threads run, without Mod_Exit.
#   unload.sh WINE-RUN UNLOAD-EXE DLL
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
actual="$(cd "$here" && INPUTMAP_WINE_TIMEOUT=60 "$1" "$2" "$3" . ; echo "exit $?")"
expected="$(printf 'Load setting ok\nMod_Init -> 0\nunloaded\nexit 0')"
if [[ "$actual" == "$expected" ]]; then
  echo "unload: 1 passed, 0 failed"
else
  printf 'unload: expected\n%s\nactual\n%s\n' "$expected" "$actual"
  exit 1
fi
