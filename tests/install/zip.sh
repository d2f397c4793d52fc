#!/usr/bin/env bash
# Builds the .zip of the Windows build, unpacks it and runs the unpacked
# inputmap-host.exe on the demo under Wine, with the unpacked product DLL
# beside it: the host's lines of the demo come as the recording build's
# expected output has them.
#   zip.sh BUILD-DIR WINE-RUN
set -uo pipefail
build="$1"
wine_run="$(realpath "$2")"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT

fail() { echo "FAIL: $*"; exit 1; }

(cd "$build" && cpack -G ZIP -B "$root/out" >"$root/cpack.log" 2>&1) || { cat "$root/cpack.log"; fail "cpack"; }
zip="$(ls "$root"/out/*.zip 2>/dev/null | head -1)"
[[ -f "$zip" ]] || fail "no .zip made"
mkdir "$root/unpacked" && (cd "$root/unpacked" && cmake -E tar xf "$zip") || fail "unpack"
folder="$(ls -d "$root"/unpacked/*/ | head -1)"
for file in inputmap.dll inputmap-host.exe README.md docs/settings.md examples/demo.xml; do
  [[ -e "$folder/$file" ]] || fail "the zip has no $file"
done

# The host's own lines; the real DLL's input goes to the (Wine) desktop.
host_lines='^(registerCallbacks|getSetting|Load setting|Mod_Init|vibrate|setHandsetView|Call Mod_Exit|exit) '
expected="$(sed 's/^[0-9]* //' "$folder/examples/demo.expected" | grep -E "$host_lines")"
actual="$(cd "$folder/examples" && INPUTMAP_WINE_TIMEOUT=120 "$wine_run" ../inputmap-host.exe demo.xml demo.session; echo "exit $?")"
actual="$(echo "$actual" | grep -E "$host_lines")"
if [[ "$actual" != "$expected" ]]; then
  echo "FAIL: the unpacked tool printed other host lines than demo.expected:"
  diff <(echo "$expected") <(echo "$actual") | head -20
  exit 1
fi
echo "zip: $(basename "$zip") unpacks and plays the demo under Wine with its own DLL"
