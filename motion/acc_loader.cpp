// The AccSetting section, with the Action element of each setting.
#include "motion/acc_loader.h"

#include "motion/acc_setting.h"
#include "motion/motion_keywords.h"
#include "xml/load_check.h"
#include "xml/xml_wrapper.h"

namespace {

// 'X', 'Y' or 'Z' for exactly that text, 0 (said to a check) otherwise.
char readAxis(const C_LoadContext& context, const CXmlNodeWrapper& element, const WString& text, const char* subject) {
    // The keyword's value is the axis letter itself, which is why it can be cast to char below and
    // why 0 is free to mean a refusal.
    const C_Keyword* axis = readKeyword(context, element, text, kAccAxes, subject, "an axis", kFileFails);
    return axis ? static_cast<char>(axis->value) : 0;
}

}  // namespace

const C_ElementSchema kRotateAxisElement{{u"axis"}, {}};
const C_ElementSchema kConditionElement{{u"from", u"to", u"key"}, {}};
// One schema serves both types of action, so it holds the children of either: the first three are
// read for an axis range trigger, the rest for a simple shake. Condition alone is read in a loop.
// A child added to one of the loaders below needs its entry here too.
const C_ElementSchema kAccActionElement{{u"type"},
                                        {{u"Axis"},
                                         {u"AddToAngle"},
                                         {u"KeyRangeTrigger"},
                                         {u"TriggerThreshold"},
                                         {u"TimeBetween2Action"},
                                         {u"AdditionalDetectTime"},
                                         {u"Key"},
                                         {u"Condition", &kConditionElement, true}}};
const C_ElementSchema kAccSettingElement{{u"name", u"rate"},
                                         {{u"AccLowPassConst"},
                                          {u"AccHighPassConst"},
                                          {u"RotateAxis", &kRotateAxisElement, true},
                                          {u"Action", &kAccActionElement}}};

// The loaders below stop at a setting's first refusal in the module's own
// load; a check reads on to the end of the setting, to find all it holds wrong.

int32_t loadAccActionAxisRangeTrigger(const CXmlNodeWrapper& element, const C_LoadContext& context,
                                      C_CfgAccSetting& setting) {
    static const char* const kMethod = "C_Cfg::loadAccActionAxisRangeTrigger";
    auto action = std::make_unique<C_CfgAccActionAxisRangeTrigger>();
    // Remembers a refusal across the steps below. Each step passes its outcome to next, which
    // tells whether to go on, so a refusal met early still counts at the end when a check has read
    // past it.
    C_ReadOn reads(context);
    CXmlNodeWrapper axis = requireChild(context, element, u"Axis", kMethod);
    bool axisRead = !axis.isNull();
    // The axis is stored and tested in one step. A refused text leaves 0 in the action, but such
    // an action is never attached, because the refusal makes the failed test below return.
    if (axisRead && (action->axis = readAxis(context, axis, axis.text(), "<Axis>")) == 0) {
        context.fail(axis, kMethod, "Un-Support 'Axis'");
        axisRead = false;
    }
    // A check reads on past the axis, so that the trigger named counts as fed.
    if (!reads.next(axisRead)) return -1;
    CXmlNodeWrapper addToAngle = element.child(u"AddToAngle");
    // An absent element leaves the offset at 0, so the angle reaches the trigger unchanged.
    if (!addToAngle.isNull()) action->addToAngle = readReal(context, addToAngle, addToAngle.text(), "<AddToAngle>");
    CXmlNodeWrapper trigger = requireChild(context, element, u"KeyRangeTrigger", kMethod, "Not 'KeyRangeTrigger'");
    if (trigger.isNull()) return -1;
    const WString triggerName = readName(context, trigger, {}, "KeyRangeTrigger name");
    // The trigger must be findable by now, as nothing fills the pointer in later. The action does
    // not own it, so it has to outlive the setting.
    action->rangeTrigger = context.findRangeTrigger(triggerName);
    if (!action->rangeTrigger) {
        reportUnresolved(context, trigger, "<KeyRangeTrigger>", triggerName, u"KeyRangeTrigger", "KeyRangeTrigger",
                         kFileFails);
        return context.fail(trigger, kMethod, "Not-Found 'KeyRangeTrigger'");
    }
    // Reached with a refusal only in a check, when the axis was refused but the trigger was found.
    if (reads.failed()) return -1;
    // Attached as the last step, so a setting never holds a half-read action. Until then its
    // action is null, and processSample returns at once for such a setting.
    setting.action = std::move(action);
    return 0;
}

int32_t loadAccActionSimpleShake(const CXmlNodeWrapper& element, const C_LoadContext& context,
                                 C_CfgAccSetting& setting) {
    static const char* const kMethod = "C_Cfg::loadAccActionSimpleShake";
    auto action = std::make_unique<C_CfgAccActionSimpleShake>();
    ShakeDetector& detector = action->detector;
    C_ReadOn reads(context);
    CXmlNodeWrapper threshold = requireChild(context, element, u"TriggerThreshold", kMethod);
    if (!reads.next(!threshold.isNull())) return -1;
    if (!threshold.isNull())
        detector.triggerThreshold = readReal(context, threshold, threshold.text(), "<TriggerThreshold>");
    // Both start at 0, so the casts below have a defined value even when a check reads on past a
    // refused element.
    int32_t between = 0, detect = 0;
    if (!reads.next(readRequiredInteger(context, element, u"TimeBetween2Action", kMethod, between))) return -1;
    detector.timeBetweenActions = static_cast<uint32_t>(between);
    if (!reads.next(readRequiredInteger(context, element, u"AdditionalDetectTime", kMethod, detect))) return -1;
    detector.additionalDetectTime = static_cast<uint32_t>(detect);
    CXmlNodeWrapper key = element.child(u"Key");
    // The shake's own key is optional: without the element it stays null and apply presses only
    // the keys of matching conditions. An element that is there but names no known key is refused.
    if (!key.isNull()) {
        const WString keyName = readName(context, key, {}, "key name");
        action->key = requireKey(context, key, keyName, "<Key>", kMethod, "Not-Found 'Key'");
        if (!reads.next(action->key != nullptr)) return -1;
    }
    CXmlNodeListWrapper conditions = element.children(u"Condition");
    for (int32_t i = 0; i < conditions.count(); ++i) {
        CXmlNodeWrapper c = conditions.item(i);
        // Each condition has its own record of refusals besides that of the whole action. One bad
        // condition is thus kept out of the list without keeping out the good ones that a check
        // reads after it.
        C_ReadOn conditionReads(context);
        ShakeCondition condition;
        const WString from = c.attribute(u"from");
        if (from.empty()) {
            reportMissingAttribute(context, c, u"from", kFileFails);
            if (!conditionReads.next(context.fail(c, kMethod, "No 'from' in 'Condition'") == 0)) return -1;
        } else {
            condition.from = readReal(context, c, from, "from");
        }
        const WString to = c.attribute(u"to");
        if (to.empty()) {
            reportMissingAttribute(context, c, u"to", kFileFails);
            if (!conditionReads.next(context.fail(c, kMethod, "No 'to' in 'Condition'") == 0)) return -1;
        } else {
            condition.to = readReal(context, c, to, "to");
        }
        const WString keyName = readName(context, c, u"key", "key name");
        if (keyName.empty()) {
            reportMissingAttribute(context, c, u"key", kFileFails);
            if (!conditionReads.next(context.fail(c, kMethod, "No 'key' in 'Condition'") == 0)) return -1;
        } else {
            // Looked up only for a name that is not empty, so a missing attribute is reported
            // once, as missing, and not again as an unknown key.
            condition.key =
                requireKey(context, c, keyName, "<Condition key=...>", kMethod, "Not-Found 'key' in 'Condition'");
            if (!conditionReads.next(condition.key != nullptr)) return -1;
        }
        // A check's refused condition: the action fails, its other conditions are read.
        if (!reads.next(!conditionReads.failed())) return -1;
        // Conditions are added in the order they are read, which is also the order in which apply
        // presses their keys.
        if (!conditionReads.failed()) action->conditions.push_back(condition);
    }
    // A single refused condition is enough to keep the whole action from being attached, even when
    // a check has read all the others.
    if (reads.failed()) return -1;
    setting.action = std::move(action);
    return 0;
}

namespace {

// Reads the numbers first, because the constructor works out the filter factors from them, then
// the rotations, and the action last. The setting is handed out as soon as it is built, so it may
// be there although the result is -1; it stays null when a refusal ends the reading before that.
int32_t loadOneAccSetting(const CXmlNodeWrapper& element, const C_LoadContext& context,
                          std::unique_ptr<C_CfgAccSetting>& setting) {
    static const char* const kMethod = "C_Cfg::loadAccSetting";
    C_ReadOn reads(context);
    WString name;
    if (!readRequiredName(context, element, kMethod, reads, name)) return -1;
    const WString rate = element.attribute(u"rate");
    if (rate.empty()) {
        reportMissingAttribute(context, element, u"rate", kFileFails);
        if (!reads.next(context.fail(element, kMethod, "No 'rate'") == 0)) return -1;
    }
    // The 0 for a missing rate is reached only when a check reads on; the module's own load has
    // returned by then.
    const double rateValue = rate.empty() ? 0 : readReal(context, element, rate, "rate");
    CXmlNodeWrapper lowPass = requireChild(context, element, u"AccLowPassConst", kMethod);
    if (!reads.next(!lowPass.isNull())) return -1;
    const double lowPassValue = lowPass.isNull() ? 0 : readReal(context, lowPass, lowPass.text(), "<AccLowPassConst>");
    CXmlNodeWrapper highPass = requireChild(context, element, u"AccHighPassConst", kMethod);
    if (!reads.next(!highPass.isNull())) return -1;
    // With a rate of 50 and both constants at 5, the constructor takes 0.02 s between samples and
    // a time of 0.2 s: the low-pass factor becomes 0.02 / 0.22, about 0.091, and the high-pass
    // factor 0.2 / 0.22, about 0.909.
    const double highPassValue =
        highPass.isNull() ? 0 : readReal(context, highPass, highPass.text(), "<AccHighPassConst>");
    // A check keeps a setting it refused, so that the views naming it are not refused for it too.
    setting = std::make_unique<C_CfgAccSetting>(rateValue, lowPassValue, highPassValue);
    setting->name = name;

    CXmlNodeListWrapper rotations = element.children(u"RotateAxis");
    for (int32_t r = 0; r < rotations.count(); ++r) {
        CXmlNodeWrapper rotation = rotations.item(r);
        const WString axis = rotation.attribute(u"axis");
        // Points at the rotation field to fill. Null stands for a refused axis, whether missing or
        // unknown, so both cases meet in the one test after the branches.
        double* angle = nullptr;
        if (axis.empty()) {
            reportMissingAttribute(context, rotation, u"axis", kFileFails);
            context.fail(rotation, kMethod, "No 'axis' in 'RotateAxis'");
        } else {
            switch (readAxis(context, rotation, axis, "axis")) {
                case 'X': angle = &setting->rotateX; break;
                case 'Y': angle = &setting->rotateY; break;
                case 'Z': angle = &setting->rotateZ; break;
                default: context.fail(rotation, kMethod, "Unknown 'axis' in 'RotateAxis'");
            }
        }
        if (!reads.next(angle != nullptr)) return -1;
        // Read even without a valid axis, so that a check also looks at the number of a refused
        // element.
        const double degrees = readReal(context, rotation, rotation.text(), "<RotateAxis>");
        if (angle) *angle = degrees;  // a later element for the axis overrides
    }

    CXmlNodeWrapper action = requireChild(context, element, u"Action", kMethod);
    if (action.isNull()) return -1;
    const WString type = action.attribute(u"type");
    if (type.empty()) {
        reportMissingAttribute(context, action, u"type", kFileFails);
        return context.fail(action, kMethod, "No 'type' in 'Action'");
    }
    // Anything that is not the axis range trigger is loaded as a simple shake below. A new entry
    // in kAccActionTypes therefore needs its own branch here, and a case in processSample.
    const C_Keyword* actionType =
        readKeyword(context, action, type, kAccActionTypes, "type", "an action type", kFileFails);
    if (!actionType) return context.fail(action, kMethod, "Un-Support 'type'");
    // The action's loader reports its own failure.
    const int32_t loaded = actionType->value == ACC_ACTION_AXIS_RANGE_TRIGGER
                               ? loadAccActionAxisRangeTrigger(action, context, *setting)
                               : loadAccActionSimpleShake(action, context, *setting);
    // The answer of next is not needed, since nothing is left to read; the call records the
    // action's outcome. The result then also covers earlier refusals: a check that found no rate
    // fails the setting although its action loaded well.
    reads.next(loaded == 0);
    return reads.result();
}

}  // namespace

int32_t loadAccSetting(const CXmlNodeWrapper& root, const C_LoadContext& context,
                       C_NameMap<C_CfgAccSetting>& settings) {
    CXmlNodeListWrapper elements = root.children(u"AccSetting");
    bool failed = false;
    for (int32_t i = 0; i < elements.count(); ++i) {
        // A fresh pointer for each element. It may still be null when it goes to keep, which gets
        // the result along with it.
        std::unique_ptr<C_CfgAccSetting> setting;
        const int32_t result = loadOneAccSetting(elements.item(i), context, setting);
        // The first setting of a name stays in force; the module's own load
        // keeps none it refused (which may have no numbers yet).
        if (!context.keep(elements.item(i), result, std::move(setting), settings, failed)) return -1;
    }
    // A check can run through every element, so a refusal on the way has to be carried to the end
    // in failed.
    return failed ? -1 : 0;
}
