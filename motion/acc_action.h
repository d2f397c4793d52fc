// What a processed accelerometer sample does: an axis range trigger hands a
// tilt angle to a key range trigger; a simple shake starts keys when the
// strength of the quick motion crosses a threshold.
#pragma once

#include <cstdint>
#include <vector>

class C_CfgKey;
class C_KeyPresser;
struct C_CfgAccSetting;
struct C_CfgKeyRangeTrigger;

enum C_AccActionKind : int32_t { ACC_ACTION_AXIS_RANGE_TRIGGER = 0, ACC_ACTION_SIMPLE_SHAKE = 1 };

class C_CfgAccAction {
public:
    virtual ~C_CfgAccAction() = default;
    // Lets go of what the action holds, for the reset of a view.
    virtual void reset() = 0;

    const int32_t kind;
    // The filter steps the owning setting runs for this action.
    const bool useLowPass;
    const bool useHighPass;
    const bool useAngles;

protected:
    C_CfgAccAction(int32_t kind, bool useLowPass, bool useHighPass, bool useAngles)
        : kind(kind), useLowPass(useLowPass), useHighPass(useHighPass), useAngles(useAngles) {}
};

// Passes one tilt angle, moved by addToAngle, to a key range trigger.
class C_CfgAccActionAxisRangeTrigger final : public C_CfgAccAction {
public:
    C_CfgAccActionAxisRangeTrigger() : C_CfgAccAction(ACC_ACTION_AXIS_RANGE_TRIGGER, true, false, true) {}

    void apply(const C_CfgAccSetting& setting);
    // Deselects the range trigger's range; its worker lets go of the key at its next pass.
    void reset() override;

    char axis = 'X';                               // 'X', 'Y' or 'Z'
    double addToAngle = 0;                         // degrees
    C_CfgKeyRangeTrigger* rangeTrigger = nullptr;  // not owned; may be shared by several actions
};

// The time of one sample: read from the clock when an action first asks for
// it, then the same for every setting the sample goes through.
class C_SampleTime {
public:
    uint32_t tick();

private:
    bool read_ = false;
    uint32_t tick_ = 0;
};

enum C_ShakeState : int32_t { SHAKE_IDLE = 0, SHAKE_DETECTING = 1, SHAKE_COOLING = 2 };

// Recognises a shake: a crossing of the threshold, then a window in which the
// peak is taken, then a cool-down counted from the crossing. Times in ms.
struct ShakeDetector {
    // Feeds one magnitude at tick now; true when a shake fires, with its peak.
    bool feed(double magnitude, uint32_t now, double& peakOut);
    // False while feeding this magnitude does not look at the time: idle and
    // below the threshold, as most samples are.
    bool needsTime(double magnitude) const { return state != SHAKE_IDLE || magnitude >= triggerThreshold; }

    double triggerThreshold = 0;
    uint32_t timeBetweenActions = 0;    // from one crossing until a new shake can begin
    uint32_t additionalDetectTime = 0;  // from the crossing until the shake fires
    uint32_t startTick = 0;             // tick of the crossing
    int32_t state = SHAKE_IDLE;
    double peak = 0;  // largest magnitude since the crossing
};

// A range of shake strengths, both ends inside, and the key it starts.
struct ShakeCondition {
    double from = 0;
    double to = 0;
    C_CfgKey* key = nullptr;  // not owned
};

// Used on the host's threads only, one call at a time.
class C_CfgAccActionSimpleShake final : public C_CfgAccAction {
public:
    C_CfgAccActionSimpleShake() : C_CfgAccAction(ACC_ACTION_SIMPLE_SHAKE, false, true, false) {}

    // On a shake, presses key and then the key of every condition holding the peak.
    void apply(const C_CfgAccSetting& setting, C_KeyPresser& presser, C_SampleTime& time);
    // Lets go of the shake's own key; condition keys are left to the view.
    void reset() override;

    ShakeDetector detector;
    C_CfgKey* key = nullptr;  // not owned; may be none
    std::vector<ShakeCondition> conditions;
};
