#!/usr/bin/env bash
# Runs a Windows program under headless Wine with its exit status, output
# without carriage returns, and a time limit. The output goes through a file,
# not a pipe: Wine's helper processes may outlive the program and would hold a
# pipe open.
set -uo pipefail
source "$(dirname "$0")/wine-env.sh"
wine_prepare
out="$(mktemp)"
timeout "${INPUTMAP_WINE_TIMEOUT:-300}" wine "$@" >"$out" 2>&1 </dev/null
status=$?
tr -d '\r' <"$out"
rm -f "$out"
exit "$status"
