// The KeyRangeTrigger section.
#include "motion/range_trigger_loader.h"

#include <algorithm>
#include <string>
#include <vector>

#include "xml/xml_wrapper.h"
#include "keys/cfg_key.h"
#include "motion/motion_keywords.h"
#include "motion/range_trigger.h"

namespace {

// The numbers of a Range text, low:high:onTime:offTime; runs of ':' count as
// one and fields after the fourth are ignored.
struct RangeText {
    int32_t a = 0, b = 0, onTime = 0, offTime = 0;
};

bool parseRange(const WString& text, RangeText& range) {
    std::vector<int32_t> fields;
    size_t i = 0;
    while (i < text.size() && fields.size() < 4) {
        while (i < text.size() && text[i] == u':') ++i;
        size_t end = text.find(u':', i);
        if (end == WString::npos) end = text.size();
        if (end > i) fields.push_back(text::wtoi(text.substr(i, end - i)));
        i = end;
    }
    if (fields.size() < 4) return false;
    range = {fields[0], fields[1], fields[2], fields[3]};
    return true;
}

// The key of a Symmetric trigger named by a child element.
const C_CfgKey* symmetricKey(const CXmlNodeWrapper& element, const C_LoadContext& context, const char16_t* name,
                             const char* missing, const char* notFound) {
    CXmlNodeWrapper child = element.child(name);
    if (child.isNull()) {
        context.fail(element, "C_Cfg::loadKeyRangeTrigger", missing);
        return nullptr;
    }
    const C_CfgKey* key = context.findKey(child.text());
    if (!key) context.fail(child, "C_Cfg::loadKeyRangeTrigger", notFound);
    return key;
}

std::string rangeLabel(int64_t a, int64_t b, const C_CfgKey& key) {
    return "range " + std::to_string(std::min(a, b)) + " to " + std::to_string(std::max(a, b)) + ", key " +
           text::toUtf8(key.name);
}

}  // namespace

const C_ElementSchema kRangeElement{{u"key"}, {}};
const C_ElementSchema kRangeSettingElement{{}, {{u"Range", &kRangeElement, true}}};
const C_ElementSchema kKeyRangeTriggerElement{
    {u"name", u"mode"},
    {{u"RepeatTime"}, {u"LoopCycle"}, {u"Key1"}, {u"Key2"}, {u"RangeSetting", &kRangeSettingElement}}};

int32_t loadKeyRangeTriggerNormal(const C_LoadContext& context, const CXmlNodeWrapper& range,
                                  C_CfgKeyRangeTrigger& trigger) {
    static const char* const kMethod = "C_Cfg::loadKeyRangeTriggerNormal";
    const WString keyName = range.attribute(u"key");
    if (keyName.empty()) return context.fail(range, kMethod, "No 'key'");
    const C_CfgKey* key = context.findKey(keyName);
    if (!key) return context.fail(range, kMethod, "Not-Found 'key'");
    const WString text = range.text();
    if (text.empty()) return context.fail(range, kMethod, "Invalid RangeSetting");
    RangeText r;
    if (!parseRange(text, r)) return context.failUnsaid(range, "Invalid RangeSetting");
    // A key without an action adds no range.
    trigger.worker->addRange(key->action.get(), r.onTime, r.offTime, r.a, r.b, rangeLabel(r.a, r.b, *key));
    return 0;
}

int32_t loadKeyRangeTriggerSymmetric(const C_LoadContext& context, const C_CfgKey& key1, const C_CfgKey& key2,
                                     const CXmlNodeWrapper& range, C_CfgKeyRangeTrigger& trigger) {
    static const char* const kMethod = "C_Cfg::loadKeyRangeTriggerSymmetric";
    const WString text = range.text();
    if (text.empty()) return context.fail(range, kMethod, "Invalid RangeSetting");
    RangeText r;
    if (!parseRange(text, r)) return context.failUnsaid(range, "Invalid RangeSetting");
    trigger.worker->addRange(key1.action.get(), r.onTime, r.offTime, r.a, r.b, rangeLabel(r.a, r.b, key1));
    // The mirrored range in 64 bits: a bound of INT32_MIN has no 32-bit negation.
    const int64_t a = -static_cast<int64_t>(r.a), b = -static_cast<int64_t>(r.b);
    trigger.worker->addRange(key2.action.get(), r.onTime, r.offTime, static_cast<double>(a), static_cast<double>(b),
                             rangeLabel(a, b, key2));
    return 0;
}

namespace {

int32_t loadOneRangeTrigger(const CXmlNodeWrapper& element, const C_LoadContext& context,
                            C_CfgKeyRangeTrigger& trigger) {
    static const char* const kMethod = "C_Cfg::loadKeyRangeTrigger";
    trigger.name = element.attribute(u"name");
    if (trigger.name.empty()) return context.fail(element, kMethod, "No 'name'");
    const WString mode = element.attribute(u"mode");
    if (mode.empty()) return context.fail(element, kMethod, "No 'mode'");
    CXmlNodeWrapper repeatTime = element.child(u"RepeatTime");
    if (!repeatTime.isNull()) trigger.repeatTime = text::wtoi(repeatTime.text());
    CXmlNodeWrapper loopCycle = element.child(u"LoopCycle");
    if (!loopCycle.isNull()) trigger.loopCycle = text::wtoi(loopCycle.text());

    const C_CfgKey* key1 = nullptr;
    const C_CfgKey* key2 = nullptr;
    // The mode is judged only here, after the repeat and cycle times.
    const C_Keyword* modeKeyword = kRangeTriggerModes.find(mode);
    const bool symmetric = modeKeyword && modeKeyword->value == RANGE_TRIGGER_SYMMETRIC;
    if (symmetric) {
        key1 = symmetricKey(element, context, u"Key1", "No 'Key1'", "Not-Found 'Key1'");
        if (!key1) return -1;
        key2 = symmetricKey(element, context, u"Key2", "No 'Key2'", "Not-Found 'Key2'");
        if (!key2) return -1;
    } else if (!modeKeyword) {
        return context.fail(element, kMethod, "Un-Support 'mode'");
    }

    CXmlNodeWrapper setting = element.child(u"RangeSetting");
    if (setting.isNull()) return context.fail(element, kMethod, "No 'RangeSetting'");
    trigger.worker = std::make_unique<C_RangeTriggerWorker>(trigger.repeatTime, trigger.loopCycle);
    trigger.worker->describeAs(text::toUtf8(trigger.name));
    CXmlNodeListWrapper ranges = setting.children(u"Range");
    if (ranges.count() == 0) return context.fail(setting, kMethod, "No 'Range'");
    int32_t result = 0;
    for (int32_t r = 0; r < ranges.count(); ++r) {
        if ((symmetric ? loadKeyRangeTriggerSymmetric(context, *key1, *key2, ranges.item(r), trigger)
                       : loadKeyRangeTriggerNormal(context, ranges.item(r), trigger)) == 0)
            continue;
        result = -1;
        if (!context.checkReport()) break;
    }
    return result;
}

}  // namespace

int32_t loadKeyRangeTrigger(const CXmlNodeWrapper& root, const C_LoadContext& context,
                            C_NameMap<C_CfgKeyRangeTrigger>& triggers) {
    CXmlNodeListWrapper elements = root.children(u"KeyRangeTrigger");
    bool failed = false;
    for (int32_t i = 0; i < elements.count(); ++i) {
        auto trigger = std::make_unique<C_CfgKeyRangeTrigger>();
        const int32_t result = loadOneRangeTrigger(elements.item(i), context, *trigger);
        // A later trigger of a known name is discarded, its worker ended.
        if (!context.keep(elements.item(i), result, std::move(trigger), triggers, failed)) return -1;
    }
    return failed ? -1 : 0;
}
