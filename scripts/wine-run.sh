#!/usr/bin/env bash
# Runs a Windows program under headless Wine with its exit status, output
# without carriage returns, and a time limit.
set -uo pipefail
source "$(dirname "$0")/wine-env.sh"
wine_prepare
timeout "${INPUTMAP_WINE_TIMEOUT:-300}" wine "$@" 2>&1 | tr -d '\r'
exit "${PIPESTATUS[0]}"
