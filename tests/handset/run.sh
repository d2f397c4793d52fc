#!/usr/bin/env bash
# The handset page in headless Chromium (scripts/setup.sh installs Chromium
# and puppeteer-core).
#   run.sh HOST-PROGRAM
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [[ ! -d "$here/node_modules/puppeteer-core" || ! -x /usr/bin/chromium ]]; then
  echo "the handset page test needs Chromium and puppeteer-core: run scripts/setup.sh" >&2
  exit 1
fi
exec node "$here/page_test.mjs" "$1" "$here/handset.xml"
