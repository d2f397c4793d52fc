// Key range triggers: a changing number (a tilt angle) falls in one of several
// value ranges, and a worker thread plays that range's key in an on/off rhythm
// while the number stays there. The sample path only tells the worker which
// range the latest value fell in.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/periodic_worker.h"
#include "platform/text.h"

class C_Key;
class C_RangeTriggerWorker;

enum C_RangePhase : int32_t { RANGE_PHASE_NONE = 0, RANGE_PHASE_ON = 1, RANGE_PHASE_OFF = 2 };

// One range and the rhythm of its key. Bounds, times and action are fixed
// once loaded; the counters and the phase belong to the worker thread alone.
struct RangeEntry {
    double low = 0;               // both bounds are inside
    double high = 0;              // low <= high
    int32_t onTime = 0;           // ms pressed per cycle; 0: the range presses nothing
    int32_t offTime = 0;          // ms released per cycle; 0: pressed, repeating, until the value leaves
    int32_t repeatCountdown = 0;  // ms to the next repeated press
    int32_t phaseCountdown = 0;   // ms left in the on or off phase
    int32_t phase = RANGE_PHASE_NONE;
    std::unique_ptr<C_Key> action;  // a clone of the key's action, pressed and released directly
    std::string label;              // "range 10 to 30, key left", for a host that explains the trace
};

enum class RangeOutput { None, Press, Release };

// One pass of an entry's rhythm: advances its counters by elapsed ms, but by
// at least loopCycle, so the timers count passes rather than wall-clock time;
// answers what to do with its key.
RangeOutput planRangeStep(RangeEntry& entry, uint32_t elapsed, int32_t loopCycle, int32_t repeatTime);

// A KeyRangeTrigger of the settings; times in ms.
struct C_CfgKeyRangeTrigger {
    WString name;
    std::unique_ptr<C_RangeTriggerWorker> worker;  // created with the RangeSetting element
    int32_t repeatTime = 40;
    int32_t loopCycle = 10;
};

// current_ and chosenAt_ are written by input threads and read by the worker
// thread (atomic); previous_, next_ and every entry's counters belong to the
// worker thread; entries_ is filled while loading and fixed afterwards.
class C_RangeTriggerWorker {
public:
    // Starts the worker thread, idle until a value first falls in a range,
    // unless told not to (tests then call run).
    C_RangeTriggerWorker(int32_t repeatTime, int32_t loopCycle, bool startThread = true);
    // Ends the thread; a key that the current range holds is released first.
    ~C_RangeTriggerWorker();
    C_RangeTriggerWorker(const C_RangeTriggerWorker&) = delete;
    C_RangeTriggerWorker& operator=(const C_RangeTriggerWorker&) = delete;

    // Appends a range over [min(a, b), max(a, b)] playing a clone of action;
    // -1 and nothing added when there is no action.
    int32_t addRange(const C_Key* action, int32_t onTime, int32_t offTime, double a, double b,
                     std::string label = std::string());
    // The trigger's name, for a host that explains the trace.
    void describeAs(std::string name) { name_ = std::move(name); }
    // Any input thread: selects the first range holding value, or none. Wakes
    // the worker only on the change from none, when it waits without a deadline.
    void setValue(double value);
    // Any input thread: no range, without waking the worker; a held key is
    // released at its next pass.
    void clearCurrent() { current_.store(nullptr); }
    const RangeEntry* current() const { return current_.load(); }
    const std::vector<std::unique_ptr<RangeEntry>>& entries() const { return entries_; }

    // One pass of the worker at tick now: hands the rhythm over from the range
    // played before, steps the current one; answers the tick of the next pass,
    // none while no range is selected.
    std::optional<uint32_t> run(uint32_t now);
    // Steps one entry for a pass that began at tick and presses or releases
    // its key; answers the ms from tick to the step.
    uint32_t step(RangeEntry& entry, uint32_t tick);
    // How often the worker has passed; an idle worker does not.
    uint32_t wakeUps() const { return wakeUps_; }

private:
    // Releases the entry's key when its rhythm holds it and clears its counters.
    void letGoOf(RangeEntry& entry);
    // The last pass: lets go of the range played before.
    std::optional<uint32_t> finish();
    // The tick of the grid that a pass starting at now stands for.
    uint32_t passTick(uint32_t now) const;

    static constexpr uint32_t kMaxCatchUp = 1000;  // ms a grid may fall behind and still be played

    const int32_t loopCycle_;
    const int32_t repeatTime_;
    std::vector<std::unique_ptr<RangeEntry>> entries_;
    std::atomic<RangeEntry*> current_{nullptr};
    std::atomic<uint32_t> chosenAt_{0};     // tick at which setValue last chose a range after none
    RangeEntry* previous_ = nullptr;        // the range the last pass played
    std::optional<uint32_t> next_;          // the tick of the next pass; none while idle
    std::atomic<uint32_t> wakeUps_{0};
    std::string name_;
    platform::PeriodicWorker thread_;  // last member: it runs the ones above
};
