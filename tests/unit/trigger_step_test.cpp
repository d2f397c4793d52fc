// Trigger timelines on a controlled clock: the worker's steps are run by hand
// every period, as its thread would, and each key-down is stamped with the
// virtual time at which it was sent.
#include <functional>
#include <map>

#include "keys/key.h"
#include "keys/trigger_worker.h"
#include "recording_fixture.h"

namespace {

using Stamps = std::vector<std::string>;

class TriggerTimelineTest : public RecordingTest {
protected:
    using Action = std::function<void()>;

    // Runs a step at every multiple of the period up to until; an action at
    // time t runs first, followed by a step of its own (its wake).
    Stamps play(uint32_t until, const std::multimap<uint32_t, Action>& actions) {
        Stamps stamps;
        uint32_t now = 0;
        auto collect = [&] {
            for (const std::string& line : trace()) {
                // Key-downs of a, b or c stand for the texts of the keys below.
                const std::string prefix = "keybd_event vk=0x4";
                if (line.rfind(prefix, 0) == 0 && line.find("flags=0x0") != std::string::npos)
                    stamps.push_back(std::string(1, static_cast<char>('a' + (line[prefix.size()] - '1'))) + "@" +
                                     std::to_string(now));
            }
            clearTrace();
        };
        for (now = 0; now <= until; now += C_TriggerWorker::period) {
            auto range = actions.equal_range(now);
            for (auto it = range.first; it != range.second; ++it) it->second();
            worker.runSteps();
            collect();
            recorder.advance(C_TriggerWorker::period);
        }
        return stamps;
    }

    C_TriggerWorker worker{false};
    std::unique_ptr<C_KeyButton> button = C_KeyButton::fromContent(u"DOWN:a,UP:b");
};

TEST_F(TriggerTimelineTest, NormalHeldRepeatsAfterFirstTimeThenEveryRepeatTime) {
    Stamps got = play(700, {{0, [&] { worker.submit(button.get(), TRIGGER_MODE_NORMAL, 500, 30, 20); }},
                            {600, [&] { worker.stop(button.get()); }}});
    EXPECT_EQ(got, (Stamps{"a@0", "a@500", "a@530", "a@560", "a@590", "b@600"}));
    EXPECT_EQ(worker.jobCount(), 0u);
}

TEST_F(TriggerTimelineTest, NormalLetGoEarlyPressesAndReleasesOnce) {
    Stamps got = play(700, {{0, [&] { worker.submit(button.get(), TRIGGER_MODE_NORMAL, 500, 30, 20); }},
                            {200, [&] { worker.stop(button.get()); }}});
    EXPECT_EQ(got, (Stamps{"a@0", "b@200"}));
}

TEST_F(TriggerTimelineTest, OnceReleasesAButtonAfterClickTimeEvenWhileHeld) {
    int32_t lateStop = 0;
    Stamps got = play(1100, {{0, [&] { worker.submit(button.get(), TRIGGER_MODE_ONCE, 500, 30, 100); }},
                             {1000, [&] { lateStop = worker.stop(button.get()); }}});
    EXPECT_EQ(got, (Stamps{"a@0", "b@100"}));
    EXPECT_EQ(lateStop, -1);
}

TEST_F(TriggerTimelineTest, ClickModeHoldsClickTimeAndPausesRepeatTime) {
    Stamps got = play(120, {{0, [&] { worker.submit(button.get(), TRIGGER_MODE_CLICK, 500, 30, 20); }}});
    EXPECT_EQ(got, (Stamps{"a@0", "b@20", "a@50", "b@70", "a@100", "b@120"}));
}

TEST_F(TriggerTimelineTest, NormalClickKeyClicksAtOnceThenEveryRepeatTime) {
    auto click = C_KeyClick::fromContent(u"DOWN:a,UP:b,WAIT:0");
    Stamps got = play(80, {{0, [&] { worker.submit(click.get(), TRIGGER_MODE_NORMAL, 500, 30, 20); }}});
    EXPECT_EQ(got, (Stamps{"a@0", "b@0", "a@40", "b@40", "a@70", "b@70"}));
}

TEST_F(TriggerTimelineTest, PressingAgainRestartsWithoutARelease) {
    int32_t second = 9;
    Stamps got = play(800, {{0, [&] { worker.submit(button.get(), TRIGGER_MODE_NORMAL, 500, 30, 20); }},
                            {250, [&] { second = worker.submit(button.get(), TRIGGER_MODE_NORMAL, 500, 30, 20); }},
                            {760, [&] { worker.stop(button.get()); }}});
    EXPECT_EQ(second, 0);
    EXPECT_EQ(got, (Stamps{"a@0", "a@250", "a@750", "b@760"}));
}

TEST_F(TriggerTimelineTest, SameContentWithOtherTimesIsRefused) {
    auto twin = C_KeyButton::fromContent(u"DOWN:a,UP:b");
    int32_t result = 9;
    Stamps got = play(560, {{0, [&] { worker.submit(button.get(), TRIGGER_MODE_NORMAL, 500, 30, 20); }},
                            {100, [&] { result = worker.submit(twin.get(), TRIGGER_MODE_NORMAL, 500, 40, 20); }}});
    EXPECT_EQ(result, -1);
    EXPECT_EQ(got, (Stamps{"a@0", "a@500", "a@530", "a@560"}));
}

TEST_F(TriggerTimelineTest, PressRightAfterReleaseKeepsTheJobRunning) {
    Stamps got = play(260, {{0, [&] { worker.submit(button.get(), TRIGGER_MODE_NORMAL, 200, 30, 20); }},
                            {100, [&] {
                                 worker.stop(button.get());
                                 worker.submit(button.get(), TRIGGER_MODE_NORMAL, 200, 30, 20);
                             }}});
    EXPECT_EQ(got, (Stamps{"a@0", "a@100"}));
    EXPECT_EQ(worker.jobCount(), 1u);
}

TEST_F(TriggerTimelineTest, StopBeforeTheFirstStepPressesNothing) {
    auto text = C_KeyString::fromContent(u"c");
    Stamps got = play(50, {{0, [&] {
                                worker.submit(text.get(), TRIGGER_MODE_ONCE, 500, 30, 20);
                                worker.stop(text.get());
                            }}});
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(worker.jobCount(), 0u);
    EXPECT_EQ(play(50, {{0, [&] { worker.submit(text.get(), TRIGGER_MODE_ONCE, 500, 30, 20); }}}), (Stamps{"c@0"}));
    EXPECT_EQ(worker.jobCount(), 0u);
}

TEST_F(TriggerTimelineTest, SubmitAndStopAnswerWhatTheyDid) {
    EXPECT_EQ(worker.submit(nullptr, 0, 1, 1, 1), -1);
    EXPECT_EQ(worker.stop(button.get()), -1);
    EXPECT_EQ(worker.submit(button.get(), 0, 500, 30, 20), 1);
    EXPECT_EQ(worker.stop(button.get()), 0);
}

}  // namespace

#include "config/cfg.h"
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
    object.worker->runSteps();
    EXPECT_EQ(object.worker->jobCount(), 0u);
}

}  // namespace
