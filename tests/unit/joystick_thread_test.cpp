// The joystick shared by several threads on the real clock: host threads and
// a trigger worker run joystick keys at once; every written report is whole
// and nothing stays pressed.
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>

#include "joystick/joystick.h"
#include "joystick/key_vj.h"
#include "keys/trigger_worker.h"
#include "platform/recording/recording_platform.h"

namespace {

TEST(JoyStickThreadTest, KeysOnSeveralThreadsShareOneReport) {
    std::mutex linesMutex;  // guards lines, written from every thread
    std::vector<std::string> lines;
    platform::TraceSink sink([&](const std::string& line) {
        std::lock_guard<std::mutex> lock(linesMutex);
        lines.push_back(line);
    });
    platform::RecordingPlatform recorder(sink, platform::RecordingPlatform::Time::Real);
    platform::setServices(&recorder.services());
    {
        JoyStick joystick;
        // Thread t presses button t + 1 and deflects its own axis.
        const char16_t* contents[] = {u"DOWN:{BT1-DN}{XPOS-DN},UP:{BT1-UP}{XPOS-UP}",
                                      u"DOWN:{BT2-DN}{YNEG-DN},UP:{BT2-UP}{YNEG-UP}",
                                      u"DOWN:{BT3-DN}{ZPOS-DN}{WAIT=1},UP:{BT3-UP}{ZPOS-UP}"};
        C_KeyVJ worked(&joystick, u"DOWN:{BT16-DN}{VIEW-L},UP:{BT16-UP}{VIEW-CLEAR}");
        C_TriggerWorker worker;
        worker.submit(&worked, TRIGGER_MODE_CLICK, 0, 1, 1);
        std::vector<std::thread> threads;
        for (const char16_t* content : contents) {
            threads.emplace_back([&joystick, content] {
                C_KeyVJ key(&joystick, content);
                for (int i = 0; i < 200; ++i) {
                    key.press();
                    key.release();
                }
            });
        }
        for (auto& t : threads) t.join();
        worker.stop(&worked);
        while (worker.jobCount() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(joystick.report(), JoyStickReport());
    }
    platform::setServices(nullptr);
    // Each write is a whole report: an axis is centred or at its one deflection.
    const std::set<std::string> axis[] = {{"7f", "fe"}, {"7f", "00"}, {"7f"}, {"7f", "fe"}};
    size_t writes = 0;
    for (const std::string& line : lines) {
        const std::string prefix = "QORRACLN::WriteInputReport ";
        if (line.rfind(prefix, 0) != 0) continue;
        ++writes;
        ASSERT_EQ(line.size(), prefix.size() + 23) << line;
        EXPECT_EQ(line.substr(prefix.size(), 2), "00") << line;
        for (size_t a = 0; a < 4; ++a)
            EXPECT_EQ(axis[a].count(line.substr(prefix.size() + 3 * (a + 1), 2)), 1u) << line;
    }
    EXPECT_GT(writes, 600u);
    EXPECT_EQ(lines.back(), "QORRACLN::Disconnect");
}

}  // namespace
