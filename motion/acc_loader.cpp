// The AccSetting section, with the Action element of each setting.
#include "motion/acc_loader.h"

#include "xml/xml_wrapper.h"
#include "motion/acc_setting.h"
#include "motion/motion_keywords.h"

namespace {

// 'X', 'Y' or 'Z' for exactly that text, 0 otherwise.
char axisOf(const WString& text) {
    const C_Keyword* axis = kAccAxes.find(text);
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

int32_t loadAccActionAxisRangeTrigger(const CXmlNodeWrapper& element, const C_LoadContext& context,
                                      C_CfgAccSetting& setting) {
    static const char* const kMethod = "C_Cfg::loadAccActionAxisRangeTrigger";
    auto action = std::make_unique<C_CfgAccActionAxisRangeTrigger>();
    int32_t result = 0;
    CXmlNodeWrapper axis = element.child(u"Axis");
    if (axis.isNull())
        result = context.fail(element, kMethod, "No 'Axis'");
    else if ((action->axis = axisOf(axis.text())) == 0)
        result = context.fail(axis, kMethod, "Un-Support 'Axis'");
    // A check reads on past the axis, so that the trigger named counts as fed.
    if (result != 0 && !context.checkReport()) return -1;
    CXmlNodeWrapper addToAngle = element.child(u"AddToAngle");
    if (!addToAngle.isNull()) action->addToAngle = text::wtof(addToAngle.text());
    CXmlNodeWrapper trigger = element.child(u"KeyRangeTrigger");
    if (trigger.isNull()) return context.fail(element, kMethod, "Not 'KeyRangeTrigger'");
    action->rangeTrigger = context.findRangeTrigger(trigger.text());
    if (!action->rangeTrigger) return context.fail(trigger, kMethod, "Not-Found 'KeyRangeTrigger'");
    if (result != 0) return result;
    setting.action = std::move(action);
    return 0;
}

int32_t loadAccActionSimpleShake(const CXmlNodeWrapper& element, const C_LoadContext& context,
                                 C_CfgAccSetting& setting) {
    static const char* const kMethod = "C_Cfg::loadAccActionSimpleShake";
    auto action = std::make_unique<C_CfgAccActionSimpleShake>();
    ShakeDetector& detector = action->detector;
    CXmlNodeWrapper threshold = element.child(u"TriggerThreshold");
    if (threshold.isNull()) return context.fail(element, kMethod, "No 'TriggerThreshold'");
    detector.triggerThreshold = text::wtof(threshold.text());
    CXmlNodeWrapper between = element.child(u"TimeBetween2Action");
    if (between.isNull()) return context.fail(element, kMethod, "No 'TimeBetween2Action'");
    detector.timeBetweenActions = static_cast<uint32_t>(text::wtoi(between.text()));
    CXmlNodeWrapper detect = element.child(u"AdditionalDetectTime");
    if (detect.isNull()) return context.fail(element, kMethod, "No 'AdditionalDetectTime'");
    detector.additionalDetectTime = static_cast<uint32_t>(text::wtoi(detect.text()));
    CXmlNodeWrapper key = element.child(u"Key");
    if (!key.isNull()) {
        action->key = context.findKey(key.text());
        if (!action->key) return context.fail(key, kMethod, "Not-Found 'Key'");
    }
    CXmlNodeListWrapper conditions = element.children(u"Condition");
    for (int32_t i = 0; i < conditions.count(); ++i) {
        CXmlNodeWrapper c = conditions.item(i);
        ShakeCondition condition;
        const WString from = c.attribute(u"from");
        if (from.empty()) return context.fail(c, kMethod, "No 'from' in 'Condition'");
        condition.from = text::wtof(from);
        const WString to = c.attribute(u"to");
        if (to.empty()) return context.fail(c, kMethod, "No 'to' in 'Condition'");
        condition.to = text::wtof(to);
        const WString keyName = c.attribute(u"key");
        if (keyName.empty()) return context.fail(c, kMethod, "No 'key' in 'Condition'");
        condition.key = context.findKey(keyName);
        if (!condition.key) return context.fail(c, kMethod, "Not-Found 'key' in 'Condition'");
        action->conditions.push_back(condition);
    }
    setting.action = std::move(action);
    return 0;
}

namespace {

int32_t loadOneAccSetting(const CXmlNodeWrapper& element, const C_LoadContext& context,
                          std::unique_ptr<C_CfgAccSetting>& setting) {
    static const char* const kMethod = "C_Cfg::loadAccSetting";
    const WString name = element.attribute(u"name");
    if (name.empty()) return context.fail(element, kMethod, "No 'name'");
    const WString rate = element.attribute(u"rate");
    if (rate.empty()) return context.fail(element, kMethod, "No 'rate'");
    CXmlNodeWrapper lowPass = element.child(u"AccLowPassConst");
    if (lowPass.isNull()) return context.fail(element, kMethod, "No 'AccLowPassConst'");
    CXmlNodeWrapper highPass = element.child(u"AccHighPassConst");
    if (highPass.isNull()) return context.fail(element, kMethod, "No 'AccHighPassConst'");
    setting =
        std::make_unique<C_CfgAccSetting>(text::wtof(rate), text::wtof(lowPass.text()), text::wtof(highPass.text()));
    setting->name = name;

    CXmlNodeListWrapper rotations = element.children(u"RotateAxis");
    for (int32_t r = 0; r < rotations.count(); ++r) {
        CXmlNodeWrapper rotation = rotations.item(r);
        const WString axis = rotation.attribute(u"axis");
        if (axis.empty()) return context.fail(rotation, kMethod, "No 'axis' in 'RotateAxis'");
        double* angle = nullptr;
        switch (axisOf(axis)) {
            case 'X': angle = &setting->rotateX; break;
            case 'Y': angle = &setting->rotateY; break;
            case 'Z': angle = &setting->rotateZ; break;
            default: return context.fail(rotation, kMethod, "Unknown 'axis' in 'RotateAxis'");
        }
        *angle = text::wtof(rotation.text());  // a later element for the axis overrides
    }

    CXmlNodeWrapper action = element.child(u"Action");
    if (action.isNull()) return context.fail(element, kMethod, "No 'Action'");
    const WString type = action.attribute(u"type");
    if (type.empty()) return context.fail(action, kMethod, "No 'type' in 'Action'");
    const C_Keyword* actionType = kAccActionTypes.find(type);
    if (!actionType) return context.fail(action, kMethod, "Un-Support 'type'");
    // The action's loader reports its own failure.
    return actionType->value == ACC_ACTION_AXIS_RANGE_TRIGGER ? loadAccActionAxisRangeTrigger(action, context, *setting)
                                                              : loadAccActionSimpleShake(action, context, *setting);
}

}  // namespace

int32_t loadAccSetting(const CXmlNodeWrapper& root, const C_LoadContext& context,
                       C_NameMap<C_CfgAccSetting>& settings) {
    CXmlNodeListWrapper elements = root.children(u"AccSetting");
    bool failed = false;
    for (int32_t i = 0; i < elements.count(); ++i) {
        std::unique_ptr<C_CfgAccSetting> setting;
        const int32_t result = loadOneAccSetting(elements.item(i), context, setting);
        if (result != 0 && !setting) {
            // Refused before it had its numbers: nothing to keep.
            failed = true;
            if (!context.checkReport()) return -1;
            continue;
        }
        // The first setting of a name stays in force.
        if (!context.keep(elements.item(i), result, std::move(setting), settings, failed)) return -1;
    }
    return failed ? -1 : 0;
}
