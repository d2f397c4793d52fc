// The one thread loop of the module's timed behaviour. A worker runs a step
// of its owner's state at the clock's current tick; the step answers the tick
// at which it wants to run next, or none to sleep until it is woken. All waits
// go through the platform clock, so a virtual clock plays them exactly.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "platform/platform.h"

namespace platform {

class PeriodicWorker {
public:
    // now: the clock's tick; answers the next tick to run at, or none.
    using Step = std::function<std::optional<uint32_t>(uint32_t now)>;

    explicit PeriodicWorker(Step step);
    // Stops the thread if it still runs.
    ~PeriodicWorker();
    PeriodicWorker(const PeriodicWorker&) = delete;
    PeriodicWorker& operator=(const PeriodicWorker&) = delete;

    // Starts the thread; it sleeps until the first wake.
    void start();
    // Any thread: the step runs soon, whatever its deadline.
    void wake();
    // Runs a last step, which sees stopping() true, and joins the thread.
    // Pauses of the thread end early from here on. Safe to call twice.
    void stop();
    // True from stop() on; a step may end its work early then.
    bool stopping() const { return stopping_; }
    bool running() const { return thread_.joinable(); }

private:
    void threadMain();

    Step step_;
    std::atomic<bool> stopping_{false};
    // Made when the thread starts: a worker that never runs holds no clock back.
    std::unique_ptr<Waiter> waiter_;
    std::thread thread_;
};

}  // namespace platform
