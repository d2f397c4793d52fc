#include "platform/periodic_worker.h"

namespace platform {

PeriodicWorker::PeriodicWorker(Step step) : step_(std::move(step)) {}

PeriodicWorker::~PeriodicWorker() { stop(); }

void PeriodicWorker::start() {
    if (waiter_ || stopping_) return;
    waiter_ = clock().createWaiter();
    thread_ = std::thread([this] { threadMain(); });
}

void PeriodicWorker::wake() {
    if (waiter_) waiter_->notify();
}

void PeriodicWorker::stop() {
    stopping_ = true;
    if (!waiter_) return;
    waiter_->cancel();
    if (thread_.joinable()) thread_.join();
}

void PeriodicWorker::threadMain() {
    setCurrentWaiter(waiter_.get());
    std::optional<uint32_t> next;  // idle until the first wake
    for (;;) {
        waiter_->wait(next);
        // Read before the step: the step that sees the stop is the last one.
        const bool last = waiter_->cancelled();
        next = step_(clock().tickCount());
        if (last) break;
    }
    setCurrentWaiter(nullptr);
    waiter_->finished();
}

}  // namespace platform
