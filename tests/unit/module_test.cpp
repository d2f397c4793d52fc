#include <algorithm>

#include "recording_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class ModuleTest : public RecordingTest {};

// The version never depends on the module's state: 2.0 before Init, while
// running, after a failed Init and after Exit; a null buffer is left alone.
TEST_F(ModuleTest, VersionIsTwoZeroAtAnyTime) {
    auto version = [] {
        uint16_t v[2] = {9, 9};
        EXPECT_EQ(Mod_GetVersion(v), 0);
        return std::to_string(v[0]) + "." + std::to_string(v[1]);
    };
    EXPECT_EQ(version(), "2.0") << "before Init";
    ASSERT_EQ(startModule(settingsWith("<ViewList><View name=\"main\"/></ViewList>")), 0);
    EXPECT_EQ(version(), "2.0") << "running";
    Mod_Exit();
    EXPECT_EQ(version(), "2.0") << "after Exit";
    host.settingFile = u"";  // refused before any file is read
    EXPECT_EQ(Mod_Init(&host), 6);
    EXPECT_EQ(version(), "2.0") << "after a failed Init";
    Mod_Exit();
    EXPECT_EQ(Mod_GetVersion(nullptr), 0);
}

TEST_F(ModuleTest, NullHostReturnsThreeAndCallsNothing) {
    EXPECT_EQ(Mod_Init(nullptr), 3);
    EXPECT_TRUE(trace().empty());
}

TEST_F(ModuleTest, EmptySettingNameGivesSixWithoutModuleOutput) {
    host.settingFile = u"";
    EXPECT_EQ(Mod_Init(&host), 6);
    EXPECT_EQ(trace(), (Lines{"registerCallbacks major=2 minor=0", "getSetting \"ModuleSettingFile\""}));
    // The callbacks handed over are the exports themselves, harmless without a controller.
    EXPECT_EQ(host.callbacks.keyMapCallback, &Mod_OnKeyMap);
    EXPECT_EQ(host.callbacks.touchCallback, &Mod_OnTouch);
    EXPECT_EQ(host.callbacks.acclermeterCallback, &Mod_OnAcclermeter);
    EXPECT_EQ(host.callbacks.eventCallback, &Mod_OnEvent);
    EXPECT_EQ(host.callbacks.keyMapCallback(1, 1), 1);
    EXPECT_EQ(host.callbacks.acclermeterCallback(0, 0, 1), 1);
    EXPECT_EQ(host.callbacks.touchCallback(0, nullptr), 1);
    host.callbacks.eventCallback(2, 0);
    EXPECT_EQ(trace().size(), 2u) << "no controller, no disconnect line";
}

TEST_F(ModuleTest, LoadFailuresPrintTheirLinesThenLoadSettingError) {
    expectErrors();
    const struct {
        const char* name;
        const char* xml;  // null: no file at all
        const char* error;
    } rows[] = {
        {"missing file", nullptr, "ERR:C_Cfg::load:XML format error."},
        {"malformed", "<Settings><StartView>main</Settings>", "ERR:C_Cfg::load:XML format error."},
        {"no StartView", "<Settings><KeyList/></Settings>", "ERR:C_Cfg::load:No 'StartView'"},
        {"StartView one level down", "<Settings><X><StartView>a</StartView></X></Settings>",
         "ERR:C_Cfg::load:No 'StartView'"},
    };
    for (const auto& r : rows) {
        clearTrace();
        host.settingFile = u"row.xml";
        if (r.xml)
            writeFile("row.xml", r.xml);
        else
            host.settingFile = u"absent.xml";
        Mod_SetDataInfo(folder().c_str());
        EXPECT_EQ(Mod_Init(&host), 6) << r.name;
        EXPECT_EQ(trace(), (Lines{"registerCallbacks major=2 minor=0", "getSetting \"ModuleSettingFile\"", r.error,
                                  "Load setting error"}))
            << r.name;
    }
}

TEST_F(ModuleTest, WithoutTheXmlServiceAMessageBoxPrecedesTheFormatError) {
    expectErrors();
    recorder.setXmlAvailable(false);
    EXPECT_EQ(startModule("<S><StartView>main</StartView></S>"), 6);
    EXPECT_EQ(trace(), (Lines{"registerCallbacks major=2 minor=0", "getSetting \"ModuleSettingFile\"",
                              "MessageBoxW text=\"Failed to instantiate an XML DOM.\" caption=\"Error\"",
                              "ERR:C_Cfg::load:XML format error.", "Load setting error"}));
}

TEST_F(ModuleTest, MinimalFileLoadsWithAnyRootName) {
    EXPECT_EQ(startModule("<AnyRoot><StartView>main</StartView></AnyRoot>"), 0);
    EXPECT_EQ(trace().back(), "Load setting ok");
    Mod_Exit();
    EXPECT_EQ(trace().back(), "Call Mod_Exit");
}

TEST_F(ModuleTest, ExitWithoutInitOnlyWritesItsLine) {
    Mod_Exit();
    EXPECT_EQ(trace(), (Lines{"Call Mod_Exit"}));
}

TEST_F(ModuleTest, AfterExitCallbacksAreHarmlessAndInitStartsAfresh) {
    const std::string xml = settingsWith(
        "<KeyList><Key name=\"a\"><Type>String</Type><Content>a</Content></Key></KeyList>"
        "<ViewList><View name=\"main\"><KeySetting><Key index=\"1\">a</Key></KeySetting></View></ViewList>");
    ASSERT_EQ(startModule(xml), 0);
    Mod_Exit();
    clearTrace();
    EXPECT_EQ(Mod_OnKeyMap(1, 1), 1);
    EXPECT_EQ(Mod_OnEvent(2, 0), 0);
    EXPECT_TRUE(trace().empty()) << joinLines(trace());
    // The data directory stays, so the same setting name finds the file again.
    EXPECT_EQ(Mod_Init(&host), 0);
    clearTrace();
    Mod_OnKeyMap(1, 1);
    EXPECT_EQ(trace().size(), 3u) << joinLines(trace());
}

TEST_F(ModuleTest, OnlyTheLowBitsOfNarrowArgumentsCount) {
    const std::string xml = settingsWith(
        "<KeyList><Key name=\"a\"><Type>String</Type><Content>a</Content></Key></KeyList>"
        "<ViewList><View name=\"main\"><KeySetting><Key index=\"7\">a</Key></KeySetting></View></ViewList>");
    ASSERT_EQ(startModule(xml), 0);
    clearTrace();
    Mod_OnKeyMap(0x10007, 0x10000);  // code 7, pressed 0: a release, which a String key ignores
    EXPECT_TRUE(trace().empty()) << joinLines(trace());
    Mod_OnKeyMap(0x10007, 1);
    EXPECT_FALSE(trace().empty());
}

TEST_F(ModuleTest, ExitLetsGoOfWhatMacroTextsLeftDown) {
    // Texts that hold keys or buttons without letting go, pressed once before
    // the exit: after the view's reset, what is still down is released as it
    // was pressed (a key-up with the key-down's scan code and extended flag).
    const struct {
        const char* type;
        const char* content;
        Lines afterExit;
    } rows[] = {
        {"String", "{SPE-DN}", {"keybd_event vk=0x20 scan=0x39 flags=0x2"}},
        {"String", "{UAR-DN}{KEYDOWN}b", {"keybd_event vk=0x26 scan=0x48 flags=0x3", "keybd_event vk=0x42 scan=0x30 flags=0x2"}},
        {"String", "{MOUSEDOWN}{MOUSERDOWN}", {"SendInput mouse flags=0x4 time=0", "SendInput mouse flags=0x10 time=0"}},
        {"Button", "DOWN:{SPE-DN},UP:{SPE-UP}{TAB-DN}",
         {"keybd_event vk=0x20 scan=0x39 flags=0x2", "keybd_event vk=0x9 scan=0xf flags=0x0",
          "keybd_event vk=0x9 scan=0xf flags=0x2"}},
        {"String", "{SPE-DN}{SPE-UP}a", {}},
    };
    for (const auto& r : rows) {
        const std::string xml = settingsWith(std::string("<KeyList><Key name=\"k\"><Type>") + r.type + "</Type><Content>" +
                                             r.content + "</Content></Key></KeyList>"
                                             "<ViewList><View name=\"main\"><KeySetting><Key index=\"1\">k</Key>"
                                             "</KeySetting></View></ViewList>");
        ASSERT_EQ(startModule(xml), 0) << r.content;
        Mod_OnKeyMap(1, 1);
        clearTrace();
        Mod_Exit();
        Lines t = trace();
        auto exit = std::find(t.begin(), t.end(), "Call Mod_Exit");
        ASSERT_NE(exit, t.end()) << r.content;
        EXPECT_EQ(Lines(exit + 1, t.end()), r.afterExit) << r.content << "\n" << joinLines(t);
        EXPECT_TRUE(recorder.heldInputs().empty()) << r.content << "\n" << joinLines(recorder.heldInputs());
        Mod_Exit();
        EXPECT_EQ(trace().back(), "Call Mod_Exit") << "released once only";
    }
}

TEST_F(ModuleTest, DataDirectoryIsKeptWhenAnEmptyOneArrives) {
    writeFile("kept.xml", "<S><StartView>x</StartView></S>");
    host.settingFile = u"kept.xml";
    Mod_SetDataInfo(folder().c_str());
    Mod_SetDataInfo(u"");
    Mod_SetDataInfo(nullptr);
    EXPECT_EQ(Mod_Init(&host), 0);
}

}  // namespace
