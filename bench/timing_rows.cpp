// Timed behaviour on the real clock: how late a held trigger key's presses
// come against their ideal timeline, idle and with every core busy, and how
// often idle workers wake.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/fixture.h"
#include "bench/harness.h"
#include "bench/rows.h"
#include "store/cfg.h"
#include "keys/cfg_key.h"
#include "keys/mouse_stepper.h"
#include "keys/trigger_worker.h"
#include "motion/range_trigger.h"
#include "module/mod_host.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

constexpr double kStep = C_TriggerWorker::period;  // ms
constexpr int kFirst = 500, kRepeat = 30;

const char* const kHeldFile = "held.xml";
constexpr uint32_t kHeldCode = 1;
const char* const kPressLine = "keybd_event vk=0x20 scan=0x39 flags=0x0";

std::string heldSettings() {
    return settingsWith(
        "  <KeyTriggerObject name=\"repeat\"/>\n"
        "  <KeyTriggerSetting name=\"normal\"><Mode>Normal</Mode><FirstTime>" + std::to_string(kFirst) +
        "</FirstTime><RepeatTime>" + std::to_string(kRepeat) + "</RepeatTime></KeyTriggerSetting>\n"
        "  <KeyList><Key name=\"held\"><Type>Button</Type><Content>DOWN:{SPE-DN},UP:{SPE-UP}</Content>"
        "<KeyTrigger setting=\"normal\">repeat</KeyTrigger></Key></KeyList>\n"
        "  <ViewList><View name=\"main\"><KeySetting><Key index=\"1\">held</Key></KeySetting></View></ViewList>\n");
}

// Every core spins while it exists.
class BusyCores {
public:
    BusyCores() {
        const unsigned n = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i)
            threads_.emplace_back([this] {
                double x = 1;
                while (!stop_.load(std::memory_order_relaxed)) x = x * 1.0000001 + 1e-9;
                sink_ = x;
            });
    }
    ~BusyCores() {
        stop_ = true;
        for (auto& t : threads_) t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
    volatile double sink_ = 0;
};

struct Holds {
    std::vector<double> lateness;  // ms, every press of every hold
    std::vector<double> p99s;      // one per hold
    int expected = 0, lost = 0, extra = 0;
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size())));
    return v[std::min(v.size() - 1, rank == 0 ? 0 : rank - 1)];
}

// The times at which the backend printed each of some lines.
class Stamps {
public:
    explicit Stamps(std::vector<std::string> lines) : seen_(lines.size()), lines_(std::move(lines)) {}
    void note(const std::string& line) {
        const auto it = std::find(lines_.begin(), lines_.end(), line);
        if (it == lines_.end()) return;
        const Clock::time_point now = Clock::now();
        std::lock_guard<std::mutex> lock(mutex_);
        seen_[static_cast<size_t>(it - lines_.begin())].push_back(now);
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& s : seen_) s.clear();
    }
    // Milliseconds from t0 of each time the line of that index was printed.
    std::vector<double> since(Clock::time_point t0, size_t line) const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<double> out;
        for (const Clock::time_point& at : seen_[line]) out.push_back(Ms(at - t0).count());
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::vector<Clock::time_point>> seen_;  // guarded by mutex_
    const std::vector<std::string> lines_;
};

// Matches each event (ms) to the latest event of the ideal timeline that it
// can stand for; an event may come up to a millisecond early, since the clock
// counts whole milliseconds. Counts the ideal events none or several stood
// for; answers the lateness of each.
std::vector<double> matchTimeline(const std::vector<double>& seen, const std::vector<double>& ideal, Holds& out) {
    std::vector<int> hits(ideal.size(), 0);
    std::vector<double> late;
    for (const double t : seen) {
        size_t slot = std::upper_bound(ideal.begin(), ideal.end(), t + 1.0) - ideal.begin();
        if (slot == 0) slot = 1;
        --slot;
        ++hits[slot];
        late.push_back(t - ideal[slot]);
    }
    for (int n : hits) {
        if (n == 0) ++out.lost;
        if (n > 1) out.extra += n - 1;
    }
    out.expected += static_cast<int>(ideal.size());
    return late;
}

// A hold of some input: starts it at t0, ends it; the timelines it should
// play, one for each watched line.
struct Hold {
    std::function<void()> start, end;
    std::vector<std::vector<double>> ideal;
};

// Plays the hold holds times on settingFile, each holdMs long, with every
// core busy or not, and matches what the watched lines show to the ideal.
Holds measureHolds(const std::string& settingFile, const std::vector<std::string>& lines, const Hold& hold, bool busy,
                   int holds, int holdMs) {
    Stamps stamps(lines);
    Backend backend(platform::RecordingPlatform::Time::Real, [&](const std::string& line) { stamps.note(line); });
    Module module(settingFile);
    std::unique_ptr<BusyCores> load;
    if (busy) {
        load = std::make_unique<BusyCores>();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    Holds out;
    for (int h = 0; h < holds; ++h) {
        stamps.clear();
        const Clock::time_point t0 = Clock::now();
        hold.start();
        std::this_thread::sleep_until(t0 + std::chrono::milliseconds(holdMs));
        hold.end();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::vector<double> late;
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::vector<double> l = matchTimeline(stamps.since(t0, i), hold.ideal[i], out);
            late.insert(late.end(), l.begin(), l.end());
        }
        out.p99s.push_back(percentile(late, 0.99));
        out.lateness.insert(out.lateness.end(), late.begin(), late.end());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return out;
}

// The held key's presses: at 0, first, first + repeat, ...
Holds measureKeyHolds(bool busy, int holds, int holdMs) {
    Hold hold{[] { Mod_OnKeyMap(kHeldCode, 1); }, [] { Mod_OnKeyMap(kHeldCode, 0); }, {{0}}};
    for (int t = kFirst; t < holdMs; t += kRepeat) hold.ideal[0].push_back(t);
    return measureHolds(kHeldFile, {kPressLine}, hold, busy, holds, holdMs);
}

// A tilt held in a range of a range trigger: its key pressed at the start of
// each cycle and every repeat time while on, released after the on time.
const char* const kTiltFile = "tilt.xml";
constexpr int kRangeOn = 100, kRangeOff = 50, kRangeRepeat = 40;
const char* const kReleaseLine = "keybd_event vk=0x20 scan=0x39 flags=0x2";

std::string tiltSettings() {
    return settingsWith(
        "  <KeyList><Key name=\"held\"><Type>Button</Type><Content>DOWN:{SPE-DN},UP:{SPE-UP}</Content></Key></KeyList>\n"
        "  <KeyRangeTrigger name=\"tilt\" mode=\"Normal\"><RepeatTime>" + std::to_string(kRangeRepeat) +
        "</RepeatTime><LoopCycle>10</LoopCycle><RangeSetting><Range key=\"held\">10:90:" + std::to_string(kRangeOn) +
        ":" + std::to_string(kRangeOff) + "</Range></RangeSetting></KeyRangeTrigger>\n"
        "  <AccSetting name=\"tilt\" rate=\"10\"><AccLowPassConst>1000</AccLowPassConst>"
        "<AccHighPassConst>1</AccHighPassConst><Action type=\"AxisRangeTrigger\"><Axis>X</Axis>"
        "<AddToAngle>0</AddToAngle><KeyRangeTrigger>tilt</KeyRangeTrigger></Action></AccSetting>\n"
        "  <ViewList><View name=\"main\"><Acc>tilt</Acc></View></ViewList>\n");
}

// The tilt is held until the middle of an off phase, so that its end
// releases nothing and the last event is a timed one.
Holds measureTilts(bool busy, int holds, int cycles) {
    const int cycle = kRangeOn + kRangeOff, holdMs = cycles * cycle + kRangeOn + kRangeOff / 2;
    // X at 60 degrees is in the range, X level (0 degrees) is not.
    Hold hold{[] { Mod_OnAcclermeter(0.5, 0, 0.866); }, [] { Mod_OnAcclermeter(1, 0, 0); }, {{}, {}}};
    for (int start = 0; start < holdMs; start += cycle) {
        for (int t = 0; t < kRangeOn; t += kRangeRepeat) hold.ideal[0].push_back(start + t);
        hold.ideal[1].push_back(start + kRangeOn);
    }
    return measureHolds(kTiltFile, {kPressLine, kReleaseLine}, hold, busy, holds, holdMs);
}

enum class Subject { Key, Tilt };

// Both rows of one subject and load come from the same holds.
const Holds& holdsFor(Subject subject, bool busy) {
    static std::map<std::pair<Subject, bool>, Holds> done;
    auto it = done.find({subject, busy});
    if (it != done.end()) return it->second;
    Holds h = subject == Subject::Key ? measureKeyHolds(busy, quick() ? 1 : 4, quick() ? 1000 : 3000)
                                      : measureTilts(busy, quick() ? 1 : 3, quick() ? 6 : 33);
    return done.emplace(std::make_pair(subject, busy), std::move(h)).first->second;
}

double relativeSpread(const std::vector<double>& v) {
    if (v.size() < 2) return 0;
    auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    const double mid = percentile(v, 0.5);
    return mid > 0 ? (*hi - *lo) / 2 / mid : 0;
}

const char* eventsOf(Subject subject) { return subject == Subject::Key ? "presses" : "presses and releases"; }

Measurement latenessOf(Subject subject, bool busy) {
    const Holds& h = holdsFor(subject, busy);
    Measurement m;
    m.value = percentile(h.lateness, 0.99);
    m.floor = kStep;
    m.spread = relativeSpread(h.p99s);
    m.note = std::to_string(h.lateness.size()) + " " + eventsOf(subject) + " in " + std::to_string(h.p99s.size()) +
             " holds, max " + std::to_string(static_cast<int>(std::lround(percentile(h.lateness, 1.0)))) + " ms";
    return m;
}

Measurement lostOf(Subject subject, bool busy) {
    const Holds& h = holdsFor(subject, busy);
    Measurement m;
    m.value = h.lost + h.extra;
    m.note = std::to_string(h.lost) + " missing, " + std::to_string(h.extra) + " extra of " +
             std::to_string(h.expected);
    return m;
}

const char* const kIdleFile = "idle.xml";

std::string idleSettings() {
    return settingsWith(
        "  <KeyTriggerObject name=\"a\"/>\n  <KeyTriggerObject name=\"b\"/>\n  <KeyTriggerObject name=\"c\"/>\n"
        "  <KeyTriggerSetting name=\"normal\"><Mode>Normal</Mode></KeyTriggerSetting>\n"
        "  <KeyTriggerSetting name=\"click\"><Mode>Click</Mode></KeyTriggerSetting>\n"
        "  <KeyTriggerSetting name=\"once\"><Mode>Once</Mode><ClickTime>30</ClickTime></KeyTriggerSetting>\n"
        "  <KeyList>\n"
        "    <Key name=\"normal\"><Type>Button</Type><Content>DOWN:a,UP:b</Content>"
        "<KeyTrigger setting=\"normal\">a</KeyTrigger></Key>\n"
        "    <Key name=\"click\"><Type>Button</Type><Content>DOWN:c,UP:d</Content>"
        "<KeyTrigger setting=\"click\">b</KeyTrigger></Key>\n"
        "    <Key name=\"once\"><Type>String</Type><Content>e</Content><KeyTrigger setting=\"once\">c</KeyTrigger></Key>\n"
        "    <Key name=\"mouse\"><Type>JUXMouse</Type><Dir>Right</Dir></Key>\n"
        "  </KeyList>\n"
        "  <KeyRangeTrigger name=\"range\" mode=\"Symmetric\"><Key1>normal</Key1><Key2>click</Key2>"
        "<RangeSetting><Range>10:90:30:20</Range></RangeSetting></KeyRangeTrigger>\n");
}

// Wake-ups per second of every worker, idle after the load and again idle
// after each key was held a while and let go.
Measurement idleWakeUps() {
    Backend backend(platform::RecordingPlatform::Time::Real);
    C_Cfg cfg(text::fromUtf8(folder()));
    Measurement m;
    if (cfg.load(text::fromUtf8(folder() + "/" + kIdleFile)) != 0) {
        m.value = NAN;
        m.note = "the settings file does not load";
        return m;
    }
    std::vector<C_TriggerWorker*> workers;
    for (const char16_t* name : {u"a", u"b", u"c"}) workers.push_back(cfg.findTriggerObject(name)->worker.get());
    C_MouseStepper* stepper = cfg.mouseStepper();
    C_RangeTriggerWorker* range = cfg.findRangeTrigger(u"range")->worker.get();
    auto triggerCount = [&] {
        uint64_t n = 0;
        for (C_TriggerWorker* w : workers) n += w->wakeUps();
        return n;
    };
    const auto window = std::chrono::milliseconds(quick() ? 500 : 1500);
    uint64_t trigger = 0, mouse = 0, ranges = 0;
    auto idleWindow = [&] {
        const uint64_t t = triggerCount(), s = stepper->wakeUps(), r = range->wakeUps();
        std::this_thread::sleep_for(window);
        trigger += triggerCount() - t;
        mouse += stepper->wakeUps() - s;
        ranges += range->wakeUps() - r;
    };
    idleWindow();
    std::vector<C_CfgKey*> keys;
    for (const char16_t* name : {u"normal", u"click", u"once", u"mouse"}) keys.push_back(cfg.findKey(name));
    // The counts do move while the keys are held.
    const uint64_t before = triggerCount() + stepper->wakeUps() + range->wakeUps();
    for (C_CfgKey* key : keys) startAction(key);
    range->setValue(45);  // a tilt in the range, then level again
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    range->setValue(0);
    for (C_CfgKey* key : keys) keyUp(key);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const uint64_t busy = triggerCount() + stepper->wakeUps() + range->wakeUps() - before;
    idleWindow();
    const double seconds = 2 * std::chrono::duration<double>(window).count();
    m.value = static_cast<double>(trigger + mouse + ranges) / seconds;
    m.floor = 0;
    char note[200];
    std::snprintf(note, sizeof note, "trigger workers %.1f/s, range worker %.1f/s, mouse stepper %.1f/s (%llu while held)",
                  static_cast<double>(trigger) / seconds, static_cast<double>(ranges) / seconds,
                  static_cast<double>(mouse) / seconds, static_cast<unsigned long long>(busy));
    m.note = note;
    return m;
}

}  // namespace

void addTimingRows() {
    writeFile(kHeldFile, heldSettings());
    writeFile(kIdleFile, idleSettings());
    writeFile(kTiltFile, tiltSettings());
    const std::string floorText = "one trigger step (10 ms)";
    measuredRow({"trigger_lateness_p99", "ms", floorText + "; a Normal 500/30 key held 3 s, four times", valueAtMost(2)},
                [] { return latenessOf(Subject::Key, false); });
    measuredRow({"trigger_lost", "presses", "none", valueAtMost(0)}, [] { return lostOf(Subject::Key, false); });
    measuredRow({"trigger_lateness_p99_busy", "ms", floorText + "; the same with a spinning thread on every core", valueAtMost(10)},
                [] { return latenessOf(Subject::Key, true); });
    measuredRow({"trigger_lost_busy", "presses", "none", valueAtMost(0)}, [] { return lostOf(Subject::Key, true); });
    const std::string rangeText = "one range pass (10 ms); a tilt in a 100/50 range, RepeatTime 40, held 5 s, three times";
    measuredRow({"range_lateness_p99", "ms", rangeText, valueAtMost(2)}, [] { return latenessOf(Subject::Tilt, false); });
    measuredRow({"range_lost", "events", "none", valueAtMost(0)}, [] { return lostOf(Subject::Tilt, false); });
    measuredRow({"range_lateness_p99_busy", "ms", "one range pass; the same with a spinning thread on every core",
                 valueAtMost(10)},
                [] { return latenessOf(Subject::Tilt, true); });
    measuredRow({"range_lost_busy", "events", "none", valueAtMost(0)}, [] { return lostOf(Subject::Tilt, true); });
    measuredRow({"idle_wakeups", "/s", "none: idle workers sleep until woken", valueAtMost(0)}, idleWakeUps);
}

}  // namespace bench
