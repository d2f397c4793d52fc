// Trigger timelines on the virtual clock: the worker runs on its own thread
// and each key-down is stamped with the virtual time at which it was sent, so
// the timelines are exact.
#include <functional>
#include <map>

#include "keys/key.h"
#include "keys/trigger_worker.h"
#include "recording_fixture.h"

namespace {

using Stamps = std::vector<std::string>;

class TriggerTimelineTest : public testing::Test {
protected:
    using Action = std::function<void()>;

    TriggerTimelineTest()
        : sink([this](const std::string& line) {
              // Key-downs of a, b or c stand for the texts of the keys below.
              const std::string prefix = "keybd_event vk=0x4";
              if (line.rfind(prefix, 0) == 0 && line.find("flags=0x0") != std::string::npos)
                  stamps.push_back(std::string(1, static_cast<char>('a' + (line[prefix.size()] - '1'))) + "@" +
                                   std::to_string(recorder.tickCount() - start));
          }),
          recorder(sink) {
        platform::setServices(&recorder.services());
        worker = std::make_unique<C_TriggerWorker>();
    }
    ~TriggerTimelineTest() override {
        worker.reset();
        platform::setServices(nullptr);
    }

    // Runs each action at its virtual time, then lets time run to until.
    Stamps play(uint32_t until, const std::multimap<uint32_t, Action>& actions) {
        stamps.clear();
        start = recorder.tickCount();
        for (const auto& [at, action] : actions) {
            recorder.advance(start + at - recorder.tickCount());
            action();
            recorder.settle();
        }
        recorder.advance(start + until - recorder.tickCount());
        return stamps;
    }

    uint32_t start = 0;  // virtual tick at which the current play began
    Stamps stamps;       // written by the worker thread while the test thread waits in advance or settle
    platform::TraceSink sink;
    platform::RecordingPlatform recorder;
    std::unique_ptr<C_TriggerWorker> worker;
    std::unique_ptr<C_KeyButton> button = C_KeyButton::fromContent(u"DOWN:a,UP:b");
};

TEST_F(TriggerTimelineTest, NormalHeldRepeatsAfterFirstTimeThenEveryRepeatTime) {
    Stamps got = play(700, {{0, [&] { worker->submit(button.get(), TRIGGER_MODE_NORMAL, 500, 30, 20); }},
                            {600, [&] { worker->stop(button.get()); }}});
    EXPECT_EQ(got, (Stamps{"a@0", "a@500", "a@530", "a@560", "a@590", "b@600"}));
    EXPECT_EQ(worker->jobCount(), 0u);
}

TEST_F(TriggerTimelineTest, NormalLetGoEarlyPressesAndReleasesOnce) {
    Stamps got = play(700, {{0, [&] { worker->submit(button.get(), TRIGGER_MODE_NORMAL, 500, 30, 20); }},
                            {200, [&] { worker->stop(button.get()); }}});
    EXPECT_EQ(got, (Stamps{"a@0", "b@200"}));
}

TEST_F(TriggerTimelineTest, OnceReleasesAButtonAfterClickTimeEvenWhileHeld) {
    int32_t lateStop = 0;
    Stamps got = play(1100, {{0, [&] { worker->submit(button.get(), TRIGGER_MODE_ONCE, 500, 30, 100); }},
                             {1000, [&] { lateStop = worker->stop(button.get()); }}});
    EXPECT_EQ(got, (Stamps{"a@0", "b@100"}));
    EXPECT_EQ(lateStop, -1);
}

TEST_F(TriggerTimelineTest, ClickModeHoldsClickTimeAndPausesRepeatTime) {
    Stamps got = play(120, {{0, [&] { worker->submit(button.get(), TRIGGER_MODE_CLICK, 500, 30, 20); }}});
    EXPECT_EQ(got, (Stamps{"a@0", "b@20", "a@50", "b@70", "a@100", "b@120"}));
}

TEST_F(TriggerTimelineTest, NormalClickKeyClicksAtOnceThenEveryRepeatTime) {
    auto click = C_KeyClick::fromContent(u"DOWN:a,UP:b,WAIT:0");
    Stamps got = play(80, {{0, [&] { worker->submit(click.get(), TRIGGER_MODE_NORMAL, 500, 30, 20); }}});
    EXPECT_EQ(got, (Stamps{"a@0", "b@0", "a@40", "b@40", "a@70", "b@70"}));
}

TEST_F(TriggerTimelineTest, PressingAgainRestartsWithoutARelease) {
    int32_t second = 9;
    Stamps got = play(800, {{0, [&] { worker->submit(button.get(), TRIGGER_MODE_NORMAL, 500, 30, 20); }},
                            {250, [&] { second = worker->submit(button.get(), TRIGGER_MODE_NORMAL, 500, 30, 20); }},
                            {760, [&] { worker->stop(button.get()); }}});
    EXPECT_EQ(second, 0);
    EXPECT_EQ(got, (Stamps{"a@0", "a@250", "a@750", "b@760"}));
}

TEST_F(TriggerTimelineTest, SameContentWithOtherTimesIsRefused) {
    auto twin = C_KeyButton::fromContent(u"DOWN:a,UP:b");
    int32_t result = 9;
    Stamps got = play(560, {{0, [&] { worker->submit(button.get(), TRIGGER_MODE_NORMAL, 500, 30, 20); }},
                            {100, [&] { result = worker->submit(twin.get(), TRIGGER_MODE_NORMAL, 500, 40, 20); }}});
    EXPECT_EQ(result, -1);
    EXPECT_EQ(got, (Stamps{"a@0", "a@500", "a@530", "a@560"}));
}

TEST_F(TriggerTimelineTest, PressRightAfterReleaseKeepsTheJobRunning) {
    // Stepped by hand, so that the press surely comes before the worker has
    // handled the release. The restart at 0 is first stepped at 100; its
    // repeats keep to the timeline of the restart.
    C_TriggerWorker unthreaded(false);
    auto stepAt = [&](uint32_t t) {
        recorder.advance(t - recorder.tickCount());
        unthreaded.step(t);
    };
    unthreaded.submit(button.get(), TRIGGER_MODE_NORMAL, 200, 30, 20);
    stepAt(0);
    unthreaded.stop(button.get());
    unthreaded.submit(button.get(), TRIGGER_MODE_NORMAL, 200, 30, 20);
    for (uint32_t t = 100; t <= 260; t += 10) stepAt(t);
    EXPECT_EQ(stamps, (Stamps{"a@0", "a@100", "a@200", "a@230", "a@260"}));
    EXPECT_EQ(unthreaded.jobCount(), 1u);
}

TEST_F(TriggerTimelineTest, StopBeforeTheFirstStepPressesNothing) {
    // Stepped by hand, so that the stop surely comes before the first step.
    C_TriggerWorker unthreaded(false);
    auto text = C_KeyString::fromContent(u"c");
    unthreaded.submit(text.get(), TRIGGER_MODE_ONCE, 500, 30, 20);
    unthreaded.stop(text.get());
    EXPECT_EQ(unthreaded.step(0), std::nullopt);
    EXPECT_TRUE(stamps.empty());
    EXPECT_EQ(unthreaded.jobCount(), 0u);
    EXPECT_EQ(play(50, {{0, [&] { worker->submit(text.get(), TRIGGER_MODE_ONCE, 500, 30, 20); }}}), (Stamps{"c@0"}));
    EXPECT_EQ(worker->jobCount(), 0u);
}

TEST_F(TriggerTimelineTest, RestartOfAPressedKeyStillReleasesIt) {
    // Pressed, pressed again before the worker steps it, then let go: the
    // restart put the job back to new, and the stop must still release.
    C_TriggerWorker unthreaded(false);
    auto space = C_KeyButton::fromContent(u"DOWN:a,UP:b");
    unthreaded.submit(space.get(), TRIGGER_MODE_NORMAL, 500, 30, 20);
    unthreaded.step(0);
    unthreaded.submit(space.get(), TRIGGER_MODE_NORMAL, 500, 30, 20);
    unthreaded.stop(space.get());
    unthreaded.step(50);
    EXPECT_EQ(stamps, (Stamps{"a@0", "b@0"}));
    EXPECT_EQ(unthreaded.jobCount(), 0u);
}

TEST_F(TriggerTimelineTest, StepsKeepToTheirGridWhenAStepComesLate) {
    // Steps at 0 (press), then late at 497 and 503: the press due at 500
    // comes at the 503 step; the repeat after it is due 30 ms after 500.
    C_TriggerWorker unthreaded(false);
    unthreaded.submit(button.get(), TRIGGER_MODE_NORMAL, 500, 30, 20);
    auto stepAt = [&](uint32_t t) {
        recorder.advance(t - recorder.tickCount());
        return unthreaded.step(t);
    };
    EXPECT_EQ(stepAt(0), 10u);
    EXPECT_EQ(stepAt(497), 500u);
    EXPECT_EQ(stepAt(503), 510u);
    EXPECT_EQ(stepAt(531), 540u);
    EXPECT_EQ(stamps, (Stamps{"a@0", "a@503", "a@531"}));
}

TEST_F(TriggerTimelineTest, AStepMoreThanAPeriodLateLosesNoPress) {
    // The step at 530 comes at 541: that press is late, the ones after it
    // keep to the timeline of 500, 530, 560, 590.
    C_TriggerWorker unthreaded(false);
    unthreaded.submit(button.get(), TRIGGER_MODE_NORMAL, 500, 30, 20);
    auto stepAt = [&](uint32_t t) {
        recorder.advance(t - recorder.tickCount());
        unthreaded.step(t);
    };
    for (uint32_t t = 0; t <= 520; t += 10) stepAt(t);
    for (uint32_t t : {541u, 550u, 560u, 570u, 580u, 590u}) stepAt(t);
    EXPECT_EQ(stamps, (Stamps{"a@0", "a@500", "a@541", "a@560", "a@590"}));
}

TEST_F(TriggerTimelineTest, ALateFirstStepKeepsTheTimelineOfTheSubmit) {
    // Submitted at 0, first stepped at 7: the repeats still fall on 500, 530.
    C_TriggerWorker unthreaded(false);
    unthreaded.submit(button.get(), TRIGGER_MODE_NORMAL, 500, 30, 20);
    auto stepAt = [&](uint32_t t) {
        recorder.advance(t - recorder.tickCount());
        return unthreaded.step(t);
    };
    EXPECT_EQ(stepAt(7), 10u);
    for (uint32_t t = 10; t <= 530; t += 10) stepAt(t);
    EXPECT_EQ(stamps, (Stamps{"a@7", "a@500", "a@530"}));
}

TEST_F(TriggerTimelineTest, SubmitAndStopAnswerWhatTheyDid) {
    EXPECT_EQ(worker->submit(nullptr, 0, 1, 1, 1), -1);
    EXPECT_EQ(worker->stop(button.get()), -1);
    EXPECT_EQ(worker->submit(button.get(), 0, 500, 30, 20), 1);
    EXPECT_EQ(worker->stop(button.get()), 0);
}

}  // namespace

#include "store/cfg.h"
#include "keys/cfg_key.h"

namespace {

class TriggerDefaultsTest : public RecordingTest {};

TEST_F(TriggerDefaultsTest, SettingWithOnlyAModeKeepsTheDefaults) {
    writeFile("t.xml",
              "<S><StartView/><KeyTriggerSetting name=\"o\"><Mode>Once</Mode></KeyTriggerSetting>"
              "<KeyTriggerSetting name=\"o\"><Mode>Click</Mode></KeyTriggerSetting>"
              "<KeyTriggerSetting name=\"n\"><Mode>Normal</Mode><FirstTime> 250ms</FirstTime><RepeatTime>x</RepeatTime>"
              "<ClickTime>-3</ClickTime></KeyTriggerSetting></S>");
    C_Cfg cfg(folder());
    ASSERT_EQ(cfg.load(folder() + u"/t.xml"), 0);
    const C_CfgKeyTriggerSetting* once = cfg.findTriggerSetting(u"o");
    ASSERT_NE(once, nullptr);
    EXPECT_EQ(once->mode, TRIGGER_MODE_ONCE);  // the first of the name stays
    EXPECT_EQ(once->firstTime, 500);
    EXPECT_EQ(once->repeatTime, 30);
    EXPECT_EQ(once->clickTime, 20);
    const C_CfgKeyTriggerSetting* normal = cfg.findTriggerSetting(u"n");
    EXPECT_EQ(normal->firstTime, 250);
    EXPECT_EQ(normal->repeatTime, 0);
    EXPECT_EQ(normal->clickTime, -3);
}

TEST_F(TriggerDefaultsTest, KeyWithoutASettingRepeatsWith500And40) {
    C_CfgKeyTriggerObject object{u"t", std::make_unique<C_TriggerWorker>(false)};
    C_CfgKey key;
    key.action = C_KeyButton::fromContent(u"DOWN:a");
    key.triggerObject = &object;
    startAction(&key);
    EXPECT_EQ(object.worker->submit(key.action.get(), TRIGGER_MODE_NORMAL, 500, 40, 20), 0);  // the same job
    EXPECT_EQ(object.worker->submit(key.action.get(), TRIGGER_MODE_NORMAL, 500, 30, 20), -1);
    keyUp(&key);
    object.worker->step(recorder.tickCount());
    EXPECT_EQ(object.worker->jobCount(), 0u);
}

}  // namespace
