/*
 * Blocks a thread on one condition variable until a flag is set or a tick deadline passes. wait()
 * and sleep() share waitUntil(), which tests its condition again after each wake-up, and
 * waitTowards(), which makes one bounded wait. notify() and cancel() set their flag under the
 * mutex before they signal, so no wake-up is lost.
 */
#include "platform/real_time_waiter.h"

#include <chrono>

namespace platform {

template <class Done>
void RealTimeWaiter::waitUntil(std::unique_lock<std::mutex>& lock, const std::optional<uint32_t>& deadline,
                               Done done) {
    while (!done()) {
        if (!deadline) {
            changed_.wait(lock);
            continue;
        }
        if (!waitTowards(lock, *deadline)) return;
    }
}

bool RealTimeWaiter::waitTowards(std::unique_lock<std::mutex>& lock, uint32_t deadline) {
    using namespace std::chrono;
    if (kind_ == Ticks::SteadyMilliseconds) {
        // The deadline's tick starts on a whole millisecond of the steady
        // clock: waking right then, not up to a millisecond after it.
        const milliseconds whole = floor<milliseconds>(steady_clock::now().time_since_epoch());
        // The signed difference survives the wrap of the count: deadline 5 at tick 4294967290
        // leaves 11 ms. Deadlines must therefore lie less than 2^31 ms ahead.
        const int32_t left = static_cast<int32_t>(deadline - static_cast<uint32_t>(whole.count()));
        if (left <= 0) return false;
        changed_.wait_until(lock, steady_clock::time_point(whole + milliseconds(left)));
        return true;
    }
    const int32_t left = static_cast<int32_t>(deadline - ticks_.tickCount());
    if (left <= 0) return false;
    changed_.wait_for(lock, milliseconds(left));
    return true;
}

void RealTimeWaiter::wait(const std::optional<uint32_t>& deadline) {
    std::unique_lock<std::mutex> lock(mutex_);
    waitUntil(lock, deadline, [this] { return notified_ || cancelled_; });
    // Uses up the notification, several counting as one; cancelled_ stays set and ends later waits
    // at once.
    notified_ = false;
}

void RealTimeWaiter::sleep(uint32_t milliseconds) {
    const uint32_t deadline = ticks_.tickCount() + milliseconds;
    std::unique_lock<std::mutex> lock(mutex_);
    waitUntil(lock, deadline, [this] { return cancelled_; });
}

void RealTimeWaiter::notify() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        notified_ = true;
    }
    changed_.notify_all();
}

void RealTimeWaiter::cancel() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
    }
    changed_.notify_all();
}

bool RealTimeWaiter::cancelled() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cancelled_;
}

}  // namespace platform
