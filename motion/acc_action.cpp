#include "motion/acc_action.h"

#include "platform/trace_context.h"

#include "keys/cfg_key.h"
#include "keys/key_presser.h"
#include "motion/acc_setting.h"
#include "motion/range_trigger.h"
#include "platform/platform.h"

void C_CfgAccActionAxisRangeTrigger::apply(const C_CfgAccSetting& setting) {
    const AccVector& a = setting.filter.angle;
    const double angle = axis == 'X' ? a.x : axis == 'Y' ? a.y : a.z;
    if (rangeTrigger && rangeTrigger->worker) rangeTrigger->worker->setValue(angle + addToAngle);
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
    if (now - startTick < additionalDetectTime) return false;
    peakOut = peak;
    state = SHAKE_COOLING;
    peak = 0;
    return true;
}

void C_CfgAccActionSimpleShake::apply(const C_CfgAccSetting& setting, C_KeyPresser& presser) {
    double peak = 0;
    if (!detector.feed(setting.filter.highPassMagnitude, platform::clock().tickCount(), peak)) return;
    platform::TraceScope scope([&] { return "a shake, peak " + std::to_string(peak); });
    if (key) presser.pressKey(key);
    // Every condition that holds the peak fires, in their order.
    for (const ShakeCondition& c : conditions) {
        if (!(c.from <= peak && peak <= c.to && c.key)) continue;
        platform::TraceScope condition([&] { return "its condition " + std::to_string(c.from) + " to " + std::to_string(c.to); });
        presser.pressKey(c.key);
    }
}

// Only what is held is let go, as for the keys of a view.
void C_CfgAccActionSimpleShake::reset() { letGo(key); }
