// The waiter of worker threads on a clock that runs by itself: a condition
// variable whose waits are bounded by the clock's deadlines.
#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/platform.h"

namespace platform {

class RealTimeWaiter final : public Waiter {
public:
    // What the clock's ticks are: its own count, or whole milliseconds of
    // the steady clock, whose deadlines a wait can aim at exactly.
    enum class Ticks { Own, SteadyMilliseconds };

    // ticks: the clock whose tick count the deadlines refer to.
    explicit RealTimeWaiter(Clock& ticks, Ticks kind = Ticks::Own) : ticks_(ticks), kind_(kind) {}

    void wait(const std::optional<uint32_t>& deadline) override;
    void sleep(uint32_t milliseconds) override;
    void notify() override;
    void cancel() override;
    bool cancelled() const override;
    void finished() override {}

private:
    // Waits until done() holds or the clock reaches deadline; lock held.
    template <class Done>
    void waitUntil(std::unique_lock<std::mutex>& lock, const std::optional<uint32_t>& deadline, Done done);

    // Waits until the clock reaches deadline or changed_ is signalled; false
    // when the deadline has been reached already. Lock held.
    bool waitTowards(std::unique_lock<std::mutex>& lock, uint32_t deadline);

    Clock& ticks_;
    const Ticks kind_;
    mutable std::mutex mutex_;  // guards notified_ and cancelled_
    std::condition_variable changed_;
    bool notified_ = false;
    bool cancelled_ = false;
};

}  // namespace platform
