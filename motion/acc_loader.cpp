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

int32_t loadAccActionAxisRangeTrigger(const CXmlNodeWrapper& element, const C_LoadContext& context,
                                      C_CfgAccSetting& setting) {
    static const char* const kMethod = "C_Cfg::loadAccActionAxisRangeTrigger";
    auto action = std::make_unique<C_CfgAccActionAxisRangeTrigger>();
    CXmlNodeWrapper axis = element.child(u"Axis");
    if (axis.isNull()) return C_LoadContext::fail(kMethod, "No 'Axis'");
    action->axis = axisOf(axis.text());
    if (!action->axis) return C_LoadContext::fail(kMethod, "Un-Support 'Axis'");
    CXmlNodeWrapper addToAngle = element.child(u"AddToAngle");
    if (!addToAngle.isNull()) action->addToAngle = text::wtof(addToAngle.text());
    CXmlNodeWrapper trigger = element.child(u"KeyRangeTrigger");
    if (trigger.isNull()) return C_LoadContext::fail(kMethod, "Not 'KeyRangeTrigger'");
    action->rangeTrigger = context.findRangeTrigger(trigger.text());
    if (!action->rangeTrigger) return C_LoadContext::fail(kMethod, "Not-Found 'KeyRangeTrigger'");
    setting.action = std::move(action);
    return 0;
}

int32_t loadAccActionSimpleShake(const CXmlNodeWrapper& element, const C_LoadContext& context,
                                 C_CfgAccSetting& setting) {
    static const char* const kMethod = "C_Cfg::loadAccActionSimpleShake";
    auto action = std::make_unique<C_CfgAccActionSimpleShake>();
    ShakeDetector& detector = action->detector;
    CXmlNodeWrapper threshold = element.child(u"TriggerThreshold");
    if (threshold.isNull()) return C_LoadContext::fail(kMethod, "No 'TriggerThreshold'");
    detector.triggerThreshold = text::wtof(threshold.text());
    CXmlNodeWrapper between = element.child(u"TimeBetween2Action");
    if (between.isNull()) return C_LoadContext::fail(kMethod, "No 'TimeBetween2Action'");
    detector.timeBetweenActions = static_cast<uint32_t>(text::wtoi(between.text()));
    CXmlNodeWrapper detect = element.child(u"AdditionalDetectTime");
    if (detect.isNull()) return C_LoadContext::fail(kMethod, "No 'AdditionalDetectTime'");
    detector.additionalDetectTime = static_cast<uint32_t>(text::wtoi(detect.text()));
    CXmlNodeWrapper key = element.child(u"Key");
    if (!key.isNull()) {
        action->key = context.findKey(key.text());
        if (!action->key) return C_LoadContext::fail(kMethod, "Not-Found 'Key'");
    }
    CXmlNodeListWrapper conditions = element.children(u"Condition");
    for (int32_t i = 0; i < conditions.count(); ++i) {
        CXmlNodeWrapper c = conditions.item(i);
        ShakeCondition condition;
        const WString from = c.attribute(u"from");
        if (from.empty()) return C_LoadContext::fail(kMethod, "No 'from' in 'Condition'");
        condition.from = text::wtof(from);
        const WString to = c.attribute(u"to");
        if (to.empty()) return C_LoadContext::fail(kMethod, "No 'to' in 'Condition'");
        condition.to = text::wtof(to);
        const WString keyName = c.attribute(u"key");
        if (keyName.empty()) return C_LoadContext::fail(kMethod, "No 'key' in 'Condition'");
        condition.key = context.findKey(keyName);
        if (!condition.key) return C_LoadContext::fail(kMethod, "Not-Found 'key' in 'Condition'");
        action->conditions.push_back(condition);
    }
    setting.action = std::move(action);
    return 0;
}

int32_t loadAccSetting(const CXmlNodeWrapper& root, const C_LoadContext& context,
                       C_NameMap<C_CfgAccSetting>& settings) {
    static const char* const kMethod = "C_Cfg::loadAccSetting";
    CXmlNodeListWrapper elements = root.children(u"AccSetting");
    for (int32_t i = 0; i < elements.count(); ++i) {
        CXmlNodeWrapper element = elements.item(i);
        const WString name = element.attribute(u"name");
        if (name.empty()) return C_LoadContext::fail(kMethod, "No 'name'");
        const WString rate = element.attribute(u"rate");
        if (rate.empty()) return C_LoadContext::fail(kMethod, "No 'rate'");
        CXmlNodeWrapper lowPass = element.child(u"AccLowPassConst");
        if (lowPass.isNull()) return C_LoadContext::fail(kMethod, "No 'AccLowPassConst'");
        CXmlNodeWrapper highPass = element.child(u"AccHighPassConst");
        if (highPass.isNull()) return C_LoadContext::fail(kMethod, "No 'AccHighPassConst'");
        auto setting = std::make_unique<C_CfgAccSetting>(text::wtof(rate), text::wtof(lowPass.text()),
                                                         text::wtof(highPass.text()));
        setting->name = name;

        CXmlNodeListWrapper rotations = element.children(u"RotateAxis");
        for (int32_t r = 0; r < rotations.count(); ++r) {
            CXmlNodeWrapper rotation = rotations.item(r);
            const WString axis = rotation.attribute(u"axis");
            if (axis.empty()) return C_LoadContext::fail(kMethod, "No 'axis' in 'RotateAxis'");
            double* angle = nullptr;
            switch (axisOf(axis)) {
                case 'X': angle = &setting->rotateX; break;
                case 'Y': angle = &setting->rotateY; break;
                case 'Z': angle = &setting->rotateZ; break;
                default: return C_LoadContext::fail(kMethod, "Unknown 'axis' in 'RotateAxis'");
            }
            *angle = text::wtof(rotation.text());  // a later element for the axis overrides
        }

        CXmlNodeWrapper action = element.child(u"Action");
        if (action.isNull()) return C_LoadContext::fail(kMethod, "No 'Action'");
        const WString type = action.attribute(u"type");
        if (type.empty()) return C_LoadContext::fail(kMethod, "No 'type' in 'Action'");
        const C_Keyword* actionType = kAccActionTypes.find(type);
        if (!actionType) return C_LoadContext::fail(kMethod, "Un-Support 'type'");
        const int32_t result = actionType->value == ACC_ACTION_AXIS_RANGE_TRIGGER
                                   ? loadAccActionAxisRangeTrigger(action, context, *setting)
                                   : loadAccActionSimpleShake(action, context, *setting);
        if (result != 0) return -1;               // the action's loader has reported
        addByName(settings, std::move(setting));  // the first setting of a name stays in force
    }
    return 0;
}
