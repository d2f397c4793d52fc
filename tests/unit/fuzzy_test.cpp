// Recognition plug-ins, with the test plug-ins this build makes: loading and
// its failures, the argument, the results of samples, resets and tear-down.
#include <filesystem>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "store/cfg.h"
#include "motion/fuzzy_module.h"
#include "recording_fixture.h"
#include "trace_lines.h"

namespace {

using Lines = std::vector<std::string>;

// A String key and the DOWN or UP text of a Button leave the same lines for a letter, so these two
// serve for both kinds of key.
const Lines kA = {kd(0x41, 0x1e, 0), kd(0x41, 0x1e, 3), kd(0x41, 0x1e, 2)};
const Lines kB = {kd(0x42, 0x30, 0), kd(0x42, 0x30, 3), kd(0x42, 0x30, 2)};

Lines cat(std::initializer_list<Lines> parts) {
    Lines out;
    for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// "a" and "buzz" type the same letter and differ by the vibration, which shows in the trace.
// Leaving by toPlain pauses input because it has a handset index; toMain has none and switches at
// once.
const std::string kKeys =
    "<KeyList><Key name=\"a\"><Type>String</Type><Content>a</Content></Key>"
    "<Key name=\"b\"><Type>String</Type><Content>b</Content></Key>"
    "<Key name=\"buzz\"><Type>String</Type><Content>a</Content><Vibration>1</Vibration></Key>"
    "<Key name=\"hold\"><Type>Button</Type><Content>DOWN:a,UP:b</Content></Key>"
    "<Key name=\"toPlain\"><Type>SwitchView</Type><View>plain</View><ViewIndex>1</ViewIndex></Key>"
    "<Key name=\"toMain\"><Type>SwitchView</Type><View>main</View></Key></KeyList>";

// Puts the test plug-ins into the data directory, where the settings find them by file name
// without suffix. It does not start the module, so each test chooses its own sections.
class FuzzyTest : public RecordingTest {
protected:
    void SetUp() override {
        for (const char* name : {"fuzzy_test", "fuzzy_version2", "fuzzy_no_reset", "fuzzy_init_fails"})
            installPlugin(name, name);
    }

    // Copies a plug-in of the build into the data directory under another name.
    void installPlugin(const std::string& built, const std::string& as) {
        // The build supplies the suffix, and it is added to the source and the target alike.
        // Overwriting lets a name be installed again without an error.
        const std::string suffix = INPUTMAP_PLUGIN_SUFFIX;
        std::filesystem::copy_file(std::filesystem::u8path(INPUTMAP_PLUGIN_DIR "/" + built + suffix),
                                   std::filesystem::path(folder()) / (as + suffix),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // The traced path is the data directory and the module name as the settings give it, without
    // the plug-in suffix. Pass false for a load that must fail.
    std::string loadLine(const std::string& file, bool ok = true) {
        return "LoadLibrary " + platform::quote(folder() + u"/" + text::fromUtf8(file)) + (ok ? "" : " failed");
    }
    std::string freeLine(const std::string& file) {
        return "FreeLibrary " + platform::quote(folder() + u"/" + text::fromUtf8(file));
    }
    // The argument is compared as the trace shows it, so a text has to bring its own quotes while
    // null stands without them.
    std::string initLine(const std::string& argument = "null") {
        return "plugin Init dir=" + text::toUtf8(folder()) + " arg=" + argument;
    }

    // The module's lines of a start, without the host's first two.
    Lines startLines(const std::string& sections) {
        // Clearing first lets one test start the module several times and still see the lines of
        // the latest start alone. The two host lines must be there, as the iterator steps over
        // them unchecked.
        clearTrace();
        startModule(settingsWith(sections));
        Lines t = trace();
        return Lines(t.begin() + 2, t.end());
    }

    Lines after(const std::function<void()>& calls) {
        clearTrace();
        calls();
        return trace();
    }
};

TEST_F(FuzzyTest, EveryLoadFailureFailsTheSettingsAndLeavesNoLibraryLoaded) {
    expectErrors();
    // The error is reported from the inside out: by the loader of the section, by the load as a
    // whole, then by the module.
    const Lines failed = {"ERR:C_Cfg::loadFuzzy:Load module failed", "ERR:C_Cfg::load:loadFuzzy error.",
                          "Load setting error"};
    // The rows fail one step later each: no name, no module, a file that does not load, then the
    // version, a missing function and Init. A library that did load is freed before the error is
    // reported. UnInit is called only after an Init that succeeded, so the fuzzy_init_fails row
    // has none.
    const struct {
        const char* modules;
        Lines lines;
    } rows[] = {
        {"<FuzzyModule module=\"fuzzy_test\"/>",
         {"ERR:C_Cfg::loadFuzzy:No 'name'", "ERR:C_Cfg::load:loadFuzzy error.", "Load setting error"}},
        {"<FuzzyModule name=\"g\" module=\"\"/>",
         {"ERR:C_Cfg::loadFuzzy:No 'module'", "ERR:C_Cfg::load:loadFuzzy error.", "Load setting error"}},
        {"<FuzzyModule name=\"g\" module=\"absent\"/>", cat({{loadLine("absent", false)}, failed})},
        {"<FuzzyModule name=\"g\" module=\"settings.xml\"/>", cat({{loadLine("settings.xml", false)}, failed})},
        {"<FuzzyModule name=\"g\" module=\"fuzzy_version2\"/>",
         cat({{loadLine("fuzzy_version2"), "plugin Version", freeLine("fuzzy_version2")}, failed})},
        {"<FuzzyModule name=\"g\" module=\"fuzzy_no_reset\"/>",
         cat({{loadLine("fuzzy_no_reset"), "plugin Version", freeLine("fuzzy_no_reset")}, failed})},
        {"<FuzzyModule name=\"g\" module=\"fuzzy_init_fails\"/>",
         cat({{loadLine("fuzzy_init_fails"), "plugin Version", initLine(), freeLine("fuzzy_init_fails")}, failed})},
        // A module loaded before the failure is let go with the store.
        {"<FuzzyModule name=\"g\" module=\"fuzzy_test\"/><FuzzyModule name=\"h\" module=\"absent\"/>",
         {loadLine("fuzzy_test"), "plugin Version", initLine(), loadLine("absent", false), failed[0], failed[1],
          "plugin UnInit", freeLine("fuzzy_test"), failed[2]}},
    };
    // In the last row the first plug-in is torn down between the second and the third error line,
    // because the store goes before the module reports the failed start.
    for (const auto& r : rows) {
        EXPECT_EQ(startLines(r.modules), r.lines) << r.modules;
        EXPECT_EQ(libraries.loaded(), 0u) << r.modules;
    }
}

#if !defined(_WIN32)
// A FIFO or a folder of a plug-in's name is no plug-in: the load fails at
// once (opening a FIFO would wait for a writer for ever).
TEST_F(FuzzyTest, OnlyARegularFileLoadsAsAPlugin) {
    expectErrors();
    // The file carries the plug-in suffix and the settings say just "pipe", so the name leads to
    // the FIFO and it is the kind of file that makes the load fail.
    ASSERT_EQ(::mkfifo((text::toUtf8(folder()) + "/pipe.so").c_str(), 0600), 0);
    std::filesystem::create_directory(std::filesystem::path(folder()) / "folder.so");
    const Lines failed = {"ERR:C_Cfg::loadFuzzy:Load module failed", "ERR:C_Cfg::load:loadFuzzy error.",
                          "Load setting error"};
    for (const char* name : {"pipe", "folder"}) {
        EXPECT_EQ(startLines("<FuzzyModule name=\"g\" module=\"" + std::string(name) + "\"/>"),
                  cat({{loadLine(name, false)}, failed}))
            << name;
        EXPECT_EQ(libraries.loaded(), 0u) << name;
    }
}
#endif

TEST_F(FuzzyTest, ViewBindingFailuresTearTheLoadedModulesDown) {
    expectErrors();
    // Each row gets one check further: no module, an unknown module, no result, an empty key name,
    // an unknown key name. "g" and "a" are defined by the sections around the row, so only the
    // named fault can end the load.
    const struct {
        const char* fuzzy;
        const char* message;
    } rows[] = {
        {"<Fuzzy/>", "No 'Module'"},
        {"<Fuzzy><Module>other</Module></Fuzzy>", "Not-Found 'Module'"},
        {"<Fuzzy><Module>g</Module><ActionKey>a</ActionKey></Fuzzy>", "No 'result' in 'ActionKey'"},
        {"<Fuzzy><Module>g</Module><ActionKey result=\"1\"/></Fuzzy>", "Invalid 'ActionKey'"},
        {"<Fuzzy><Module>g</Module><ActionKey result=\"1\">zz</ActionKey></Fuzzy>", "Not-Found 'ActionKey'"},
    };
    for (const auto& r : rows) {
        Lines got = startLines(kKeys + "<FuzzyModule name=\"g\" module=\"fuzzy_test\"/><ViewList><View name=\"main\">" +
                               r.fuzzy + "</View></ViewList>");
        // The plug-in was already initialised when the view failed, so UnInit and FreeLibrary
        // follow the loader's errors and come before the module's last line.
        EXPECT_EQ(got, (Lines{loadLine("fuzzy_test"), "plugin Version", initLine(),
                              std::string("ERR:C_Cfg::loadViewFuzzy:") + r.message,
                              "ERR:C_Cfg::loadViewList:loadViewFuzzy failed.", "ERR:C_Cfg::load:loadViewList error.",
                              "plugin UnInit", freeLine("fuzzy_test"), "Load setting error"}))
            << r.fuzzy;
    }
}

TEST_F(FuzzyTest, InitGetsTheDataDirectoryAndTheArgumentOrNull) {
    // Spaces at both ends are cut and those inside stay, so " fast 3 " arrives as "fast 3". A
    // missing, empty or blank argument is passed as null, not as an empty text.
    const struct {
        const char* argument;
        std::string expected;
    } rows[] = {
        {"", "null"},
        {"<Argument/>", "null"},
        {"<Argument>  </Argument>", "null"},
        {"<Argument> fast 3 </Argument>", "\"fast 3\""},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(
            startLines(std::string("<FuzzyModule name=\"g\" module=\"fuzzy_test\">") + r.argument + "</FuzzyModule>"),
            (Lines{loadLine("fuzzy_test"), "plugin Version", initLine(r.expected), "Load setting ok"}))
            << r.argument;
        // Unloads the plug-in so that the next row sees a whole load again. No view binds it here,
        // so there is no Reset before UnInit.
        EXPECT_EQ(after([] { Mod_Exit(); }), (Lines{"Call Mod_Exit", "plugin UnInit", freeLine("fuzzy_test")}));
    }
}

TEST_F(FuzzyTest, ModulesLoadWithoutAViewAndARepeatedNameIsLetGoAtOnce) {
    // The second module needs a file name of its own, or the trace could not show which of the two
    // libraries is freed.
    installPlugin("fuzzy_test", "fuzzy_copy");
    // The repeated name does not stop the second plug-in from being loaded and initialised with
    // its argument; it is torn down afterwards. The first one stays, and the settings still load.
    EXPECT_EQ(startLines("<FuzzyModule name=\"g\" module=\"fuzzy_test\"/>"
                         "<FuzzyModule name=\"g\" module=\"fuzzy_copy\"><Argument>2</Argument></FuzzyModule>"),
              (Lines{loadLine("fuzzy_test"), "plugin Version", initLine(), loadLine("fuzzy_copy"), "plugin Version",
                     initLine("\"2\""), "plugin UnInit", freeLine("fuzzy_copy"), "Load setting ok"}));
}

TEST_F(FuzzyTest, WithoutADataDirectoryThePluginIsLookedForInTheCurrentFolder) {
    expectErrors();
    writeFile("s.xml", settingsWith("<FuzzyModule name=\"g\" module=\"fuzzy_test\"/>"));
    // The store is made directly, with an empty data directory, while the settings file is given
    // by its full path and can still be read.
    C_Cfg cfg(u"");
    EXPECT_EQ(cfg.load(folder() + u"/s.xml"), -1);
    const Lines t = trace();
    ASSERT_FALSE(t.empty());
    // Only the first line matters: an empty directory becomes "./" and not "/", which would be the
    // root folder.
    EXPECT_EQ(t[0], "LoadLibrary \"./fuzzy_test\" failed");
}

// Starts the module with the plug-in bound to main, the view the tests begin in. Result 1 has two
// keys to show which one wins, and "plain" binds no plug-in, so samples can be tried there.
class FuzzyRunTest : public FuzzyTest {
protected:
    void SetUp() override {
        // The plug-ins must be copied before the start, which loads them from the data directory.
        FuzzyTest::SetUp();
        ASSERT_EQ(startModule(settingsWith(
                      kKeys + "<FuzzyModule name=\"g\" module=\"fuzzy_test\"/>"
                              "<ViewList><View name=\"main\">"
                              "<KeySetting><Key index=\"1\">hold</Key><Key index=\"2\">toPlain</Key>"
                              "</KeySetting><Fuzzy><Module>g</Module>"
                              "<ActionKey result=\"1\">a</ActionKey><ActionKey result=\"1\">b</ActionKey>"
                              "<ActionKey result=\"-2\">b</ActionKey><ActionKey result=\"5\">buzz</ActionKey>"
                              "</Fuzzy></View>"
                              "<View name=\"plain\"><KeySetting><Key index=\"9\">toMain</Key>"
                              "</KeySetting></View></ViewList>")),
                  0);
    }
};

TEST_F(FuzzyRunTest, AReadyResultIsPrintedAndPressesItsKey) {
    // The first number of a sample decides whether Result is asked for, and the second comes back
    // as the result. A test can therefore choose any result, as 1 does here.
    const Lines ready1 = {"plugin InputData 1 1 0.25", "plugin Result 0 0", "result=1"};
    // The first ActionKey of a result wins.
    EXPECT_EQ(after([] { Mod_OnAcclermeter(1, 1, 0.25); }), cat({ready1, kA}));
    // A first number of 3 is ready as well, so any low byte other than 0 will do, and a negative
    // result finds its key like a positive one.
    EXPECT_EQ(after([] { Mod_OnAcclermeter(3, -2, -9.5); }),
              cat({{"plugin InputData 3 -2 -9.5", "plugin Result 0 0", "result=-2"}, kB}));
    // The key is pressed as a handset button presses it: vibration first.
    EXPECT_EQ(after([] { Mod_OnAcclermeter(1, 5, 0); }),
              cat({{"plugin InputData 1 5 0", "plugin Result 0 0", "result=5", "vibrate"}, kA}));
    // A result without a key is only printed.
    EXPECT_EQ(after([] { Mod_OnAcclermeter(1, 7, 0); }),
              (Lines{"plugin InputData 1 7 0", "plugin Result 0 0", "result=7"}));
}

TEST_F(FuzzyRunTest, OnlyTheLowByteOfInputDataSaysReady) {
    EXPECT_EQ(after([] { Mod_OnAcclermeter(0, 1, 0); }), Lines{"plugin InputData 0 1 0"});
    // 256 is 0x100, whose low byte is 0, so Result is not called although the whole number is not
    // zero.
    EXPECT_EQ(after([] { Mod_OnAcclermeter(256, 1, 0); }), Lines{"plugin InputData 256 1 0"});
    // 257 is 0x101 with a low byte of 1, which is ready. Result 7 has no key, so no key lines
    // follow.
    EXPECT_EQ(after([] { Mod_OnAcclermeter(257, 7, 0); }),
              (Lines{"plugin InputData 257 7 0", "plugin Result 0 0", "result=7"}));
}

TEST_F(FuzzyRunTest, EveryResetOfTheViewResetsThePluginBeforeItsKeysAreLetGo) {
    // Key 1 is held when the event resets the view, so the trace shows the order: Reset of the
    // plug-in first, then the UP text.
    EXPECT_EQ(after([] {
                  Mod_OnKeyMap(1, 1);
                  Mod_OnEvent(3, 0);
              }),
              cat({kA, {"plugin Reset"}, kB}));
    // No sample in between: Reset all the same, each time.
    EXPECT_EQ(after([] {
                  Mod_OnEvent(3, 1);
                  Mod_OnEvent(3, -5);
                  Mod_OnEvent(2, 0);
                  // This event resets nothing, so four events leave three Reset lines. The
                  // disconnect writes its own line before its Reset.
                  Mod_OnEvent(3, 3);
              }),
              (Lines{"plugin Reset", "plugin Reset", "MODULE: DISCONNECT", "plugin Reset"}));
    // Exit resets the current view like the events do, and the plug-in gets that Reset before
    // UnInit, while its library is still loaded.
    EXPECT_EQ(after([] { Mod_Exit(); }),
              (Lines{"Call Mod_Exit", "plugin Reset", "plugin UnInit", freeLine("fuzzy_test")}));
}

TEST_F(FuzzyRunTest, OnlyACurrentUnpausedViewThatBindsThePluginFeedsIt) {
    // Leaving the view resets it; the pause and the other view make no calls.
    EXPECT_EQ(after([] { Mod_OnKeyMap(2, 1); }), (Lines{"plugin Reset", "setHandsetView 1"}));
    // Input is paused until the handset reports its switch, so this sample is dropped instead of
    // being kept for later.
    EXPECT_EQ(after([] { Mod_OnAcclermeter(1, 1, 0); }), Lines{});
    // Ends the pause, so that the silence checked next comes from the view without a plug-in and
    // not from the pause.
    Mod_OnEvent(3, 2);
    EXPECT_EQ(after([] {
                  Mod_OnAcclermeter(1, 1, 0);
                  Mod_OnEvent(3, 1);
              }),
              Lines{});
    // Back in the binding view the calls resume, without a new Init.
    Mod_OnKeyMap(9, 1);
    // The trace holds no load, Version or Init line: the plug-in stayed loaded while the other
    // view was current. The way back had no handset index, so the first sample counts at once.
    EXPECT_EQ(after([] { Mod_OnAcclermeter(1, 7, 0); }),
              (Lines{"plugin InputData 1 7 0", "plugin Result 0 0", "result=7"}));
}

}  // namespace
