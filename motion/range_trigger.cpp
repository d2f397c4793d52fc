#include "motion/range_trigger.h"

#include <algorithm>

#include "keys/key.h"
#include "platform/platform.h"
#include "platform/trace_context.h"

namespace {

// Counters are 32-bit and count down in modular arithmetic.
int32_t minus(int32_t value, uint32_t dt) { return static_cast<int32_t>(static_cast<uint32_t>(value) - dt); }

void clearCounters(RangeEntry& entry) {
    entry.repeatCountdown = 0;
    entry.phaseCountdown = 0;
    entry.phase = RANGE_PHASE_NONE;
}

RangeOutput startOnPhase(RangeEntry& entry, int32_t repeatTime) {
    entry.phaseCountdown = entry.onTime;
    entry.phase = RANGE_PHASE_ON;
    entry.repeatCountdown = repeatTime;
    return RangeOutput::Press;
}

}  // namespace

RangeOutput planRangeStep(RangeEntry& entry, uint32_t elapsed, int32_t loopCycle, int32_t repeatTime) {
    if (entry.onTime == 0) {
        // A dead zone: it stays in its off phase and never presses.
        if (entry.phase == RANGE_PHASE_OFF) {
            entry.phaseCountdown = minus(entry.phaseCountdown, elapsed);
            if (entry.phaseCountdown < 0) entry.phaseCountdown = entry.offTime;
        } else {
            entry.phase = RANGE_PHASE_OFF;
            entry.phaseCountdown = entry.offTime;
        }
        return RangeOutput::None;
    }
    // Time spent waiting is not counted: a pass advances by one loop cycle.
    const uint32_t dt = std::max(elapsed, static_cast<uint32_t>(loopCycle));
    switch (entry.phase) {
        case RANGE_PHASE_NONE: return startOnPhase(entry, repeatTime);
        case RANGE_PHASE_ON:
            if (entry.offTime != 0) entry.phaseCountdown = minus(entry.phaseCountdown, dt);
            if (entry.phaseCountdown <= 0) {
                entry.phaseCountdown = entry.offTime;
                entry.phase = RANGE_PHASE_OFF;
                return RangeOutput::Release;
            }
            entry.repeatCountdown = minus(entry.repeatCountdown, dt);
            if (entry.repeatCountdown > 0) return RangeOutput::None;
            entry.repeatCountdown = repeatTime;
            return RangeOutput::Press;
        case RANGE_PHASE_OFF:
            entry.phaseCountdown = minus(entry.phaseCountdown, dt);
            if (entry.phaseCountdown > 0) return RangeOutput::None;
            return startOnPhase(entry, repeatTime);
        default: return RangeOutput::None;
    }
}

C_RangeTriggerWorker::C_RangeTriggerWorker(int32_t repeatTime, int32_t loopCycle, bool startThread)
    : loopCycle_(loopCycle), repeatTime_(repeatTime), thread_([this](uint32_t now) { return run(now); }) {
    if (startThread) thread_.start();
}

C_RangeTriggerWorker::~C_RangeTriggerWorker() {
    clearCurrent();
    thread_.stop();  // its last pass lets go of what the current range holds
    // Without a thread (tests), that pass is played here.
    run(platform::clock().tickCount());
}

int32_t C_RangeTriggerWorker::addRange(const C_Key* action, int32_t onTime, int32_t offTime, double a, double b,
                                       std::string label) {
    if (!action) return -1;
    auto entry = std::make_unique<RangeEntry>();
    entry->low = std::min(a, b);
    entry->high = std::max(a, b);
    entry->onTime = onTime;
    entry->offTime = offTime;
    entry->action = action->clone();
    entry->label = std::move(label);
    entries_.push_back(std::move(entry));
    return 0;
}

void C_RangeTriggerWorker::setValue(double value) {
    RangeEntry* found = nullptr;
    for (const auto& entry : entries_) {
        if (entry->low <= value && value <= entry->high) {
            found = entry.get();
            break;
        }
    }
    // Mostly the value stays where it was, in a range or in none: nothing
    // changes then.
    const RangeEntry* const was = current_.load();
    if (was == found) return;
    if (!found) {
        // The worker notices at its next pass.
        current_.store(nullptr);
        return;
    }
    // The tick of the change from none, stored before the entry, so that the
    // pass it wakes sees it.
    if (!was) chosenAt_.store(platform::clock().tickCount());
    RangeEntry* old = current_.exchange(found);
    // Only an idle worker waits without a deadline; the others pass soon anyway.
    if (!old) thread_.wake();
}

void C_RangeTriggerWorker::letGoOf(RangeEntry& entry) {
    platform::TraceScope scope([&] { return entry.label + ", let go"; });
    if (entry.phase == RANGE_PHASE_ON) entry.action->release();
    clearCounters(entry);
}

std::optional<uint32_t> C_RangeTriggerWorker::finish() {
    if (previous_) letGoOf(*previous_);
    previous_ = nullptr;
    next_.reset();
    return std::nullopt;
}

uint32_t C_RangeTriggerWorker::passTick(uint32_t now) const {
    uint32_t tick = now;  // woken before the deadline: counted from now, as one loop cycle
    if (!next_) {
        // The first pass after idling stands for the moment the value fell
        // in a range: a late wake delays that pass, not the ones after it.
        const uint32_t chosen = chosenAt_.load();
        if (platform::tickReached(now, chosen)) tick = chosen;
    } else if (platform::tickReached(now, *next_)) {
        tick = *next_;
    }
    // A grid that fell more than a second behind (the machine stalled) goes on
    // from now rather than playing every missed pass at once.
    return now - tick > kMaxCatchUp ? now : tick;
}

std::optional<uint32_t> C_RangeTriggerWorker::run(uint32_t now) {
    ++wakeUps_;
    platform::TraceScope scope([&] { return "range trigger " + name_; });
    if (thread_.stopping()) return finish();
    RangeEntry* entry = current_.load();
    if (!entry) return finish();  // idle until a value falls in a range again
    const uint32_t tick = passTick(now);
    if (entry != previous_) {
        clearCounters(*entry);
        if (previous_) {
            RangeEntry& before = *previous_;
            // A range with the same key carries the rhythm on without a new
            // press; a range that never presses takes over released.
            const bool carry =
                entry->action->isSame(*before.action) && !(before.phase == RANGE_PHASE_ON && entry->onTime == 0);
            if (carry && before.phase == RANGE_PHASE_ON) {
                entry->phase = RANGE_PHASE_ON;
                entry->repeatCountdown = before.repeatCountdown;
                entry->phaseCountdown = std::min(entry->onTime, before.phaseCountdown);
            } else if (carry && before.phase == RANGE_PHASE_OFF) {
                entry->phase = RANGE_PHASE_OFF;
                entry->phaseCountdown = std::min(entry->offTime, before.phaseCountdown);
            } else if (!carry && before.phase == RANGE_PHASE_ON) {
                platform::TraceScope left([&] { return before.label + ", which the value has left"; });
                before.action->release();
            }
            clearCounters(before);
        }
        previous_ = entry;
    }
    // Stopped meanwhile (a release may have paused): press nothing more.
    if (thread_.stopping()) return finish();
    const uint32_t elapsed = step(*entry, now);
    // Passes fall on a fixed grid, one loop cycle apart from the tick each
    // stands for, so that counting passes counts time: a late pass does not
    // delay the ones after it, and passes that fell behind follow at once.
    // A pass that counted more (a long release before its step) moves the
    // grid as far; a loop cycle below 1 ms still pauses 1 ms rather than
    // spinning.
    next_ = tick + std::max(elapsed, static_cast<uint32_t>(std::max(loopCycle_, int32_t{1})));
    return next_;
}

uint32_t C_RangeTriggerWorker::step(RangeEntry& entry, uint32_t tick) {
    const uint32_t elapsed = platform::clock().tickCount() - tick;
    platform::TraceScope scope([&] { return entry.label; });
    switch (planRangeStep(entry, elapsed, loopCycle_, repeatTime_)) {
        case RangeOutput::Press: entry.action->press(); break;
        case RangeOutput::Release: entry.action->release(); break;
        case RangeOutput::None: break;
    }
    return elapsed;
}
