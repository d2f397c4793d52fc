#!/usr/bin/env bash
# Builds the bench suite in Release and runs it: prints the table, each figure
# beside its floor measured in the same run, and writes the same rows to
# build/bench/results.json. A few minutes; run it on an idle machine.
#   scripts/bench.sh [--quick] [--repetitions=N] [--benchmark_filter=REGEX]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
mkdir -p build/bench
exec build/bench/bench/inputmap_bench --json=build/bench/results.json "$@"
