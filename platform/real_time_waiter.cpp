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
        const int32_t left = static_cast<int32_t>(*deadline - ticks_.tickCount());
        if (left <= 0) return;
        changed_.wait_for(lock, std::chrono::milliseconds(left));
    }
}

void RealTimeWaiter::wait(const std::optional<uint32_t>& deadline) {
    std::unique_lock<std::mutex> lock(mutex_);
    waitUntil(lock, deadline, [this] { return notified_ || cancelled_; });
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
