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
  inputs=()
  for dir in "$seeds/$target" "$here/regressions/$target"; do
    [[ -d "$dir" ]] && inputs+=("$dir")
  done
  if [[ ${#inputs[@]} -eq 0 ]]; then
    echo "$target: no seeds and no regressions to replay"
    continue
  fi
  "$bin/$target" "${inputs[@]}"
done
