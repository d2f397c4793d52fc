/*
 * Turns what an accelerometer setting has filtered into key effects. A tilt angle, with an offset
 * added, goes to the worker of a range trigger, if there is one. A shake passes through a detector
 * whose state lasts from sample to sample, and the peak it reports chooses the conditions whose
 * keys are pressed. The setting must have run its filters on the sample before either apply, since
 * both read their input from setting.filter. Trace notes tell why a sample did or did not act.
 */
#include "motion/acc_action.h"

#include <cstdio>
#include <string>

#include "platform/trace_context.h"

#include "keys/cfg_key.h"
#include "keys/key_presser.h"
#include "motion/acc_setting.h"
#include "motion/range_trigger.h"
#include "platform/platform.h"

namespace {

std::string number(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

std::string settingName(const C_CfgAccSetting& setting) { return "acc setting " + text::toUtf8(setting.name); }

const char* shakeStateName(int32_t state) {
    switch (state) {
        case SHAKE_DETECTING: return "taking the peak";
        case SHAKE_COOLING: return "cooling down";
        default: return "idle";
    }
}

}  // namespace

void C_CfgAccActionAxisRangeTrigger::apply(const C_CfgAccSetting& setting) {
    const AccVector& a = setting.filter.angle;
    const double angle = axis == 'X' ? a.x : axis == 'Y' ? a.y : a.z;
    C_RangeTriggerWorker* worker = rangeTrigger ? rangeTrigger->worker.get() : nullptr;
    if (worker) worker->setValue(angle + addToAngle);
    // Why a tilt did or did not press: the angles, the value read, its range.
    platform::traceNote([&] {
        // The offset is written as an operator and a size: an X angle of 80 with an offset of -5
        // reads "X - 5.0 = 75.0".
        std::string note = settingName(setting) + ": angles X " + number(a.x) + ", Y " + number(a.y) + ", Z " +
                           number(a.z) + "; " + axis + (addToAngle > 0   ? " + " + number(addToAngle)
                            : addToAngle < 0 ? " - " + number(-addToAngle)
                                             : "") +
                           " = " + number(angle + addToAngle);
        if (!worker) return note + ", which feeds no range trigger";
        const RangeEntry* entry = worker->current();
        return note + (entry ? " falls in " + entry->label : " falls in no range: nothing is held");
    });
}

void C_CfgAccActionAxisRangeTrigger::reset() {
    if (rangeTrigger && rangeTrigger->worker) rangeTrigger->worker->clearCurrent();
}

bool ShakeDetector::feed(double magnitude, uint32_t now, double& peakOut) {
    // In this order, so that the sample that ends a cool-down can begin the
    // next shake, and with no detect time the crossing sample fires at once.
    if (state == SHAKE_COOLING && now - startTick >= timeBetweenActions) state = SHAKE_IDLE;
    if (state == SHAKE_IDLE && magnitude >= triggerThreshold) {
        peak = magnitude;
        startTick = now;
        state = SHAKE_DETECTING;
    }
    if (state != SHAKE_DETECTING) return false;
    if (magnitude > peak) peak = magnitude;
    // The unsigned difference stays right when the tick counter wraps: from 4294967290 to 4 is 10
    // ms. With a detect time of 100 and 500 between actions, a crossing at 1000 fires at the first
    // sample from 1100 on and cools down until 1500.
    if (now - startTick < additionalDetectTime) return false;
    peakOut = peak;
    state = SHAKE_COOLING;
    peak = 0;
    return true;
}

uint32_t C_SampleTime::tick() {
    // A flag marks the reading as done, since 0 is itself a possible tick.
    if (!read_) {
        tick_ = platform::clock().tickCount();
        read_ = true;
    }
    return tick_;
}

void C_CfgAccActionSimpleShake::apply(const C_CfgAccSetting& setting, C_KeyPresser& presser, C_SampleTime& time) {
    double peak = 0;
    const double magnitude = setting.filter.highPassMagnitude;
    // The 0 is never looked at: needsTime is false only where feed returns before it uses now.
    const uint32_t now = detector.needsTime(magnitude) ? time.tick() : 0;
    const bool fires = detector.feed(magnitude, now, peak);
    // Noted after feed, so the state named is the one this sample led to.
    platform::traceNote([&] {
        std::string note = settingName(setting) + ": shake strength " + number(setting.filter.highPassMagnitude) +
                           " (threshold " + number(detector.triggerThreshold) + "), ";
        return note + (fires ? "a shake fires, peak " + number(peak) + "; cooling down for " +
                                   std::to_string(detector.timeBetweenActions) + " ms from its start"
                             : shakeStateName(detector.state));
    });
    if (!fires) return;
    platform::TraceScope scope([&] { return "a shake, peak " + std::to_string(peak); });
    if (key) presser.pressKey(key);
    // Every condition that holds the peak fires, in their order.
    for (const ShakeCondition& c : conditions) {
        // Ranges may touch or overlap: with 1 to 3 and 3 to 5, a peak of 3 presses both keys.
        if (!(c.from <= peak && peak <= c.to && c.key)) continue;
        platform::TraceScope condition([&] { return "its condition " + std::to_string(c.from) + " to " + std::to_string(c.to); });
        presser.pressKey(c.key);
    }
}

// Only what is held is let go, as for the keys of a view.
void C_CfgAccActionSimpleShake::reset() { letGo(key); }
