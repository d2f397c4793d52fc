#!/usr/bin/env bash
# inputmap-host --check: each problem it names, in a small file of its own,
# with the line it is on; the exit status; and the examples, which must be
# clean.
#   check.sh EXAMPLES-DIR HOST-COMMAND...
set -uo pipefail
examples="$1"
shift
host=("$@")
passed=0
failed=0
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cd "$dir"

pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); printf 'FAIL %s\n' "$*"; }

# finds NAME LINE TEXT: the settings file on standard input; --check must
# name TEXT on a line NAME.xml:LINE: (LINE 0: the whole file, NAME.xml:).
finds() {
  local name="$1" line="$2" text="$3" out want
  cat >"$name.xml"
  out="$("${host[@]}" --check "$name.xml" 2>&1 >/dev/null | tr -d '\r')"
  if [[ "$line" == 0 ]]; then want="$name.xml: "; else want="$name.xml:$line:"; fi
  if grep -F -- "$want" <<<"$out" | grep -qF -- "$text"; then pass; else fail "$name: want $want ... $text in:"; printf '%s\n' "$out"; fi
}

# The parts every file below needs to be clean but for its one problem.
head='<S><StartView>Main</StartView>'
keys='<KeyList><Key name="k"><Type>String</Type><Content>a</Content></Key></KeyList>'
# The view Main mapping k, left open for what a row adds to it; $view closes it.
main='<ViewList><View name="Main"><KeySetting><Key index="1">k</Key></KeySetting>'
view="$main</View></ViewList></S>"

out="$("${host[@]}" --check missing-file.xml 2>&1 >/dev/null)"; rc=$?
[[ $rc -eq 1 && "$out" == *"missing-file.xml: no such file"* ]] && pass || fail "missing-file: status $rc: $out"

finds xml-error 3 'xml-error.xml:3:' <<EOF
$head
$keys
<ViewList><View name="Main"></ViewList></S>
EOF

# What breaks the XML reader's limits is named, the file made here.
{ printf '<S><StartView>'; head -c 10000001 /dev/zero | tr '\0' x; printf '</StartView></S>\n'; } |
  finds huge-text 1 'XML: a text longer than 10000000 bytes, more than the XML reader takes'

finds unknown-element 3 '<KeyLst>: is not read inside <S>: it and what it holds are passed over (did you mean <KeyList>?)' <<EOF
$head
$keys
<KeyLst/>
$view
EOF

finds unknown-attribute 3 '<Key index="1">: has no attribute "indx"' <<EOF
$head
$keys
<ViewList><View name="Main"><KeySetting><Key index="1" indx="2">k</Key></KeySetting></View></ViewList></S>
EOF

finds misspelt-key-name 4 '"kk" names no key (did you mean "k"?)' <<EOF
$head
$keys
<ViewList><View name="Main"><KeySetting>
<Key index="1">kk</Key></KeySetting></View></ViewList></S>
EOF

finds keyword 2 '<Type> "Strng" is not a key type; one of Button, Click, String, VJ, SwitchView or JUXMouse (did you mean String?)' <<EOF
$head<KeyList>
<Key name="k"><Type>Strng</Type><Content>a</Content></Key></KeyList>
$view
EOF

finds start-view 1 '<StartView>: "Mian" names no view (did you mean "Main"?)' <<EOF
<S><StartView>Mian</StartView>
$keys
$view
EOF

finds switch-target 3 '<View> "Menuu" names no view (did you mean "Menu"?)' <<EOF
$head<KeyList><Key name="k"><Type>String</Type><Content>a</Content></Key>
<Key name="go"><Type>SwitchView</Type>
<View>Menuu</View></Key></KeyList>
<ViewList><View name="Main"><KeySetting><Key index="1">k</Key><Key index="9">go</Key></KeySetting></View>
<View name="Menu"><KeySetting><Key index="1">k</Key></KeySetting></View></ViewList></S>
EOF

finds switch-without-index 2 '<Key name="go">: a SwitchView key without <ViewIndex> leaves the handset page on the old view' <<EOF
$head<KeyList><Key name="k"><Type>String</Type><Content>a</Content></Key>
<Key name="go"><Type>SwitchView</Type><View>Menu</View></Key></KeyList>
<ViewList><View name="Main"><KeySetting><Key index="1">k</Key><Key index="9">go</Key></KeySetting></View>
<View name="Menu"><KeySetting><Key index="1">k</Key></KeySetting></View></ViewList></S>
EOF

finds unreachable-view 4 '<View name="Menu">: no key can reach this view' <<EOF
$head
$keys
<ViewList><View name="Main"><KeySetting><Key index="1">k</Key></KeySetting></View>
<View name="Menu"/></ViewList></S>
EOF

finds unused-key 3 '<Key name="spare">: no view, pad, range trigger, shake or plug-in result uses this key' <<EOF
$head<KeyList><Key name="k"><Type>String</Type><Content>a</Content></Key>
<Key name="x"><Type>String</Type><Content>b</Content></Key>
<Key name="spare"><Type>String</Type><Content>c</Content></Key></KeyList>
<ViewList><View name="Main"><KeySetting><Key index="1">k</Key><Key index="2">x</Key></KeySetting></View></ViewList></S>
EOF

finds overlapping-pads 5 '<TwoWayPad> overlaps the <DirPad> of line 4' <<EOF
$head
$keys
$main
<DirPad><Type>Circle</Type><SignalType>Digital</SignalType><Origin>100,100</Origin><InRadius>10</InRadius><OutRadius>50</OutRadius><KeySetting><DirU>k</DirU></KeySetting></DirPad>
<TwoWayPad><Type>Horizontal</Type><SignalType>Digital</SignalType><Origin>140,90</Origin><Width>100</Width><Height>20</Height><MidOffset>50</MidOffset><MidLength>5</MidLength><KeySetting><DirL>k</DirL></KeySetting></TwoWayPad>
</View></ViewList></S>
EOF

finds mouse-pad-overlap 5 "<MousePad> overlaps the <DirPad> of line 4: a finger there presses the pad's keys and moves the pointer too" <<EOF
$head
$keys
$main
<DirPad><Type>Square</Type><SignalType>Digital</SignalType><Origin>0,0</Origin><Width1>10</Width1><Width2>10</Width2><Width3>10</Width3><Height1>10</Height1><Height2>10</Height2><Height3>10</Height3><KeySetting><DirU>k</DirU></KeySetting></DirPad>
<MousePad><Origin>20,20</Origin></MousePad>
</View></ViewList></S>
EOF

finds not-a-number 3 '<RepeatTime>: "fast" is not a number: it reads as 0' <<EOF
$head
<KeyTriggerObject name="w"/><KeyTriggerSetting name="t"><Mode>Normal</Mode>
<RepeatTime>fast</RepeatTime></KeyTriggerSetting>
<KeyList><Key name="k"><Type>String</Type><Content>a</Content><KeyTrigger setting="t">w</KeyTrigger></Key></KeyList>
$view
EOF

finds beyond-32-bits 3 'index: "4294967297" lies beyond the 32-bit range: it reads as 2147483647' <<EOF
$head
$keys
<ViewList><View name="Main"><KeySetting><Key index="4294967297">k</Key></KeySetting></View></ViewList></S>
EOF

finds click-wait 4 "the key's WAIT of 50 ms exceeds the RepeatTime of 30 ms" <<EOF
$head
<KeyTriggerObject name="w"/><KeyTriggerSetting name="t"><Mode>Click</Mode><RepeatTime>30</RepeatTime></KeyTriggerSetting>
<KeyList><Key name="k"><Type>Click</Type><Content>DOWN:a,UP:b,WAIT:50</Content>
<KeyTrigger setting="t">w</KeyTrigger></Key></KeyList>
$view
EOF

finds unknown-token 3 '{ENTR} matches no key name or command and is passed over (did you mean {ENTER}?)' <<EOF
$head<KeyList>
<Key name="k"><Type>Button</Type>
<Content>DOWN:{CTRL-DN}x{ENTR},UP:{LCTRL-UP}</Content></Key></KeyList>
$view
EOF

finds hold-word 3 '{CTRL-DN} matches no key name or command and is passed over (did you mean {LCTRL-DN}?)' <<EOF
$head<KeyList>
<Key name="k"><Type>Button</Type>
<Content>DOWN:{CTRL-DN}x,UP:{LCTRL-UP}</Content></Key></KeyList>
$view
EOF

finds huge-count 3 '{ENTER -1} types 65,535 ENTER keys' <<EOF
$head<KeyList>
<Key name="k"><Type>String</Type>
<Content>{ENTER -1}</Content></Key></KeyList>
$view
EOF

finds long-wait 3 'a wait of 600,000 ms holds up its key for about 10 minutes' <<EOF
$head<KeyList>
<Key name="k"><Type>String</Type>
<Content>a{WAIT 600000}b</Content></Key></KeyList>
$view
EOF

finds long-click 4 "<ClickTime> of 600,000 ms holds up the host's thread at every tap for about 10 minutes" <<EOF
$head
$keys
$main
<MousePad><ClickTime>600000</ClickTime></MousePad>
</View></ViewList></S>
EOF

finds hex-vkey 2 '{VKEY 0x41}: the code is read in decimal, so "0x41" gives 0; write {VKEY 65}' <<EOF
$head<KeyList>
<Key name="k"><Type>String</Type><Content>{VKEY 0x41}</Content></Key></KeyList>
$view
EOF

finds comma-in-button 2 'a '"','"' ends a part: write {VKEY 188} to type a comma' <<EOF
$head<KeyList>
<Key name="k"><Type>Button</Type><Content>DOWN:a,b</Content></Key></KeyList>
$view
EOF

finds blanks-in-name 2 'the blanks around name " k " are dropped: the name is "k"' <<EOF
$head<KeyList>
<Key name=" k "><Type>String</Type><Content>a</Content></Key></KeyList>
$view
EOF

finds duplicate-name 2 '<Key name="k">: a second key named "k" (line 1 has the first): the first one stays in force' <<EOF
$head<KeyList><Key name="k"><Type>String</Type><Content>a</Content></Key>
<Key name="k"><Type>String</Type><Content>b</Content></Key></KeyList>
$view
EOF

finds joystick-token 3 'DOWN script: {BT17-DN} matches no joystick token and is passed over (did you mean {BT1-DN}?)' <<EOF
$head<KeyList>
<Key name="k"><Type>VJ</Type>
<Content>DOWN:{BT17-DN}{XPOS-DN},UP:{XPOS-UP}</Content></Key></KeyList>
$view
EOF

finds joystick-case 2 '{bt1-dn} matches no joystick token and is passed over (did you mean {BT1-DN}?)' <<EOF
$head<KeyList>
<Key name="k"><Type>VJ</Type><Content>DOWN:{bt1-dn},UP:{BT1-UP}</Content></Key></KeyList>
$view
EOF

finds joystick-empty 2 'holds no joystick token in a DOWN: or UP: script: Create Key failed.' <<EOF
$head<KeyList>
<Key name="k"><Type>VJ</Type><Content>Down:{BT1-DN}</Content></Key></KeyList>
$view
EOF

finds hardware-id 2 '<JoyStickHardwareId>: "feed:0016" is not vid_XXXX&pid_XXXX' <<EOF
$head
<JoyStickHardwareId>feed:0016</JoyStickHardwareId>
$keys
$view
EOF

# What the trigger and key loaders find in a key: each a key of its own on
# line 3, after a trigger object "w" and setting "t" on line 2.
triggers='<KeyTriggerObject name="w"/><KeyTriggerSetting name="t"><Mode>Normal</Mode></KeyTriggerSetting>'
keyFinds() {
  finds "$1" 3 "$2" <<EOF
$head
$triggers<KeyList><Key name="k"><Type>String</Type><Content>a</Content></Key>
$3</KeyList>
$view
EOF
}
while IFS='|' read -r name text key; do keyFinds "$name" "$text" "$key"; done <<'EOF'
key-without-type|<Key name="x">: needs a <Type>: the file does not load|<Key name="x"/>
key-without-content|<Key name="x">: needs a <Content>: the file does not load|<Key name="x"><Type>Button</Type></Key>
empty-string|<Content> is empty: Create Key failed.: the file does not load|<Key name="x"><Type>String</Type><Content/></Key>
button-without-text|<Content> has neither a DOWN: nor an UP: text: Create Key failed.|<Key name="x"><Type>Button</Type><Content>Down:a</Content></Key>
part-name|<Content>: the part "Down" is not DOWN: or UP: and is passed over (did you mean DOWN:Down?)|<Key name="x"><Type>Button</Type><Content>Down:a,UP:b</Content></Key>
part-without-text|<Content>: DOWN: without a text is passed over|<Key name="x"><Type>Button</Type><Content>DOWN:,UP:b</Content></Key>
click-half|<Content> of a Click key needs both DOWN: and UP: texts (UP: is missing): Create Key failed.|<Key name="x"><Type>Click</Type><Content>DOWN:a</Content></Key>
negative-wait|<Content> WAIT: a negative wait counts as 0|<Key name="x"><Type>Click</Type><Content>DOWN:a,UP:b,WAIT:-5</Content></Key>
trigger-setting-name|<KeyTrigger setting=...> "tt" names no KeyTriggerSetting (did you mean "t"?): the file does not load (Not-Found 'KeyTriggerSetting')|<Key name="x"><Type>String</Type><Content>a</Content><KeyTrigger setting="tt">w</KeyTrigger></Key>
trigger-object-name|<KeyTrigger setting="t">: "ww" names no KeyTriggerObject (did you mean "w"?): the file does not load (Not-Found 'KeyTrigger')|<Key name="x"><Type>String</Type><Content>a</Content><KeyTrigger setting="t">ww</KeyTrigger></Key>
switch-without-view|<Key name="x">: needs a <View>: the file does not load|<Key name="x"><Type>SwitchView</Type><ViewIndex>1</ViewIndex></Key>
view-index|<ViewIndex>: "one" is not a number: it reads as 0|<Key name="x"><Type>SwitchView</Type><View>Main</View><ViewIndex>one</ViewIndex></Key>
mouse-direction|<Dir> "down" is not a direction; one of Down, Up, Right or Left (did you mean Down?): the file does not load|<Key name="x"><Type>JUXMouse</Type><Dir>down</Dir></Key>
mouse-without-direction|<Key name="x">: needs a <Dir>: the file does not load|<Key name="x"><Type>JUXMouse</Type></Key>
vibration|<Vibration>: "strong" is not a number: it reads as 0|<Key name="x"><Type>String</Type><Content>a</Content><Vibration>strong</Vibration></Key>
play-voice|<PlayVoice>: no sound file "./missing.wav": the press plays nothing|<Key name="x"><Type>String</Type><Content>a</Content><PlayVoice>missing.wav</PlayVoice></Key>
joystick-part|<Content>: the part "Dwn" is not DOWN: or UP: and is passed over (did you mean DOWN:?)|<Key name="x"><Type>VJ</Type><Content>Dwn:{BT1-DN},UP:{BT1-UP}</Content></Key>
joystick-without-script|<Content>: UP: without a script is passed over|<Key name="x"><Type>VJ</Type><Content>DOWN:{BT1-DN},UP:</Content></Key>
joystick-long-wait|<Content> DOWN script: its waits hold up the key for 70,000 ms (about 1 minutes)|<Key name="x"><Type>VJ</Type><Content>DOWN:{BT1-DN}{WAIT=70000},UP:{BT1-UP}</Content></Key>
EOF

finds trigger-object-without-name 2 '<KeyTriggerObject>: needs a name attribute: it gets the empty name' <<EOF
$head
<KeyTriggerObject/>
$keys
$view
EOF

finds trigger-mode 2 '<Mode> "Clik" is not a trigger mode; one of Normal, Click or Once (did you mean Click?): the file does not load' <<EOF
$head
<KeyTriggerSetting name="t"><Mode>Clik</Mode></KeyTriggerSetting>
$keys
$view
EOF

finds trigger-without-mode 2 '<KeyTriggerSetting name="t">: needs a <Mode>: the file does not load' <<EOF
$head
<KeyTriggerSetting name="t"/>
$keys
$view
EOF

finds no-start-view 1 "<S>: no <StartView>: the file does not load (ERR:C_Cfg::load:No 'StartView')" <<EOF
<S>
$keys
$view
EOF

# An accelerometer setting, a range trigger and the view that binds them.
range='<KeyRangeTrigger name="steer" mode="Symmetric"><Key1>k</Key1><Key2>k</Key2><RangeSetting><Range>10:90:50:50</Range></RangeSetting></KeyRangeTrigger>'
acc='<AccSetting name="tilt" rate="50"><AccLowPassConst>5</AccLowPassConst><AccHighPassConst>1</AccHighPassConst><Action type="AxisRangeTrigger"><Axis>X</Axis><KeyRangeTrigger>steer</KeyRangeTrigger></Action></AccSetting>'
accview='<ViewList><View name="Main"><KeySetting><Key index="1">k</Key></KeySetting><Acc>tilt</Acc></View></ViewList></S>'

finds range-mode 3 'mode "Symetric" is not a range trigger mode; one of Normal or Symmetric (did you mean Symmetric?)' <<EOF
$head
$keys
<KeyRangeTrigger name="steer" mode="Symetric"><Key1>k</Key1><Key2>k</Key2><RangeSetting><Range>10:90:50:50</Range></RangeSetting></KeyRangeTrigger>
$acc
$accview
EOF

finds range-text 4 '<Range> "10:90:50" needs four numbers, low:high:onTime:offTime' <<EOF
$head
$keys
<KeyRangeTrigger name="steer" mode="Symmetric"><Key1>k</Key1><Key2>k</Key2><RangeSetting>
<Range>10:90:50</Range></RangeSetting></KeyRangeTrigger>
$acc
$accview
EOF

finds acc-axis 5 '<Axis> "x" is not an axis; one of X, Y or Z' <<EOF
$head
$keys
$range
<AccSetting name="tilt" rate="50"><AccLowPassConst>5</AccLowPassConst><AccHighPassConst>1</AccHighPassConst><Action type="AxisRangeTrigger">
<Axis>x</Axis><KeyRangeTrigger>steer</KeyRangeTrigger></Action></AccSetting>
$accview
EOF

finds acc-type 4 '<Action type="Shake">: type "Shake" is not an action type; one of AxisRangeTrigger or SimpleShake' <<EOF
$head
$keys
$range
<AccSetting name="tilt" rate="50"><AccLowPassConst>5</AccLowPassConst><AccHighPassConst>1</AccHighPassConst><Action type="Shake"><Axis>X</Axis><KeyRangeTrigger>steer</KeyRangeTrigger></Action></AccSetting>
$accview
EOF

finds acc-unbound 4 '<AccSetting name="tilt">: no view binds this AccSetting with <Acc>: its action never runs' <<EOF
$head
$keys
$range
$acc
$view
EOF

finds range-unfed 3 "<KeyRangeTrigger name=\"steer\">: no AccSetting's AxisRangeTrigger feeds this range trigger" <<EOF
$head
$keys
$range
$view
EOF

finds acc-name 3 '<Acc> "tlit" names no AccSetting (did you mean "tilt"?)' <<EOF
$head
$keys$range$acc
<ViewList><View name="Main"><KeySetting><Key index="1">k</Key></KeySetting><Acc>tilt</Acc><Acc>tlit</Acc></View></ViewList></S>
EOF

finds plugin-library 3 '<FuzzyModule name="flick">: no plug-in library "./gestur.so"' <<EOF
$head
$keys
<FuzzyModule name="flick" module="gestur"/>
$view
EOF

finds plugin-name 4 '<Module> "flik" names no FuzzyModule (did you mean "flick"?)' <<EOF
$head
$keys
<FuzzyModule name="flick" module="gestur"/>
<ViewList><View name="Main"><KeySetting><Key index="1">k</Key></KeySetting><Fuzzy><Module>flik</Module></Fuzzy></View></ViewList></S>
EOF

finds plugin-result 4 '<ActionKey result="1">: "kk" names no key (did you mean "k"?)' <<EOF
$head
$keys
<FuzzyModule name="flick" module="gestur"/>
<ViewList><View name="Main"><KeySetting><Key index="1">k</Key></KeySetting><Fuzzy><Module>flick</Module><ActionKey result="1">kk</ActionKey></Fuzzy></View></ViewList></S>
EOF

# A view's keys, pads and plug-in binding, each problem where it is; the
# check reads on past the first problem of a view, a pad and a binding
# (the files again under other names for the problems after the first).
finds button-range 3 '<Key index="70000">: index 70000 lies beyond 0..65535: no handset button sends it' <<EOF
$head
$keys
<ViewList><View name="Main"><KeySetting><Key index="1">k</Key><Key index="70000">k</Key></KeySetting></View></ViewList></S>
EOF

finds button-twice 4 '<Key index="1">: a second <Key> for button 1 (line 3 has the first): the first one stays in force' <<EOF
$head
$keys
<ViewList><View name="Main"><KeySetting><Key index="1">k</Key>
<Key index="1">k</Key></KeySetting></View></ViewList></S>
EOF

finds button-without-index 3 "<Key> needs an index attribute, the handset's button code: the file does not load" <<EOF
$head
$keys
<ViewList><View name="Main"><KeySetting><Key>k</Key>
<Key index="1">kk</Key></KeySetting></View></ViewList></S>
EOF
finds button-without-index-then 4 '"kk" names no key (did you mean "k"?)' <button-without-index.xml

finds view-without-name 3 '<View>: needs a name attribute: the file does not load' <<EOF
$head
$keys
<ViewList><View name="Main"><KeySetting><Key index="1">k</Key></KeySetting></View><View>
<KeySetting><Key index="1">kk</Key></KeySetting></View></ViewList></S>
EOF
finds view-without-name-then 4 '<Key index="1">: "kk" names no key (did you mean "k"?)' <view-without-name.xml

finds pad-shape 4 '<Type> "Circel" is not a pad shape; one of Circle, FourWayCircle or Square (did you mean Circle?): the pad does nothing' <<EOF
$head
$keys
$main
<DirPad><Type>Circel</Type></DirPad></View></ViewList></S>
EOF

finds pad-signal 4 '<SignalType> "Digtal" is not a signal type; one of Digital or Analog (did you mean Digital?): the file does not load' <<EOF
$head
$keys
$main
<DirPad><Type>Square</Type><SignalType>Digtal</SignalType>
<Origin>100</Origin><Width1>10</Width1><KeySetting><DirU>kk</DirU></KeySetting></DirPad></View></ViewList></S>
EOF
finds pad-origin 5 "<Origin> \"100\" needs two numbers, x,y: Invalid 'Origin': the file does not load" <pad-signal.xml
finds pad-size 4 '<DirPad> needs a <Width2>: the file does not load' <pad-signal.xml
finds pad-key 5 '<DirU> "kk" names no key (did you mean "k"?): the file does not load' <pad-signal.xml

finds two-way-shape 4 '<Type> "Diagonal" is not a two-way pad shape; one of Vertical or Horizontal: the file does not load' <<EOF
$head
$keys
$main
<TwoWayPad><Type>Diagonal</Type><SignalType>Digital</SignalType><Origin>0,0</Origin><Width>1</Width><Height>1</Height><MidOffset>1</MidOffset><MidLength>1</MidLength><KeySetting><DirL>k</DirL></KeySetting></TwoWayPad></View></ViewList></S>
EOF

finds mouse-pad-number 4 '<Width>: "wide" is not a number: it reads as 0' <<EOF
$head
$keys
$main
<MousePad><Width>wide</Width></MousePad></View></ViewList></S>
EOF

finds plugin-module 4 '<Fuzzy> needs a <Module>: the file does not load' <<EOF
$head
$keys
<FuzzyModule name="flick" module="gestur"/>
<ViewList><View name="Main"><KeySetting><Key index="1">k</Key></KeySetting><Fuzzy><ActionKey>kk</ActionKey></Fuzzy></View></ViewList></S>
EOF
finds plugin-result-missing 4 '<ActionKey> needs a result attribute: the file does not load' <plugin-module.xml
finds plugin-result-key 4 '<ActionKey> "kk" names no key (did you mean "k"?): the file does not load' <plugin-module.xml

# The motion sections, one problem a row in a file clean but for it: the part
# it stands for (r: the range trigger, line 3; a: the accelerometer setting,
# line 4; f: a plug-in, line 5) and what is said on that line. The rows
# "...-reads-on" find a problem past one the module stops at.
while IFS='|' read -r name part xml text; do
  r="$range" a="$acc" f=""
  case "$part" in r) r="$xml" line=3 ;; a) a="$xml" line=4 ;; f) f="$xml" line=5 ;; esac
  finds "$name" "$line" "$text" < <(printf '%s\n' "$head" "$keys" "$r" "$a" "$f" "$accview")
done <<'ROWS'
range-name|r|<KeyRangeTrigger mode="Symmetric"><Key1>k</Key1><Key2>k</Key2><RangeSetting><Range>10:90:50:50</Range></RangeSetting></KeyRangeTrigger>|<KeyRangeTrigger>: needs a name attribute: the file does not load
range-no-mode|r|<KeyRangeTrigger name="steer"><RangeSetting><Range key="k">10:90:50:50</Range></RangeSetting></KeyRangeTrigger>|<KeyRangeTrigger name="steer">: needs a mode attribute: the file does not load
range-repeat-time|r|<KeyRangeTrigger name="steer" mode="Symmetric"><RepeatTime>1x</RepeatTime><Key1>k</Key1><Key2>k</Key2><RangeSetting><Range>10:90:50:50</Range></RangeSetting></KeyRangeTrigger>|<RepeatTime>: "1x" is not a whole number: it reads as 1
range-no-key1|r|<KeyRangeTrigger name="steer" mode="Symmetric"><Key2>k</Key2><RangeSetting><Range>10:90:50:50</Range></RangeSetting></KeyRangeTrigger>|needs a <Key1>: the file does not load
range-key2|r|<KeyRangeTrigger name="steer" mode="Symmetric"><Key1>k</Key1><Key2>kk</Key2><RangeSetting><Range>10:90:50:50</Range></RangeSetting></KeyRangeTrigger>|<Key2> "kk" names no key (did you mean "k"?): the file does not load
range-key-blanks|r|<KeyRangeTrigger name="steer" mode="Symmetric"><Key1> k </Key1><Key2>k</Key2><RangeSetting><Range>10:90:50:50</Range></RangeSetting></KeyRangeTrigger>|the blanks around key name " k " are dropped: the name is "k"
range-no-setting|r|<KeyRangeTrigger name="steer" mode="Symmetric"><Key1>k</Key1><Key2>k</Key2></KeyRangeTrigger>|needs a <RangeSetting>: the file does not load
range-no-range|r|<KeyRangeTrigger name="steer" mode="Symmetric"><Key1>k</Key1><Key2>k</Key2><RangeSetting/></KeyRangeTrigger>|<RangeSetting> holds no <Range>: the file does not load
range-empty|r|<KeyRangeTrigger name="steer" mode="Symmetric"><Key1>k</Key1><Key2>k</Key2><RangeSetting><Range/></RangeSetting></KeyRangeTrigger>|<Range> is empty: Invalid RangeSetting: the file does not load
range-field|r|<KeyRangeTrigger name="steer" mode="Symmetric"><Key1>k</Key1><Key2>k</Key2><RangeSetting><Range>10:x:50:50</Range></RangeSetting></KeyRangeTrigger>|<Range> high: "x" is not a number: it reads as 0
range-normal-no-key|r|<KeyRangeTrigger name="steer" mode="Normal"><RangeSetting><Range>10:90:50:50</Range></RangeSetting></KeyRangeTrigger>|<Range> needs a key attribute: the file does not load
range-normal-key|r|<KeyRangeTrigger name="steer" mode="Normal"><RangeSetting><Range key="kk">10:90:50:50</Range></RangeSetting></KeyRangeTrigger>|<Range key="kk">: <Range key=...> "kk" names no key (did you mean "k"?): the file does not load
range-reads-on|r|<KeyRangeTrigger name="steer" mode="Symmetric"><Key2>k</Key2><RangeSetting><Range>10:90</Range></RangeSetting></KeyRangeTrigger>|<Range> "10:90" needs four numbers, low:high:onTime:offTime: the file does not load
range-mode-reads-on|r|<KeyRangeTrigger name="steer" mode="Symetric"><RangeSetting><Range key="kk">10:90:50:50</Range></RangeSetting></KeyRangeTrigger>|<Range key=...> "kk" names no key (did you mean "k"?)
acc-no-rate|a|<AccSetting name="tilt"><AccLowPassConst>5</AccLowPassConst><AccHighPassConst>1</AccHighPassConst><Action type="AxisRangeTrigger"><Axis>X</Axis><KeyRangeTrigger>steer</KeyRangeTrigger></Action></AccSetting>|<AccSetting name="tilt">: needs a rate attribute: the file does not load
acc-rate|a|<AccSetting name="tilt" rate="5x"><AccLowPassConst>5</AccLowPassConst><AccHighPassConst>1</AccHighPassConst><Action type="AxisRangeTrigger"><Axis>X</Axis><KeyRangeTrigger>steer</KeyRangeTrigger></Action></AccSetting>|rate: "5x" is not a number: it reads as 5
acc-no-low-pass|a|<AccSetting name="tilt" rate="50"><AccHighPassConst>1</AccHighPassConst><Action type="AxisRangeTrigger"><Axis>X</Axis><KeyRangeTrigger>steer</KeyRangeTrigger></Action></AccSetting>|needs a <AccLowPassConst>: the file does not load
acc-high-pass|a|<AccSetting name="tilt" rate="50"><AccLowPassConst>5</AccLowPassConst><AccHighPassConst>q</AccHighPassConst><Action type="AxisRangeTrigger"><Axis>X</Axis><KeyRangeTrigger>steer</KeyRangeTrigger></Action></AccSetting>|<AccHighPassConst>: "q" is not a number: it reads as 0
acc-rotate-no-axis|a|<AccSetting name="tilt" rate="50"><AccLowPassConst>5</AccLowPassConst><AccHighPassConst>1</AccHighPassConst><RotateAxis>10</RotateAxis><Action type="AxisRangeTrigger"><Axis>X</Axis><KeyRangeTrigger>steer</KeyRangeTrigger></Action></AccSetting>|<RotateAxis> needs an axis attribute: the file does not load
acc-rotate-axis|a|<AccSetting name="tilt" rate="50"><AccLowPassConst>5</AccLowPassConst><AccHighPassConst>1</AccHighPassConst><RotateAxis axis="W">10</RotateAxis><Action type="AxisRangeTrigger"><Axis>X</Axis><KeyRangeTrigger>steer</KeyRangeTrigger></Action></AccSetting>|axis "W" is not an axis; one of X, Y or Z (did you mean X?): the file does not load
acc-rotate-angle|a|<AccSetting name="tilt" rate="50"><AccLowPassConst>5</AccLowPassConst><AccHighPassConst>1</AccHighPassConst><RotateAxis axis="Y">1o</RotateAxis><Action type="AxisRangeTrigger"><Axis>X</Axis><KeyRangeTrigger>steer</KeyRangeTrigger></Action></AccSetting>|<RotateAxis axis="Y">: "1o" is not a number: it reads as 1
acc-no-action|a|<AccSetting name="tilt" rate="50"><AccLowPassConst>5</AccLowPassConst><AccHighPassConst>1</AccHighPassConst></AccSetting>|needs a <Action>: the file does not load
acc-no-type|a|<AccSetting name="tilt" rate="50"><AccLowPassConst>5</AccLowPassConst><AccHighPassConst>1</AccHighPassConst><Action><Axis>X</Axis><KeyRangeTrigger>steer</KeyRangeTrigger></Action></AccSetting>|<Action> needs a type attribute: the file does not load
acc-no-axis|a|<AccSetting name="tilt" rate="50"><AccLowPassConst>5</AccLowPassConst><AccHighPassConst>1</AccHighPassConst><Action type="AxisRangeTrigger"><KeyRangeTrigger>steer</KeyRangeTrigger></Action></AccSetting>|<Action type="AxisRangeTrigger">: needs a <Axis>: the file does not load
acc-add-to-angle|a|<AccSetting name="tilt" rate="50"><AccLowPassConst>5</AccLowPassConst><AccHighPassConst>1</AccHighPassConst><Action type="AxisRangeTrigger"><Axis>X</Axis><AddToAngle>9z</AddToAngle><KeyRangeTrigger>steer</KeyRangeTrigger></Action></AccSetting>|<AddToAngle>: "9z" is not a number: it reads as 9
acc-no-trigger|a|<AccSetting name="tilt" rate="50"><AccLowPassConst>5</AccLowPassConst><AccHighPassConst>1</AccHighPassConst><Action type="AxisRangeTrigger"><Axis>X</Axis></Action></AccSetting>|needs a <KeyRangeTrigger>: the file does not load
acc-trigger|a|<AccSetting name="tilt" rate="50"><AccLowPassConst>5</AccLowPassConst><AccHighPassConst>1</AccHighPassConst><Action type="AxisRangeTrigger"><Axis>X</Axis><KeyRangeTrigger>steerr</KeyRangeTrigger></Action></AccSetting>|<KeyRangeTrigger> "steerr" names no KeyRangeTrigger (did you mean "steer"?): the file does not load
acc-reads-on|a|<AccSetting name="tilt"><AccLowPassConst>5</AccLowPassConst><AccHighPassConst>1</AccHighPassConst><Action type="AxisRangeTrigger"><Axis>Q</Axis><KeyRangeTrigger>steerr</KeyRangeTrigger></Action></AccSetting>|<KeyRangeTrigger> "steerr" names no KeyRangeTrigger (did you mean "steer"?)
shake-threshold|a|<AccSetting name="tilt" rate="50"><AccLowPassConst>5</AccLowPassConst><AccHighPassConst>1</AccHighPassConst><Action type="SimpleShake"><TimeBetween2Action>9</TimeBetween2Action><AdditionalDetectTime>9</AdditionalDetectTime></Action></AccSetting>|<Action type="SimpleShake">: needs a <TriggerThreshold>: the file does not load
shake-between|a|<AccSetting name="tilt" rate="50"><AccLowPassConst>5</AccLowPassConst><AccHighPassConst>1</AccHighPassConst><Action type="SimpleShake"><TriggerThreshold>2</TriggerThreshold><TimeBetween2Action>1.5</TimeBetween2Action><AdditionalDetectTime>9</AdditionalDetectTime></Action></AccSetting>|<TimeBetween2Action>: "1.5" is not a whole number: it reads as 1
shake-key|a|<AccSetting name="tilt" rate="50"><AccLowPassConst>5</AccLowPassConst><AccHighPassConst>1</AccHighPassConst><Action type="SimpleShake"><TriggerThreshold>2</TriggerThreshold><TimeBetween2Action>9</TimeBetween2Action><AdditionalDetectTime>9</AdditionalDetectTime><Key>kk</Key></Action></AccSetting>|<Key> "kk" names no key (did you mean "k"?): the file does not load
shake-from|a|<AccSetting name="tilt" rate="50"><AccLowPassConst>5</AccLowPassConst><AccHighPassConst>1</AccHighPassConst><Action type="SimpleShake"><TriggerThreshold>2</TriggerThreshold><TimeBetween2Action>9</TimeBetween2Action><AdditionalDetectTime>9</AdditionalDetectTime><Condition to="2" key="k"/></Action></AccSetting>|<Condition key="k">: needs a from attribute: the file does not load
shake-to|a|<AccSetting name="tilt" rate="50"><AccLowPassConst>5</AccLowPassConst><AccHighPassConst>1</AccHighPassConst><Action type="SimpleShake"><TriggerThreshold>2</TriggerThreshold><TimeBetween2Action>9</TimeBetween2Action><AdditionalDetectTime>9</AdditionalDetectTime><Condition from="1" to="x" key="k"/></Action></AccSetting>|<Condition key="k">: to: "x" is not a number: it reads as 0
shake-condition-key|a|<AccSetting name="tilt" rate="50"><AccLowPassConst>5</AccLowPassConst><AccHighPassConst>1</AccHighPassConst><Action type="SimpleShake"><TriggerThreshold>2</TriggerThreshold><TimeBetween2Action>9</TimeBetween2Action><AdditionalDetectTime>9</AdditionalDetectTime><Condition from="1" to="2" key="kk"/></Action></AccSetting>|<Condition key=...> "kk" names no key (did you mean "k"?): the file does not load
shake-reads-on|a|<AccSetting name="tilt" rate="50"><AccLowPassConst>5</AccLowPassConst><AccHighPassConst>1</AccHighPassConst><Action type="SimpleShake"><TimeBetween2Action>9</TimeBetween2Action><Key>kk</Key><Condition from="1" key="k"/></Action></AccSetting>|<Condition key="k">: needs a to attribute: the file does not load
plugin-no-module|f|<FuzzyModule name="flick"/>|<FuzzyModule name="flick">: needs a module attribute: the file does not load
plugin-reads-on|f|<FuzzyModule module="gestur"/>|<FuzzyModule>: no plug-in library "./gestur.so"
ROWS

# A clean file: no problem, status 0; --strict with a problem: status 3;
# a file that does not load: status 1.
printf '%s\n%s\n%s\n' "$head" "$keys" "$view" >clean.xml
out="$("${host[@]}" --check --strict clean.xml 2>&1)"; rc=$?
[[ $rc -eq 0 && "$out" == *"clean.xml: no problems found"* ]] && pass || fail "clean: status $rc: $out"
"${host[@]}" --check --strict start-view.xml >/dev/null 2>&1; rc=$?
[[ $rc -eq 3 ]] && pass || fail "strict: status $rc (want 3)"
"${host[@]}" --check start-view.xml >/dev/null 2>&1; rc=$?
[[ $rc -eq 0 ]] && pass || fail "not strict: status $rc (want 0)"
"${host[@]}" --check keyword.xml >/dev/null 2>&1; rc=$?
[[ $rc -eq 1 ]] && pass || fail "load failure: status $rc (want 1)"
out="$("${host[@]}" --check keyword.xml 2>/dev/null)"
[[ "$out" == *"ERR:C_Cfg::loadKey:Un-Support 'type'"* ]] && pass || fail "module's own lines on standard output: $out"

# A plain run checks the file too: one line on standard error when it has
# problems, and where the load stopped after the module's own lines.
out="$("${host[@]}" unused-key.xml 2>&1 >/dev/null)"; rc=$?
[[ $rc -eq 0 && "$out" == "unused-key.xml: 1 problem (inputmap-host --check unused-key.xml lists them)" ]] && pass ||
  fail "plain-run summary: status $rc: $out"
out="$("${host[@]}" clean.xml 2>&1 >/dev/null)"
[[ -z "$out" ]] && pass || fail "plain run of a clean file says: $out"
out="$("${host[@]}" keyword.xml 2>&1)"; rc=$?
want="ERR:C_Cfg::loadKey:Un-Support 'type'
ERR:C_Cfg::load:loadKeyList error.
Load setting error
keyword.xml:2: <Key name=\"k\">: Un-Support 'type'
keyword.xml: 1 problem (inputmap-host --check keyword.xml lists them)
Mod_Init -> 6"
[[ $rc -eq 1 && "$out" == *"$want"* ]] && pass || fail "plain-run load failure: status $rc: $out"
out="$("${host[@]}" plugin-name.xml 2>&1)"
[[ "$out" == *"Load setting error
plugin-name.xml:3: <FuzzyModule name=\"flick\">: Load module failed
plugin-name.xml: 2 problems"* ]] && pass || fail "plain-run plug-in failure: $out"
out="$("${host[@]}" missing-file.xml 2>&1 >/dev/null)"
[[ "$out" == "missing-file.xml: no such file: the module refuses it with XML format error." ]] && pass ||
  fail "plain run of a missing file: $out"
out="$("${host[@]}" xml-error.xml 2>&1 >/dev/null)"
[[ "$out" == "xml-error.xml:3:"*"XML: "*"
xml-error.xml: 1 problem"* ]] && pass || fail "plain run of a malformed file: $out"
printf '%s\n%s\n%s\n' "$head" "$keys" "$view" >unreadable.xml
chmod 000 unreadable.xml
if ! cat unreadable.xml >/dev/null 2>&1; then
  out="$("${host[@]}" unreadable.xml 2>&1 >/dev/null)"
  [[ "$out" == "unreadable.xml: the file cannot be read: the module refuses it with XML format error." ]] && pass ||
    fail "plain run of an unreadable file: $out"
  out="$("${host[@]}" --check unreadable.xml 2>&1 >/dev/null)"
  [[ "$out" == *"unreadable.xml: the file cannot be read"* ]] && pass || fail "--check of an unreadable file: $out"
fi

# The cause first: a misspelt element, then the keys nothing uses because of it.
finds cause-first 5 '<DirPadd> is not read inside <View>' <<EOF
$head<KeyList><Key name="k"><Type>String</Type><Content>a</Content></Key>
<Key name="u"><Type>String</Type><Content>b</Content></Key>
<Key name="d"><Type>String</Type><Content>c</Content></Key></KeyList>
$main
<DirPadd><Type>Circle</Type><KeySetting><DirU>u</DirU><DirD>d</DirD></KeySetting></DirPadd></View></ViewList></S>
EOF
out="$("${host[@]}" --check cause-first.xml 2>&1 >/dev/null | head -n 1)"
[[ "$out" == "cause-first.xml:5: "*"<DirPadd>"* ]] && pass || fail "cause first: the first line is $out"

# Every example is clean; the plug-in example finds its library in the
# folder of the plug-ins this build made (INPUTMAP_PLUGINS).
for example in "$examples"/*.xml; do
  out="$(cd "$(dirname "$example")" && "${host[@]}" --check --strict "$(basename "$example")" 2>&1 >/dev/null)"; rc=$?
  [[ $rc -eq 0 ]] && pass || fail "example $(basename "$example"): status $rc: $out"
done
if [[ -n "${INPUTMAP_PLUGINS:-}" ]]; then
  out="$("${host[@]}" --check --strict --data-dir "$INPUTMAP_PLUGINS" "$examples/gesture/gesture.xml" 2>&1 >/dev/null)"; rc=$?
  [[ $rc -eq 0 ]] && pass || fail "example gesture.xml: status $rc: $out"
else
  fail "INPUTMAP_PLUGINS is not set: the plug-in example is not checked"
fi

echo "check: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
