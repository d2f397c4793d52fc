// Trigger workers play keys over time on a thread of their own: Normal mode
// repeats a held key, Click mode presses and releases it in a rhythm, Once
// mode presses it a single time.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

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

// One key being played. Guarded by its worker's lock, except key, which only
// the worker thread presses and releases (submit and stop only ask isSame).
struct C_TriggerJob {
    std::unique_ptr<C_Key> key;  // a clone of the submitted action
    int32_t firstTime = 0;
    int32_t repeatTime = 0;
    int32_t clickTime = 0;
    int32_t mode = TRIGGER_MODE_NORMAL;
    uint32_t lastTick = 0;   // tick at the end of the last step, 0 before the first
    uint32_t remaining = 0;  // ms until the next press or release
    bool stopRequested = false;
    int32_t state = 0;  // 0 new, 1 waiting to press, 2 pressed, 3 finished
};

enum class TriggerAction { None, Press, Release };

// Advances a job by one step of elapsed ms (at least the period) and answers
// what to do with its key. Ends the job (state 3) after a stop or a single press.
TriggerAction planTriggerStep(C_TriggerJob& job, uint32_t elapsed);

class C_TriggerWorker {
public:
    static constexpr uint32_t period = 10;  // ms between steps while there are jobs

    // Starts the worker thread unless told not to (tests call runSteps).
    explicit C_TriggerWorker(bool startThread = true);
    // Ends the thread, then frees the remaining jobs without pressing or releasing.
    ~C_TriggerWorker();
    C_TriggerWorker(const C_TriggerWorker&) = delete;
    C_TriggerWorker& operator=(const C_TriggerWorker&) = delete;

    // 1 new job, 0 the key's job restarted, -1 nothing done (null action, or
    // the key's job runs with other times).
    int32_t submit(const C_Key* action, int32_t mode, int32_t firstTime, int32_t repeatTime, int32_t clickTime);
    // 0 when the key's job was asked to stop, -1 when the key has no job.
    int32_t stop(const C_Key* action);
    void stopAll();

    // One pass over the job list, as the thread makes it on each wake or period.
    // Called by the worker thread only, or by a test whose worker has none.
    void runSteps();
    size_t jobCount() const;
    // How often the thread has woken; an idle worker does not.
    uint32_t wakeUps() const { return wakeUps_; }

private:
    enum class Signal { Wake, Quit, Timeout };
    Signal waitForSignal(bool withTimeout);
    void setWake();
    void threadMain();
    C_TriggerJob* findJob(const C_Key& action);  // lock held

    mutable std::mutex lock_;  // guards jobs_ and every job's fields but key
    std::list<std::unique_ptr<C_TriggerJob>> jobs_;

    // The two auto-reset events; the wake is served before the quit.
    std::mutex signalMutex_;
    std::condition_variable signalled_;
    bool wakeEvent_ = false;
    bool quitEvent_ = false;

    std::atomic<uint32_t> wakeUps_{0};
    std::thread thread_;
};
