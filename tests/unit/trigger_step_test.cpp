// Trigger timelines on the virtual clock, one table: each row presses and
// releases keys at given times, on a worker with its own thread or stepped
// by hand, and names every key-down with its virtual millisecond.
#include <functional>
#include <map>

#include "keys/key.h"
#include "keys/trigger_worker.h"
#include "recording_fixture.h"

namespace {

using Stamps = std::vector<std::string>;

// One step of a timeline, at a virtual millisecond from its start: a press
// (submit) or release (stop) of a key, or, for a worker stepped by hand, a
// step. answer: what the call answers (for a step, when the worker wants the
// next one; kNone: never), unless kUnchecked.
struct TimelineOp {
    enum Call { SUBMIT, STOP, STEP } call;
    uint32_t at;
    char key = 'b';  // b: a Button a/b, c: a Click a/b, s: a String c, t: b's twin, 0: none
    int32_t mode = TRIGGER_MODE_NORMAL;
    int32_t firstTime = 500, repeatTime = 30, clickTime = 20;
    int64_t answer = kUnchecked;
    static constexpr int64_t kUnchecked = INT64_MIN, kNone = -1000;
};
using Ops = std::vector<TimelineOp>;

TimelineOp press(uint32_t at, int32_t mode = TRIGGER_MODE_NORMAL, int32_t first = 500, int32_t repeat = 30,
                 int32_t click = 20, char key = 'b', int64_t answer = TimelineOp::kUnchecked) {
    return {TimelineOp::SUBMIT, at, key, mode, first, repeat, click, answer};
}
TimelineOp release(uint32_t at, char key = 'b', int64_t answer = TimelineOp::kUnchecked) {
    TimelineOp op{TimelineOp::STOP, at, key};
    op.answer = answer;
    return op;
}
TimelineOp step(uint32_t at, int64_t next = TimelineOp::kUnchecked) {
    TimelineOp op{TimelineOp::STEP, at};
    op.answer = next;
    return op;
}
// Steps every by ms from from to to, both included.
Ops steps(uint32_t from, uint32_t to, uint32_t by) {
    Ops out;
    for (uint32_t t = from; t <= to; t += by) out.push_back(step(t));
    return out;
}
Ops operator+(Ops a, const Ops& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct TimelineRow {
    const char* name;
    // false: the worker has no thread and only the row's steps move it, so
    // that a press or release surely comes between two steps.
    bool threaded;
    Ops ops;
    uint32_t until;  // a threaded worker runs on to here
    Stamps stamps;   // each key-down as KEY@MS: a, b or c
    size_t jobsLeft;
};

void PrintTo(const TimelineRow& row, std::ostream* os) { *os << row.name; }

// A worker on the virtual clock: each key-down is stamped with the virtual
// time at which it was sent, so the timelines are exact.
class TriggerTimelineTest : public testing::TestWithParam<TimelineRow> {
protected:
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
    }
    ~TriggerTimelineTest() override { platform::setServices(nullptr); }

    const C_Key* key(char which) const {
        switch (which) {
            case 'b': return button.get();
            case 'c': return click.get();
            case 's': return text.get();
            case 't': return twin.get();
            default: return nullptr;
        }
    }

    // Plays the row's calls on worker, each at its time, and checks the
    // answers the row gives.
    void play(C_TriggerWorker& worker, const TimelineRow& row) {
        start = recorder.tickCount();
        for (const TimelineOp& op : row.ops) {
            recorder.advance(start + op.at - recorder.tickCount());
            int64_t answer = 0;
            if (op.call == TimelineOp::SUBMIT) {
                answer = worker.submit(key(op.key), op.mode, op.firstTime, op.repeatTime, op.clickTime);
            } else if (op.call == TimelineOp::STOP) {
                answer = worker.stop(key(op.key));
            } else {
                const std::optional<uint32_t> next = worker.step(start + op.at);
                answer = next ? static_cast<int64_t>(*next) - start : TimelineOp::kNone;
            }
            if (row.threaded) recorder.settle();
            if (op.answer != TimelineOp::kUnchecked) {
                EXPECT_EQ(answer, op.answer) << "the call at " << op.at << " of " << row.name;
            }
        }
        if (row.threaded) recorder.advance(start + row.until - recorder.tickCount());
    }

    uint32_t start = 0;  // virtual tick at which the current play began
    Stamps stamps;       // written by the worker thread while the test thread waits in advance or settle
    platform::TraceSink sink;
    platform::RecordingPlatform recorder;
    std::unique_ptr<C_KeyButton> button = C_KeyButton::fromContent(u"DOWN:a,UP:b");
    std::unique_ptr<C_KeyButton> twin = C_KeyButton::fromContent(u"DOWN:a,UP:b");
    std::unique_ptr<C_KeyClick> click = C_KeyClick::fromContent(u"DOWN:a,UP:b,WAIT:0");
    std::unique_ptr<C_KeyString> text = C_KeyString::fromContent(u"c");
};

TEST_P(TriggerTimelineTest, PressesAtExactlyTheseTimes) {
    const TimelineRow& row = GetParam();
    C_TriggerWorker worker(row.threaded);
    play(worker, row);
    EXPECT_EQ(stamps, row.stamps);
    EXPECT_EQ(worker.jobCount(), row.jobsLeft);
}

constexpr int32_t ONCE = TRIGGER_MODE_ONCE, CLICK = TRIGGER_MODE_CLICK, NORMAL = TRIGGER_MODE_NORMAL;

INSTANTIATE_TEST_SUITE_P(
    Timelines, TriggerTimelineTest,
    testing::Values(
        // Held: the first repeat after FirstTime, then every RepeatTime.
        TimelineRow{"NormalHeldRepeats",
                    true,
                    {press(0), release(600)},
                    700,
                    {"a@0", "a@500", "a@530", "a@560", "a@590", "b@600"},
                    0},
        TimelineRow{"NormalLetGoEarly", true, {press(0), release(200)}, 700, {"a@0", "b@200"}, 0},
        // Once releases a button after ClickTime even while it is held; the
        // late release finds no job.
        TimelineRow{"OnceReleasesAfterClickTime",
                    true,
                    {press(0, ONCE, 500, 30, 100), release(1000, 'b', -1)},
                    1100,
                    {"a@0", "b@100"},
                    0},
        TimelineRow{"ClickHoldsClickTimeAndPausesRepeatTime",
                    true,
                    {press(0, CLICK)},
                    120,
                    {"a@0", "b@20", "a@50", "b@70", "a@100", "b@120"},
                    1},
        TimelineRow{"NormalClickKeyClicksAtOnce",
                    true,
                    {press(0, NORMAL, 500, 30, 20, 'c')},
                    80,
                    {"a@0", "b@0", "a@40", "b@40", "a@70", "b@70"},
                    1},
        // Pressed again: the timeline restarts, without a release between.
        TimelineRow{"PressingAgainRestarts",
                    true,
                    {press(0), press(250, NORMAL, 500, 30, 20, 'b', 0), release(760)},
                    800,
                    {"a@0", "a@250", "a@750", "b@760"},
                    0},
        // Another key of the same content with other times is refused.
        TimelineRow{"SameContentOtherTimesRefused",
                    true,
                    {press(0), press(100, NORMAL, 500, 40, 20, 't', -1)},
                    560,
                    {"a@0", "a@500", "a@530", "a@560"},
                    1},
        TimelineRow{"OnceStringTypesOnce", true, {press(0, ONCE, 500, 30, 20, 's')}, 50, {"c@0"}, 0},
        // What submit and stop answer: -1 for no key and for a key not held,
        // 1 for a new job, 0 for a job stopped.
        TimelineRow{
            "SubmitAndStopAnswer",
            true,
            {press(0, 0, 1, 1, 1, 0, -1), release(0, 'b', -1), press(0, 0, 500, 30, 20, 'b', 1), release(0, 'b', 0)},
            0,
            {"a@0", "b@0"},
            0},
        // A press right after a release, before the worker handled it: the
        // job goes on, on the timeline of the new press, first stepped at 100.
        TimelineRow{"PressRightAfterReleaseKeepsTheJob",
                    false,
                    Ops{press(0, NORMAL, 200), step(0), release(0), press(0, NORMAL, 200)} + steps(100, 260, 10),
                    0,
                    {"a@0", "a@100", "a@200", "a@230", "a@260"},
                    1},
        TimelineRow{"StopBeforeTheFirstStepPressesNothing",
                    false,
                    {press(0, ONCE, 500, 30, 20, 's'), release(0, 's'), step(0, TimelineOp::kNone)},
                    0,
                    {},
                    0},
        // Pressed, pressed again before a step, then let go: the restart put
        // the job back to new, and the release must still come.
        TimelineRow{"RestartOfAPressedKeyStillReleases",
                    false,
                    {press(0), step(0), press(0), release(0), step(50)},
                    0,
                    {"a@0", "b@50"},
                    0},
        // Late steps at 497 and 503: the press due at 500 comes at 503; the
        // next is due 30 ms after 500.
        TimelineRow{"StepsKeepToTheirGrid",
                    false,
                    {press(0), step(0, 10), step(497, 500), step(503, 510), step(531, 540)},
                    0,
                    {"a@0", "a@503", "a@531"},
                    1},
        // The step of 530 comes at 541: that press is late, the next ones
        // keep to 560 and 590.
        TimelineRow{"AStepAPeriodLateLosesNoPress",
                    false,
                    Ops{press(0)} + steps(0, 520, 10) + Ops{step(541)} + steps(550, 590, 10),
                    0,
                    {"a@0", "a@500", "a@541", "a@560", "a@590"},
                    1},
        // Submitted at 0, first stepped at 7: the repeats still fall on 500, 530.
        TimelineRow{"ALateFirstStepKeepsTheSubmitsTimeline",
                    false,
                    Ops{press(0), step(7, 10)} + steps(10, 530, 10),
                    0,
                    {"a@7", "a@500", "a@530"},
                    1}),
    [](const testing::TestParamInfo<TimelineRow>& info) { return std::string(info.param.name); });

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
