// Joystick keys: their content and script syntax, what their press and
// release write, and what a view reset lets go of.
#include <functional>

#include "joystick/joystick.h"
#include "joystick/key_vj.h"
#include "keys/trigger_worker.h"
#include "recording_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Trace line of one report write, with eight bytes in hex. Counting from 0, the cases below show X
// in byte 1, Y in byte 2 and ZR in byte 3, where 7f is centred, fe positive and 00 negative. Byte
// 5 holds the view position in its low half and buttons 1 to 4 in its high half.
std::string written(const std::string& bytes) { return "QORRACLN::WriteInputReport " + bytes; }
const std::string kInitial = "00 7f 7f 7f 7f 00 00 00";

// Parses into a fresh list, so steps from an earlier script can't mix in.
VJScript script(const WString& text) {
    VJScript steps;
    parseVJScript(text, steps);
    return steps;
}

// Turns steps into text such as "(200,300)(1,101)", so that a failed comparison prints readable
// pairs.
std::string show(const VJScript& steps) {
    std::string s;
    for (const VJStep& step : steps) s += "(" + std::to_string(step.code) + "," + std::to_string(step.value) + ")";
    return s;
}

class VJKeyTest : public RecordingTest {};

TEST_F(VJKeyTest, EveryButtonTokenGivesItsStep) {
    // The step code is the button number itself; only the value tells a press from a release.
    for (int32_t n = 1; n <= 16; ++n) {
        const WString bt = u"BT" + text::fromUtf8(std::to_string(n));
        EXPECT_EQ(script(u"{" + bt + u"-DN}"), (VJScript{{n, VJ_BUTTON_PRESS}})) << n;
        EXPECT_EQ(script(u"{" + bt + u"-UP}"), (VJScript{{n, VJ_BUTTON_RELEASE}})) << n;
    }
}

TEST_F(VJKeyTest, ScriptTokens) {
    const struct {
        // Axis steps carry the axis as code (200 X, 201 Y, 202 Z, 203 ZR) and the movement as
        // value: 300 positive, 301 negative, 302 for either UP token, since both let the axis
        // return to its centre. View steps carry everything in the code and leave the value 0.
        // Tokens that match nothing are dropped without ending the script. In "X WAIT=30" the
        // sixth character is the T, so the number is read from "T=30" and becomes 0.
        const char16_t* script;
        VJScript steps;
    } rows[] = {
        {u"{XPOS-DN}{XNEG-DN}{XPOS-UP}{XNEG-UP}", {{200, 300}, {200, 301}, {200, 302}, {200, 302}}},
        {u"{YPOS-DN}{YNEG-DN}{YPOS-UP}{YNEG-UP}", {{201, 300}, {201, 301}, {201, 302}, {201, 302}}},
        {u"{ZPOS-DN}{ZNEG-DN}{ZPOS-UP}{ZNEG-UP}", {{202, 300}, {202, 301}, {202, 302}, {202, 302}}},
        {u"{ZRPOS-DN}{ZRNEG-DN}{ZRPOS-UP}{ZRNEG-UP}", {{203, 300}, {203, 301}, {203, 302}, {203, 302}}},
        {u"{VIEW-CLEAR}{VIEW-U}{VIEW-UR}{VIEW-R}{VIEW-DR}{VIEW-D}{VIEW-DL}{VIEW-L}{VIEW-UL}",
         {{32910, 0}, {32911, 0}, {32916, 0}, {32914, 0}, {32918, 0}, {32912, 0}, {32917, 0}, {32913, 0}, {32915, 0}}},
        {u"{WAIT=250}", {{VJ_WAIT, 250}}},
        {u"{WAIT=abc}", {{VJ_WAIT, 0}}},
        {u"{WAIT=}", {{VJ_WAIT, 0}}},
        {u"{WAIT=-20}", {{VJ_WAIT, -20}}},
        {u"{WAIT= 7ms}", {{VJ_WAIT, 7}}},
        {u"{X WAIT=30}", {{VJ_WAIT, 0}}},  // the number is read from the sixth character on
        {u"press {BT1-DN} now", {{1, 101}}},
        {u"{BT1-DN", {{1, 101}}},  // the last token needs no closing brace
        {u"{BT1-DN}}x{BT2-UP}", {{1, 101}, {2, 100}}},
        {u"{bt1-dn}{ BT1-DN}{BT1-DN }{BT01-DN}{BT17-DN}{BT0-DN}{BT2-DN}", {{2, 101}}},
        {u"{BT1{BT2-DN}", {}},  // the token runs to the next closing brace
        {u"{XPOS}{VIEW}{VIEW-UU}{}", {}},
        {u"{", {}},
        {u"", {}},
        {u"BT1-DN", {}},
    };
    for (const auto& r : rows) EXPECT_EQ(show(script(r.script)), show(r.steps)) << text::toUtf8(r.script);
}

TEST_F(VJKeyTest, ContentPartsByLabel) {
    JoyStick joystick;
    const struct {
        const char16_t* content;
        // Parts are split at commas and sorted by label, so UP may come before DOWN. A label
        // counts only in this exact case and with its colon directly behind it, which is why "DOWN
        // :", "down:" and "Up:" give no steps.
        VJScript press, release;
    } rows[] = {
        {u"DOWN:{XPOS-DN}{BT1-DN},UP:{XPOS-UP}{BT1-UP}", {{200, 300}, {1, 101}}, {{200, 302}, {1, 100}}},
        {u"UP:{BT1-UP},,DOWN:{BT1-DN},DOWN:{BT2-DN}", {{1, 101}, {2, 101}}, {{1, 100}}},  // a label appends
        {u"  DOWN::{BT1-DN}:{BT2-DN}", {{1, 101}}, {}},  // blanks and colons before; a script ends at a colon
        {u"DOWN :{BT1-DN},down:{BT2-DN},Up:{BT3-UP}", {}, {}},
        {u"   ,:::,DOWN,UP:", {}, {}},
    };
    for (const auto& r : rows) {
        C_KeyVJ key(&joystick, r.content);
        EXPECT_EQ(show(key.pressScript), show(r.press)) << text::toUtf8(r.content);
        EXPECT_EQ(show(key.releaseScript), show(r.release)) << text::toUtf8(r.content);
        EXPECT_EQ(key.isEmpty(), r.press.empty() && r.release.empty()) << text::toUtf8(r.content);
    }
    // Without a joystick a key is empty, even though the same content gives a step when there is
    // one.
    EXPECT_TRUE(C_KeyVJ(nullptr, u"DOWN:{BT1-DN}").isEmpty());
    EXPECT_TRUE(C_KeyVJ(&joystick, u"DOWN:{nothing}").isEmpty());
    EXPECT_FALSE(C_KeyVJ(&joystick, u"DOWN:{BT1-DN}").isDown());
    EXPECT_EQ(C_KeyVJ(&joystick, u"DOWN:{BT1-DN}").type(), 3);
}

TEST_F(VJKeyTest, SameMeansJoystickKeyWithEqualScripts) {
    JoyStick one, two;
    C_KeyVJ a(&one, u"DOWN:{BT1-DN},UP:{BT1-UP}");
    // Another joystick and the parts in reverse order: neither makes the keys differ, as only the
    // two parsed scripts are compared.
    C_KeyVJ b(&two, u"UP:{BT1-UP},DOWN:{BT1-DN}");
    C_KeyVJ c(&one, u"DOWN:{BT1-DN}");
    C_KeyVJ d(&one, u"DOWN:{BT1-DN}{BT1-DN},UP:{BT1-UP}");
    // The same content in a key of another class; the comparison has to fail from both sides.
    auto button = C_KeyButton::fromContent(u"DOWN:{BT1-DN},UP:{BT1-UP}");
    EXPECT_TRUE(a.isSame(b));
    EXPECT_FALSE(a.isSame(c));
    EXPECT_FALSE(a.isSame(d));
    EXPECT_FALSE(a.isSame(*button));
    EXPECT_FALSE(button->isSame(a));
    auto copy = a.clone();
    EXPECT_TRUE(copy->isSame(a));
    // A clone shares the joystick by pointer, so that joystick has to outlive the clone's use too.
    EXPECT_EQ(static_cast<C_KeyVJ&>(*copy).joystick, &one);
}

TEST_F(VJKeyTest, PressAndReleaseWriteAtEachWaitAndAtTheEnd) {
    const struct {
        const char* name;
        const char16_t* content;
        Lines press, release;
        // Milliseconds that the recorder's clock must advance during the press.
        uint32_t pressMs;
    } rows[] = {
        {"button", u"DOWN:{BT1-DN},UP:{BT1-UP}", {written("00 7f 7f 7f 7f 10 00 00")}, {written(kInitial)}, 0},
        {"wait between",
         u"DOWN:{XPOS-DN}{WAIT=100}{XPOS-UP}",
         {written("00 fe 7f 7f 7f 00 00 00"), "Sleep ms=100", written(kInitial)},
         {},
         100},
        {"an UP part centres whatever its axis token",
         u"DOWN:{XNEG-DN}{YPOS-DN},UP:{XPOS-DN}{YNEG-DN}",
         {written("00 00 fe 7f 7f 00 00 00")},
         {written(kInitial)},
         0},
        {"the same button twice writes once", u"DOWN:{BT1-DN}{BT1-DN}", {written("00 7f 7f 7f 7f 10 00 00")}, {}, 0},
        {"a wait of nothing still writes",
         u"DOWN:{BT1-DN}{WAIT=abc}",
         {written("00 7f 7f 7f 7f 10 00 00"), "Sleep ms=0"},
         {},
         0},
        {"a negative wait does not wait",
         u"DOWN:{WAIT=-20}{BT2-DN}",
         {"Sleep ms=0", written("00 7f 7f 7f 7f 20 00 00")},
         {},
         0},
        {"view switch beside a button",
         u"DOWN:{BT1-DN}{VIEW-R}{WAIT=5}{VIEW-D},UP:{VIEW-CLEAR}{BT1-UP}",
         {written("00 7f 7f 7f 7f 13 00 00"), "Sleep ms=5", written("00 7f 7f 7f 7f 15 00 00")},
         {written(kInitial)},
         5},
        {"no UP part: release sends nothing", u"DOWN:{ZRPOS-DN}", {written("00 7f 7f fe 7f 00 00 00")}, {}, 0},
        {"no DOWN part: press sends nothing", u"UP:{BT1-UP}", {}, {}, 0},
    };
    // A write shows up only when the report has changed since the last one. "{BT1-DN}{WAIT=abc}"
    // writes before its wait and not again at the end, and "{WAIT=-20}{BT2-DN}" writes only after
    // it. In the view row, 13 is button 1 (10) with the view at 3, and 15 is the same button with
    // the view at 5.
    for (const auto& r : rows) {
        // A new joystick for each row, so that every report starts out neutral.
        auto joystick = std::make_unique<JoyStick>();
        C_KeyVJ key(joystick.get(), r.content);
        clearTrace();
        // The clock runs on from row to row, so only the difference counts.
        const uint32_t start = recorder.tickCount();
        key.press();
        EXPECT_EQ(trace(), r.press) << r.name << "\n" << joinLines(trace());
        EXPECT_EQ(recorder.tickCount() - start, r.pressMs) << r.name;
        clearTrace();
        key.release();
        EXPECT_EQ(trace(), r.release) << r.name << "\n" << joinLines(trace());
        // The key still holds its pointer to this joystick, so no press or release may follow.
        joystick.reset();
    }
}

TEST_F(VJKeyTest, ViewTokensSetTheirPositions) {
    const struct {
        const char16_t* token;
        uint8_t position;
    } rows[] = {{u"VIEW-U", 1},  {u"VIEW-UR", 2}, {u"VIEW-R", 3},  {u"VIEW-DR", 4},   {u"VIEW-D", 5},
                {u"VIEW-DL", 6}, {u"VIEW-L", 7},  {u"VIEW-UL", 8}, {u"VIEW-CLEAR", 0}};
    JoyStick joystick;
    for (const auto& r : rows) {
        // VIEW-DL comes first so that the tested token has a position to replace, and VIEW-CLEAR
        // one to remove. BT4 sets 0x80 and must survive the change: VIEW-R gives 0x83.
        C_KeyVJ(&joystick, WString(u"DOWN:{BT4-DN}{VIEW-DL}{") + r.token + u"}").press();
        EXPECT_EQ(joystick.report().viewAndButtons1to4, 0x80 | r.position) << text::toUtf8(r.token);
    }
}

TEST_F(VJKeyTest, HeldFromAPressThatRanItsScriptToTheNextRelease) {
    JoyStick joystick;
    C_KeyVJ key(&joystick, u"DOWN:{BT1-DN},UP:{BT1-UP}");
    C_KeyVJ upOnly(&joystick, u"UP:{BT1-UP}");
    EXPECT_FALSE(key.isHeld());
    key.press();
    EXPECT_TRUE(key.isHeld());
    // isDown stays false even while the key is held; code that needs to know about a pending
    // release has to ask isHeld.
    EXPECT_FALSE(key.isDown());
    EXPECT_FALSE(key.clone()->isHeld());  // a clone has pressed nothing
    key.release();
    EXPECT_FALSE(key.isHeld());
    // There is no DOWN script to run, so this press leaves nothing to let go of.
    upOnly.press();
    EXPECT_FALSE(upOnly.isHeld());
}

TEST_F(VJKeyTest, StoppedTriggerJobReleasesARestartedJoystickKey) {
    JoyStick joystick;
    C_KeyVJ key(&joystick, u"DOWN:{BT1-DN},UP:{BT1-UP}");
    {
        // The inner block ends the worker while the key and joystick it works with still exist,
        // and before the trace is read.
        C_TriggerWorker worker(false);
        worker.submit(&key, TRIGGER_MODE_NORMAL, 500, 30, 20);
        worker.step(0);
        worker.submit(&key, TRIGGER_MODE_NORMAL, 500, 30, 20);  // back to new before the next step
        // The key went down in step(0). Although the job counts as new again, stopping it must
        // still lead to the release, or button 1 would stay pressed.
        worker.stop(&key);
        worker.step(10);
    }
    EXPECT_EQ(trace(), (Lines{written("00 7f 7f 7f 7f 10 00 00"), written(kInitial)}));
}

// A view reset lets go of a joystick key only when its DOWN script ran since
// its last release; the exit leaves nothing held.
TEST_F(VJKeyTest, ResetsLetGoOfWhatIsHeld) {
    // Set before startModule runs, so that the VJ keys in the settings have a device to write to.
    recorder.setJoystickServer(0, WString(u"\\\\?\\hid#") + platform::kJoystickHardwareId + u"#1");
    // Code 1 is a key with both scripts, code 2 one with only a DOWN script, and code 3 switches
    // to the view "other", which binds no codes.
    const std::string settings = settingsWith(
        "<KeyList>"
        "<Key name=\"j\"><Type>VJ</Type><Content>DOWN:{XPOS-DN}{BT1-DN},UP:{XPOS-UP}{BT1-UP}</Content></Key>"
        "<Key name=\"d\"><Type>VJ</Type><Content>DOWN:{BT2-DN}</Content></Key>"
        "<Key name=\"s\"><Type>SwitchView</Type><View>other</View></Key></KeyList>"
        "<ViewList><View name=\"main\"><KeySetting><Key index=\"1\">j</Key><Key index=\"2\">d</Key>"
        "<Key index=\"3\">s</Key></KeySetting></View><View name=\"other\"/></ViewList>");
    const std::string pressed = written("00 fe 7f 7f 7f 10 00 00");
    // A key still held at exit is let go between these two lines, while the joystick is still
    // connected.
    const std::string exitLines[] = {"Call Mod_Exit", "QORRACLN::Disconnect"};
    using Step = std::function<void()>;
    const Step down1 = [] { Mod_OnKeyMap(1, 1); }, up1 = [] { Mod_OnKeyMap(1, 0); };
    const Step down2 = [] { Mod_OnKeyMap(2, 1); }, down3 = [] { Mod_OnKeyMap(3, 1); };
    const Step disconnect = [] { Mod_OnEvent(2, 0); }, exit = [] { Mod_Exit(); };
    const struct {
        const char* name;
        std::vector<Step> steps;
        // The neutral report may appear only once per press. After a view switch or a disconnect
        // has let go of the key, the exit must not write it again, and a key that was never
        // pressed must not cause it at all.
        Lines lines;
    } rows[] = {
        {"never pressed", {down3, exit}, {exitLines[0], exitLines[1]}},
        {"held, then a disconnect",
         {down1, disconnect, exit},
         {pressed, "MODULE: DISCONNECT", written(kInitial), exitLines[0], exitLines[1]}},
        {"held, then a view switch", {down1, down3, exit}, {pressed, written(kInitial), exitLines[0], exitLines[1]}},
        {"held at exit", {down1, exit}, {pressed, exitLines[0], written(kInitial), exitLines[1]}},
        {"released before the reset",
         {down1, up1, disconnect, exit},
         {pressed, written(kInitial), "MODULE: DISCONNECT", exitLines[0], exitLines[1]}},
        {"a DOWN script alone: the joystick lets go at exit",
         {down2, exit},
         {written("00 7f 7f 7f 7f 20 00 00"), exitLines[0], written(kInitial), exitLines[1]}},
    };
    for (const auto& r : rows) {
        ASSERT_EQ(startModule(settings), 0) << r.name;
        // Removes the start-up lines; the rows list only what their steps cause. Each row ends
        // with exit, so the next one can start the module again.
        clearTrace();
        for (const Step& step : r.steps) step();
        EXPECT_EQ(trace(), r.lines) << r.name << "\n" << joinLines(trace());
    }
}

}  // namespace
