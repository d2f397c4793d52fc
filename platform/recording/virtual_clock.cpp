/*
 * Passes control between the driving thread and the workers over one mutex and one condition
 * variable. runDue() puts a waiter in turn_; in awaitTurn() that worker clears it and turns
 * Running, and the driver goes on once no waiter is Running: the worker has waited or slept again,
 * finished or been destroyed. advance() repeats this at each deadline and moves now_ in between.
 * Both sides sleep on the same variable with different conditions, hence notify_all().
 */
#include "platform/recording/virtual_clock.h"

#include <algorithm>

namespace platform {

uint32_t VirtualClock::now() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
}

bool VirtualClock::anyRunning() const {
    return std::any_of(waiters_.begin(), waiters_.end(),
                       [](const VirtualWaiter* w) { return w->state_ == VirtualWaiter::State::Running; });
}

void VirtualClock::runDue(Lock& lock) {
    for (;;) {
        // A step still running (a new worker on its way to its first wait, a
        // stopped one on its last step) ends before anyone else's starts.
        changed_.wait(lock, [this] { return !anyRunning(); });
        auto due = std::find_if(waiters_.begin(), waiters_.end(), [](const VirtualWaiter* w) {
            return w->state_ != VirtualWaiter::State::Finished && w->woken();
        });
        if (due == waiters_.end()) return;
        turn_ = *due;
        changed_.notify_all();
        // Taken when the waiter's wait ends; its step then counts as running.
        changed_.wait(lock, [this] { return turn_ == nullptr; });
    }
}

void VirtualClock::settle() {
    Lock lock(mutex_);
    runDue(lock);
}

void VirtualClock::advance(uint32_t milliseconds) {
    Lock lock(mutex_);
    const uint32_t target = now_ + milliseconds;
    for (;;) {
        runDue(lock);
        // The earliest deadline still ahead of now and not beyond the target.
        std::optional<uint32_t> next;
        for (const VirtualWaiter* w : waiters_) {
            if (w->state_ == VirtualWaiter::State::Finished || !w->deadline_) continue;
            const uint32_t d = *w->deadline_;
            if (!tickReached(target, d)) continue;
            // The signed difference keeps the order across the 32-bit wrap: a deadline of 5 lies
            // 21 ticks after 0xFFFFFFF0, which therefore stays the earliest.
            if (!next || static_cast<int32_t>(d - *next) < 0) next = d;
        }
        if (!next) {
            now_ = target;
            return;
        }
        // Deadlines set by the steps run here are picked up too: from tick 100, advance(50) runs a
        // worker that keeps sleeping 20 at 120 and 140, then ends at 150.
        now_ = *next;
    }
}

std::unique_ptr<Waiter> VirtualClock::createWaiter() { return std::make_unique<VirtualWaiter>(*this); }

VirtualWaiter::VirtualWaiter(VirtualClock& clock) : clock_(clock) {
    std::lock_guard<std::mutex> lock(clock_.mutex_);
    clock_.waiters_.push_back(this);
}

VirtualWaiter::~VirtualWaiter() {
    {
        std::lock_guard<std::mutex> lock(clock_.mutex_);
        auto& all = clock_.waiters_;
        all.erase(std::remove(all.begin(), all.end(), this), all.end());
        // Otherwise a driver that had just given this waiter the turn would wait forever for it to
        // be taken.
        if (clock_.turn_ == this) clock_.turn_ = nullptr;
    }
    clock_.changed_.notify_all();
}

bool VirtualWaiter::woken() const {
    if (cancelled_) return true;
    if (deadline_ && tickReached(clock_.now_, *deadline_)) return true;
    // A notification does not end a sleep; one that comes during a sleep or a running step stays
    // set and makes the next wait due at once.
    return state_ == State::Waiting && notified_;
}

void VirtualWaiter::awaitTurn(VirtualClock::Lock& lock) {
    clock_.changed_.notify_all();
    clock_.changed_.wait(lock, [this] { return clock_.turn_ == this || cancelled_; });
    // A cancelled waiter can get here without the turn, which may then belong to another waiter
    // and must stay.
    if (clock_.turn_ == this) clock_.turn_ = nullptr;
    deadline_.reset();
    // Set under the same lock as turn_ is cleared, so the driver cannot take this step for ended
    // before it starts.
    state_ = State::Running;
    clock_.changed_.notify_all();
}

void VirtualWaiter::wait(const std::optional<uint32_t>& deadline) {
    VirtualClock::Lock lock(clock_.mutex_);
    state_ = State::Waiting;
    deadline_ = deadline;
    awaitTurn(lock);
    notified_ = false;
}

void VirtualWaiter::sleep(uint32_t milliseconds) {
    VirtualClock::Lock lock(clock_.mutex_);
    state_ = State::Sleeping;
    deadline_ = clock_.now_ + milliseconds;
    awaitTurn(lock);
}

void VirtualWaiter::notify() {
    {
        std::lock_guard<std::mutex> lock(clock_.mutex_);
        notified_ = true;
    }
    clock_.changed_.notify_all();
}

void VirtualWaiter::cancel() {
    {
        std::lock_guard<std::mutex> lock(clock_.mutex_);
        cancelled_ = true;
    }
    clock_.changed_.notify_all();
}

bool VirtualWaiter::cancelled() const {
    std::lock_guard<std::mutex> lock(clock_.mutex_);
    return cancelled_;
}

void VirtualWaiter::finished() {
    {
        std::lock_guard<std::mutex> lock(clock_.mutex_);
        state_ = State::Finished;
    }
    clock_.changed_.notify_all();
}

}  // namespace platform
