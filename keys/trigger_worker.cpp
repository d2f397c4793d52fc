#include "keys/trigger_worker.h"

#include <algorithm>

#include "keys/key.h"
#include "platform/platform.h"
#include "platform/trace_context.h"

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

// Whether the state the job is in holds its key pressed, by its mode's rhythm.
bool holdsPress(const C_TriggerJob& job, int32_t type) {
    switch (job.mode) {
        case TRIGGER_MODE_NORMAL:
            return type == KEY_TYPE_CLICK ? job.state == TRIGGER_JOB_PRESSED : job.state == TRIGGER_JOB_WAIT_PRESS;
        case TRIGGER_MODE_CLICK: return job.state == TRIGGER_JOB_PRESSED;
        case TRIGGER_MODE_ONCE:
            return (type == KEY_TYPE_BUTTON || type == KEY_TYPE_CLICK || type == KEY_TYPE_VJ) &&
                   job.state == TRIGGER_JOB_PRESSED;
        default: return false;
    }
}

TriggerAction normalStep(C_TriggerJob& job, int32_t type, uint32_t elapsed) {
    const bool click = type == KEY_TYPE_CLICK;
    switch (job.state) {
        case TRIGGER_JOB_NEW:
            job.state = click ? TRIGGER_JOB_PRESSED : TRIGGER_JOB_WAIT_PRESS;
            job.remaining = click ? 2 : ms(job.firstTime);
            return TriggerAction::Press;
        case TRIGGER_JOB_WAIT_PRESS:
            if (!countDown(job, elapsed)) return TriggerAction::None;
            job.remaining = ms(job.repeatTime);
            return TriggerAction::Press;
        case TRIGGER_JOB_PRESSED:
            if (!click || !countDown(job, elapsed)) return TriggerAction::None;
            job.remaining = ms(job.repeatTime);
            job.state = TRIGGER_JOB_WAIT_PRESS;
            return TriggerAction::Release;
        default: return TriggerAction::None;
    }
}

TriggerAction clickStep(C_TriggerJob& job, uint32_t elapsed) {
    switch (job.state) {
        case TRIGGER_JOB_WAIT_PRESS:
            if (!countDown(job, elapsed)) return TriggerAction::None;
            [[fallthrough]];
        case TRIGGER_JOB_NEW:
            job.remaining = ms(job.clickTime);
            job.state = TRIGGER_JOB_PRESSED;
            return TriggerAction::Press;
        case TRIGGER_JOB_PRESSED:
            if (!countDown(job, elapsed)) return TriggerAction::None;
            job.remaining = ms(job.repeatTime);
            job.state = TRIGGER_JOB_WAIT_PRESS;
            return TriggerAction::Release;
        default: return TriggerAction::None;
    }
}

TriggerAction onceStep(C_TriggerJob& job, int32_t type, uint32_t elapsed) {
    // Button and Click keys are let go after their time. A joystick key's
    // DOWN script leaves buttons down and axes deflected that only its UP
    // script takes back: the job holds them until the key is let go (its
    // stop), so that nothing stays pressed on the joystick. A String key's
    // press is complete.
    const bool timed = type == KEY_TYPE_BUTTON || type == KEY_TYPE_CLICK;
    const bool held = timed || type == KEY_TYPE_VJ;
    if (job.state == TRIGGER_JOB_NEW) {
        job.state = held ? TRIGGER_JOB_PRESSED : TRIGGER_JOB_FINISHED;
        if (timed) job.remaining = type == KEY_TYPE_BUTTON ? ms(job.clickTime) : 2;
        return TriggerAction::Press;
    }
    if (job.state == TRIGGER_JOB_PRESSED && timed) {
        if (!countDown(job, elapsed)) return TriggerAction::None;
        job.state = TRIGGER_JOB_FINISHED;
        return TriggerAction::Release;
    }
    return TriggerAction::None;
}

}  // namespace

TriggerAction planTriggerStep(C_TriggerJob& job, uint32_t elapsed) {
    if (elapsed < C_TriggerWorker::period) elapsed = C_TriggerWorker::period;
    const int32_t type = job.key ? job.key->type() : -1;
    if (!isActionType(type)) return TriggerAction::None;
    if (job.stopRequested) {
        // A restart puts a pressed job back to new; what its key holds since
        // is still released, so that no key stays down on the PC.
        const bool release = holdsPress(job, type) || job.key->isHeld();
        job.state = TRIGGER_JOB_FINISHED;
        return release ? TriggerAction::Release : TriggerAction::None;
    }
    switch (job.mode) {
        case TRIGGER_MODE_NORMAL: return normalStep(job, type, elapsed);
        case TRIGGER_MODE_CLICK: return clickStep(job, elapsed);
        case TRIGGER_MODE_ONCE: return onceStep(job, type, elapsed);
        default: return TriggerAction::None;
    }
}

C_TriggerWorker::C_TriggerWorker(bool startThread) : thread_([this](uint32_t now) { return step(now); }) {
    if (startThread) thread_.start();
}

C_TriggerWorker::~C_TriggerWorker() {
    stopAll();
    thread_.stop();
    // Without a thread (tests), the stops are played here.
    step(platform::clock().tickCount());
    std::lock_guard<std::mutex> guard(lock_);
    jobs_.clear();
}

void C_TriggerWorker::wake() { thread_.wake(); }

C_TriggerJob* C_TriggerWorker::findJob(const C_Key& action) {
    for (auto& job : jobs_)
        if (job->key->isSame(action)) return job.get();
    return nullptr;
}

int32_t C_TriggerWorker::submit(const C_Key* action, int32_t mode, int32_t firstTime, int32_t repeatTime,
                                int32_t clickTime) {
    if (!action) return -1;
    int32_t result;
    const uint32_t now = platform::clock().tickCount();
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (C_TriggerJob* job = findJob(*action)) {
            if (job->mode != mode || job->firstTime != firstTime || job->repeatTime != repeatTime ||
                job->clickTime != clickTime)
                return -1;
            job->anchored = false;
            job->submitTick = now;
            job->remaining = 0;
            job->state = TRIGGER_JOB_NEW;
            job->stopRequested = false;
            job->context = platform::traceSnapshot();
            result = 0;
        } else {
            auto added = std::make_unique<C_TriggerJob>();
            added->key = action->clone();
            added->mode = mode;
            added->firstTime = firstTime;
            added->repeatTime = repeatTime;
            added->clickTime = clickTime;
            added->submitTick = now;
            added->context = platform::traceSnapshot();
            jobs_.push_back(std::move(added));
            result = 1;
        }
    }
    wake();
    return result;
}

int32_t C_TriggerWorker::stop(const C_Key* action) {
    if (!action) return -1;
    {
        std::lock_guard<std::mutex> guard(lock_);
        C_TriggerJob* job = findJob(*action);
        if (!job) return -1;
        job->stopRequested = true;
        job->context = platform::traceSnapshot();
    }
    wake();
    return 0;
}

void C_TriggerWorker::stopAll() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (auto& job : jobs_) {
            job->stopRequested = true;
            job->context = platform::traceSnapshot();
        }
    }
    wake();
}

size_t C_TriggerWorker::jobCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return jobs_.size();
}

std::optional<uint32_t> C_TriggerWorker::step(uint32_t now) {
    ++wakeUps_;
    platform::Clock& clock = platform::clock();
    std::unique_lock<std::mutex> guard(lock_);
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        C_TriggerJob& job = **it;
        // A new, restarted or stopped job steps at once, a new one's grid
        // counted from its submit; the others on their own grid of periods,
        // counting the periods that have passed.
        uint32_t periods = 0, scheduled = job.stopRequested ? now : job.submitTick, elapsed = period;
        if (job.anchored && !job.stopRequested) {
            periods = (now - job.lastTick) / period;
            if (periods <= job.steps) {
                ++it;
                continue;
            }
            elapsed = (periods - job.steps) * period;
            // A countdown that runs out in a step that came more than a period
            // late ran out at its own grid point, and the timeline goes on
            // from there: the late step delays one press and loses none.
            const uint32_t due = job.steps + std::max<uint32_t>(1, (job.remaining + period - 1) / period);
            scheduled = job.lastTick + std::min(periods, due) * period;
        }
        // Decide under the lock, press or release outside it, record under it.
        const TriggerAction action = planTriggerStep(job, elapsed);
        const bool reanchor = action != TriggerAction::None || !job.anchored;
        const std::vector<std::string> context = action != TriggerAction::None ? job.context : std::vector<std::string>();
        guard.unlock();
        const uint32_t before = clock.tickCount();
        if (action != TriggerAction::None) {
            platform::TraceReplay replay(context);
            platform::TraceScope scope(
                [&] { return std::string("the worker's ") + (action == TriggerAction::Press ? "press" : "release"); });
            if (action == TriggerAction::Press)
                job.key->press();
            else
                job.key->release();
        }
        const uint32_t spent = clock.tickCount() - before;
        guard.lock();
        // A submit may have restarted an ended job meanwhile: it then stays
        // and steps again as new.
        if (job.state == TRIGGER_JOB_FINISHED) {
            it = jobs_.erase(it);
            continue;
        }
        if (job.state != TRIGGER_JOB_NEW) {
            if (reanchor) {
                job.lastTick = scheduled + spent;
                job.steps = 0;
                job.anchored = true;
            } else {
                job.steps = periods;
            }
        }
        ++it;
    }
    std::optional<uint32_t> next;
    for (const auto& job : jobs_) {
        const uint32_t due =
            job->anchored && !job->stopRequested ? job->lastTick + (job->steps + 1) * period : now;
        if (!next || static_cast<int32_t>(due - *next) < 0) next = due;
    }
    return next;
}
