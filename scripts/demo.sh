#!/usr/bin/env bash
# Builds the module and the host tool, then plays the example session: a
# button that types, a held button, a view switch with its pause, and a key
# that moves the mouse pointer. Extra arguments go to the host tool, e.g.
# --output x11 --trace for real input on the X display, --output uinput
# --trace through kernel input devices.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
echo "building the module and the host tool (a few minutes the first time)" >&2
cmake --preset native >/dev/null
cmake --build --preset native >/dev/null
status=0
build/native/inputmap-host --time "$@" examples/demo.xml examples/demo.session || status=$?
cat >&2 <<'HINT'

Each line above is a call the module made (a keystroke, a sound, the pointer).
To see what each one does and where it came from (button, key, trigger, view):
    build/native/inputmap-host --explain examples/demo.xml examples/demo.session
A phone as the handset:  build/native/inputmap-host --serve 8080 examples/demo.xml
HINT
exit $status
