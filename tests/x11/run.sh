#!/usr/bin/env bash
# The X11 output on a private Xvfb display: the backend's own tests, then
# sessions played by the host tool with --output x11 --trace, whose events a
# test client's windows must receive as the trace says (compare.py). Window
# activation is played twice: with a window manager (evilwm) and without.
#   run.sh HOST X11-CLIENT X11-TESTS
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
host="$1" client="$2" unit="$3"
work="$(mktemp -d)"
xvfb="" wm=""
cleanup() {
  [[ -n "$wm" ]] && kill "$wm" 2>/dev/null
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL $1"; }

source "$here/../wait_for.sh"

# A display of our own: a number no other server on this machine has, as a
# lock file or as a socket (the abstract ones are shared across mounts).
for try in 1 2 3 4 5; do
  n=$((100 + RANDOM % 800))
  [[ -e /tmp/.X$n-lock ]] && continue
  grep -q "/tmp/.X11-unix/X$n\$" /proc/net/unix 2>/dev/null && continue
  # -noreset: the server must not start over each time its last client goes.
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  if wait_for 20 sh -c "xprop -display :$n -root >/dev/null 2>&1 || ! kill -0 $xvfb 2>/dev/null" &&
    kill -0 "$xvfb" 2>/dev/null; then
    export DISPLAY=":$n"
    break
  fi
  wait "$xvfb" 2>/dev/null
  xvfb=""
done
if [[ -z "$xvfb" ]]; then
  echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1
fi

# play NAME SETTINGS SESSION EXPECTED CLIENT-ARGS...: files of tests/x11
play() {
  local name="$1" settings="$2" session="$3" expected="$4"
  shift 4
  "$client" "$@" >"$work/$name.client" 2>&1 &
  local pid=$!
  if ! wait_for 20 grep -qx ready "$work/$name.client"; then
    kill "$pid"; wait "$pid"
    fail "$name: the test client did not start"; cat "$work/$name.client"; return
  fi
  (cd "$here" && "$host" --output x11 --trace "$settings" "$session") >"$work/$name.trace" 2>"$work/$name.err"
  local status=$?
  kill -TERM "$pid"; wait "$pid"
  if [[ $status -eq 0 ]] &&
    python3 "$here/compare.py" "$work/$name.trace" "$work/$name.client" "$here/$expected" >"$work/$name.out"; then
    pass
  else
    fail "$name (host exit $status)"
    cat "$work/$name.out" "$work/$name.err"
  fi
}

if "$unit" --gtest_brief=1 >"$work/unit.out" 2>&1; then pass; else fail "backend tests"; cat "$work/unit.out"; fi

play input input.xml input.session input.expected --size 1000x700 "inputmap test"
play activation activation.xml activation.session activation.expected "Notes" "Notes - alpha" "Report draft"

# Other Latin keyboard maps: the text as written, from their own keys; and
# --check and --macro warn of the characters only AltGr or a dead key
# reaches there.
for layout in de fr; do
  if setxkbmap "$layout"; then
    play "layout-$layout" layout.xml "layout-$layout.session" "layout-$layout.text" "inputmap test"
  else
    fail "setxkbmap $layout"
  fi
done
# --check names the characters of the German text that the French map
# cannot type.
(cd "$here" && "$host" --check --output x11 layout.xml) >/dev/null 2>"$work/check.err"
if diff "$here/layout-fr.check" "$work/check.err" >"$work/check.diff"; then pass; else fail "--check on the French map"; cat "$work/check.diff"; fi
setxkbmap de
macro_warns() {  # macro_warns TEXT EXPECTED-STATUS EXPECTED-WARNING...
  local text="$1" status="$2"
  shift 2
  "$host" --output x11 --macro "$text" >/dev/null 2>"$work/macro.err"
  local got=$?
  if (($#)); then printf '%s\n' "$@"; fi >"$work/macro.expected"
  if [[ $got -eq $status ]] && diff "$work/macro.expected" "$work/macro.err" >"$work/macro.diff"; then
    pass
  else
    fail "--macro '$text' on the German map (exit $got)"; cat "$work/macro.diff"
  fi
}
macro_warns "Köln" 0
macro_warns "a{LEFTBRACE}|€" 3 \
  "inputmap-host: --macro: {LEFTBRACE}: the keyboard layout has no key for '{'" \
  "inputmap-host: --macro: '|' (U+007C) cannot be typed on the keyboard layout and is passed over" \
  "inputmap-host: --macro: '€' (U+20AC) cannot be typed on the keyboard layout and is passed over"
setxkbmap us

evilwm -fn fixed >"$work/wm.log" 2>&1 &
wm=$!
if wait_for 20 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'; then
  play activation-managed activation.xml activation.session activation.expected "Notes" "Notes - alpha" "Report draft"
else
  fail "the window manager did not start"; cat "$work/wm.log"
fi

echo "x11: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
