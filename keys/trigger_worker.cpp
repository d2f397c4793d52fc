#include "keys/trigger_worker.h"

#include <chrono>

#include "keys/key.h"
#include "platform/platform.h"

namespace {

uint32_t ms(int32_t v) { return v > 0 ? static_cast<uint32_t>(v) : 0; }  // negative times mean no wait

// True when the job's countdown ran out this step.
bool countDown(C_TriggerJob& job, uint32_t elapsed) {
    if (elapsed < job.remaining) {
        job.remaining -= elapsed;
        return false;
    }
    return true;
}

TriggerAction stopAction(const C_TriggerJob& job, int32_t type) {
    bool pressedState;
    switch (job.mode) {
        case TRIGGER_MODE_NORMAL: pressedState = type == 1 ? job.state == 2 : job.state == 1; break;
        case TRIGGER_MODE_CLICK: pressedState = job.state == 2; break;
        case TRIGGER_MODE_ONCE: pressedState = (type == 0 || type == 1) && job.state == 2; break;
        default: pressedState = false; break;
    }
    return pressedState ? TriggerAction::Release : TriggerAction::None;
}

TriggerAction normalStep(C_TriggerJob& job, int32_t type, uint32_t elapsed) {
    if (job.state == 0) {
        job.state = type == 1 ? 2 : 1;
        job.remaining = type == 1 ? 2 : ms(job.firstTime);
        return TriggerAction::Press;
    }
    if (job.state == 1) {
        if (!countDown(job, elapsed)) return TriggerAction::None;
        job.remaining = ms(job.repeatTime);
        return TriggerAction::Press;
    }
    if (job.state == 2 && type == 1) {
        if (!countDown(job, elapsed)) return TriggerAction::None;
        job.remaining = ms(job.repeatTime);
        job.state = 1;
        return TriggerAction::Release;
    }
    return TriggerAction::None;
}

TriggerAction clickStep(C_TriggerJob& job, uint32_t elapsed) {
    if (job.state == 0 || job.state == 1) {
        if (job.state == 1 && !countDown(job, elapsed)) return TriggerAction::None;
        job.remaining = ms(job.clickTime);
        job.state = 2;
        return TriggerAction::Press;
    }
    if (job.state == 2) {
        if (!countDown(job, elapsed)) return TriggerAction::None;
        job.remaining = ms(job.repeatTime);
        job.state = 1;
        return TriggerAction::Release;
    }
    return TriggerAction::None;
}

TriggerAction onceStep(C_TriggerJob& job, int32_t type, uint32_t elapsed) {
    const bool held = type == 0 || type == 1;  // Button and Click keys are let go later
    if (job.state == 0) {
        job.state = held ? 2 : 3;
        if (held) job.remaining = type == 0 ? ms(job.clickTime) : 2;
        return TriggerAction::Press;
    }
    if (job.state == 2 && held) {
        if (!countDown(job, elapsed)) return TriggerAction::None;
        job.state = 3;
        return TriggerAction::Release;
    }
    return TriggerAction::None;
}

}  // namespace

TriggerAction planTriggerStep(C_TriggerJob& job, uint32_t elapsed) {
    if (elapsed < C_TriggerWorker::period) elapsed = C_TriggerWorker::period;
    const int32_t type = job.key ? job.key->type() : -1;
    if (type < 0 || type > 3) return TriggerAction::None;
    if (job.stopRequested) {
        TriggerAction action = stopAction(job, type);
        job.state = 3;
        return action;
    }
    switch (job.mode) {
        case TRIGGER_MODE_NORMAL: return normalStep(job, type, elapsed);
        case TRIGGER_MODE_CLICK: return clickStep(job, elapsed);
        case TRIGGER_MODE_ONCE: return onceStep(job, type, elapsed);
        default: return TriggerAction::None;
    }
}

C_TriggerWorker::C_TriggerWorker(bool startThread) {
    if (startThread) thread_ = std::thread([this] { threadMain(); });
}

C_TriggerWorker::~C_TriggerWorker() {
    {
        std::lock_guard<std::mutex> guard(signalMutex_);
        quitEvent_ = true;
    }
    signalled_.notify_all();
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> guard(lock_);
    jobs_.clear();  // clones go without a press or release
}

void C_TriggerWorker::setWake() {
    {
        std::lock_guard<std::mutex> guard(signalMutex_);
        wakeEvent_ = true;
    }
    signalled_.notify_all();
}

C_TriggerWorker::Signal C_TriggerWorker::waitForSignal(bool withTimeout) {
    std::unique_lock<std::mutex> guard(signalMutex_);
    auto anySet = [this] { return wakeEvent_ || quitEvent_; };
    if (withTimeout)
        signalled_.wait_for(guard, std::chrono::milliseconds(period), anySet);
    else
        signalled_.wait(guard, anySet);
    if (wakeEvent_) {
        wakeEvent_ = false;
        return Signal::Wake;
    }
    if (quitEvent_) {
        quitEvent_ = false;
        return Signal::Quit;
    }
    return Signal::Timeout;
}

C_TriggerJob* C_TriggerWorker::findJob(const C_Key& action) {
    for (auto& job : jobs_)
        if (job->key->isSame(action)) return job.get();
    return nullptr;
}

int32_t C_TriggerWorker::submit(const C_Key* action, int32_t mode, int32_t firstTime, int32_t repeatTime,
                                int32_t clickTime) {
    if (!action) return -1;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (C_TriggerJob* job = findJob(*action)) {
            if (job->mode != mode || job->firstTime != firstTime || job->repeatTime != repeatTime ||
                job->clickTime != clickTime)
                return -1;
            job->lastTick = 0;
            job->remaining = 0;
            job->state = 0;
            job->stopRequested = false;
        } else {
            auto added = std::make_unique<C_TriggerJob>();
            added->key = action->clone();
            added->mode = mode;
            added->firstTime = firstTime;
            added->repeatTime = repeatTime;
            added->clickTime = clickTime;
            jobs_.push_back(std::move(added));
            setWake();
            return 1;
        }
    }
    setWake();
    return 0;
}

int32_t C_TriggerWorker::stop(const C_Key* action) {
    if (!action) return -1;
    {
        std::lock_guard<std::mutex> guard(lock_);
        C_TriggerJob* job = findJob(*action);
        if (!job) return -1;
        job->stopRequested = true;
    }
    setWake();
    return 0;
}

void C_TriggerWorker::stopAll() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (auto& job : jobs_) job->stopRequested = true;
    }
    setWake();
}

size_t C_TriggerWorker::jobCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return jobs_.size();
}

void C_TriggerWorker::runSteps() {
    std::unique_lock<std::mutex> guard(lock_);
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        C_TriggerJob& job = **it;
        // Decide under the lock, press or release outside it, record under it.
        const uint32_t elapsed = platform::clock().tickCount() - job.lastTick;
        const TriggerAction action = planTriggerStep(job, elapsed);
        const bool ended = job.state == 3;  // stopped, or a single press done
        guard.unlock();
        if (action == TriggerAction::Press)
            job.key->press();
        else if (action == TriggerAction::Release)
            job.key->release();
        const uint32_t now = platform::clock().tickCount();
        guard.lock();
        // A submit may have restarted an ended job meanwhile: it then stays,
        // with the fresh timing the restart gave it.
        if (job.state == 3) {
            it = jobs_.erase(it);
            continue;
        }
        if (!ended) job.lastTick = now;
        ++it;
    }
}

void C_TriggerWorker::threadMain() {
    for (;;) {
        bool busy;
        {
            std::lock_guard<std::mutex> guard(lock_);
            busy = !jobs_.empty();
        }
        if (waitForSignal(busy) == Signal::Quit) return;
        ++wakeUps_;
        runSteps();
    }
}
