#include "platform/periodic_worker.h"

#include <mutex>

namespace platform {
namespace {

// While any worker thread runs, the image its code is in stays loaded.
std::mutex runningMutex;
size_t runningWorkers = 0;     // guarded by runningMutex
Libraries* holder = nullptr;   // the loader that holds the image; guarded by runningMutex

void workerStarted() {
    std::lock_guard<std::mutex> lock(runningMutex);
    if (runningWorkers++ == 0 && (holder = services().libraries)) holder->holdOwnImage();
}

void workerJoined() {
    std::lock_guard<std::mutex> lock(runningMutex);
    if (--runningWorkers == 0 && holder) {
        holder->releaseOwnImage();
        holder = nullptr;
    }
}

}  // namespace

PeriodicWorker::PeriodicWorker(Step step) : step_(std::move(step)) {}

PeriodicWorker::~PeriodicWorker() { stop(); }

void PeriodicWorker::start() {
    if (waiter_ || stopping_) return;
    waiter_ = clock().createWaiter();
    workerStarted();
    thread_ = std::thread([this] { threadMain(); });
}

void PeriodicWorker::wake() {
    if (waiter_) waiter_->notify();
}

void PeriodicWorker::stop() {
    stopping_ = true;
    if (!waiter_) return;
    waiter_->cancel();
    if (thread_.joinable()) {
        thread_.join();
        workerJoined();
    }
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
