// The AccSetting section, with the Action element of each setting.
#include "motion/acc_loader.h"

#include "motion/acc_setting.h"
#include "motion/motion_keywords.h"
#include "xml/load_check.h"
#include "xml/xml_wrapper.h"

namespace {

// 'X', 'Y' or 'Z' for exactly that text, 0 (said to a check) otherwise.
char readAxis(const C_LoadContext& context, const CXmlNodeWrapper& element, const WString& text, const char* subject) {
    const C_Keyword* axis = readKeyword(context, element, text, kAccAxes, subject, "an axis", kFileFails);
    return axis ? static_cast<char>(axis->value) : 0;
}

}  // namespace

const C_ElementSchema kRotateAxisElement{{u"axis"}, {}};
const C_ElementSchema kConditionElement{{u"from", u"to", u"key"}, {}};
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
    int32_t result = 0;
    CXmlNodeWrapper axis = requireChild(context, element, u"Axis", kMethod, "No 'Axis'", result);
    if (!axis.isNull() && (action->axis = readAxis(context, axis, axis.text(), "<Axis>")) == 0)
        result = context.fail(axis, kMethod, "Un-Support 'Axis'");
    // A check reads on past the axis, so that the trigger named counts as fed.
    if (result != 0 && !context.checkReport()) return -1;
    CXmlNodeWrapper addToAngle = element.child(u"AddToAngle");
    if (!addToAngle.isNull()) action->addToAngle = readReal(context, addToAngle, addToAngle.text(), "<AddToAngle>");
    CXmlNodeWrapper trigger =
        requireChild(context, element, u"KeyRangeTrigger", kMethod, "Not 'KeyRangeTrigger'", result);
    if (trigger.isNull()) return -1;
    const WString triggerName = readName(context, trigger, {}, "KeyRangeTrigger name");
    action->rangeTrigger = context.findRangeTrigger(triggerName);
    if (!action->rangeTrigger) {
        reportUnresolved(context, trigger, "<KeyRangeTrigger>", triggerName, u"KeyRangeTrigger", "KeyRangeTrigger",
                         kFileFails);
        return context.fail(trigger, kMethod, "Not-Found 'KeyRangeTrigger'");
    }
    if (result != 0) return result;
    setting.action = std::move(action);
    return 0;
}

int32_t loadAccActionSimpleShake(const CXmlNodeWrapper& element, const C_LoadContext& context,
                                 C_CfgAccSetting& setting) {
    static const char* const kMethod = "C_Cfg::loadAccActionSimpleShake";
    const bool readsOn = context.checkReport() != nullptr;
    auto action = std::make_unique<C_CfgAccActionSimpleShake>();
    ShakeDetector& detector = action->detector;
    int32_t result = 0;
    CXmlNodeWrapper threshold =
        requireChild(context, element, u"TriggerThreshold", kMethod, "No 'TriggerThreshold'", result);
    if (result != 0 && !readsOn) return result;
    if (!threshold.isNull())
        detector.triggerThreshold = readReal(context, threshold, threshold.text(), "<TriggerThreshold>");
    CXmlNodeWrapper between =
        requireChild(context, element, u"TimeBetween2Action", kMethod, "No 'TimeBetween2Action'", result);
    if (result != 0 && !readsOn) return result;
    if (!between.isNull())
        detector.timeBetweenActions =
            static_cast<uint32_t>(readInteger(context, between, between.text(), "<TimeBetween2Action>"));
    CXmlNodeWrapper detect =
        requireChild(context, element, u"AdditionalDetectTime", kMethod, "No 'AdditionalDetectTime'", result);
    if (result != 0 && !readsOn) return result;
    if (!detect.isNull())
        detector.additionalDetectTime =
            static_cast<uint32_t>(readInteger(context, detect, detect.text(), "<AdditionalDetectTime>"));
    CXmlNodeWrapper key = element.child(u"Key");
    if (!key.isNull()) {
        const WString keyName = readName(context, key, {}, "key name");
        action->key = requireKey(context, key, keyName, "<Key>", kMethod, "Not-Found 'Key'", result);
        if (result != 0 && !readsOn) return result;
    }
    CXmlNodeListWrapper conditions = element.children(u"Condition");
    for (int32_t i = 0; i < conditions.count(); ++i) {
        CXmlNodeWrapper c = conditions.item(i);
        int32_t refused = 0;  // this condition's
        ShakeCondition condition;
        const WString from = c.attribute(u"from");
        if (from.empty()) {
            reportMissingAttribute(context, c, u"from", kFileFails);
            refused = context.fail(c, kMethod, "No 'from' in 'Condition'");
            if (!readsOn) return refused;
        } else {
            condition.from = readReal(context, c, from, "from");
        }
        const WString to = c.attribute(u"to");
        if (to.empty()) {
            reportMissingAttribute(context, c, u"to", kFileFails);
            refused = context.fail(c, kMethod, "No 'to' in 'Condition'");
            if (!readsOn) return refused;
        } else {
            condition.to = readReal(context, c, to, "to");
        }
        const WString keyName = readName(context, c, u"key", "key name");
        if (keyName.empty()) {
            reportMissingAttribute(context, c, u"key", kFileFails);
            refused = context.fail(c, kMethod, "No 'key' in 'Condition'");
            if (!readsOn) return refused;
        } else {
            condition.key = requireKey(context, c, keyName, "<Condition key=...>", kMethod,
                                       "Not-Found 'key' in 'Condition'", refused);
            if (refused != 0 && !readsOn) return refused;
        }
        if (refused != 0) {
            result = refused;
            continue;
        }
        action->conditions.push_back(condition);
    }
    if (result != 0) return result;
    setting.action = std::move(action);
    return 0;
}

namespace {

int32_t loadOneAccSetting(const CXmlNodeWrapper& element, const C_LoadContext& context,
                          std::unique_ptr<C_CfgAccSetting>& setting) {
    static const char* const kMethod = "C_Cfg::loadAccSetting";
    const bool readsOn = context.checkReport() != nullptr;
    int32_t result = 0;
    const WString name = readName(context, element, u"name", "name");
    if (name.empty()) {
        reportMissingAttribute(context, element, u"name", kFileFails);
        result = context.fail(element, kMethod, "No 'name'");
        if (!readsOn) return result;
    }
    const WString rate = element.attribute(u"rate");
    if (rate.empty()) {
        reportMissingAttribute(context, element, u"rate", kFileFails);
        result = context.fail(element, kMethod, "No 'rate'");
        if (!readsOn) return result;
    }
    const double rateValue = rate.empty() ? 0 : readReal(context, element, rate, "rate");
    CXmlNodeWrapper lowPass =
        requireChild(context, element, u"AccLowPassConst", kMethod, "No 'AccLowPassConst'", result);
    if (result != 0 && !readsOn) return result;
    const double lowPassValue = lowPass.isNull() ? 0 : readReal(context, lowPass, lowPass.text(), "<AccLowPassConst>");
    CXmlNodeWrapper highPass =
        requireChild(context, element, u"AccHighPassConst", kMethod, "No 'AccHighPassConst'", result);
    if (result != 0 && !readsOn) return result;
    const double highPassValue =
        highPass.isNull() ? 0 : readReal(context, highPass, highPass.text(), "<AccHighPassConst>");
    // A check keeps a setting it refused, so that the views naming it are not refused for it too.
    setting = std::make_unique<C_CfgAccSetting>(rateValue, lowPassValue, highPassValue);
    setting->name = name;

    CXmlNodeListWrapper rotations = element.children(u"RotateAxis");
    for (int32_t r = 0; r < rotations.count(); ++r) {
        CXmlNodeWrapper rotation = rotations.item(r);
        const WString axis = rotation.attribute(u"axis");
        double* angle = nullptr;
        if (axis.empty()) {
            reportMissingAttribute(context, rotation, u"axis", kFileFails);
            result = context.fail(rotation, kMethod, "No 'axis' in 'RotateAxis'");
        } else {
            switch (readAxis(context, rotation, axis, "axis")) {
                case 'X': angle = &setting->rotateX; break;
                case 'Y': angle = &setting->rotateY; break;
                case 'Z': angle = &setting->rotateZ; break;
                default: result = context.fail(rotation, kMethod, "Unknown 'axis' in 'RotateAxis'");
            }
        }
        if (result != 0 && !readsOn) return result;
        const double degrees = readReal(context, rotation, rotation.text(), "<RotateAxis>");
        if (angle) *angle = degrees;  // a later element for the axis overrides
    }

    CXmlNodeWrapper action = requireChild(context, element, u"Action", kMethod, "No 'Action'", result);
    if (action.isNull()) return -1;
    const WString type = action.attribute(u"type");
    if (type.empty()) {
        reportMissingAttribute(context, action, u"type", kFileFails);
        return context.fail(action, kMethod, "No 'type' in 'Action'");
    }
    const C_Keyword* actionType =
        readKeyword(context, action, type, kAccActionTypes, "type", "an action type", kFileFails);
    if (!actionType) return context.fail(action, kMethod, "Un-Support 'type'");
    // The action's loader reports its own failure.
    const int32_t loaded = actionType->value == ACC_ACTION_AXIS_RANGE_TRIGGER
                               ? loadAccActionAxisRangeTrigger(action, context, *setting)
                               : loadAccActionSimpleShake(action, context, *setting);
    return result != 0 ? result : loaded;
}

}  // namespace

int32_t loadAccSetting(const CXmlNodeWrapper& root, const C_LoadContext& context,
                       C_NameMap<C_CfgAccSetting>& settings) {
    CXmlNodeListWrapper elements = root.children(u"AccSetting");
    bool failed = false;
    for (int32_t i = 0; i < elements.count(); ++i) {
        std::unique_ptr<C_CfgAccSetting> setting;
        const int32_t result = loadOneAccSetting(elements.item(i), context, setting);
        // The first setting of a name stays in force; the module's own load
        // keeps none it refused (which may have no numbers yet).
        if (!context.keep(elements.item(i), result, std::move(setting), settings, failed)) return -1;
    }
    return failed ? -1 : 0;
}
