#!/usr/bin/env bash
# The product DLL exports exactly the module's eight functions, undecorated,
# and imports nothing but system libraries.
set -euo pipefail
dll="$1"
dump="$(i686-w64-mingw32-objdump -p "$dll")"
exports="$(awk '/\[Ordinal\/Name Pointer\] Table/{on=1;next} on&&/^[ \t]*\[/{print $NF;next} on{exit}' <<<"$dump" | sort)"
want="$(printf '%s\n' Mod_Exit Mod_GetVersion Mod_Init Mod_OnAcclermeter Mod_OnEvent Mod_OnKeyMap Mod_OnTouch Mod_SetDataInfo)"
if [[ "$exports" != "$want" ]]; then
  echo "exports differ:"; diff <(echo "$want") <(echo "$exports"); exit 1
fi
imports="$(grep 'DLL Name:' <<<"$dump" | awk '{print toupper($3)}' | sort)"
for lib in $imports; do
  case "$lib" in
    KERNEL32.DLL|MSVCRT.DLL|OLE32.DLL|OLEAUT32.DLL|USER32.DLL|WINMM.DLL|SETUPAPI.DLL) ;;
    *) echo "unexpected import: $lib"; exit 1 ;;
  esac
done
echo "exports: 8 passed, 0 failed"
