// Tear-down on real threads and the wall clock: Mod_Exit ends whatever the
// module's workers are doing, a failed load or a second start leaves no thread
// behind, and nothing stays down. Time limits are wide, so that the tests hold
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

class TearDownTest : public testing::Test {
protected:
    TearDownTest() : recorder(sink, platform::RecordingPlatform::Time::Real), host(sink) {
        platform::setServices(&recorder.services());
        static std::atomic<int> counter{0};
        folder_ = std::filesystem::temp_directory_path() / "inputmap-teardown-tests" /
                  std::to_string(testing::UnitTest::GetInstance()->random_seed() * 1000 + counter++);
        std::filesystem::create_directories(folder_);
        startFirstThread();
        baseline_ = processThreadCount();
    }
    ~TearDownTest() override {
        Mod_Exit();
        platform::setServices(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    int32_t start(const std::string& xml) {
        std::ofstream(folder_ / "settings.xml", std::ios::binary) << xml;
        host.settingFile = u"settings.xml";
        Mod_SetDataInfo(folder_.u16string().c_str());
        return Mod_Init(&host);
    }
    // Waits until a trace line contains needle, at most 10 s.
    bool waitForLine(const std::string& needle) {
        const auto deadline = steady_clock::now() + seconds(10);
        for (;;) {
            for (const std::string& line : sink.lines())
                if (line.find(needle) != std::string::npos) return true;
            if (steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(milliseconds(1));
        }
    }
    milliseconds timed(const std::function<void()>& call) {
        const auto t0 = steady_clock::now();
        call();
        return duration_cast<milliseconds>(steady_clock::now() - t0);
    }
    // No thread of the module is left, and nothing it pressed is down.
    void expectNothingLeft(const std::string& what) {
        EXPECT_EQ(threadCountSettledTo(baseline_), baseline_) << what << ": a thread of the module is left";
        EXPECT_TRUE(recorder.heldInputs().empty()) << what << ": left down:\n" << joinLines(recorder.heldInputs());
    }

    platform::TraceSink sink;
    platform::RecordingPlatform recorder;
    RecordingHost host;
    size_t baseline_ = 0;  // threads before the module starts

private:
    std::filesystem::path folder_;
};

// A view whose code 1 presses key k, played by trigger object t.
std::string triggeredKey(const std::string& type, const std::string& content) {
    return settingsWith("<KeyTriggerObject name=\"t\"/><KeyTriggerSetting name=\"n\"><Mode>Normal</Mode></KeyTriggerSetting>"
                        "<KeyList><Key name=\"k\"><Type>" + type + "</Type><Content>" + content +
                        "</Content><KeyTrigger setting=\"n\">t</KeyTrigger></Key></KeyList>"
                        "<ViewList><View name=\"main\"><KeySetting><Key index=\"1\">k</Key></KeySetting></View></ViewList>");
}

TEST_F(TearDownTest, ExitEndsAWorkerInsideALongPauseAtOnce) {
    const struct {
        const char* name;
        const char* type;
        const char* content;
        const char* pausing;  // the trace line of the pause the worker is in
    } rows[] = {
        {"macro wait", "Button", "DOWN:{SPE-DN}a{WAIT 600000}b,UP:{SPE-UP}", "Sleep ms=600000"},
        {"wait of a wrapped number", "String", "{WAIT 4294967295}x", "Sleep ms=2147483647"},
        {"click wait", "Click", "DOWN:{LSHT-DN},UP:{LSHT-UP},WAIT:600000", "Sleep ms=600000"},
        {"held press", "String", "{KEYDOWNDELAY=600000}q", "Sleep ms=600000"},
        {"key delay", "String", "{DELAY=600000}xy", "Sleep ms=600000"},
        {"beep", "String", "{BEEP 440 600000}z", "Beep freq=440 ms=600000"},
    };
    for (const auto& r : rows) {
        sink.clear();
        ASSERT_EQ(start(triggeredKey(r.type, r.content)), 0) << r.name;
        Mod_OnKeyMap(1, 1);
        ASSERT_TRUE(waitForLine(r.pausing)) << r.name << "\n" << joinLines(sink.lines());
        EXPECT_LT(timed([] { Mod_Exit(); }), kPrompt) << r.name;
        expectNothingLeft(r.name);
    }
}

TEST_F(TearDownTest, AWaitOnTheHostThreadLastsAsTheKeyAsks) {
    ASSERT_EQ(start(settingsWith("<KeyList><Key name=\"k\"><Type>String</Type><Content>{WAIT 300}</Content></Key></KeyList>"
                                 "<ViewList><View name=\"main\"><KeySetting><Key index=\"1\">k</Key></KeySetting>"
                                 "</View></ViewList>")),
              0);
    EXPECT_GE(timed([] { Mod_OnKeyMap(1, 1); }), milliseconds(299));
}

TEST_F(TearDownTest, ALoadThatFailsInAnySectionLeavesNoThread) {
    // Trigger objects start their workers first, a mouse-step key starts the
    // stepper in the KeyList; then one section fails. Sections that cannot
    // fail yet (range triggers, accelerometer settings, recognition modules)
    // get their rows when they can.
    const std::string workers = "<KeyTriggerObject name=\"t1\"/><KeyTriggerObject name=\"t2\"/>";
    const std::string keys = "<Key name=\"up\"><Type>JUXMouse</Type><Dir>Up</Dir></Key>";
    const std::string view = "<ViewList><View name=\"main\"><KeySetting><Key index=\"1\">up</Key></KeySetting></View></ViewList>";
    ASSERT_EQ(start(settingsWith(workers + "<KeyList>" + keys + "</KeyList>" + view)), 0);
    EXPECT_GE(processThreadCount(), baseline_ + 3) << "the file without a fault starts three threads";
    Mod_Exit();
    const struct {
        const char* section;
        std::string xml;
    } rows[] = {
        {"KeyTriggerSetting", workers + "<KeyTriggerSetting name=\"s\"><Mode>Often</Mode></KeyTriggerSetting>"},
        {"KeyList", workers + "<KeyList>" + keys + "<Key name=\"bad\"><Type>Button</Type></Key></KeyList>"},
        {"ViewList", workers + "<KeyList>" + keys + "</KeyList>" +
                         "<ViewList><View name=\"main\"><KeySetting><Key index=\"1\">missing</Key></KeySetting></View></ViewList>"},
    };
    for (const auto& r : rows) {
        sink.clear();
        EXPECT_EQ(start(settingsWith(r.xml)), 6) << r.section;
        EXPECT_EQ(sink.lines().back(), "Load setting error") << r.section;
        const std::string failure = std::string("ERR:C_Cfg::load:load") + r.section + " error.";
        EXPECT_TRUE(waitForLine(failure)) << r.section << "\n" << joinLines(sink.lines());
        expectNothingLeft(r.section);
    }
}

TEST_F(TearDownTest, ASecondInitWithoutExitEndsTheFirstStart) {
    const std::string xml = triggeredKey("Button", "DOWN:{SPE-DN},UP:{SPE-UP}");
    ASSERT_EQ(start(xml), 0);
    const size_t running = processThreadCount();
    ASSERT_GT(running, baseline_);
    Mod_OnKeyMap(1, 1);
    ASSERT_TRUE(waitForLine("keybd_event vk=0x20 scan=0x39 flags=0x0"));
    sink.clear();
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
// trigger workers play, the mouse stepper moves and the view switches; then
// Mod_Exit, in several rounds. A key in a ten-minute wait is among them.
TEST_F(TearDownTest, StressedTearDownLeavesNoThreadAndNothingDown) {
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
        </KeyList>
        <ViewList>
          <View name="main"><KeySetting>
            <Key index="1">space</Key><Key index="2">shift</Key><Key index="3">drag</Key><Key index="4">tab</Key>
            <Key index="5">long</Key><Key index="6">ctrl</Key><Key index="7">up</Key><Key index="8">toSecond</Key>
          </KeySetting></View>
          <View name="second"><KeySetting>
            <Key index="1">tab</Key><Key index="2">z</Key><Key index="3">right</Key><Key index="4">space</Key>
            <Key index="5">shift</Key><Key index="8">toMain</Key>
          </KeySetting></View>
        </ViewList>)");
    std::mt19937 random(7);
    for (int round = 0; round < 5; ++round) {
        ASSERT_EQ(start(xml), 0);
        for (int call = 0; call < 300; ++call) {
            const uint32_t pick = random() % 100;
            if (pick < 60) {
                Mod_OnKeyMap(1 + random() % 8, random() % 2);
            } else if (pick < 75) {
                TouchRecord touches[2] = {{1, 0.01 * call, 10, 20, static_cast<uint8_t>(random() % 4), 1},
                                          {2, 0.01 * call, 30, 40, 1, 0}};
                Mod_OnTouch(1 + random() % 2, touches);
            } else if (pick < 88) {
                Mod_OnAcclermeter(0.1 * (random() % 20), -0.5, 1.0);
            } else {
                const struct {
                    uint32_t type;
                    int32_t argument;
                } events[] = {{3, 2}, {3, 2}, {2, 0}, {3, 0}};
                const auto& e = events[random() % 4];
                Mod_OnEvent(e.type, e.argument);
            }
            if (call % 10 == 0) std::this_thread::sleep_for(milliseconds(1));
        }
        EXPECT_LT(timed([] { Mod_Exit(); }), kPrompt) << "round " << round;
        expectNothingLeft("round " + std::to_string(round));
        sink.clear();
    }
}

}  // namespace
