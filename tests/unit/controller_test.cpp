/*
 * Drives the module through its exported calls and compares the recorded trace with the key
 * events, sounds and handset calls expected. Each test starts with the module running on a small
 * settings text and with the lines of that start cleared. Most checks go through a helper that
 * clears the trace, makes the calls and returns what they left. Module state carries over from one
 * check to the next within a test, so the order of calls matters.
 */
#include <algorithm>

#include "recording_fixture.h"
#include "trace_lines.h"

namespace {

using Lines = std::vector<std::string>;

// The last argument holds the key event flags: 0 is down, 2 is up and 3 is up with the extended
// bit. One typed character leaves all three lines.
Lines typed(unsigned vk, unsigned scan) { return {kd(vk, scan, 0), kd(vk, scan, 3), kd(vk, scan, 2)}; }
const Lines kA = typed(0x41, 0x1e), kB = typed(0x42, 0x30), kC = typed(0x43, 0x2e);
Lines cat(std::initializer_list<Lines> parts) {
    Lines out;
    for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Index 1 is "hold" in main but "upOnly" in second, so what it types tells which view is current.
// The view named by toNowhere is not in the list, and the settings still load.
const char kSettings[] =
    "<KeyList>"
    "<Key name=\"hold\"><Type>Button</Type><Content>DOWN:a,UP:b</Content></Key>"
    "<Key name=\"upOnly\"><Type>Button</Type><Content>UP:c</Content></Key>"
    "<Key name=\"toSecond\"><Type>SwitchView</Type><View>second</View><ViewIndex>2</ViewIndex>"
    "<Vibration>1</Vibration><PlayVoice>s.wav</PlayVoice></Key>"
    "<Key name=\"toMain\"><Type>SwitchView</Type><View>main</View></Key>"
    "<Key name=\"toNowhere\"><Type>SwitchView</Type><View>nowhere</View></Key>"
    "</KeyList><ViewList>"
    "<View name=\"main\"><KeySetting><Key index=\"5\">upOnly</Key><Key index=\"1\">hold</Key>"
    "<Key index=\"2\">toSecond</Key><Key index=\"3\">toNowhere</Key><Key index=\"4\">hold</Key></KeySetting></View>"
    "<View name=\"second\"><KeySetting><Key index=\"1\">upOnly</Key><Key index=\"9\">toMain</Key></KeySetting></View>"
    "</ViewList>";

class ControllerTest : public RecordingTest {
protected:
    void SetUp() override {
        ASSERT_EQ(startModule(settingsWith(kSettings)), 0);
        clearTrace();
    }
    Lines after(const std::function<void()>& calls) {
        clearTrace();
        calls();
        return trace();
    }
};

TEST_F(ControllerTest, ButtonTypesOnPressAndReleaseThroughTheExports) {
    EXPECT_EQ(after([] { Mod_OnKeyMap(1, 1); }), kA);
    EXPECT_EQ(after([] { Mod_OnKeyMap(1, 0); }), kB);
    EXPECT_EQ(after([] { Mod_OnKeyMap(42, 1); }), Lines{});
    // A handset key-up runs the UP text even of a key that has only that.
    EXPECT_EQ(after([] { Mod_OnKeyMap(5, 0); }), kC);
}

TEST_F(ControllerTest, EventsReleaseWhatTheViewHoldsOrEndThePause) {
    // Argument 2 reports the handset's switch and 3 releases nothing either, while 1, 0 and -5
    // type the UP text of the held key.
    const struct {
        uint16_t type;
        int32_t argument;
        bool releases;
    } rows[] = {{3, 1, true}, {3, 0, true}, {3, -5, true}, {3, 3, false}, {3, 2, false}, {7, 0, false}, {0, 1, false}};
    for (const auto& r : rows) {
        Mod_OnKeyMap(1, 1);
        Lines got = after([&] { Mod_OnEvent(r.type, r.argument); });
        EXPECT_EQ(got, r.releases ? kB : Lines{}) << r.type << "/" << r.argument;
        // Lets go of the key where the event did not, so that the next row starts with nothing
        // held.
        if (!r.releases) Mod_OnKeyMap(1, 0);
    }
    EXPECT_EQ(after([] {
                  Mod_OnKeyMap(1, 1);
                  Mod_OnEvent(2, 0);
              }),
              cat({kA, {"MODULE: DISCONNECT"}, kB}));
}

TEST_F(ControllerTest, ResetsLetGoOnlyOfWhatIsHeld) {
    // Two switches, a disconnect, one press and release and the exit: the UP
    // text is typed once, for the one real release.
    Lines got = after([] {
        Mod_OnKeyMap(2, 1);
        Mod_OnEvent(3, 2);
        Mod_OnKeyMap(9, 1);
        Mod_OnEvent(2, 0);
        Mod_OnKeyMap(1, 1);
        Mod_OnKeyMap(1, 0);
        Mod_Exit();
    });
    // The first line of kB is the key going down, so counting it counts how often b was typed.
    EXPECT_EQ(std::count(got.begin(), got.end(), kB[0]), 1) << joinLines(got);
    EXPECT_EQ(std::count(got.begin(), got.end(), kC[0]), 0) << joinLines(got);
}

TEST_F(ControllerTest, SwitchResetsTheOldViewThenPausesUntilTheHandsetHasSwitched) {
    EXPECT_EQ(after([] { Mod_OnKeyMap(1, 1); }), kA);
    EXPECT_EQ(after([] { Mod_OnKeyMap(2, 1); }),
              cat({kB,
                   {"vibrate", "sndPlaySoundW path=" + platform::quote(folder() + u"/s.wav") + " flags=0x1",
                    "setHandsetView 2"}}));
    // Paused: key codes are dropped; a disconnect still resets and keeps the pause.
    EXPECT_EQ(after([] { Mod_OnKeyMap(9, 1); }), Lines{});
    // The held key was already let go by the switch, so the disconnect leaves only its own line.
    EXPECT_EQ(after([] { Mod_OnEvent(2, 0); }), Lines{"MODULE: DISCONNECT"});
    EXPECT_EQ(after([] { Mod_OnKeyMap(9, 1); }), Lines{});
    EXPECT_EQ(after([] { Mod_OnEvent(3, 2); }), Lines{});
    // A switch without a handset index changes the view at once, without a pause.
    EXPECT_EQ(after([] { Mod_OnKeyMap(9, 1); }), Lines{});
    // Typing a proves that main is current again: in second, index 1 has no DOWN text.
    EXPECT_EQ(after([] { Mod_OnKeyMap(1, 1); }), kA);
}

TEST_F(ControllerTest, SwitchKeyReleaseDoesNothing) {
    EXPECT_EQ(after([] { Mod_OnKeyMap(2, 0); }), Lines{});
}

TEST_F(ControllerTest, SwitchToAnUnknownViewLeavesInputDead) {
    // Index 4 also names "hold", so the failing switch has a held key to release and types b
    // before input goes dead.
    Mod_OnKeyMap(4, 1);
    EXPECT_EQ(after([] { Mod_OnKeyMap(3, 1); }), kB);
    EXPECT_EQ(after([] {
                  Mod_OnKeyMap(1, 1);
                  Mod_OnEvent(3, 1);
              }),
              Lines{});
    EXPECT_EQ(after([] { Mod_OnEvent(2, 0); }), Lines{"MODULE: DISCONNECT"});
}

TEST_F(ControllerTest, ExitReleasesTheCurrentViewFirst) {
    Mod_OnKeyMap(1, 1);
    // The exit line comes before the release, so the UP text is still typed while the module shuts
    // down.
    EXPECT_EQ(after([] { Mod_Exit(); }), cat({{"Call Mod_Exit"}, kB}));
}

}  // namespace
