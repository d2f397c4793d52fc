#!/usr/bin/env bash
# Plays the seeds and the regressions of each fuzz target through its replay
# program once.
#   replay.sh BUILD-DIR TARGET...
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin="$1"
shift
seeds="$(mktemp -d)"
trap 'rm -rf "$seeds"' EXIT
"$here/seeds.sh" "$seeds"
for target in "$@"; do
  inputs=("$seeds/$target")
  [[ -d "$here/regressions/$target" ]] && inputs+=("$here/regressions/$target")
  "$bin/$target" "${inputs[@]}"
done
