// Tear-down on real threads and the wall clock: Mod_Exit ends whatever the
// module's workers are doing, a failed start or a second start leaves no
// thread or library behind, and nothing stays down. Time limits are wide, so that the tests hold
// on a loaded two-core machine and under ThreadSanitizer; the waits they cut
// short are ten minutes long.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "process_threads.h"
#include "recording_fixture.h"

namespace {

using namespace std::chrono;

// What "promptly" means here: far below every wait that the tests cut short,
// and far above what a loaded machine needs to end a stopped worker.
constexpr auto kPrompt = milliseconds(2000);

// Unlike RecordingTest, this fixture uses real time, so a ten-minute pause truly blocks its worker
// and only a working stop can end it early. It does not fail on "ERR:" lines, since some tests
// provoke them. The sink is declared before the libraries, recorder and host built on it, and so
// outlives them.
class TearDownTest : public testing::Test {
protected:
    TearDownTest() : recorder(sink, platform::RecordingPlatform::Time::Real, &libraries), host(sink) {
        platform::setServices(&recorder.services());
        acceptJoystick(true);
        static std::atomic<int> counter{0};
        // The seed is spread by 1000 to leave room for the counter: seed 7 gives folders 7000,
        // 7001 and so on.
        folder_ = std::filesystem::temp_directory_path() / "inputmap-teardown-tests" /
                  std::to_string(testing::UnitTest::GetInstance()->random_seed() * 1000 + counter++);
        std::filesystem::create_directories(folder_);
        // The recognition plug-ins of the build, in the data directory.
        for (const char* plugin : {kPlugin, kFailingPlugin})
            std::filesystem::copy_file(std::filesystem::u8path(std::string(INPUTMAP_PLUGIN_DIR "/") + plugin + kSuffix),
                                       folder_ / (std::string(plugin) + kSuffix),
                                       std::filesystem::copy_options::overwrite_existing);
        // Comes before the count, so that a thread it leaves running belongs to the baseline and
        // is not taken for one of the module's.
        startFirstThread();
        baseline_ = processThreadCount();
    }
    // Mod_Exit runs while the services are still installed and covers a test that stopped early at
    // a failed ASSERT. The error code keeps a failed removal from throwing out of the destructor.
    ~TearDownTest() override {
        Mod_Exit();
        platform::setServices(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // May be called repeatedly in one test: opening the stream truncates the previous settings
    // file, and the temporary stream closes at the end of its statement, so the text is complete
    // on disk before Mod_Init.
    int32_t start(const std::string& xml) {
        std::ofstream(folder_ / "settings.xml", std::ios::binary) << xml;
        host.settingFile = u"settings.xml";
        Mod_SetDataInfo(folder_.u16string().c_str());
        return Mod_Init(&host);
    }
    // The stand-in joystick server accepts the connect, or refuses it.
    void acceptJoystick(bool accept) {
        // The first argument is the connect result: 0 accepts and -1 refuses. The setting stays
        // until the next call, which is why the table-driven test below sets it anew for each row.
        recorder.setJoystickServer(accept ? 0 : -1,
                                   WString(u"\\\\?\\hid#") + platform::kJoystickHardwareId + u"#1&0&0000");
    }
    // Waits until a trace line contains needle, at most 10 s.
    bool waitForLine(const std::string& needle) {
        // Searches the whole trace on each pass, so a line from an earlier start would match too;
        // callers that reuse a text clear the sink first. The deadline is checked after the
        // search, so the trace is read at least once.
        const auto deadline = steady_clock::now() + seconds(10);
        for (;;) {
            for (const std::string& line : sink.lines())
                if (line.find(needle) != std::string::npos) return true;
            if (steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(milliseconds(1));
        }
    }
    // The cast drops fractions of a millisecond, so 299.9 ms is answered as 299. Lower bounds
    // compared with the result must allow for that.
    milliseconds timed(const std::function<void()>& call) {
        const auto t0 = steady_clock::now();
        call();
        return duration_cast<milliseconds>(steady_clock::now() - t0);
    }
    // No thread or library of the module is left, and nothing it pressed is down.
    void expectNothingLeft(const std::string& what) {
        // Uses EXPECT throughout, so one leftover does not hide the others. Call it only when the
        // module should be fully stopped, since a running worker counts as a leftover.
        EXPECT_EQ(threadCountSettledTo(baseline_), baseline_) << what << ": a thread of the module is left";
        EXPECT_EQ(libraries.loaded(), 0u) << what << ": a library was not unloaded";
#if defined(_WIN32)
        // Asks the process itself, in addition to the count kept by TracingLibraries, which knows
        // only the loads that went through it.
        for (const char* plugin : {kPlugin, kFailingPlugin})
            EXPECT_FALSE(processHasLibrary(std::string(plugin) + kSuffix)) << what << ": " << plugin << " is loaded";
#endif
        EXPECT_TRUE(recorder.heldInputs().empty()) << what << ": left down:\n" << joinLines(recorder.heldInputs());
    }

    static constexpr const char* kPlugin = "fuzzy_test";              // a plug-in that loads
    static constexpr const char* kFailingPlugin = "fuzzy_init_fails";  // one whose Init refuses
    static constexpr const char* kSuffix = INPUTMAP_PLUGIN_SUFFIX;

    platform::TraceSink sink;
    TracingLibraries libraries{sink};
    platform::RecordingPlatform recorder;
    RecordingHost host;
    size_t baseline_ = 0;  // threads before the module starts

private:
    std::filesystem::path folder_;
};

// A view whose code 1 presses key k, played by trigger object t.
std::string triggeredKey(const std::string& type, const std::string& content) {
    // The KeyTrigger element is what puts the key on a worker; without it the key plays inside the
    // caller's Mod_OnKeyMap. Both arguments are pasted into the XML unescaped, so they must not
    // contain markup characters such as < or &.
    return settingsWith("<KeyTriggerObject name=\"t\"/><KeyTriggerSetting name=\"n\"><Mode>Normal</Mode></KeyTriggerSetting>"
                        "<KeyList><Key name=\"k\"><Type>" + type + "</Type><Content>" + content +
                        "</Content><KeyTrigger setting=\"n\">t</KeyTrigger></Key></KeyList>"
                        "<ViewList><View name=\"main\"><KeySetting><Key index=\"1\">k</Key></KeySetting></View></ViewList>");
}

// A range trigger that presses key k for any tilt, fed by the view's samples.
std::string rangedKey(const std::string& content) {
    // The range from -1000 to 1000 is far wider than any angle in degrees, so the samples need no
    // particular tilt. The view has no KeySetting, so key code 1 does nothing with this file.
    return settingsWith("<KeyList><Key name=\"k\"><Type>String</Type><Content>" + content + "</Content></Key></KeyList>"
                        "<KeyRangeTrigger name=\"r\" mode=\"Normal\"><RangeSetting><Range key=\"k\">-1000:1000:100:50</Range>"
                        "</RangeSetting></KeyRangeTrigger>"
                        "<AccSetting name=\"a\" rate=\"10\"><AccLowPassConst>1000</AccLowPassConst><AccHighPassConst>1"
                        "</AccHighPassConst><Action type=\"AxisRangeTrigger\"><Axis>X</Axis><KeyRangeTrigger>r"
                        "</KeyRangeTrigger></Action></AccSetting>"
                        "<ViewList><View name=\"main\"><Acc>a</Acc></View></ViewList>");
}

// Each row puts a worker into a different kind of long pause, waits until the trace shows that it
// is there, and then times Mod_Exit. The rows run on one fixture, so each also shows that the
// module can start again after the exit before it.
TEST_F(TearDownTest, ExitEndsAWorkerInsideALongPauseAtOnce) {
    // Each file presses its key when code 1 goes down or samples arrive.
    const struct {
        const char* name;
        std::string xml;
        // Usually the number from the content. The wrapped row writes 4294967295, the largest
        // unsigned 32-bit value, and expects a pause of 2147483647, the largest signed one.
        const char* pausing;  // the trace line of the pause the worker is in
    } rows[] = {
        {"macro wait", triggeredKey("Button", "DOWN:{SPE-DN}a{WAIT 600000}b,UP:{SPE-UP}"), "Sleep ms=600000"},
        {"wait of a wrapped number", triggeredKey("String", "{WAIT 4294967295}x"), "Sleep ms=2147483647"},
        {"click wait", triggeredKey("Click", "DOWN:{LSHT-DN},UP:{LSHT-UP},WAIT:600000"), "Sleep ms=600000"},
        {"held press", triggeredKey("String", "{KEYDOWNDELAY=600000}q"), "Sleep ms=600000"},
        {"key delay", triggeredKey("String", "{DELAY=600000}xy"), "Sleep ms=600000"},
        {"beep", triggeredKey("String", "{BEEP 440 600000}z"), "Beep freq=440 ms=600000"},
        {"joystick wait", triggeredKey("VJ", "DOWN:{BT1-DN}{WAIT=600000},UP:{BT1-UP}"), "Sleep ms=600000"},
        {"range worker's press", rangedKey("{SPE-DN}{WAIT 600000}{SPE-UP}"), "Sleep ms=600000"},
    };
    for (const auto& r : rows) {
        // Most rows wait for the same "Sleep ms=600000", so a line left from the row before would
        // end the wait too early.
        sink.clear();
        ASSERT_EQ(start(r.xml), 0) << r.name << "\n" << joinLines(sink.lines());
        // The key press serves the triggeredKey files and the samples serve the rangedKey file.
        // Both are sent in each row, because the other kind has nothing bound to them.
        Mod_OnKeyMap(1, 1);
        for (int i = 0; i < 5; ++i) Mod_OnAcclermeter(0.5, 0.0, 0.8);
        // Without this wait Mod_Exit could come before the worker reaches its pause, and the
        // timing would prove nothing.
        ASSERT_TRUE(waitForLine(r.pausing)) << r.name << "\n" << joinLines(sink.lines());
        EXPECT_LT(timed([] { Mod_Exit(); }), kPrompt) << r.name;
        expectNothingLeft(r.name);
    }
}

// The counterpart to the test above: this key has no KeyTrigger, so its wait runs on the calling
// thread and Mod_OnKeyMap returns only once the wait is over.
TEST_F(TearDownTest, AWaitOnTheHostThreadLastsAsTheKeyAsks) {
    ASSERT_EQ(start(settingsWith("<KeyList><Key name=\"k\"><Type>String</Type><Content>{WAIT 300}</Content></Key></KeyList>"
                                 "<ViewList><View name=\"main\"><KeySetting><Key index=\"1\">k</Key></KeySetting>"
                                 "</View></ViewList>")),
              0);
    // One millisecond below the 300 asked for, because timed() rounds down.
    EXPECT_GE(timed([] { Mod_OnKeyMap(1, 1); }), milliseconds(299));
}

// The fragments are joined in loading order, so each later row fails with more already running. A
// complete file is started first, to show that the fragments really create threads and load a
// library; otherwise the rows could pass with nothing to clean up.
TEST_F(TearDownTest, AStartThatFailsAtAnyStepLeavesNoThreadAndNoLibrary) {
    // Trigger objects start their workers first, a mouse-step key starts the
    // stepper in the KeyList, a range trigger its worker after it, and a
    // recognition plug-in is loaded; then one step fails.
    const std::string workers = "<KeyTriggerObject name=\"t1\"/><KeyTriggerObject name=\"t2\"/>";
    // The KeyList is left open on purpose, so that a row can add a faulty or a joystick key before
    // closing it.
    const std::string keys = "<KeyList><Key name=\"up\"><Type>JUXMouse</Type><Dir>Up</Dir></Key>"
                             "<Key name=\"s\"><Type>String</Type><Content>s</Content></Key>";
    const std::string range = "<KeyRangeTrigger name=\"r\" mode=\"Normal\"><RangeSetting><Range key=\"s\">0:90:10:10</Range>"
                              "</RangeSetting></KeyRangeTrigger>";
    const std::string plugin = std::string("<FuzzyModule name=\"f\" module=\"") + kPlugin + "\"/>";
    const std::string view = "<ViewList><View name=\"main\"><KeySetting><Key index=\"1\">up</Key></KeySetting></View></ViewList>";
    ASSERT_EQ(start(settingsWith(workers + keys + "</KeyList>" + range + plugin + view)), 0) << joinLines(sink.lines());
    // Four is the two trigger objects, the mouse stepper and the range trigger's worker. The check
    // is a lower bound, so further threads do not fail it.
    EXPECT_GE(processThreadCount(), baseline_ + 4) << "the file without a fault starts four threads";
    EXPECT_EQ(libraries.loaded(), 1u) << "and loads a plug-in";
    Mod_Exit();
    const struct {
        const char* step;
        std::string xml;
        // What Mod_Init must answer: 6 in the rows where a part of the settings fails to load, 9
        // where the joystick refuses the connect.
        int32_t result;
        const char* line;  // the line that names the failure
    } rows[] = {
        {"KeyTriggerSetting", workers + "<KeyTriggerSetting name=\"x\"><Mode>Often</Mode></KeyTriggerSetting>", 6,
         "ERR:C_Cfg::load:loadKeyTriggerSetting error."},
        {"KeyList", workers + keys + "<Key name=\"bad\"><Type>Button</Type></Key></KeyList>", 6,
         "ERR:C_Cfg::load:loadKeyList error."},
        {"KeyRangeTrigger", workers + keys + "</KeyList>" + range + "<KeyRangeTrigger name=\"q\" mode=\"Sideways\"/>", 6,
         "ERR:C_Cfg::load:loadKeyRangeTrigger error."},
        {"AccSetting", workers + keys + "</KeyList>" + range + "<AccSetting name=\"a\" rate=\"10\"/>", 6,
         "ERR:C_Cfg::load:loadAccSetting error."},
        {"FuzzyModule: a plug-in whose Init fails",
         workers + keys + "</KeyList>" + range + plugin + "<FuzzyModule name=\"g\" module=\"" + kFailingPlugin + "\"/>", 6,
         "ERR:C_Cfg::load:loadFuzzy error."},
        {"ViewList", workers + keys + "</KeyList>" + range + plugin +
                         "<ViewList><View name=\"main\"><KeySetting><Key index=\"1\">missing</Key></KeySetting></View></ViewList>",
         6, "ERR:C_Cfg::load:loadViewList error."},
        {"joystick connect", workers + keys + "<Key name=\"g\"><Type>VJ</Type><Content>DOWN:{BT1-DN}</Content></Key></KeyList>" +
                                 range + plugin + view,
         9, "Joystick::Connect Failed!"},
    };
    for (const auto& r : rows) {
        sink.clear();
        // Only the row that expects 9 has its connect refused; in the others the fault must come
        // from the settings alone.
        acceptJoystick(r.result != 9);
        EXPECT_EQ(start(settingsWith(r.xml)), r.result) << r.step << "\n" << joinLines(sink.lines());
        EXPECT_TRUE(waitForLine(r.line)) << r.step << "\n" << joinLines(sink.lines());
        // No Mod_Exit comes before this check: the failed Mod_Init must itself have ended the
        // workers and unloaded the plug-in. An added Mod_Exit would hide a start that leaves them
        // behind.
        expectNothingLeft(r.step);
    }
}

// Holds the space bar down on the first start's worker, then starts again without an exit. The
// second Mod_Init has to release the key and replace the worker, not add one.
TEST_F(TearDownTest, ASecondInitWithoutExitEndsTheFirstStart) {
    const std::string xml = triggeredKey("Button", "DOWN:{SPE-DN},UP:{SPE-UP}");
    ASSERT_EQ(start(xml), 0);
    // Taken with the first start's worker running. The same number is expected after the second
    // start, since a surviving old worker would make it one higher.
    const size_t running = processThreadCount();
    ASSERT_GT(running, baseline_);
    Mod_OnKeyMap(1, 1);
    // The press happens on the worker, so it may come after Mod_OnKeyMap returns. Flags 0x0 is key
    // down; 0x2 below is key up.
    ASSERT_TRUE(waitForLine("keybd_event vk=0x20 scan=0x39 flags=0x0"));
    // Empties the trace so that front() below is the first thing the second Mod_Init causes, which
    // must be the release of the space bar.
    sink.clear();
    // Calls Mod_Init directly: the settings file, its name in the host and the data directory are
    // still those of the first start.
    EXPECT_EQ(Mod_Init(&host), 0);
    // The first start's job let go of the space bar and its worker ended; the
    // second start runs a worker of its own.
    EXPECT_EQ(sink.lines().front(), "keybd_event vk=0x20 scan=0x39 flags=0x2") << joinLines(sink.lines());
    EXPECT_TRUE(recorder.heldInputs().empty()) << joinLines(recorder.heldInputs());
    EXPECT_EQ(threadCountSettledTo(running), running);
    Mod_Exit();
    expectNothingLeft("exit after the second start");
}

// Presses, touches, samples and events from the host thread while several
// trigger and range workers play, the mouse stepper moves, pads and the mouse
// pad follow fingers, a joystick key plays, a recognition plug-in reads the
// samples and the view switches; then Mod_Exit, in several rounds. A key in a
// ten-minute wait is among them.
TEST_F(TearDownTest, StressedTearDownLeavesNoThreadAndNothingDown) {
    // Some trigger objects are shared: shift and long both use t2, so the ten-minute wait can
    // occupy the worker that shift needs, and drag and stick share t3. Code 8 leads from each view
    // to the other. Codes 6, 7 and 9 have no key in the second view, so presses without a binding
    // occur as well.
    const std::string xml = settingsWith(R"(
        <KeyTriggerObject name="t1"/><KeyTriggerObject name="t2"/><KeyTriggerObject name="t3"/><KeyTriggerObject name="t4"/>
        <KeyTriggerSetting name="normal"><Mode>Normal</Mode><FirstTime>30</FirstTime><RepeatTime>10</RepeatTime></KeyTriggerSetting>
        <KeyTriggerSetting name="click"><Mode>Click</Mode><ClickTime>5</ClickTime><RepeatTime>5</RepeatTime></KeyTriggerSetting>
        <KeyTriggerSetting name="once"><Mode>Once</Mode><ClickTime>10</ClickTime></KeyTriggerSetting>
        <KeyList>
          <Key name="space"><Type>Button</Type><Content>DOWN:{SPE-DN}{WAIT 3}a,UP:{SPE-UP}</Content><KeyTrigger setting="normal">t1</KeyTrigger></Key>
          <Key name="shift"><Type>Button</Type><Content>DOWN:{LSHT-DN},UP:{LSHT-UP}</Content><KeyTrigger setting="click">t2</KeyTrigger></Key>
          <Key name="drag"><Type>String</Type><Content>{DELAY=2}xy{MOUSEDOWN}{WAIT 3}{MOUSEUP}</Content><KeyTrigger setting="once">t3</KeyTrigger></Key>
          <Key name="tab"><Type>Click</Type><Content>DOWN:{TAB-DN},UP:{TAB-UP},WAIT:4</Content><KeyTrigger setting="normal">t4</KeyTrigger></Key>
          <Key name="long"><Type>Button</Type><Content>DOWN:{RCTRL-DN}{WAIT 600000},UP:{RCTRL-UP}</Content><KeyTrigger setting="normal">t2</KeyTrigger></Key>
          <Key name="ctrl"><Type>Button</Type><Content>DOWN:{LCTRL-DN},UP:{LCTRL-UP}</Content></Key>
          <Key name="z"><Type>String</Type><Content>{KEYDOWN}z</Content></Key>
          <Key name="up"><Type>JUXMouse</Type><Dir>Up</Dir></Key>
          <Key name="right"><Type>JUXMouse</Type><Dir>Right</Dir></Key>
          <Key name="toSecond"><Type>SwitchView</Type><View>second</View></Key>
          <Key name="toMain"><Type>SwitchView</Type><View>main</View><ViewIndex>1</ViewIndex></Key>
          <Key name="stick"><Type>VJ</Type><Content>DOWN:{XPOS-DN}{BT1-DN}{WAIT=3},UP:{XPOS-UP}{BT1-UP}</Content><KeyTrigger setting="normal">t3</KeyTrigger></Key>
          <Key name="left"><Type>Button</Type><Content>DOWN:{LAR-DN},UP:{LAR-UP}</Content></Key>
          <Key name="right2"><Type>Button</Type><Content>DOWN:{RAR-DN}{WAIT 2},UP:{RAR-UP}</Content></Key>
        </KeyList>
        <KeyRangeTrigger name="steer" mode="Symmetric"><Key1>right2</Key1><Key2>left</Key2><LoopCycle>5</LoopCycle>
          <RangeSetting><Range>5:90:10:5</Range></RangeSetting></KeyRangeTrigger>
        <KeyRangeTrigger name="hold" mode="Normal"><RangeSetting><Range key="z">0:180:20:0</Range></RangeSetting></KeyRangeTrigger>
        <AccSetting name="tilt" rate="50"><AccLowPassConst>1000</AccLowPassConst><AccHighPassConst>1</AccHighPassConst>
          <Action type="AxisRangeTrigger"><Axis>X</Axis><AddToAngle>-90</AddToAngle><KeyRangeTrigger>steer</KeyRangeTrigger></Action></AccSetting>
        <AccSetting name="roll" rate="50"><AccLowPassConst>1000</AccLowPassConst><AccHighPassConst>1</AccHighPassConst>
          <Action type="AxisRangeTrigger"><Axis>Y</Axis><KeyRangeTrigger>hold</KeyRangeTrigger></Action></AccSetting>
        <FuzzyModule name="recogniser" module="fuzzy_test"/>
        <ViewList>
          <View name="main"><KeySetting>
            <Key index="1">space</Key><Key index="2">shift</Key><Key index="3">drag</Key><Key index="4">tab</Key>
            <Key index="5">long</Key><Key index="6">ctrl</Key><Key index="7">up</Key><Key index="8">toSecond</Key>
            <Key index="9">stick</Key>
          </KeySetting>
          <Acc>tilt</Acc><Acc>roll</Acc>
          <DirPad><Type>Circle</Type><SignalType>Digital</SignalType><Origin>100,100</Origin><InRadius>10</InRadius>
            <OutRadius>100</OutRadius><KeySetting><DirU>up</DirU><DirD>ctrl</DirD><DirL>left</DirL><DirR>space</DirR></KeySetting></DirPad>
          <MousePad><ClickTime>2</ClickTime><Origin>200,0</Origin><Width>200</Width><Height>200</Height></MousePad>
          <Fuzzy><Module>recogniser</Module><ActionKey result="1">drag</ActionKey><ActionKey result="2">z</ActionKey></Fuzzy>
          </View>
          <View name="second"><KeySetting>
            <Key index="1">tab</Key><Key index="2">z</Key><Key index="3">right</Key><Key index="4">space</Key>
            <Key index="5">shift</Key><Key index="8">toMain</Key>
          </KeySetting></View>
        </ViewList>)");
    // A fixed seed makes the draws repeat from run to run, though the interleaving of the threads
    // still varies. The generator lives outside the loop, so the five rounds use different
    // stretches of the sequence.
    std::mt19937 random(7);
    for (int round = 0; round < 5; ++round) {
        ASSERT_EQ(start(xml), 0);
        for (int call = 0; call < 300; ++call) {
            // Splits the calls by percentage: 0-49 keys, 50-69 touches, 70-87 samples and 88-99
            // events. Of 300 calls that is about 150, 60, 54 and 36.
            const uint32_t pick = random() % 100;
            if (pick < 50) {
                // Code and direction are drawn independently, so a key may go down twice in a row
                // or come up without having been pressed.
                Mod_OnKeyMap(1 + random() % 9, random() % 2);
            } else if (pick < 70) {
                // Coordinates from 0 to 399 reach the direction pad around 100,100, the mouse pad
                // from 200,0 to 400,200, and places outside both.
                const auto at = [&] { return static_cast<int16_t>(random() % 400); };
                TouchRecord touches[2] = {{1, 0.01 * call, at(), at(), static_cast<uint8_t>(random() % 4),
                                           static_cast<uint8_t>(random() % 3)},
                                          {2, 0.01 * call, at(), at(), 1, 0}};
                // Passes one or two records, never more than the array holds. The second finger is
                // always sent with phase 1, so it is never announced with phase 0.
                Mod_OnTouch(1 + random() % 2, touches);
            } else if (pick < 88) {
                // The cast comes before the subtraction because the draw is unsigned: 3 - 10 would
                // wrap to a huge number. X runs from -1.0 to 1.0 and Y from 0 to 0.9, in tenths.
                Mod_OnAcclermeter(0.1 * (static_cast<int>(random() % 21) - 10), 0.1 * (random() % 10), 0.5);
            } else {
                const struct {
                    uint32_t type;
                    int32_t argument;
                } events[] = {{3, 2}, {3, 2}, {2, 0}, {3, 0}};
                // The pair 3, 2, which the soak test sends to confirm a view switch, is listed
                // twice, so it makes up about half of the events.
                const auto& e = events[random() % 4];
                Mod_OnEvent(e.type, e.argument);
            }
            // Thirty short pauses per round let the workers play between bursts of calls; without
            // them the host thread might be done before much has started.
            if (call % 10 == 0) std::this_thread::sleep_for(milliseconds(1));
        }
        // Nothing is released or awaited first, so the exit meets keys, fingers and view switches
        // in whatever state the last call left them.
        EXPECT_LT(timed([] { Mod_Exit(); }), kPrompt) << "round " << round;
        expectNothingLeft("round " + std::to_string(round));
        sink.clear();
    }
}

}  // namespace
