#!/usr/bin/env bash
# Builds and runs every test suite: native, the uinput output in a guest
# (scripts/vm-run.sh: one boot), sanitizers (address and undefined
# behaviour; threads) and the 32-bit Windows build under Wine; then each fuzz
# target for FUZZ_SECONDS (60 by default). Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --win32

run_preset() {
  echo "=== $1 ===" >&2
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1"
  ctest --preset "$1"
}

run_preset native
echo "=== vm (the native build's uinput tests in a guest) ===" >&2
ctest --preset vm
# The bench suite is built in Release, not run (scripts/bench.sh runs it).
echo "=== bench (build only) ===" >&2
cmake --preset bench >/dev/null
cmake --build --preset bench
run_preset asan
run_preset tsan
run_preset win32

echo "=== fuzz ===" >&2
scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
