#!/usr/bin/env bash
# Builds the packages into build/packages/: the .deb of the Linux build and
# the .zip of the Windows build (the native and win32 presets, stripped).
#   scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --win32
out="$PWD/build/packages"
mkdir -p "$out"
for preset in native win32; do
  echo "=== $preset ===" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  (cd "build/$preset" && cpack -B "$out" >/dev/null)
done
rm -rf "$out/_CPack_Packages"
ls -1 "$out"/*.deb "$out"/*.zip
