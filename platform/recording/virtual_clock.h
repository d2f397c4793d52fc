// A clock that moves only when told to. Worker threads wait on it through
// their waiters; the thread that drives it moves time forward only while
// every worker is idle, to the earliest deadline first, so that each worker
// step runs at its exact virtual tick and a session replays the same way
// every time, without waiting on the wall clock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "platform/platform.h"

namespace platform {

class VirtualWaiter;

class VirtualClock {
public:
    uint32_t now() const;
    // Moves time forward by milliseconds, stopping at each worker deadline on
    // the way until the workers due there are idle again.
    void advance(uint32_t milliseconds);
    // Waits until every worker is idle (waiting for a later tick or a wake).
    void settle();
    std::unique_ptr<Waiter> createWaiter();

private:
    friend class VirtualWaiter;
    bool allIdle() const;  // mutex_ held

    mutable std::mutex mutex_;  // guards now_, waiters_ and every waiter's state
    std::condition_variable changed_;
    uint32_t now_ = 0;
    std::set<VirtualWaiter*> waiters_;
};

class VirtualWaiter final : public Waiter {
public:
    explicit VirtualWaiter(VirtualClock& clock);
    ~VirtualWaiter() override;

    void wait(const std::optional<uint32_t>& deadline) override;
    void sleep(uint32_t milliseconds) override;
    void notify() override;
    void cancel() override;
    bool cancelled() const override;
    void finished() override;

private:
    friend class VirtualClock;
    enum class State { Running, Waiting, Sleeping, Finished };
    bool idle() const;    // clock mutex held
    bool woken() const;   // clock mutex held: the current wait is over

    VirtualClock& clock_;
    State state_ = State::Running;  // a new worker counts as busy until it first waits
    std::optional<uint32_t> deadline_;
    bool notified_ = false;
    bool cancelled_ = false;
};

}  // namespace platform
