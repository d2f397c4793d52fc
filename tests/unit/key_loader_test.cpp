/*
 * Starts the module with small settings texts and judges the key loader by the start's result and
 * by the trace. A refused key makes the start return 6 and leaves three closing lines, from the
 * key up to the whole load. Where the start succeeds, the trace is cleared and a key index is
 * pressed, so that the lines left show which key was loaded and what it does.
 */
#include "recording_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class KeyLoaderTest : public RecordingTest {};

std::string keyList(const std::string& keys) { return "<KeyList>" + keys + "</KeyList>"; }

TEST_F(KeyLoaderTest, EveryRefusalHasItsLineAndTheLinesAbove) {
    expectErrors();
    // One valid trigger and one valid setting, so that a row can fail on a single missing name.
    // The row that names setting x lacks both and shows that the setting is looked up before the
    // trigger.
    const std::string triggers =
        "<KeyTriggerObject name=\"t\"/><KeyTriggerSetting name=\"s\"><Mode>Normal</Mode></KeyTriggerSetting>";
    const struct {
        const char* key;
        const char* message;
    } rows[] = {
        {"<Key><Type>Button</Type><Content>DOWN:a</Content></Key>", "No 'name'"},
        {"<Key name=\"\"><Type>Button</Type></Key>", "No 'name'"},
        {"<Key name=\"k\"/>", "No 'type'"},
        {"<Key name=\"k\"><Type>button</Type></Key>", "Un-Support 'type'"},
        {"<Key name=\"k\"><Type>Button</Type></Key>", "No 'Content'"},
        {"<Key name=\"k\"><Type>Click</Type><Content>DOWN:a</Content></Key>", "Create Key failed."},
        {"<Key name=\"k\"><Type>String</Type><Content></Content></Key>", "Create Key failed."},
        {"<Key name=\"k\"><Type>Button</Type><Content>DOWN:a</Content><KeyTrigger setting=\"x\">y</KeyTrigger></Key>",
         "Not-Found 'KeyTriggerSetting'"},
        {"<Key name=\"k\"><Type>Button</Type><Content>DOWN:a</Content><KeyTrigger setting=\"s\">y</KeyTrigger></Key>",
         "Not-Found 'KeyTrigger'"},
        {"<Key name=\"k\"><Type>SwitchView</Type></Key>", "No 'View'"},
        {"<Key name=\"k\"><Type>JUXMouse</Type></Key>", "No 'Dir'"},
        {"<Key name=\"k\"><Type>JUXMouse</Type><Dir>up</Dir></Key>", "Unknown 'Dir'"},
    };
    for (const auto& r : rows) {
        clearTrace();
        EXPECT_EQ(startModule(settingsWith(triggers + keyList(r.key))), 6) << r.key;
        Lines t = trace();
        // Stops the test when the trace is too short, since end() - 3 would otherwise point before
        // its start.
        ASSERT_GE(t.size(), 3u);
        EXPECT_EQ((Lines{t.end() - 3, t.end()}), (Lines{std::string("ERR:C_Cfg::loadKey:") + r.message,
                                                        "ERR:C_Cfg::load:loadKeyList error.", "Load setting error"}))
            << r.key;
    }
}

TEST_F(KeyLoaderTest, TheFirstKeyOfANameStaysAndALaterOneIsStillChecked) {
    const std::string views =
        "<ViewList><View name=\"main\"><KeySetting><Key index=\"1\">k</Key></KeySetting></View></ViewList>";
    ASSERT_EQ(startModule(settingsWith(keyList("<Key name=\"k\"><Type>String</Type><Content>a</Content></Key>"
                                               "<Key name=\"k\"><Type>String</Type><Content>b</Content></Key>") +
                                       views)),
              0);
    clearTrace();
    Mod_OnKeyMap(1, 1);
    // 0x41 is the key for a, so the first definition was kept; b would give 0x42.
    EXPECT_EQ(trace().at(0), "keybd_event vk=0x41 scan=0x1e flags=0x0");
    Mod_Exit();

    expectErrors();
    clearTrace();
    // The second k could never be used, yet its unknown type still makes the whole load fail.
    EXPECT_EQ(startModule(settingsWith(keyList("<Key name=\"k\"><Type>String</Type><Content>a</Content></Key>"
                                               "<Key name=\"k\"><Type>Nope</Type></Key>"))),
              6);
}

TEST_F(KeyLoaderTest, VoicePathJoinsTheDataDirectoryAsItIs) {
    const std::string views =
        "<ViewList><View name=\"main\"><KeySetting><Key index=\"1\">k</Key></KeySetting></View></ViewList>";
    ASSERT_EQ(startModule(settingsWith(
                  keyList("<Key name=\"k\"><Type>SwitchView</Type><View>main</View><PlayVoice>a.wav</PlayVoice>"
                          "<Vibration>1</Vibration></Key>") +
                  views)),
              0);
    clearTrace();
    Mod_OnKeyMap(1, 1);
    // The folder and the file name are joined by a forward slash that is not turned into a
    // backslash. The vibration comes before the sound, and flag 0x1 lets the sound play on while
    // the call returns.
    EXPECT_EQ(trace(),
              (Lines{"vibrate", "sndPlaySoundW path=" + platform::quote(folder() + u"/a.wav") + " flags=0x1"}));
}

}  // namespace
