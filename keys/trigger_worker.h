// Trigger workers play keys over time on a thread of their own: Normal mode
// repeats a held key, Click mode presses and releases it in a rhythm, Once
// mode presses it a single time.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/periodic_worker.h"
#include "platform/text.h"

class C_Key;
class C_TriggerWorker;

enum C_TriggerMode : int32_t { TRIGGER_MODE_NORMAL = 0, TRIGGER_MODE_CLICK = 1, TRIGGER_MODE_ONCE = 2 };

// How a trigger plays its keys; times in ms.
struct C_CfgKeyTriggerSetting {
    WString name;
    int32_t mode = TRIGGER_MODE_NORMAL;
    int32_t firstTime = 500;  // Normal: first press to first repetition
    int32_t repeatTime = 30;  // Normal: between repetitions; Click: pause after a release
    int32_t clickTime = 20;   // Click, and Once for Button keys: how long a press is held
};

// A named worker that keys hand their actions to.
struct C_CfgKeyTriggerObject {
    WString name;
    std::unique_ptr<C_TriggerWorker> worker;
};

// Where a job is in its mode's rhythm.
enum C_TriggerJobState : int32_t {
    TRIGGER_JOB_NEW = 0,         // not stepped yet: the next step presses
    TRIGGER_JOB_WAIT_PRESS = 1,  // released, or repeating: the countdown ends in a press
    TRIGGER_JOB_PRESSED = 2,     // pressed: the countdown ends in a release
    TRIGGER_JOB_FINISHED = 3,    // stopped, or a single press done: removed after this step
};

// One key being played. Guarded by its worker's lock, except key, which only
// the worker thread presses and releases (submit and stop only ask isSame).
struct C_TriggerJob {
    std::unique_ptr<C_Key> key;  // a clone of the submitted action
    int32_t firstTime = 0;
    int32_t repeatTime = 0;
    int32_t clickTime = 0;
    int32_t mode = TRIGGER_MODE_NORMAL;
    // The job's steps fall on lastTick plus whole periods: lastTick is the
    // tick its current interval is counted from, steps how many periods of it
    // have been stepped. Press and release time does not count.
    uint32_t lastTick = 0;
    uint32_t steps = 0;
    bool anchored = false;   // false until the first step after a submit
    // The tick of the submit or restart: the first step's press stands for
    // that moment, so the timeline is counted from it even when the step
    // comes late.
    uint32_t submitTick = 0;
    uint32_t remaining = 0;  // ms until the next press or release
    bool stopRequested = false;
    int32_t state = TRIGGER_JOB_NEW;
    // For a host that explains the trace: the phrases of the thread that last
    // started or stopped the job.
    std::vector<std::string> context;
};

enum class TriggerAction { None, Press, Release };

// Advances a job by one step of elapsed ms (at least the period) and answers
// what to do with its key. Ends the job (finished) after a stop or a single
// press; a stop releases whatever the job still holds.
TriggerAction planTriggerStep(C_TriggerJob& job, uint32_t elapsed);

class C_TriggerWorker {
public:
    static constexpr uint32_t period = 10;  // ms between steps while there are jobs

    // Starts the worker thread unless told not to (tests then call step).
    explicit C_TriggerWorker(bool startThread = true);
    // Stops every job, lets the thread release what they hold in a last step,
    // and ends it.
    ~C_TriggerWorker();
    C_TriggerWorker(const C_TriggerWorker&) = delete;
    C_TriggerWorker& operator=(const C_TriggerWorker&) = delete;

    // 1 new job, 0 the key's job restarted, -1 nothing done (null action, or
    // the key's job runs with other times).
    int32_t submit(const C_Key* action, int32_t mode, int32_t firstTime, int32_t repeatTime, int32_t clickTime);
    // 0 when the key's job was asked to stop, -1 when the key has no job.
    int32_t stop(const C_Key* action);
    void stopAll();

    // Steps every job that is due at tick now; answers the tick of the next
    // due step, none while there are no jobs. The worker thread calls it, or
    // a test whose worker has none.
    std::optional<uint32_t> step(uint32_t now);
    size_t jobCount() const;
    // How often the thread has stepped; an idle worker does not.
    uint32_t wakeUps() const { return wakeUps_; }

private:
    C_TriggerJob* findJob(const C_Key& action);  // lock held
    void wake();

    mutable std::mutex lock_;  // guards jobs_ and every job's fields but key
    std::list<std::unique_ptr<C_TriggerJob>> jobs_;
    std::atomic<uint32_t> wakeUps_{0};
    platform::PeriodicWorker thread_;  // last member: it steps the ones above
};
