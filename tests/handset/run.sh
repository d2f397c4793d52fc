#!/usr/bin/env bash
# The handset page in headless Chromium (scripts/setup.sh --tests installs Chromium
# and puppeteer-core): the page against the module, its fit on screens held
# either way, how long its touches take to reach the module, and the editor
# with the live reload; with "server", the server's own test over raw
# sockets, which then runs the page test again under load.
#   run.sh HOST-PROGRAM [server]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [[ ! -d "$here/node_modules/puppeteer-core" || ! -x /usr/bin/chromium ]]; then
  echo "the handset page test needs Chromium and puppeteer-core: run scripts/setup.sh --tests" >&2
  exit 1
fi
if [[ "${2:-}" == server ]]; then
  exec node "$here/server_test.mjs" "$1" "$here/handset.xml" "$here/page_test.mjs"
fi
examples="$here/../../examples"
status=0
node "$here/page_test.mjs" "$1" "$here/handset.xml" || status=1
node "$here/fit_test.mjs" "$1" "$examples/demo.xml" "$examples/presenter_mousepad.xml" "$examples/shooter_pad.xml" || status=1
node "$here/latency_test.mjs" "$1" "$here/handset.xml" || status=1
node "$here/editor_test.mjs" "$1" "$here/handset.xml" || status=1
exit $status
