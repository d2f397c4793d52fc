// The KeyTriggerObject and KeyTriggerSetting sections.
#include "keys/trigger_loader.h"

#include "xml/xml_wrapper.h"
#include "keys/key_keywords.h"
#include "keys/trigger_worker.h"

int32_t loadKeyTriggerObject(const CXmlNodeWrapper& root, C_NameMap<C_CfgKeyTriggerObject>& triggerObjects) {
    CXmlNodeListWrapper objects = root.children(u"KeyTriggerObject");
    for (int32_t i = 0; i < objects.count(); ++i) {
        auto object = std::make_unique<C_CfgKeyTriggerObject>();
        object->name = objects.item(i).attribute(u"name");
        object->worker = std::make_unique<C_TriggerWorker>();
        // A later object of a known name is discarded, its worker ended.
        addByName(triggerObjects, std::move(object));
    }
    return 0;
}

int32_t loadKeyTriggerSetting(const CXmlNodeWrapper& root, C_NameMap<C_CfgKeyTriggerSetting>& triggerSettings) {
    static const char* const kMethod = "C_Cfg::loadKeyTriggerSetting";
    CXmlNodeListWrapper settings = root.children(u"KeyTriggerSetting");
    for (int32_t i = 0; i < settings.count(); ++i) {
        CXmlNodeWrapper element = settings.item(i);
        auto setting = std::make_unique<C_CfgKeyTriggerSetting>();
        setting->name = element.attribute(u"name");
        CXmlNodeWrapper mode = element.child(u"Mode");
        if (mode.isNull()) {
            C_LoadContext::reportError(kMethod, "No 'Mode'");
            return -1;
        }
        const C_Keyword* modeKeyword = kTriggerModes.find(mode.text());
        if (!modeKeyword) {
            C_LoadContext::reportError(kMethod, "Un-Support 'mode'");
            return -1;
        }
        setting->mode = modeKeyword->value;
        const struct {
            const char16_t* element;
            int32_t* value;
        } kTimes[] = {{u"FirstTime", &setting->firstTime},
                      {u"RepeatTime", &setting->repeatTime},
                      {u"ClickTime", &setting->clickTime}};
        for (const auto& t : kTimes) {
            CXmlNodeWrapper node = element.child(t.element);
            if (!node.isNull()) *t.value = text::wtoi(node.text());
        }
        addByName(triggerSettings, std::move(setting));
    }
    return 0;
}
