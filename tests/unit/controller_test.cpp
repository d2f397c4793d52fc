#include "recording_fixture.h"
#include "trace_lines.h"

namespace {

using Lines = std::vector<std::string>;

Lines typed(unsigned vk, unsigned scan) { return {kd(vk, scan, 0), kd(vk, scan, 3), kd(vk, scan, 2)}; }
const Lines kA = typed(0x41, 0x1e), kB = typed(0x42, 0x30), kC = typed(0x43, 0x2e);
Lines cat(std::initializer_list<Lines> parts) {
    Lines out;
    for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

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
    const Lines resetMain = cat({kB, kB, kC});  // codes 1, 4 and 5 in ascending order; switches skipped
};

TEST_F(ControllerTest, ButtonTypesOnPressAndReleaseThroughTheExports) {
    EXPECT_EQ(after([] { Mod_OnKeyMap(1, 1); }), kA);
    EXPECT_EQ(after([] { Mod_OnKeyMap(1, 0); }), kB);
    EXPECT_EQ(after([] { Mod_OnKeyMap(42, 1); }), Lines{});
}

TEST_F(ControllerTest, EventsReleaseTheViewOrEndThePause) {
    const struct {
        uint16_t type;
        int32_t argument;
        bool releases;
    } rows[] = {{3, 1, true}, {3, 0, true}, {3, -5, true}, {3, 3, false}, {3, 2, false}, {7, 0, false}, {0, 1, false}};
    for (const auto& r : rows) {
        Lines got = after([&] { Mod_OnEvent(r.type, r.argument); });
        EXPECT_EQ(got, r.releases ? resetMain : Lines{}) << r.type << "/" << r.argument;
    }
    EXPECT_EQ(after([] { Mod_OnEvent(2, 0); }), cat({{"MODULE: DISCONNECT"}, resetMain}));
}

TEST_F(ControllerTest, SwitchResetsTheOldViewThenPausesUntilTheHandsetHasSwitched) {
    EXPECT_EQ(after([] { Mod_OnKeyMap(1, 1); }), kA);
    EXPECT_EQ(after([] { Mod_OnKeyMap(2, 1); }),
              cat({resetMain,
                   {"vibrate", "sndPlaySoundW path=" + platform::quote(folder() + u"/s.wav") + " flags=0x1",
                    "setHandsetView 2"}}));
    // Paused: key codes are dropped; a disconnect releases the new view but keeps the pause.
    EXPECT_EQ(after([] { Mod_OnKeyMap(9, 1); }), Lines{});
    EXPECT_EQ(after([] { Mod_OnEvent(2, 0); }), cat({{"MODULE: DISCONNECT"}, kC}));
    EXPECT_EQ(after([] { Mod_OnKeyMap(9, 1); }), Lines{});
    EXPECT_EQ(after([] { Mod_OnEvent(3, 2); }), Lines{});
    // A switch without a handset index changes the view at once, without a pause.
    EXPECT_EQ(after([] { Mod_OnKeyMap(9, 1); }), kC);
    EXPECT_EQ(after([] { Mod_OnKeyMap(1, 1); }), kA);
}

TEST_F(ControllerTest, SwitchKeyReleaseDoesNothing) {
    EXPECT_EQ(after([] { Mod_OnKeyMap(2, 0); }), Lines{});
}

TEST_F(ControllerTest, SwitchToAnUnknownViewLeavesInputDead) {
    EXPECT_EQ(after([] { Mod_OnKeyMap(3, 1); }), resetMain);
    EXPECT_EQ(after([] {
                  Mod_OnKeyMap(1, 1);
                  Mod_OnEvent(3, 1);
              }),
              Lines{});
    EXPECT_EQ(after([] { Mod_OnEvent(2, 0); }), Lines{"MODULE: DISCONNECT"});
}

TEST_F(ControllerTest, ExitReleasesTheCurrentViewFirst) {
    EXPECT_EQ(after([] { Mod_Exit(); }), cat({{"Call Mod_Exit"}, resetMain}));
}

}  // namespace
