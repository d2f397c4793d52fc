// The KeyTriggerObject and KeyTriggerSetting sections.
#include "keys/trigger_loader.h"

#include "xml/load_check.h"
#include "xml/xml_wrapper.h"
#include "keys/key_keywords.h"
#include "keys/trigger_worker.h"

const C_ElementSchema kKeyTriggerObjectElement{{u"name"}, {}};

// The children a setting's loader reads, in this order.
enum TriggerSettingChild { MODE, FIRST_TIME, REPEAT_TIME, CLICK_TIME, TRIGGER_SETTING_CHILDREN };
// A record without a name is kept under the empty name.
const char* const kEmptyName = ": it gets the empty name";
// The order must match TriggerSettingChild: the loader picks each child out of its array by that
// enum, so a name moved here alone would put, say, the RepeatTime node where FirstTime is read.
const C_ElementSchema kKeyTriggerSettingElement{{u"name"},
                                                {{u"Mode"}, {u"FirstTime"}, {u"RepeatTime"}, {u"ClickTime"}}};

int32_t loadKeyTriggerObject(const CXmlNodeWrapper& root, const C_LoadContext& context,
                             C_NameMap<C_CfgKeyTriggerObject>& triggerObjects) {
    CXmlNodeListWrapper objects = root.children(u"KeyTriggerObject");
    bool failed = false;
    for (int32_t i = 0; i < objects.count(); ++i) {
        auto object = std::make_unique<C_CfgKeyTriggerObject>();
        object->name = readName(context, objects.item(i), u"name", "name");
        if (object->name.empty()) reportMissingAttribute(context, objects.item(i), u"name", kEmptyName);
        // The constructor's default argument starts the worker's thread right here, before it is
        // known whether the object will be kept.
        object->worker = std::make_unique<C_TriggerWorker>();
        // A later object of a known name is discarded, its worker ended.
        context.keep(objects.item(i), 0, std::move(object), triggerObjects, failed);
    }
    // The flag handed to keep is not consulted, as this section has no failing result.
    return 0;
}

namespace {

// Fills one setting from its element and returns 0, or the result of context.fail when Mode is
// missing or unknown. The name is read first, so it is already set when a bad Mode ends the load
// early.
int32_t loadSetting(const CXmlNodeWrapper& element, const C_LoadContext& context, C_CfgKeyTriggerSetting& setting) {
    static const char* const kMethod = "C_Cfg::loadKeyTriggerSetting";
    // A child the element lacks shows as a null node, so each one is tested with isNull before its
    // text is read.
    CXmlNodeWrapper children[TRIGGER_SETTING_CHILDREN];
    firstChildren(element, kKeyTriggerSettingElement, children);
    setting.name = readName(context, element, u"name", "name");
    if (setting.name.empty()) reportMissingAttribute(context, element, u"name", kEmptyName);
    int32_t result = 0;
    const CXmlNodeWrapper& mode = children[MODE];
    if (mode.isNull()) {
        reportMissingChild(context, element, u"Mode", kFileFails);
        result = context.fail(element, kMethod, "No 'Mode'");
    } else if (const C_Keyword* modeKeyword = readKeyword(context, mode, mode.text(), kTriggerModes, "<Mode>",
                                                          "a trigger mode", kFileFails)) {
        setting.mode = modeKeyword->value;
    } else {
        result = context.fail(mode, kMethod, "Un-Support 'mode'");
    }
    if (result != 0 && !context.checkReport()) return result;  // a check reads the times too
    // Built anew on each call, not static, because its pointers lead into the setting being
    // filled.
    const struct {
        TriggerSettingChild child;
        int32_t* value;
        const char* subject;
    } kTimes[] = {{FIRST_TIME, &setting.firstTime, "<FirstTime>"},
                  {REPEAT_TIME, &setting.repeatTime, "<RepeatTime>"},
                  {CLICK_TIME, &setting.clickTime, "<ClickTime>"}};
    // An absent time is no error: the setting keeps the value it was constructed with.
    for (const auto& t : kTimes)
        if (!children[t.child].isNull())
            *t.value = readInteger(context, children[t.child], children[t.child].text(), t.subject);
    // Still the Mode failure, if there was one, even when a check went on to read the times.
    return result;
}

}  // namespace

int32_t loadKeyTriggerSetting(const CXmlNodeWrapper& root, const C_LoadContext& context,
                              C_NameMap<C_CfgKeyTriggerSetting>& triggerSettings) {
    CXmlNodeListWrapper settings = root.children(u"KeyTriggerSetting");
    bool failed = false;
    for (int32_t i = 0; i < settings.count(); ++i) {
        auto setting = std::make_unique<C_CfgKeyTriggerSetting>();
        const int32_t result = loadSetting(settings.item(i), context, *setting);
        // The setting is handed over even when its result is a failure; keep decides whether the
        // loop goes on. When it answers false, the section ends here and later settings are not
        // read.
        if (!context.keep(settings.item(i), result, std::move(setting), triggerSettings, failed)) return -1;
    }
    // Reached once every element was read; a failure that did not stop the loop still makes the
    // whole section return -1.
    return failed ? -1 : 0;
}
