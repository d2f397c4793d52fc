#!/usr/bin/env bash
# The uinput output in a guest that has /dev/uinput (scripts/vm-run.sh runs
# this script there, as root): the backend's own tests, then sessions played
# by the host tool with --output uinput --trace while the event reader reads
# the devices back; the keys, buttons and moves must come as the trace says
# (tests/x11/compare.py, the same rules as the X11 client's), every joystick
# report as the joystick's state after one frame (joystick_check.py). Then
# what the module says without /dev/uinput and without the right to write it.
#   run.sh HOST READER UINPUT-TESTS
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
host="$(realpath "$1")" reader="$(realpath "$2")" unit="$(realpath "$3")"
work="$(mktemp -d)"
reader_pid=""
cleanup() {
  [[ -n "$reader_pid" ]] && kill "$reader_pid" 2>/dev/null && wait "$reader_pid" 2>/dev/null
  [[ -e /dev/uinput.away ]] && mv /dev/uinput.away /dev/uinput
  rm -rf "$work"
}
trap cleanup EXIT
passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL $1"; }

if [[ ! -w /dev/uinput ]]; then
  echo "uinput: this runs in a guest with a writable /dev/uinput (scripts/vm-run.sh $0 ...)"; exit 1
fi

wait_for() {  # wait_for SECONDS COMMAND...: until the command succeeds
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.05
  done
}

# record NAME SETTINGS SESSION [HOST-ARGS...]: the host's trace in NAME.trace,
# what the reader read meanwhile in NAME.read
record() {
  local name="$1" settings="$2" session="$3"
  shift 3
  "$reader" >"$work/$name.read" 2>&1 &
  reader_pid=$!
  if ! wait_for 20 grep -qx ready "$work/$name.read"; then
    fail "$name: the reader did not start"; cat "$work/$name.read"; return 1
  fi
  (cd "$here" && "$host" --output uinput --trace "$@" "$settings" "$session") >"$work/$name.trace" 2>"$work/$name.err"
  local status=$?
  sleep 0.2  # the last events of a device that has gone are read by now
  kill -TERM "$reader_pid"; wait "$reader_pid"; reader_pid=""
  if [[ $status -ne 0 || -s "$work/$name.err" ]]; then
    fail "$name: host exit $status"; cat "$work/$name.err"; return 1
  fi
}

if "$unit" --gtest_brief=1 >"$work/unit.out" 2>&1; then pass; else fail "backend tests"; cat "$work/unit.out"; fi

if record input input.xml input.session; then
  if python3 "$here/../x11/compare.py" "$work/input.trace" "$work/input.read" "$here/input.expected" >"$work/input.out"; then
    pass
  else
    fail "input"; cat "$work/input.out"
  fi
fi

# The German layout named for the module and the reader: the text must type
# as written, but for what only AltGr reaches.
if INPUTMAP_XKB_LAYOUT=de record german german.xml german.session; then
  typed="$(sed -n 's/^press [A-Z0-9_]* "\(.*\)"$/\1/p' "$work/german.read" | tr -d '\n')"
  if python3 "$here/../x11/compare.py" "$work/german.trace" "$work/german.read" "$here/german.expected" >"$work/german.out" &&
    [[ "$typed" == 'Grüße aus Köln: Zählen, Yacht & Zoo? Öl_Äpfel-Übung; "1"' ]]; then
    pass
  else
    fail "german: typed '$typed'"; cat "$work/german.out"
  fi
fi

for name in joystick joystick_id; do
  record "$name" "$name.xml" "$name.session" || continue
  if python3 "$here/joystick_check.py" "$work/$name.trace" "$work/$name.read" "$here/$name.expected" \
    "$here/$name.devices" >"$work/$name.out"; then
    pass
  else
    fail "$name"; cat "$work/$name.out"
  fi
done

# without NAME EXPECTED-MESSAGE [RUNNER...]: a joystick settings file played
# by a host that cannot use /dev/uinput. It says why once, on standard error;
# the joystick does not connect, so Mod_Init answers 9. The host, its module
# and the files are copied where any user may read them: the checkout may be
# in a home folder that only its owner can read.
shared="$(mktemp -d)"
chmod 755 "$shared"
cp "$host" "$(dirname "$host")/libinputmap.so" "$here/joystick.xml" "$here/joystick.session" "$shared/"
without() {
  local name="$1" message="$2"
  shift 2
  "$@" "$shared/$(basename "$host")" --output uinput --trace "$shared/joystick.xml" "$shared/joystick.session" \
    >"$work/$name.trace" 2>"$work/$name.err"
  local status=$?
  local expected_trace
  expected_trace="$(printf '%s\n' 'registerCallbacks major=2 minor=0' 'getSetting "ModuleSettingFile"' 'Load setting ok' \
    'QORRACLN::Connect "qorrasvr.exe" -> -1' 'Joystick::Connect Failed!' 'QORRACLN::Disconnect' 'Mod_Init -> 9' \
    'Call Mod_Exit')"
  if [[ $status -eq 1 && "$(cat "$work/$name.err")" == "$message" && "$(cat "$work/$name.trace")" == "$expected_trace" ]]; then
    pass
  else
    fail "$name (host exit $status)"; echo "standard error:"; cat "$work/$name.err"; echo "standard output:"; cat "$work/$name.trace"
  fi
}

mv /dev/uinput /dev/uinput.away
without no-device "inputmap: there is no /dev/uinput: load the kernel's uinput module (sudo modprobe uinput; to load it at every start, put uinput in /etc/modules-load.d/uinput.conf); the uinput output sends no keys, pointer or joystick events"
mv /dev/uinput.away /dev/uinput
without no-permission "inputmap: no permission to write /dev/uinput: a udev rule gives it to the desktop's user or to a group (KERNEL==\"uinput\", SUBSYSTEM==\"misc\", TAG+=\"uaccess\" or GROUP=\"input\", MODE=\"0660\"; see the README), with the user in that group; the uinput output sends no keys, pointer or joystick events" \
  setpriv --reuid=nobody --regid=nogroup --clear-groups
rm -rf "$shared"

echo "uinput: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
