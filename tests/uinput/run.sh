#!/usr/bin/env bash
# The uinput output in a guest that has /dev/uinput: one boot of
# scripts/vm-run.sh runs guest.sh there, which plays everything and keeps the
# results in a folder shared with the guest; then they are checked here. The
# backend's own tests must pass; the keys, buttons and moves of a session
# must come back from the device as the trace says (tests/x11/compare.py,
# the same rules as the X11 client's), German text typed on the German layout
# as written, every joystick report that changes something as the joystick's
# state after one frame (joystick_check.py); and without /dev/uinput, or
# without the right to write it, the module must say so once and fail the
# joystick's connect.
#   run.sh HOST READER UINPUT-TESTS
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL $1"; }

VM_SHARE="$work" "$here/../../scripts/vm-run.sh" "$here/guest.sh" "$work" "$@" >"$work/vm.out" 2>&1
status=$?
if [[ $status -ne 0 ]]; then
  echo "the guest failed (exit $status):"; cat "$work/vm.out" "$work/guest.err" 2>/dev/null; exit 1
fi

if [[ "$(cat "$work/unit.status")" == 0 ]]; then pass; else fail "backend tests"; cat "$work/unit.out"; fi

played() {  # played NAME: the host ran the session cleanly (the line that counts
  # what --check would list aside: the fixtures hold characters on purpose that
  # the layout cannot type)
  if [[ "$(cat "$work/$1.status")" != 0 || -n "$(grep -Ev '^[^ ]+\.xml(:[0-9]+)*: ' "$work/$1.err")" ]]; then
    fail "$1: host exit $(cat "$work/$1.status")"; cat "$work/$1.err"; return 1
  fi
}

if played input; then
  if python3 "$here/../x11/compare.py" "$work/input.trace" "$work/input.read" "$here/input.expected" >"$work/input.out"; then
    pass
  else
    fail "input"; cat "$work/input.out"
  fi
fi

# The German layout named for the module and the reader: the text must type
# as written, but for what only AltGr reaches.
if played german; then
  typed="$(sed -n 's/^press [A-Z0-9_]* "\(.*\)"$/\1/p' "$work/german.read" | tr -d '\n')"
  if python3 "$here/../x11/compare.py" "$work/german.trace" "$work/german.read" "$here/german.expected" >"$work/german.out" &&
    [[ "$typed" == 'Grüße aus Köln: Zählen, Yacht & Zoo? Öl_Äpfel-Übung; "1"' ]]; then
    pass
  else
    fail "german: typed '$typed'"; cat "$work/german.out"
  fi
fi

for name in joystick joystick_id; do
  played "$name" || continue
  if python3 "$here/joystick_check.py" "$work/$name.trace" "$work/$name.read" "$here/$name.expected" \
    "$here/$name.devices" >"$work/$name.out"; then
    pass
  else
    fail "$name"; cat "$work/$name.out"
  fi
done

# One line on standard error says why and what fixes it; the joystick does
# not connect, so Mod_Init answers 9.
expected_trace="$(printf '%s\n' 'registerCallbacks major=2 minor=0' 'getSetting "ModuleSettingFile"' 'Load setting ok' \
  'QORRACLN::Connect "qorrasvr.exe" -> -1' 'Joystick::Connect Failed!' 'QORRACLN::Disconnect' 'Mod_Init -> 9' \
  'Call Mod_Exit')"
without() {  # without NAME EXPECTED-MESSAGE
  if [[ "$(cat "$work/$1.status")" == 1 && "$(cat "$work/$1.err")" == "$2" &&
    "$(cat "$work/$1.trace")" == "$expected_trace" ]]; then
    pass
  else
    fail "$1 (host exit $(cat "$work/$1.status"))"
    echo "standard error:"; cat "$work/$1.err"; echo "standard output:"; cat "$work/$1.trace"
  fi
}
without no-device "inputmap: there is no /dev/uinput: load the kernel's uinput module (sudo modprobe uinput; to load it at every start, put uinput in /etc/modules-load.d/uinput.conf); the uinput output sends no keys, pointer or joystick events"
without no-permission "inputmap: no permission to write /dev/uinput: a udev rule gives it to the desktop's user or to a group (KERNEL==\"uinput\", SUBSYSTEM==\"misc\", TAG+=\"uaccess\" or GROUP=\"input\", MODE=\"0660\"; see the README), with the user in that group; the uinput output sends no keys, pointer or joystick events"

echo "uinput: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
