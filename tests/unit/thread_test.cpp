// The parts that run on threads of their own, on the real clock. Tolerances
// are wide so that the tests hold on a loaded two-core machine; the exact
// timelines are checked on a controlled clock elsewhere.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "store/cfg.h"
#include "keys/cfg_key.h"
#include "keys/key.h"
#include "keys/mouse_stepper.h"
#include "keys/trigger_worker.h"
#include "motion/range_trigger.h"
#include "platform/recording/recording_platform.h"

namespace {

using namespace std::chrono;

struct Stamp {
    std::string line;
    steady_clock::time_point at;
};

class ThreadTest : public testing::Test {
protected:
    ThreadTest()
        : sink([this](const std::string& line) {
              std::lock_guard<std::mutex> lock(stampsMutex);
              stamps.push_back({line, steady_clock::now()});
          }),
          recorder(sink, platform::RecordingPlatform::Time::Real) {
        platform::setServices(&recorder.services());
    }
    ~ThreadTest() override { platform::setServices(nullptr); }

    // Waits until pred holds, at most 10 s.
    bool waitFor(const std::function<bool()>& pred) {
        auto deadline = steady_clock::now() + seconds(10);
        while (!pred()) {
            if (steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(milliseconds(2));
        }
        return true;
    }
    size_t count(const std::string& needle) {
        std::lock_guard<std::mutex> lock(stampsMutex);
        size_t n = 0;
        for (const Stamp& s : stamps) n += s.line.find(needle) != std::string::npos;
        return n;
    }
    std::vector<Stamp> snapshot() {
        std::lock_guard<std::mutex> lock(stampsMutex);
        return stamps;
    }

    std::mutex stampsMutex;  // guards stamps, written from the worker threads
    std::vector<Stamp> stamps;
    platform::TraceSink sink;
    platform::RecordingPlatform recorder;
};

const std::string kDownA = "keybd_event vk=0x41 scan=0x1e flags=0x0";
const std::string kDownB = "keybd_event vk=0x42 scan=0x30 flags=0x0";

TEST_F(ThreadTest, OnceOnTheRealThreadReleasesAfterClickTime) {
    auto key = C_KeyButton::fromContent(u"DOWN:a,UP:b");
    C_TriggerWorker worker;
    auto start = steady_clock::now();
    ASSERT_EQ(worker.submit(key.get(), TRIGGER_MODE_ONCE, 500, 30, 100), 1);
    ASSERT_TRUE(waitFor([&] { return count(kDownB) == 1; }));
    ASSERT_TRUE(waitFor([&] { return worker.jobCount() == 0; }));
    std::vector<Stamp> s = snapshot();
    auto down = std::find_if(s.begin(), s.end(), [](const Stamp& x) { return x.line == kDownA; });
    auto up = std::find_if(s.begin(), s.end(), [](const Stamp& x) { return x.line == kDownB; });
    ASSERT_TRUE(down != s.end() && up != s.end());
    // Ticks are whole milliseconds and the hold is counted from the tick of
    // the press, which is no earlier than the tick of the submit; the press's
    // own stamp may come late on a busy machine, so the release is measured
    // from the submit.
    EXPECT_LT(down - s.begin(), up - s.begin());
    EXPECT_GE(duration_cast<milliseconds>(up->at - start).count(), 99);
    EXPECT_LT(duration_cast<milliseconds>(down->at - start).count(), 2000);
}

TEST_F(ThreadTest, NormalOnTheRealThreadRepeatsWhileHeldAndReleasesOnce) {
    auto key = C_KeyButton::fromContent(u"DOWN:a,UP:b");
    C_TriggerWorker worker;
    worker.submit(key.get(), TRIGGER_MODE_NORMAL, 50, 20, 20);
    ASSERT_TRUE(waitFor([&] { return count(kDownA) >= 3; }));
    worker.stop(key.get());
    ASSERT_TRUE(waitFor([&] { return count(kDownB) == 1 && worker.jobCount() == 0; }));
}

TEST_F(ThreadTest, IdleWorkersDoNotWakeUp) {
    C_TriggerWorker worker;
    C_MouseStepper stepper;
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(worker.wakeUps(), 0u);
    EXPECT_EQ(stepper.wakeUps(), 0u);
    // After a movement the stepper comes to rest again.
    stepper.setDirection(MOUSE_DIR_UP, true);
    ASSERT_TRUE(waitFor([&] { return count("mouse_event") >= 1; }));
    stepper.setDirection(MOUSE_DIR_UP, false);
    ASSERT_TRUE(waitFor([&] {
        const uint32_t before = stepper.wakeUps();
        std::this_thread::sleep_for(milliseconds(50));
        return stepper.wakeUps() == before;
    }));
}

TEST_F(ThreadTest, SubmitStopAndTearDownFromSeveralThreads) {
    std::vector<std::unique_ptr<C_Key>> keys;
    for (const char16_t* c : {u"DOWN:{SPE-DN},UP:{SPE-UP}", u"DOWN:{TAB-DN},UP:{TAB-UP}"})
        keys.push_back(C_KeyButton::fromContent(c));
    keys.push_back(C_KeyString::fromContent(u"e"));
    auto worker = std::make_unique<C_TriggerWorker>();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                const C_Key* key = keys[static_cast<size_t>((t + i) % 3)].get();
                worker->submit(key, (i % 3), 20, 5, 5);
                if (i % 4 == 0) std::this_thread::sleep_for(milliseconds(1));
                worker->stop(key);
                if (i % 10 == 0) worker->stopAll();
            }
        });
    }
    for (auto& th : threads) th.join();
    worker->stopAll();
    worker.reset();
    // Whatever the jobs pressed has been released.
    for (int vk = 0; vk < 256; ++vk) EXPECT_EQ(recorder.keyStateOf(static_cast<uint8_t>(vk)) & 0x80, 0) << vk;
}

TEST_F(ThreadTest, TearDownReleasesWhatTriggerWorkersHoldBeforeTheirThreadsEnd) {
    auto dir = std::filesystem::temp_directory_path() / "inputmap-thread-test";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "s.xml") << "<S><StartView>v</StartView><KeyTriggerObject name=\"t\"/>"
                                    "<KeyList><Key name=\"k\"><Type>Button</Type><Content>DOWN:a,UP:b</Content>"
                                    "<KeyTrigger setting=\"n\">t</KeyTrigger></Key></KeyList>"
                                    "<KeyTriggerSetting name=\"n\"><Mode>Normal</Mode><FirstTime>100000</FirstTime>"
                                    "</KeyTriggerSetting></S>";
    auto cfg = std::make_unique<C_Cfg>(dir.u16string());
    ASSERT_EQ(cfg->load((dir / "s.xml").u16string()), 0);
    startAction(cfg->findKey(u"k"));
    ASSERT_TRUE(waitFor([&] { return count(kDownA) == 1; }));
    cfg.reset();
    EXPECT_EQ(count(kDownB), 1u);
    std::filesystem::remove_all(dir);
}

TEST_F(ThreadTest, RangeWorkerPlaysItsRhythmAndReleasesWhenTheValueLeaves) {
    // RepeatTime 20: the k-th press of the on phase falls due 20 * k ms after
    // the value came. On the real clock a press may come late, never early;
    // the key is held until the value leaves, released once, and not pressed
    // again. The on phase is long enough never to end on a busy machine.
    auto key = C_KeyButton::fromContent(u"DOWN:a,UP:b");
    C_RangeTriggerWorker worker(20, 5);
    worker.addRange(key.get(), 10000, 50, 10, 30);
    const auto came = steady_clock::now();
    worker.setValue(20);
    ASSERT_TRUE(waitFor([&] { return count(kDownA) >= 3; }));
    EXPECT_EQ(count(kDownB), 0u);
    const auto left = steady_clock::now();
    worker.setValue(0);
    ASSERT_TRUE(waitFor([&] { return count(kDownB) == 1; }));
    std::this_thread::sleep_for(milliseconds(60));  // three repeat times: a press after the release would show
    int64_t presses = 0;
    bool released = false;
    for (const Stamp& x : snapshot()) {
        if (x.line == kDownA) {
            EXPECT_FALSE(released) << "a press after the release";
            // Ticks are whole milliseconds: the due tick may lie up to one below the wall clock.
            EXPECT_GE(duration_cast<milliseconds>(x.at - came).count(), 20 * presses - 2) << "press " << presses;
            ++presses;
        } else if (x.line == kDownB) {
            released = true;
            EXPECT_GE(x.at, left) << "released before the value left";
        }
    }
    EXPECT_GE(presses, 3);
    EXPECT_EQ(count(kDownB), 1u);
}

TEST_F(ThreadTest, TearDownEndsARangeKeyThatIsPausingAndReleasesIt) {
    auto dir = std::filesystem::temp_directory_path() / "inputmap-thread-range";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "s.xml") << "<S><StartView>v</StartView><KeyList><Key name=\"k\"><Type>Button</Type>"
                                    "<Content>DOWN:a{WAIT 60000},UP:b</Content></Key></KeyList>"
                                    "<KeyRangeTrigger name=\"r\" mode=\"Normal\"><RangeSetting>"
                                    "<Range key=\"k\">10:30:100:50</Range></RangeSetting></KeyRangeTrigger></S>";
    auto cfg = std::make_unique<C_Cfg>(dir.u16string());
    ASSERT_EQ(cfg->load((dir / "s.xml").u16string()), 0);
    cfg->findRangeTrigger(u"r")->worker->setValue(20);
    ASSERT_TRUE(waitFor([&] { return count(kDownA) == 1; }));
    const auto start = steady_clock::now();
    cfg.reset();
    EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - start).count(), 5000);
    EXPECT_EQ(count(kDownB), 1u);
    std::filesystem::remove_all(dir);
}

TEST_F(ThreadTest, RangeValuesFromSeveralThreadsLeaveNothingHeld) {
    std::vector<std::unique_ptr<C_Key>> keys;
    for (const char16_t* c : {u"DOWN:{SPE-DN},UP:{SPE-UP}", u"DOWN:{TAB-DN},UP:{TAB-UP}"})
        keys.push_back(C_KeyButton::fromContent(c));
    auto worker = std::make_unique<C_RangeTriggerWorker>(3, 1);
    worker->addRange(keys[0].get(), 4, 2, 0, 10);
    worker->addRange(keys[0].get(), 3, 0, 11, 20);
    worker->addRange(keys[1].get(), 5, 3, 21, 30);
    worker->addRange(keys[1].get(), 0, 3, 31, 40);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                worker->setValue((t * 7 + i * 3) % 45);
                if (i % 17 == 0) worker->clearCurrent();
                if (i % 5 == 0) std::this_thread::sleep_for(milliseconds(1));
            }
        });
    }
    for (auto& th : threads) th.join();
    worker.reset();
    for (int vk = 0; vk < 256; ++vk) EXPECT_EQ(recorder.keyStateOf(static_cast<uint8_t>(vk)) & 0x80, 0) << vk;
}

TEST_F(ThreadTest, MouseStepperMovesWhileHeldAndEndsAtTearDown) {
    auto stepper = std::make_unique<C_MouseStepper>();
    stepper->setDirection(MOUSE_DIR_RIGHT, true);
    ASSERT_TRUE(waitFor([&] { return count("mouse_event flags=0x1 dx=3 dy=0") >= 2; }));
    stepper.reset();
    size_t moves = count("mouse_event");
    std::this_thread::sleep_for(milliseconds(30));
    EXPECT_EQ(count("mouse_event"), moves);
}

}  // namespace
