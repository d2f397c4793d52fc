#!/usr/bin/env bash
# The host tool as a command: help, usage errors, bad session lines, --macro.
#   cli.sh HOST-COMMAND...
set -uo pipefail
host=("$@")
passed=0
failed=0
check() {  # check NAME WANT-STATUS WANT-TEXT ARGS...
  local name="$1" status="$2" text="$3"
  shift 3
  local out rc
  out="$("${host[@]}" "$@" 2>&1 | tr -d '\r')"
  rc=${PIPESTATUS[0]}
  if [[ $rc -eq $status && "$out" == *"$text"* ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL %s: status %s (want %s)\n%s\n' "$name" "$rc" "$status" "$out"
  fi
}
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
printf '<S><StartView>v</StartView></S>' >"$dir/s.xml"
printf 'key 1 down\nkey 1 sideways\n' >"$dir/bad.session"
printf '# every kind of line\ntouch 1 10 20 0 ; 2 -5 7 1 2 0.25\nacc 0.1 -0.2 0.98\nevent 3 2\nwait 0\nkey 65535 up\nwindow A  title\n' >"$dir/all.session"
printf 'window \n' >"$dir/untitled-window.session"
printf 'touch 1 10 20\n' >"$dir/short-touch.session"
printf 'touch 1 10 70000 0\n' >"$dir/wide-touch.session"
mkdir -p "$dir/data"

check help 0 "usage: inputmap-host" --help
check no-arguments 2 "expected SETTINGS.xml" 
check unknown-option 2 "unknown option '--frobnicate'" --frobnicate "$dir/s.xml"
check bad-setting 2 "--setting needs NAME=VALUE" --setting novalue "$dir/s.xml"
check bad-session-line 2 "bad.session: line 2: expected: key CODE down|up" "$dir/s.xml" "$dir/bad.session"
check missing-session 2 "cannot read session" "$dir/s.xml" "$dir/none.session"
check folder-session 2 "cannot read session '$dir/data'" "$dir/s.xml" "$dir/data"
# What a message quotes of the input reaches the terminal escaped: no ESC or
# BEL of its own, nor bytes that are no UTF-8.
printf 'key 1 down\nkey \033[31m\a\377 up\n' >"$dir/controls.session"
check control-characters 2 "controls.session: line 2: bad key code '\x1b[31m\x07\xff'" "$dir/s.xml" "$dir/controls.session"
if "${host[@]}" "$dir/s.xml" "$dir/controls.session" 2>&1 | LC_ALL=C grep -q $'[\x1b\x07\xff]'; then
  failed=$((failed + 1)); printf 'FAIL control-characters: raw bytes reach the terminal\n'
else
  passed=$((passed + 1))
fi
check every-line-kind 0 "Mod_Init -> 0" "$dir/s.xml" "$dir/all.session"
check short-touch 2 "line 1: a touch is ID X Y PHASE [TAP [TIME]]" "$dir/s.xml" "$dir/short-touch.session"
check wide-touch 2 "line 1: bad y '70000'" "$dir/s.xml" "$dir/wide-touch.session"
check untitled-window 2 "line 1: expected: window TITLE" "$dir/s.xml" "$dir/untitled-window.session"
check macro 0 "keybd_event vk=0x10 scan=0x2a flags=0x0
keybd_event vk=0x41 scan=0x1e flags=0x0
keybd_event vk=0x41 scan=0x1e flags=0x3
keybd_event vk=0x41 scan=0x1e flags=0x2
keybd_event vk=0x10 scan=0x2a flags=0x0
keybd_event vk=0x42 scan=0x30 flags=0x0
keybd_event vk=0x42 scan=0x30 flags=0x3
keybd_event vk=0x10 scan=0x2a flags=0x2
keybd_event vk=0x42 scan=0x30 flags=0x2
keybd_event vk=0x43 scan=0x2e flags=0x0
keybd_event vk=0x43 scan=0x2e flags=0x3
keybd_event vk=0x43 scan=0x2e flags=0x2
keybd_event vk=0x10 scan=0x2a flags=0x2" --macro "+(aBc)"
check macro-with-file 2 "--macro takes no settings file" --macro a "$dir/s.xml"
check timed 0 "Mod_Init -> 0" --time "$dir/s.xml"
check bad-joystick 2 "--joystick needs accept, refuse or absent, not 'maybe'" --joystick maybe "$dir/s.xml"
check no-joystick-mode 2 "--joystick needs accept, refuse or absent" "$dir/s.xml" --joystick
check output-without-name 2 "--output needs a name" "$dir/s.xml" --output
check virtual-time-with-x11 2 "--virtual-time needs the recording output" --output x11 --virtual-time "$dir/s.xml"
check trace-alone 2 "--trace goes with another --output" --trace "$dir/s.xml"
check unknown-output 0 "names no output of this build: 'nowhere'" --output nowhere --trace "$dir/s.xml"
# A data directory elsewhere: the module still finds the settings file.
check data-dir-elsewhere 0 "Mod_Init -> 0" --data-dir "$dir/data" "$dir/s.xml"
check record-without-serve 2 "--record goes with --serve" --record "$dir/r.session" "$dir/s.xml"
check serve-with-session 2 "--serve plays the handset's calls: no SESSION" --serve 0 "$dir/s.xml" "$dir/all.session"
if [[ "${HOST_SERVES:-0}" == 1 ]]; then
  check serve-bad-port 2 "--serve needs [ADDR:]PORT with a port from 0 to 65535, not '70000'" --serve 70000 "$dir/s.xml"
  check serve-host-name 2 "--serve: 'localhost' is not an IPv4 address or an IPv6 address in brackets" \
    --serve localhost:0 "$dir/s.xml"
  check serve-no-settings 2 "cannot read '$dir/none.xml' as XML" --serve 0 "$dir/none.xml"
else
  check serve-unavailable 2 "--serve is not in this build" --serve 0 "$dir/s.xml"
fi

# The time column: on the real clock whole milliseconds that grow with the
# session's wait (the stamp is taken when the line is read, so allow for a
# little jitter); on the virtual clock exactly the session's times.
printf '<S><StartView>v</StartView><KeyList><Key name="k"><Type>String</Type><Content>a</Content></Key></KeyList><ViewList><View name="v"><KeySetting><Key index="1">k</Key></KeySetting></View></ViewList></S>' >"$dir/k.xml"
printf 'key 1 down
wait 120
key 1 down
' >"$dir/k.session"
times() {  # the first column of the lines that type a, one per line
  "${host[@]}" "$@" 2>&1 | tr -d '\r' | awk '/vk=0x41 scan=0x1e flags=0x0/ {print $1}'
}
real="$(times --time "$dir/k.xml" "$dir/k.session")"
if [[ "$(wc -l <<<"$real")" -eq 2 ]] && awk 'NR==1{a=$1} NR==2{exit !($1 ~ /^[0-9]+$/ && $1 - a >= 100)}' <<<"$real"; then
  passed=$((passed + 1))
else
  failed=$((failed + 1)); printf 'FAIL time-column: %s\n' "$real"
fi
virtual="$(times --virtual-time --time "$dir/k.xml" "$dir/k.session" | tr '\n' ' ')"
if [[ "$virtual" == "0 120 " ]]; then
  passed=$((passed + 1))
else
  failed=$((failed + 1)); printf 'FAIL virtual-time-column: %s\n' "$virtual"
fi
# --macro warns on standard error and exits 3; --time gives the macro's own
# virtual milliseconds.
check macro-warning 3 "inputmap-host: --macro: {ENTR} matches no key name or command and is passed over (did you mean {ENTER}?)" --macro "a{ENTR}"
# Suggested by meaning as well as by spelling.
check macro-meaning 3 "{RIGHTARROW-DN} matches no key name or command and is passed over (did you mean {RAR-DN}?)" --macro "{RIGHTARROW-DN}"
check macro-meaning-state 3 "(did you mean {ESC-DN}?)" --macro "{ESCAPE-DN}"
check macro-meaning-name 3 "(did you mean {ENTER}?)" --macro "{RETURN}"
check macro-layout 3 "U+00E9) cannot be typed on the keyboard layout" --macro "caf$(printf '\xc3\xa9')"
check macro-clean 0 "keybd_event vk=0x41" --macro "a"
check macro-leading-zeros 0 "Sleep ms=1" --macro "{WAIT 000000000001}"
check macro-beyond-bmp 3 "--macro: '$(printf '\xf0\x9f\x98\x80')' (U+1F600) cannot be typed on the keyboard layout" --macro "a$(printf '\xf0\x9f\x98\x80')"
check macro-negative-beep 3 "--macro: {BEEP 440 -5}: a beep of -5 ms counts as 0" --macro "{BEEP 440 -5}"
check macro-long-token 3 "--macro: a brace token of 300 characters (at most 299) ends the text there" --macro "a{$(printf 'x%.0s' {1..300})}"
check macro-time 0 "100 keybd_event vk=0x41 scan=0x1e flags=0x0" --time --macro "{WAIT 100}a"

# --explain: where each line came from, notes of their own, Mod_Init's meaning.
printf 'key 1 down\nkey 5 down\n' >"$dir/explain.session"
check explain-line 0 "keybd_event vk=0x41 scan=0x1e flags=0x0
    = A down   <- button 1 down in view v, key k (String) pressed, text \"a\", 'a'" --explain "$dir/k.xml" "$dir/explain.session"
check explain-call 0 "> line 2: key 5 down
# button 5 down: view v maps no key to it" --explain "$dir/k.xml" "$dir/explain.session"
# ... from a pad's direction, a range trigger's step and a joystick key.
printf '<S><StartView>v</StartView><KeyList><Key name="k"><Type>String</Type><Content>a</Content></Key><Key name="j"><Type>VJ</Type><Content>DOWN:{BT1-DN}</Content></Key></KeyList><KeyRangeTrigger name="steer" mode="Normal"><RangeSetting><Range key="k">5:20:60:60</Range></RangeSetting></KeyRangeTrigger><AccSetting name="tilt" rate="50"><AccLowPassConst>25</AccLowPassConst><AccHighPassConst>1</AccHighPassConst><Action type="AxisRangeTrigger"><Axis>X</Axis><AddToAngle>-90</AddToAngle><KeyRangeTrigger>steer</KeyRangeTrigger></Action></AccSetting><ViewList><View name="v"><KeySetting><Key index="2">j</Key></KeySetting><DirPad><Type>Circle</Type><SignalType>Digital</SignalType><Origin>100,100</Origin><InRadius>10</InRadius><OutRadius>50</OutRadius><KeySetting><DirU>k</DirU></KeySetting></DirPad><Acc>tilt</Acc></View></ViewList></S>' >"$dir/roads.xml"
printf 'touch 1 100 70 0\ntouch 1 100 70 3\nkey 2 down\nacc -0.17 0 -0.98\nacc -0.17 0 -0.98\nwait 20\n' >"$dir/roads.session"
check explain-pad 0 "    = A down   <- touch in view v, DirPad 1, finger onto direction up, key k (String) pressed" --explain --virtual-time "$dir/roads.xml" "$dir/roads.session"
check explain-joystick 0 "    = the joystick: buttons 1   <- button 2 down in view v, key j (VJ) pressed" --explain --virtual-time "$dir/roads.xml" "$dir/roads.session"
check explain-range 0 "    = A down   <- range trigger steer, range 5 to 20, key k" --explain --virtual-time "$dir/roads.xml" "$dir/roads.session"
check explain-x11 2 "--explain explains the trace: add --trace to --output" --explain --output x11 "$dir/s.xml"
# ... from a plug-in's result, with the plug-ins the build made (INPUTMAP_PLUGINS, when given).
if [[ -n "${INPUTMAP_PLUGINS:-}" ]]; then
  printf '<S><StartView>v</StartView><KeyList><Key name="k"><Type>String</Type><Content>a</Content></Key></KeyList><FuzzyModule name="flick" module="gesture"/><ViewList><View name="v"><Fuzzy><Module>flick</Module><ActionKey result="1">k</ActionKey></Fuzzy></View></ViewList></S>' >"$dir/flick.xml"
  printf 'acc 0 0 -1\nacc 1.3 0 -1\n' >"$dir/flick.session"
  check explain-plugin 0 "result=1
    = the recognition plug-in reported result 1: the view's ActionKey of that result, if any, is pressed   <- accelerometer sample in view v, FuzzyModule flick
keybd_event vk=0x41 scan=0x1e flags=0x0
    = A down   <- accelerometer sample in view v, FuzzyModule flick, plug-in result 1, key k (String) pressed" --explain --data-dir "$INPUTMAP_PLUGINS" "$dir/flick.xml" "$dir/flick.session"
fi
check explain-init 1 "Mod_Init -> 6
    = 6: the settings were not loaded" --explain "$dir/none.xml"

# --check: the Linux build reads the file; the Windows build says where to.
out="$("${host[@]}" --check "$dir/k.xml" 2>&1 | tr -d '\r')"; rc=$?
if [[ ($rc -eq 0 && "$out" == *"k.xml: no problems found"*) || ($rc -eq 2 && "$out" == *"run --check with the Linux build"*) ]]; then
  passed=$((passed + 1))
else
  failed=$((failed + 1)); printf 'FAIL check: status %s\n%s\n' "$rc" "$out"
fi
check check-session 2 "--check takes one SETTINGS.xml and no session" --check "$dir/k.xml" "$dir/k.session"
check strict-alone 2 "--strict goes with --check" --strict "$dir/k.xml"

echo "host tool: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
