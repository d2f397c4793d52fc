// The KeyRangeTrigger section.
#include "motion/range_trigger_loader.h"

#include <algorithm>
#include <string>
#include <vector>

#include "keys/cfg_key.h"
#include "motion/motion_keywords.h"
#include "motion/range_trigger.h"
#include "xml/load_check.h"
#include "xml/xml_wrapper.h"

namespace {

// The numbers of a Range text, low:high:onTime:offTime.
struct RangeText {
    // a and b may come in either order, since addRange sorts them. The times are in ms: an onTime
    // of 0 makes a dead zone that presses nothing, an offTime of 0 keeps the key pressed until the
    // value leaves the range.
    int32_t a = 0, b = 0, onTime = 0, offTime = 0;
};

// Runs of ':' count as one and fields after the fourth are ignored; false,
// and nothing read, when there are fewer than four.
bool parseRange(const C_LoadContext& context, const CXmlNodeWrapper& range, const WString& text, RangeText& out) {
    // Each field is the half-open slice [begin, end) of the text; only the first fields entries
    // are set, so they are read after the count has reached four.
    size_t begin[4], end[4];
    size_t fields = 0, i = 0;
    // "10::30:200:50" gives 10, 30, 200 and 50, as both colons are skipped before the second
    // field. "10:30:200" runs out of text with fields at 3 and is refused below.
    while (i < text.size() && fields < 4) {
        while (i < text.size() && text[i] == u':') ++i;
        size_t stop = text.find(u':', i);
        if (stop == WString::npos) stop = text.size();
        // stop equals i only when nothing but colons was left, so a trailing ':' adds no empty
        // field.
        if (stop > i) {
            begin[fields] = i;
            end[fields++] = stop;
        }
        i = stop;
    }
    if (fields < 4) {
        reportProblem(
            context, range,
            "<Range> \"" + text::toUtf8(text) + "\" needs four numbers, low:high:onTime:offTime" + kFileFails);
        return false;
    }
    static const char* const kFields[] = {"<Range> low", "<Range> high", "<Range> onTime", "<Range> offTime"};
    // Past the field count nothing here refuses the text: the values are taken as readInteger
    // gives them.
    int32_t values[4];
    for (size_t f = 0; f < 4; ++f)
        values[f] = readInteger(context, range, text.substr(begin[f], end[f] - begin[f]), kFields[f]);
    out = {values[0], values[1], values[2], values[3]};
    return true;
}

// A Range's text; its refusal is the module's own line when it is empty and
// the level above's when it is short.
int32_t readRange(const C_LoadContext& context, const CXmlNodeWrapper& range, const char* method, RangeText& out) {
    const WString text = range.text();
    if (text.empty()) {
        reportProblem(context, range, std::string("<Range> is empty: Invalid RangeSetting") + kFileFails);
        return context.fail(range, method, "Invalid RangeSetting");
    }
    if (!parseRange(context, range, text, out)) return context.failUnsaid(range, "Invalid RangeSetting");
    return 0;
}

// The key a child element of a Symmetric trigger names.
struct SymmetricKey {
    // The element to look for; the other two are wordings handed to requireKey.
    const char16_t* element;
    const char* subject;
    const char* notFound;
};
const SymmetricKey kKey1{u"Key1", "<Key1>", "Not-Found 'Key1'"};
const SymmetricKey kKey2{u"Key2", "<Key2>", "Not-Found 'Key2'"};

// Null both when the element is absent and when its key is not found, so the caller has one test
// for either refusal.
const C_CfgKey* symmetricKey(const CXmlNodeWrapper& element, const C_LoadContext& context, const SymmetricKey& which) {
    static const char* const kMethod = "C_Cfg::loadKeyRangeTrigger";
    CXmlNodeWrapper child = requireChild(context, element, which.element, kMethod);
    if (child.isNull()) return nullptr;
    const WString name = readName(context, child, {}, "key name");
    return requireKey(context, child, name, which.subject, kMethod, which.notFound);
}

// Orders the bounds as addRange does, so the label agrees with the stored low and high: the
// mirrored pair -10, -30 reads "range -30 to -10". It takes 64-bit bounds because a mirrored one
// may not fit in 32.
std::string rangeLabel(int64_t a, int64_t b, const C_CfgKey& key) {
    return "range " + std::to_string(std::min(a, b)) + " to " + std::to_string(std::max(a, b)) + ", key " +
           text::toUtf8(key.name);
}

}  // namespace

// The schemas go from the innermost outwards, since each parent points to its child's. They do not
// depend on the mode: key is allowed on a Range of a Symmetric trigger too, where nothing here
// reads it, and Key1 and Key2 on a Normal one.
const C_ElementSchema kRangeElement{{u"key"}, {}};
const C_ElementSchema kRangeSettingElement{{}, {{u"Range", &kRangeElement, true}}};
const C_ElementSchema kKeyRangeTriggerElement{
    {u"name", u"mode"},
    {{u"RepeatTime"}, {u"LoopCycle"}, {u"Key1"}, {u"Key2"}, {u"RangeSetting", &kRangeSettingElement}}};

int32_t loadKeyRangeTriggerNormal(const C_LoadContext& context, const CXmlNodeWrapper& range,
                                  C_CfgKeyRangeTrigger& trigger) {
    // The key is judged before the text, so a load that refuses the key never reads the numbers.
    static const char* const kMethod = "C_Cfg::loadKeyRangeTriggerNormal";
    C_ReadOn reads(context);  // a check reads the text past a refused key
    const WString keyName = readName(context, range, u"key", "key name");
    const C_CfgKey* key = nullptr;
    if (keyName.empty()) {
        reportMissingAttribute(context, range, u"key", kFileFails);
        if (!reads.next(context.fail(range, kMethod, "No 'key'") == 0)) return -1;
    } else {
        key = requireKey(context, range, keyName, "<Range key=...>", kMethod, "Not-Found 'key'");
        if (!reads.next(key != nullptr)) return -1;
    }
    RangeText r;
    // The test of reads.failed() also guards the lines below: after a refused key that a check
    // read past, key is still null here and must not be dereferenced.
    if (readRange(context, range, kMethod, r) != 0 || reads.failed()) return -1;
    // A key without an action adds no range.
    trigger.worker->addRange(key->action.get(), r.onTime, r.offTime, r.a, r.b, rangeLabel(r.a, r.b, *key));
    return 0;
}

// "10:30:200:50" gives key1 the range 10 to 30 and key2 the range -30 to -10, both with 200 ms on
// and 50 ms off.
int32_t loadKeyRangeTriggerSymmetric(const C_LoadContext& context, const C_CfgKey* key1, const C_CfgKey* key2,
                                     const CXmlNodeWrapper& range, C_CfgKeyRangeTrigger& trigger) {
    static const char* const kMethod = "C_Cfg::loadKeyRangeTriggerSymmetric";
    RangeText r;
    // The text is read before the keys are tested, so that a check still reports a bad text when a
    // key was refused.
    if (readRange(context, range, kMethod, r) != 0) return -1;
    if (!key1 || !key2) return -1;  // a check's, of a trigger whose keys were refused
    // key1's range goes in first, and setValue takes the first range that holds the value. Where
    // the two overlap key1 wins: with "0:30:200:50" a value of 0 lies in both and plays key1.
    trigger.worker->addRange(key1->action.get(), r.onTime, r.offTime, r.a, r.b, rangeLabel(r.a, r.b, *key1));
    // The mirrored range in 64 bits: a bound of INT32_MIN has no 32-bit negation.
    const int64_t a = -static_cast<int64_t>(r.a), b = -static_cast<int64_t>(r.b);
    // Negating turns the order of the bounds round, which addRange puts right. The conversion is
    // exact, as a double holds every 32-bit integer and its negation.
    trigger.worker->addRange(key2->action.get(), r.onTime, r.offTime, static_cast<double>(a), static_cast<double>(b),
                             rangeLabel(a, b, *key2));
    return 0;
}

namespace {

// The module's load stops at a trigger's first refusal; a check reads on to
// the end of the trigger, as if a mode it refused were Normal.
int32_t loadOneRangeTrigger(const CXmlNodeWrapper& element, const C_LoadContext& context,
                            C_CfgKeyRangeTrigger& trigger) {
    static const char* const kMethod = "C_Cfg::loadKeyRangeTrigger";
    C_ReadOn reads(context);
    if (!readRequiredName(context, element, kMethod, reads, trigger.name)) return -1;
    // An absent element keeps the record's default, 40 ms between repeated presses and 10 ms per
    // loop cycle. Both must be read before the worker is made, because it copies them into
    // constants.
    CXmlNodeWrapper repeatTime = element.child(u"RepeatTime");
    if (!repeatTime.isNull()) trigger.repeatTime = readInteger(context, repeatTime, repeatTime.text(), "<RepeatTime>");
    CXmlNodeWrapper loopCycle = element.child(u"LoopCycle");
    if (!loopCycle.isNull()) trigger.loopCycle = readInteger(context, loopCycle, loopCycle.text(), "<LoopCycle>");

    // The mode is judged only here, after the repeat and cycle times.
    const WString mode = element.attribute(u"mode");
    const C_Keyword* modeKeyword = nullptr;
    if (mode.empty()) {
        reportMissingAttribute(context, element, u"mode", kFileFails);
        if (!reads.next(context.fail(element, kMethod, "No 'mode'") == 0)) return -1;
    } else if (!(modeKeyword = readKeyword(context, element, mode, kRangeTriggerModes, "mode", "a range trigger mode",
                                           kFileFails))) {
        if (!reads.next(context.fail(element, kMethod, "Un-Support 'mode'") == 0)) return -1;
    }
    // A missing or refused mode that a check read past leaves modeKeyword null, so Key1 and Key2
    // are not asked for and each Range must name its own key.
    const bool symmetric = modeKeyword && modeKeyword->value == RANGE_TRIGGER_SYMMETRIC;
    const C_CfgKey* key1 = nullptr;
    const C_CfgKey* key2 = nullptr;
    if (symmetric) {
        // The keys are looked up once and shared by all the ranges; addRange clones the action, so
        // each range still has its own.
        key1 = symmetricKey(element, context, kKey1);
        if (!reads.next(key1 != nullptr)) return -1;
        key2 = symmetricKey(element, context, kKey2);
        if (!reads.next(key2 != nullptr)) return -1;
    }

    CXmlNodeWrapper setting = requireChild(context, element, u"RangeSetting", kMethod);
    // Without the setting there are no ranges to read, so a check ends here as well.
    if (setting.isNull()) return -1;
    // This starts the worker's thread before any range exists. It stays idle, because current_ is
    // null until setValue finds a range, and its passes do not touch entries_; the ranges can be
    // added without a lock as long as no value arrives during loading.
    trigger.worker = std::make_unique<C_RangeTriggerWorker>(trigger.repeatTime, trigger.loopCycle);
    trigger.worker->describeAs(text::toUtf8(trigger.name));
    CXmlNodeListWrapper ranges = setting.children(u"Range");
    if (ranges.count() == 0) {
        reportProblem(context, setting, std::string("<RangeSetting> holds no <Range>") + kFileFails);
        return context.fail(setting, kMethod, "No 'Range'");
    }
    // File order matters: both bounds are inside a range and the first match wins, so after
    // "0:30:..." and "30:60:..." a value of 30 plays the first.
    for (int32_t r = 0; r < ranges.count(); ++r) {
        const int32_t loaded = symmetric ? loadKeyRangeTriggerSymmetric(context, key1, key2, ranges.item(r), trigger)
                                         : loadKeyRangeTriggerNormal(context, ranges.item(r), trigger);
        // Leaves the loop rather than the function, so that reads gives the answer for a complete
        // pass and a broken one alike.
        if (!reads.next(loaded == 0)) break;
    }
    return reads.result();
}

}  // namespace

int32_t loadKeyRangeTrigger(const CXmlNodeWrapper& root, const C_LoadContext& context,
                            C_NameMap<C_CfgKeyRangeTrigger>& triggers) {
    CXmlNodeListWrapper elements = root.children(u"KeyRangeTrigger");
    // Set through keep when a trigger fails but reading goes on, so that good triggers after it
    // cannot turn the answer back to 0.
    bool failed = false;
    for (int32_t i = 0; i < elements.count(); ++i) {
        // Built outside the map and moved into keep whatever the result; a trigger that is dropped
        // takes its worker with it, whose destructor stops the thread.
        auto trigger = std::make_unique<C_CfgKeyRangeTrigger>();
        const int32_t result = loadOneRangeTrigger(elements.item(i), context, *trigger);
        // A later trigger of a known name is discarded, its worker ended.
        if (!context.keep(elements.item(i), result, std::move(trigger), triggers, failed)) return -1;
    }
    return failed ? -1 : 0;
}
