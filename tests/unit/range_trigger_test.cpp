// Key range triggers: the worker's rhythm on the virtual clock, with its own
// thread, so that each press and release is stamped with its exact tick; the
// range choice and the KeyRangeTrigger section.
#include <cmath>
#include <functional>
#include <map>

#include "store/cfg.h"
#include "keys/cfg_key.h"
#include "keys/key.h"
#include "motion/range_trigger.h"
#include "recording_fixture.h"

namespace {

using Stamps = std::vector<std::string>;

// Key 1 types a on press and b on release; key 2 types c and d.
const WString kKey1 = u"DOWN:a,UP:b", kKey2 = u"DOWN:c,UP:d";

// The bounds a and b may come in either order, as addRange sorts them into low and high. The key
// text is held by pointer and must outlive the row; the constants above do.
struct Range {
    const WString* key;
    int32_t onTime, offTime;
    double a, b;
};

// Runs a worker against a recording platform whose clock moves only when a test advances it. What
// the worker types comes back as lines through the sink, which turns them into stamps such as
// "a@40": letter a went down 40 ms after the play began.
class RangeTimelineTest : public testing::Test {
protected:
    using Action = std::function<void(C_RangeTriggerWorker&)>;

    RangeTimelineTest()
        : sink([this](const std::string& line) {
              // The key-downs of letters a to d, stamped with their virtual tick.
              const std::string prefix = "keybd_event vk=0x4";
              // Virtual key codes 0x41 to 0x44 are the letters A to D, so the digit after the
              // prefix gives the letter: '3' - '1' = 2 makes 'c'. Requiring flags=0x0 drops the
              // key-ups; otherwise each typed letter would be stamped twice.
              if (line.rfind(prefix, 0) == 0 && line.find("flags=0x0") != std::string::npos)
                  stamps.push_back(std::string(1, static_cast<char>('a' + (line[prefix.size()] - '1'))) + "@" +
                                   std::to_string(recorder.tickCount() - start));
          }),
          recorder(sink) {
        platform::setServices(&recorder.services());
    }
    // The worker goes first because its tear-down may still release a held key through the
    // platform services, and its thread may still be using them. Only then can the services be
    // taken away.
    ~RangeTimelineTest() override {
        worker.reset();
        platform::setServices(nullptr);
    }

    // With thread false nothing runs by itself, and the test calls run for each pass. A failed
    // ASSERT leaves only this helper, not the calling test.
    void makeWorker(int32_t repeatTime, int32_t loopCycle, const std::vector<Range>& ranges, bool thread = true) {
        worker = std::make_unique<C_RangeTriggerWorker>(repeatTime, loopCycle, thread);
        for (const Range& r : ranges)
            ASSERT_EQ(worker->addRange(C_KeyButton::fromContent(*r.key).get(), r.onTime, r.offTime, r.a, r.b), 0);
    }

    // Runs each action at its virtual time, then lets time run to until.
    Stamps play(uint32_t until, const std::multimap<uint32_t, Action>& actions) {
        // Clearing here drops whatever an earlier worker wrote while it was torn down.
        stamps.clear();
        start = recorder.tickCount();
        // The multimap yields the actions by time, and those at the same tick in the order they
        // were inserted.
        for (const auto& [at, action] : actions) {
            // The amount is worked out from the current tick, not from the previous action, so
            // time already passed is not added twice. The arithmetic is unsigned: an action must
            // not lie before the current tick, or the amount wraps to a huge wait.
            recorder.advance(start + at - recorder.tickCount());
            action(*worker);
            // Lets the worker thread finish its reaction to the action before the clock moves on,
            // so that its stamps carry this tick.
            recorder.settle();
        }
        recorder.advance(start + until - recorder.tickCount());
        return stamps;
    }
    // Without the worker's thread: the value 20 at 0, then each pass lateBy
    // ms after its deadline (or at once, when that has passed), until.
    Stamps playLate(uint32_t until, const std::function<uint32_t(uint32_t due)>& lateBy) {
        stamps.clear();
        start = recorder.tickCount();
        // The value must be chosen before the first pass, since no thread is waiting to be woken
        // by it later.
        worker->setValue(20);
        std::optional<uint32_t> next = start;
        // Stops when the worker names no next deadline or when that deadline reaches until.
        // Lateness is not counted here: with until 160, the pass due at 150 still runs, at 153.
        while (next && *next - start < until) {
            // A deadline that has already passed runs at the current tick, as the clock cannot go
            // back. If the pass due at 30 runs at 55, those due at 40 and 50 both follow at 55,
            // and the next one waits for 60.
            const uint32_t at = std::max(*next - start + lateBy(*next - start), recorder.tickCount() - start);
            recorder.advance(start + at - recorder.tickCount());
            next = worker->run(recorder.tickCount());
        }
        return stamps;
    }
    static Action value(double v) {
        return [v](C_RangeTriggerWorker& w) { w.setValue(v); };
    }
    static Action clear() {
        return [](C_RangeTriggerWorker& w) { w.clearCurrent(); };
    }

    uint32_t start = 0;  // virtual tick at which the current play began
    Stamps stamps;       // written by the worker thread while the test thread waits in advance or settle
    // The order of these members matters: the recorder is built on the sink, and destruction runs
    // in reverse, so the worker goes before the recorder it calls and the recorder before the
    // sink.
    platform::TraceSink sink;
    platform::RecordingPlatform recorder;
    std::unique_ptr<C_RangeTriggerWorker> worker;
};

// Each row plays one worker that repeats a press every 40 ms. In the first, the on phase of 100 ms
// holds presses at 0, 40 and 80 and a release at 100; after 50 ms off the next starts at 150, so
// its release falls at 250.
TEST_F(RangeTimelineTest, RhythmsAndHandOversBetweenRanges) {
    const struct {
        const char* what;
        int32_t loopCycle;
        std::vector<Range> ranges;
        std::multimap<uint32_t, Action> actions;
        uint32_t until;
        // Two rows are worth tracing. In the equal-key one, 50 ms of the on phase remain at tick
        // 50; the new onTime cuts them to 30, giving the release at 80 and, 50 ms later, the press
        // at 130. In the carried-on one, the pass woken at 55 counts as the one due at 60, so the
        // repeat comes at 75 instead of 80 and the release at 95 instead of 100.
        Stamps expected;
    } rows[] = {
        {"100 on, 50 off, repeats every 40",
         10,
         {{&kKey1, 100, 50, 10, 30}},
         {{0, value(20)}},
         260,
         {"a@0", "a@40", "a@80", "b@100", "a@150", "a@190", "a@230", "b@250"}},
        {"offTime 0 repeats until the value leaves",
         10,
         {{&kKey1, 100, 0, 10, 30}},
         {{0, value(20)}, {130, value(50)}},
         300,
         {"a@0", "a@40", "a@80", "a@120", "b@140"}},
        {"onTime 0 is a dead zone", 10, {{&kKey1, 0, 50, 10, 30}}, {{0, value(20)}}, 300, {}},
        {"an equal key carries the on phase on, cut to the new onTime",
         10,
         {{&kKey1, 100, 50, 10, 30}, {&kKey1, 30, 50, 31, 60}},
         {{0, value(20)}, {50, value(40)}},
         140,
         {"a@0", "a@40", "b@80", "a@130"}},
        {"another key: released and pressed in the same pass",
         10,
         {{&kKey1, 100, 50, 10, 30}, {&kKey2, 100, 50, 31, 60}},
         {{0, value(20)}, {50, value(40)}},
         90,
         {"a@0", "a@40", "b@60", "c@60"}},
        {"an equal key that never presses releases the held one",
         10,
         {{&kKey1, 100, 50, 10, 30}, {&kKey1, 0, 50, 31, 60}},
         {{0, value(20)}, {50, value(40)}},
         300,
         {"a@0", "a@40", "b@60"}},
        {"a reset releases at the next pass, then the worker idles",
         10,
         {{&kKey1, 100, 50, 10, 30}},
         {{0, value(20)}, {50, clear()}},
         300,
         {"a@0", "a@40", "b@60"}},
        // The value wakes the worker early; that pass counts one loop cycle.
        {"a value in the same range after a reset carries on",
         10,
         {{&kKey1, 100, 50, 10, 30}},
         {{0, value(20)}, {50, clear()}, {55, value(20)}},
         100,
         {"a@0", "a@40", "a@75", "b@95"}},
        {"loop cycle 0: passes do not advance the timers",
         0,
         {{&kKey1, 100, 50, 10, 30}},
         {{0, value(20)}},
         100,
         {"a@0"}},
    };
    for (const auto& r : rows) {
        makeWorker(40, r.loopCycle, r.ranges);
        EXPECT_EQ(play(r.until, r.actions), r.expected) << r.what;
        // Ends the worker and its thread before the next row. The assignment in makeWorker would
        // otherwise build the new worker while the old one still exists.
        worker.reset();
    }
}

// Drives the passes by hand to show how the worker treats lateness. Timers advance by one loop
// cycle per pass and not by the time that really went by, so a late pass delays a press without
// losing it.
TEST_F(RangeTimelineTest, LatePassesKeepTheirGrid) {
    const struct {
        const char* what;
        // Receives the tick at which a pass is due, counted from the start of the play, and
        // returns how many ms late it is to run. In the last row the pass due at 30 runs at 1530;
        // the next falls at 1540 and is the fourth cycle after the first press, hence the repeat
        // there.
        std::function<uint32_t(uint32_t)> lateBy;
        uint32_t until;
        Stamps expected;
    } rows[] = {
        {"every pass 3 ms late: each press 3 ms late, none later",
         [](uint32_t) { return 3u; },
         160,
         {"a@3", "a@43", "a@83", "b@103", "a@153"}},
        {"one pass 25 ms late: the passes it held up follow at once",
         [](uint32_t due) { return due == 30 ? 25u : 0u; },
         110,
         {"a@0", "a@55", "a@80", "b@100"}},
        {"a pass more than a second late: the grid goes on from it",
         [](uint32_t due) { return due == 30 ? 1500u : 0u; },
         1610,
         {"a@0", "a@1540", "a@1580", "b@1600"}},
    };
    for (const auto& r : rows) {
        // The worker gets no thread, because one of its own would run the passes on time.
        makeWorker(40, 10, {{&kKey1, 100, 50, 10, 30}}, false);
        EXPECT_EQ(playLate(r.until, r.lateBy), r.expected) << r.what;
        worker.reset();
    }
}

TEST_F(RangeTimelineTest, TearDownReleasesTheHeldKey) {
    makeWorker(40, 10, {{&kKey1, 100, 50, 10, 30}});
    // Stops in the middle of the on phase, which would last until 100, so the key is still held
    // when the worker is destroyed.
    play(50, {{0, value(20)}});
    worker.reset();
    // Reads the member and not the result of play, because the release is written after play has
    // returned. The clock has not moved since, so it is stamped with tick 50.
    EXPECT_EQ(stamps, (Stamps{"a@0", "a@40", "b@50"}));
}

TEST_F(RangeTimelineTest, TearDownEndsAPressThatIsPausing) {
    // The press waits 100 s of virtual time that never pass: stopping the
    // worker ends the wait, and its key is released.
    worker = std::make_unique<C_RangeTriggerWorker>(40, 10);
    // The wait sits inside the press itself, after a has been typed, so the worker is still busy
    // pressing when it is torn down.
    worker->addRange(C_KeyButton::fromContent(u"DOWN:a{WAIT 100000},UP:b").get(), 100, 50, 10, 30);
    play(10, {{0, value(20)}});
    // Nothing advances the clock from here on. A tear-down that waited for the press to run its
    // course would never return.
    worker.reset();
    EXPECT_EQ(stamps, (Stamps{"a@0", "b@10"}));
}

TEST_F(RangeTimelineTest, ValuesChooseTheFirstRangeHoldingThem) {
    // The first two ranges overlap from 20 to 30, and the third has its bounds reversed. Without a
    // thread nothing is pressed, and setValue does no more than choose.
    makeWorker(40, 10, {{&kKey1, 100, 50, 10, 30}, {&kKey2, 100, 50, 20, 40}, {&kKey1, 100, 50, 60, 50}}, false);
    // A range without an action is refused and must leave no entry behind, which the size check
    // below confirms.
    EXPECT_EQ(worker->addRange(nullptr, 100, 50, 0, 100), -1);
    const auto& e = worker->entries();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[2]->low, 50);
    EXPECT_EQ(e[2]->high, 60);
    const struct {
        double value;
        // Both bounds belong to a range: 10 and 30 choose the first, 40 the second. Where ranges
        // overlap the earlier one wins, so 30 does not go to the second. A null pointer means that
        // no range holds the value, as for 40.001 in the gap, and for NaN, which compares false
        // with both bounds.
        const RangeEntry* chosen;
    } rows[] = {{10, e[0].get()},  {30, e[0].get()}, {35, e[1].get()}, {40, e[1].get()},
                {40.001, nullptr}, {50, e[2].get()}, {9.99, nullptr},  {std::nan(""), nullptr}};
    for (const auto& r : rows) {
        worker->setValue(r.value);
        EXPECT_EQ(worker->current(), r.chosen) << r.value;
    }
}

}  // namespace

namespace {

class RangeTriggerLoadTest : public RecordingTest {
protected:
    // The load's lines of a settings text with two keys.
    std::vector<std::string> loadLines(const std::string& sections) {
        clearTrace();
        startModule(settingsWith(kKeys + sections));
        std::vector<std::string> t = trace();
        // Drops the first two lines of the trace, which precede those of the load. The trace must
        // hold at least two.
        return std::vector<std::string>(t.begin() + 2, t.end());
    }
    // k1 and k2 have button actions that a range can press. The key sw only switches the view and
    // serves to show what happens to a range whose key has no action.
    const std::string kKeys =
        "<KeyList><Key name=\"k1\"><Type>Button</Type><Content>DOWN:a,UP:b</Content></Key>"
        "<Key name=\"k2\"><Type>Button</Type><Content>DOWN:c,UP:d</Content></Key>"
        "<Key name=\"sw\"><Type>SwitchView</Type><View>v</View></Key></KeyList>";
};

TEST_F(RangeTriggerLoadTest, RefusalsPrintTheirLineAndEndTheLoad) {
    expectErrors();
    // Both openings leave their elements unclosed, and each row adds the rest, so the XML is well
    // formed only once the row is put together.
    const std::string symmetric = "<KeyRangeTrigger name=\"r\" mode=\"Symmetric\">";
    const std::string normal = "<KeyRangeTrigger name=\"r\" mode=\"Normal\"><RangeSetting>";
    const struct {
        std::string xml;
        // Null stands for a Range with fewer than four values, where only the outer lines are
        // printed. Empty fields do not count: "1::2:3" gives just 1, 2 and 3.
        const char* line;  // the loader's own line; none for a short Range
    } rows[] = {
        {"<KeyRangeTrigger mode=\"Normal\"/>", "ERR:C_Cfg::loadKeyRangeTrigger:No 'name'"},
        {"<KeyRangeTrigger name=\"r\"/>", "ERR:C_Cfg::loadKeyRangeTrigger:No 'mode'"},
        {"<KeyRangeTrigger name=\"r\" mode=\"normal\"/>", "ERR:C_Cfg::loadKeyRangeTrigger:Un-Support 'mode'"},
        {symmetric + "</KeyRangeTrigger>", "ERR:C_Cfg::loadKeyRangeTrigger:No 'Key1'"},
        {symmetric + "<Key1>zz</Key1></KeyRangeTrigger>", "ERR:C_Cfg::loadKeyRangeTrigger:Not-Found 'Key1'"},
        {symmetric + "<Key1>k1</Key1></KeyRangeTrigger>", "ERR:C_Cfg::loadKeyRangeTrigger:No 'Key2'"},
        {symmetric + "<Key1>k1</Key1><Key2>k</Key2></KeyRangeTrigger>",
         "ERR:C_Cfg::loadKeyRangeTrigger:Not-Found 'Key2'"},
        {symmetric + "<Key1>k1</Key1><Key2>k2</Key2></KeyRangeTrigger>",
         "ERR:C_Cfg::loadKeyRangeTrigger:No 'RangeSetting'"},
        {normal + "</RangeSetting></KeyRangeTrigger>", "ERR:C_Cfg::loadKeyRangeTrigger:No 'Range'"},
        {normal + "<Range>1:2:3:4</Range></RangeSetting></KeyRangeTrigger>",
         "ERR:C_Cfg::loadKeyRangeTriggerNormal:No 'key'"},
        {normal + "<Range key=\"K1\">1:2:3:4</Range></RangeSetting></KeyRangeTrigger>",
         "ERR:C_Cfg::loadKeyRangeTriggerNormal:Not-Found 'key'"},
        {normal + "<Range key=\"k1\"/></RangeSetting></KeyRangeTrigger>",
         "ERR:C_Cfg::loadKeyRangeTriggerNormal:Invalid RangeSetting"},
        {normal + "<Range key=\"k1\">1:2:3:4</Range><Range key=\"k1\">10:30:100</Range></RangeSetting>"
                  "</KeyRangeTrigger>",
         nullptr},
        {symmetric + "<Key1>k1</Key1><Key2>k2</Key2><RangeSetting><Range></Range></RangeSetting></KeyRangeTrigger>",
         "ERR:C_Cfg::loadKeyRangeTriggerSymmetric:Invalid RangeSetting"},
        {symmetric + "<Key1>k1</Key1><Key2>k2</Key2><RangeSetting><Range>1::2:3</Range></RangeSetting>"
                     "</KeyRangeTrigger>",
         nullptr},
    };
    for (const auto& r : rows) {
        std::vector<std::string> expected;
        if (r.line) expected.push_back(r.line);
        expected.insert(expected.end(), {"ERR:C_Cfg::load:loadKeyRangeTrigger error.", "Load setting error"});
        // The whole remainder of the trace must match, so an extra line fails the row as surely as
        // a missing one.
        EXPECT_EQ(loadLines(r.xml), expected) << r.xml;
    }
}

TEST_F(RangeTriggerLoadTest, RangeTextsAndModes) {
    // The ranges try the reading of the numbers: 10.5 is read as 10, 30:10 is sorted, and
    // "::5::6:7:8:9" skips its empty fields and ignores the fifth value, leaving 5, 6, 7 and 8. In
    // the Symmetric trigger the unknown key "zz" on the Range does no harm, since Key1 and Key2
    // name the keys there.
    writeFile("s.xml",
              settingsWith(kKeys + "<KeyRangeTrigger name=\"n\" mode=\"Normal\"><RepeatTime>25</RepeatTime>"
                                   "<RangeSetting><Range key=\"k1\">-30:-10:100:50</Range>"
                                   "<Range key=\"sw\">0:5:1:1</Range><Range key=\"k1\">30:10:100:50</Range>"
                                   "<Range key=\"k2\">10.5:20:1:2</Range><Range key=\"k2\">::5::6:7:8:9</Range>"
                                   "</RangeSetting></KeyRangeTrigger>"
                                   "<KeyRangeTrigger name=\"n\" mode=\"Normal\"><RangeSetting>"
                                   "<Range key=\"k1\">0:1:1:1</Range></RangeSetting></KeyRangeTrigger>"
                                   "<KeyRangeTrigger name=\"s\" mode=\"Symmetric\"><Key1>k1</Key1><Key2>k2</Key2>"
                                   "<LoopCycle>20</LoopCycle><RangeSetting><Range key=\"zz\">10:90:100:50</Range>"
                                   "</RangeSetting></KeyRangeTrigger>"));
    C_Cfg cfg(folder());
    // The lookups below are dereferenced at once, so the test must not go on after a failed load.
    ASSERT_EQ(cfg.load(folder() + u"/s.xml"), 0);
    const C_CfgKey& k1 = *cfg.findKey(u"k1");
    const C_CfgKey& k2 = *cfg.findKey(u"k2");
    struct Expected {
        double low, high;
        int32_t onTime, offTime;
        const C_CfgKey* key;
    };
    // The ASSERTs leave only this lambda, which is enough to keep a missing trigger from being
    // dereferenced and a short list from being indexed past its end.
    auto check = [](const C_CfgKeyRangeTrigger* t, const std::vector<Expected>& expected) {
        ASSERT_NE(t, nullptr);
        const auto& e = t->worker->entries();
        ASSERT_EQ(e.size(), expected.size()) << text::toUtf8(t->name);
        for (size_t i = 0; i < e.size(); ++i) {
            EXPECT_EQ(e[i]->low, expected[i].low) << i;
            EXPECT_EQ(e[i]->high, expected[i].high) << i;
            EXPECT_EQ(e[i]->onTime, expected[i].onTime) << i;
            EXPECT_EQ(e[i]->offTime, expected[i].offTime) << i;
            // The actions are compared through isSame and not by address, so an entry may hold an
            // action object of its own.
            EXPECT_TRUE(e[i]->action->isSame(*expected[i].key->action)) << i;
        }
    };
    // The switch key has no action and adds no range; the first trigger of a name stays.
    check(cfg.findRangeTrigger(u"n"),
          {{-30, -10, 100, 50, &k1}, {10, 30, 100, 50, &k1}, {10, 20, 1, 2, &k2}, {5, 6, 7, 8, &k2}});
    // One Range of a Symmetric trigger makes two entries: 10 to 90 for Key1 and its mirror for
    // Key2. Negating swaps the bounds, so low becomes -90 and high -10.
    check(cfg.findRangeTrigger(u"s"), {{10, 90, 100, 50, &k1}, {-90, -10, 100, 50, &k2}});
    // The second trigger named "n" sets no RepeatTime, so 25 also shows that the first was kept.
    // Where the text gives no value, RepeatTime is 40 and LoopCycle 10.
    EXPECT_EQ(cfg.findRangeTrigger(u"n")->repeatTime, 25);
    EXPECT_EQ(cfg.findRangeTrigger(u"n")->loopCycle, 10);
    EXPECT_EQ(cfg.findRangeTrigger(u"s")->repeatTime, 40);
    EXPECT_EQ(cfg.findRangeTrigger(u"s")->loopCycle, 20);
}

// The lowest 32-bit bound (and anything below, which reads as it) mirrors to
// its exact negation for the second key.
TEST_F(RangeTriggerLoadTest, SymmetricRangeFromTheLowestBound) {
    // The second Range starts below the 32-bit minimum and is read as starting at it, so both of
    // its bounds are the same number.
    writeFile("s.xml", settingsWith(kKeys + "<KeyRangeTrigger name=\"s\" mode=\"Symmetric\"><Key1>k1</Key1><Key2>k2</Key2>"
                                            "<RangeSetting><Range>-2147483648:5:1:1</Range>"
                                            "<Range>-99999999999:-2147483648:1:1</Range></RangeSetting>"
                                            "</KeyRangeTrigger>"));
    C_Cfg cfg(folder());
    ASSERT_EQ(cfg.load(folder() + u"/s.xml"), 0);
    const auto& e = cfg.findRangeTrigger(u"s")->worker->entries();
    // Each Range adds the entry of the first key and then that of the second, so the mirrored ones
    // stand at 1 and 3.
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[1]->low, -5);
    // 2147483648 is one more than a signed 32-bit integer can hold, so the negation has to be done
    // in double, where it is exact.
    EXPECT_EQ(e[1]->high, 2147483648.0);
    EXPECT_EQ(e[1]->label, "range -5 to 2147483648, key k2");
    EXPECT_EQ(e[3]->low, 2147483648.0);
    EXPECT_EQ(e[3]->high, 2147483648.0);
}

}  // namespace
