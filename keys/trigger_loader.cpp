// The KeyTriggerObject and KeyTriggerSetting sections.
#include "config/cfg.h"
#include "config/xml_wrapper.h"
#include "keys/trigger_worker.h"

int32_t C_Cfg::loadKeyTriggerObject(const CXmlNodeWrapper& root) {
    CXmlNodeListWrapper objects = root.children(u"KeyTriggerObject");
    for (int32_t i = 0; i < objects.count(); ++i) {
        auto object = std::make_unique<C_CfgKeyTriggerObject>();
        object->name = objects.item(i).attribute(u"name");
        object->worker = std::make_unique<C_TriggerWorker>();
        // A later object of a known name is discarded, its worker ended.
        WString name = object->name;
        triggerObjects_.emplace(std::move(name), std::move(object));
    }
    return 0;
}

int32_t C_Cfg::loadKeyTriggerSetting(const CXmlNodeWrapper& root) {
    static const char* const kMethod = "C_Cfg::loadKeyTriggerSetting";
    CXmlNodeListWrapper settings = root.children(u"KeyTriggerSetting");
    for (int32_t i = 0; i < settings.count(); ++i) {
        CXmlNodeWrapper element = settings.item(i);
        auto setting = std::make_unique<C_CfgKeyTriggerSetting>();
        setting->name = element.attribute(u"name");
        CXmlNodeWrapper mode = element.child(u"Mode");
        if (mode.isNull()) {
            reportError(kMethod, "No 'Mode'");
            return -1;
        }
        const WString modeText = mode.text();
        if (modeText == u"Normal")
            setting->mode = TRIGGER_MODE_NORMAL;
        else if (modeText == u"Click")
            setting->mode = TRIGGER_MODE_CLICK;
        else if (modeText == u"Once")
            setting->mode = TRIGGER_MODE_ONCE;
        else {
            reportError(kMethod, "Un-Support 'mode'");
            return -1;
        }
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
        WString name = setting->name;
        triggerSettings_.emplace(std::move(name), std::move(setting));
    }
    return 0;
}
