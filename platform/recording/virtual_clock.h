// A clock that moves only when told to. Worker threads wait on it through
// their waiters, and no worker step runs on its own: the thread that drives
// the clock hands the turn to one worker at a time, only from inside
// advance() and settle(). So a host call that wakes a worker finishes before
// that worker's step runs, steps that fall due at the same tick run in the
// order their waiters were made, time moves only while every worker is idle,
// to the earliest deadline first, and a session replays the same way every
// time, without waiting on the wall clock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/platform.h"

namespace platform {

class VirtualWaiter;

class VirtualClock {
public:
    uint32_t now() const;
    // Moves time forward by milliseconds, stopping at each worker deadline on
    // the way to run the steps due there.
    void advance(uint32_t milliseconds);
    // Runs the steps already due (a worker woken, a deadline reached) until
    // every worker is idle (waiting for a later tick or a wake).
    void settle();
    std::unique_ptr<Waiter> createWaiter();

private:
    friend class VirtualWaiter;
    using Lock = std::unique_lock<std::mutex>;
    // Gives the turn to the first woken waiter in creation order, waits until
    // its step ends, and again, until none is woken. mutex_ held.
    void runDue(Lock& lock);
    bool anyRunning() const;  // mutex_ held

    mutable std::mutex mutex_;  // guards now_, waiters_ and every waiter's state
    std::condition_variable changed_;
    uint32_t now_ = 0;
    std::vector<VirtualWaiter*> waiters_;  // in the order they were made
    const VirtualWaiter* turn_ = nullptr;  // given the turn, its wait not yet ended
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
    bool woken() const;   // clock mutex held: the current wait is due to end
    // Clock mutex held: blocks until the clock gives this waiter the turn, or
    // at once when it is cancelled (a stop joins the thread and must not wait
    // for the clock's driver).
    void awaitTurn(VirtualClock::Lock& lock);

    VirtualClock& clock_;
    State state_ = State::Running;  // a new worker counts as busy until it first waits
    std::optional<uint32_t> deadline_;
    bool notified_ = false;
    bool cancelled_ = false;
};

}  // namespace platform
