#include "platform/recording/virtual_clock.h"

namespace platform {

uint32_t VirtualClock::now() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
}

bool VirtualClock::allIdle() const {
    for (const VirtualWaiter* w : waiters_)
        if (!w->idle()) return false;
    return true;
}

void VirtualClock::settle() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return allIdle(); });
}

void VirtualClock::advance(uint32_t milliseconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    const uint32_t target = now_ + milliseconds;
    for (;;) {
        changed_.wait(lock, [this] { return allIdle(); });
        // The earliest deadline still ahead of now and not beyond the target.
        std::optional<uint32_t> next;
        for (const VirtualWaiter* w : waiters_) {
            if (w->state_ == VirtualWaiter::State::Finished || !w->deadline_) continue;
            const uint32_t d = *w->deadline_;
            if (!tickReached(target, d)) continue;
            if (!next || static_cast<int32_t>(d - *next) < 0) next = d;
        }
        if (!next) {
            now_ = target;
            return;
        }
        now_ = *next;
        changed_.notify_all();
    }
}

std::unique_ptr<Waiter> VirtualClock::createWaiter() { return std::make_unique<VirtualWaiter>(*this); }

VirtualWaiter::VirtualWaiter(VirtualClock& clock) : clock_(clock) {
    std::lock_guard<std::mutex> lock(clock_.mutex_);
    clock_.waiters_.insert(this);
}

VirtualWaiter::~VirtualWaiter() {
    {
        std::lock_guard<std::mutex> lock(clock_.mutex_);
        clock_.waiters_.erase(this);
    }
    clock_.changed_.notify_all();
}

bool VirtualWaiter::woken() const {
    if (cancelled_) return true;
    if (deadline_ && tickReached(clock_.now_, *deadline_)) return true;
    return state_ == State::Waiting && notified_;
}

bool VirtualWaiter::idle() const {
    if (state_ == State::Finished) return true;
    if (state_ == State::Running) return false;
    return !woken();
}

void VirtualWaiter::wait(const std::optional<uint32_t>& deadline) {
    std::unique_lock<std::mutex> lock(clock_.mutex_);
    state_ = State::Waiting;
    deadline_ = deadline;
    clock_.changed_.notify_all();
    clock_.changed_.wait(lock, [this] { return woken(); });
    notified_ = false;
    deadline_.reset();
    state_ = State::Running;
}

void VirtualWaiter::sleep(uint32_t milliseconds) {
    std::unique_lock<std::mutex> lock(clock_.mutex_);
    state_ = State::Sleeping;
    deadline_ = clock_.now_ + milliseconds;
    clock_.changed_.notify_all();
    clock_.changed_.wait(lock, [this] { return woken(); });
    deadline_.reset();
    state_ = State::Running;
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
