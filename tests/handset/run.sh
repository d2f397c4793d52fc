#!/usr/bin/env bash
# The handset page in headless Chromium (scripts/setup.sh installs Chromium
# and puppeteer-core): the page against the module, its fit on screens held
# either way, how long its touches take to reach the module, and the editor
# with the live reload.
#   run.sh HOST-PROGRAM
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [[ ! -d "$here/node_modules/puppeteer-core" || ! -x /usr/bin/chromium ]]; then
  echo "the handset page test needs Chromium and puppeteer-core: run scripts/setup.sh" >&2
  exit 1
fi
examples="$here/../../examples"
status=0
node "$here/page_test.mjs" "$1" "$here/handset.xml" || status=1
node "$here/fit_test.mjs" "$1" "$examples/demo.xml" "$examples/presenter_mousepad.xml" "$examples/shooter_pad.xml" || status=1
node "$here/latency_test.mjs" "$1" "$here/handset.xml" || status=1
node "$here/editor_test.mjs" "$1" "$here/handset.xml" || status=1
exit $status
