#!/usr/bin/env bash
# The guest's half of the uinput tests (run.sh boots the guest with
# scripts/vm-run.sh and compares afterwards, where Python starts in a moment
# rather than in seconds): runs the backend's own tests, plays each session
# with --output uinput --trace while the event reader reads the devices back,
# and plays a joystick session without /dev/uinput and without the right to
# write it. Every result goes into OUT as NAME.{out,trace,read,err,status}.
#   guest.sh OUT HOST READER UINPUT-TESTS
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$1" host="$(realpath "$2")" reader="$(realpath "$3")" unit="$(realpath "$4")"
reader_pid=""
shared=""
cleanup() {
  [[ -n "$reader_pid" ]] && kill "$reader_pid" 2>/dev/null && wait "$reader_pid" 2>/dev/null
  [[ -e /dev/uinput.away ]] && mv /dev/uinput.away /dev/uinput
  [[ -n "$shared" ]] && rm -rf "$shared"
}
trap cleanup EXIT

if [[ ! -w /dev/uinput ]]; then
  echo "this runs in a guest with a writable /dev/uinput (scripts/vm-run.sh $0 ...)" >"$out/guest.err"; exit 1
fi

source "$here/../wait_for.sh"

"$unit" --gtest_brief=1 >"$out/unit.out" 2>&1
echo $? >"$out/unit.status"

# record NAME: tests/uinput/NAME.{xml,session} played while the reader reads
record() {
  local name="$1"
  "$reader" >"$out/$name.read" 2>&1 &
  reader_pid=$!
  wait_for 20 grep -qx ready "$out/$name.read"
  (cd "$here" && "$host" --output uinput --trace "$name.xml" "$name.session") >"$out/$name.trace" 2>"$out/$name.err"
  echo $? >"$out/$name.status"
  sleep 0.2  # the last events of a device that has gone are read by now
  kill -TERM "$reader_pid"; wait "$reader_pid"; reader_pid=""
}

record input
INPUTMAP_XKB_LAYOUT=de record german
record joystick
record joystick_id

# without NAME [RUNNER...]: the joystick session played by a host that cannot
# use /dev/uinput. The host, its module and the files are copied where any
# user may read them: the checkout may be in a home folder only its owner can
# read.
shared="$(mktemp -d)"
chmod 755 "$shared"
cp "$host" "$(dirname "$host")/libinputmap.so" "$here/joystick.xml" "$here/joystick.session" "$shared/"
without() {
  local name="$1"
  shift
  "$@" "$shared/$(basename "$host")" --output uinput --trace "$shared/joystick.xml" "$shared/joystick.session" \
    >"$out/$name.trace" 2>"$out/$name.err"
  echo $? >"$out/$name.status"
}
mv /dev/uinput /dev/uinput.away
without no-device
mv /dev/uinput.away /dev/uinput
without no-permission setpriv --reuid=nobody --regid=nogroup --clear-groups
