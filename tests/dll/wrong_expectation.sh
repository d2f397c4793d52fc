#!/usr/bin/env bash
# A wrong expectation fails the observed run and shows the first differing
# lines. Scenarios are copied with one compared line of their expected trace
# changed (a key event, a mouse button of one SendInput call, the window an
# activation reaches, and a line of an observed-run expectation, which is
# taken in place of the recording's); the runner must fail each of them,
# printing the line expected and the line Wine saw.
#   wrong_expectation.sh HOST-COMMAND...   (the product DLL with --observe)
set -uo pipefail
scenarios="$(cd "$(dirname "$0")/../scenarios" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/wrong"
bad=0
wrong() {  # wrong NAME SCENARIO expected|observed LINE WRONG-LINE
  for ext in xml session expected; do cp "$scenarios/$2.$ext" "$tmp/wrong/$1.$ext"; done
  awk -v right="$4" -v wrong="$5" '!done && $0 == right { $0 = wrong; done = 1 } { print }' \
    "$scenarios/$2.expected" >"$tmp/wrong/$1.$3"
  if cmp -s "$scenarios/$2.expected" "$tmp/wrong/$1.$3"; then
    echo "$2.expected has no line '$4' to change"; bad=1
  fi
}
wrong key keys/every_event_kind expected 'keybd_event vk=0x41 scan=0x1e flags=0x0' \
  'keybd_event vk=0x41 scan=0x1f flags=0x0'
wrong mouse keys/every_event_kind expected 'SendInput mouse flags=0x2 time=120 | mouse flags=0x4 time=0' \
  'SendInput mouse flags=0x8 time=120 | mouse flags=0x4 time=0'
wrong window windows/activate expected 'SendMessageW "Notes" msg=0x112 wparam=0xf150 lparam=window' \
  'SendMessageW "Notes - Editor" msg=0x112 wparam=0xf150 lparam=window'
wrong observed views/switch_and_pause observed 'setHandsetView 3' 'setHandsetView 4'
out="$(SCENARIOS="$tmp/wrong" "$scenarios/run.sh" "$@" 2>&1)"
status=$?
want=(
  "FAIL wrong/key" "-keybd_event vk=0x41 scan=0x1f flags=0x0" "+keybd_event vk=0x41 scan=0x1e flags=0x0"
  "FAIL wrong/mouse" "-mouse_event flags=0x8 dx=0 dy=0" "+mouse_event flags=0x2 dx=0 dy=0"
  "FAIL wrong/window" '-SendMessageW "Notes - Editor" msg=0x112 wparam=0xf150 lparam=window'
  '+SendMessageW "Notes" msg=0x112 wparam=0xf150 lparam=window'
  "FAIL wrong/observed" "-setHandsetView 4" "+setHandsetView 3"
  "scenarios: 0 passed, 4 failed"
)
[[ $status -ne 0 ]] || { echo "the runner passed wrong expectations"; bad=1; }
for line in "${want[@]}"; do
  grep -qxF -- "$line" <<<"$out" || { echo "missing from the runner's output: $line"; bad=1; }
done
if [[ $bad -ne 0 ]]; then
  printf '%s\n' "--- the runner's output:" "$out"
  echo "wrong expectations: 0 passed, 1 failed"
  exit 1
fi
echo "wrong expectations: 4 caught"
