#!/usr/bin/env bash
# Builds the module and the host tool, then plays the example session: a
# button that types, a held button, a view switch with its pause, and a key
# that moves the mouse pointer. Extra arguments go to the host tool, e.g.
# --output x11 --trace for real input on the X display, --output uinput
# --trace through kernel input devices.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset native >/dev/null
cmake --build --preset native >/dev/null
exec build/native/inputmap-host --time "$@" examples/demo.xml examples/demo.session
