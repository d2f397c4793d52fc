#include "config/cfg.h"

#include "config/xml_wrapper.h"
#include "keys/cfg_key.h"
#include "keys/mouse_stepper.h"
#include "keys/trigger_worker.h"
#include "module/cfg_view.h"
#include "platform/platform.h"

C_Cfg::C_Cfg(WString dataDirectory) : dataDirectory_(std::move(dataDirectory)) {}

C_Cfg::~C_Cfg() {
    // Views first: they only refer to the records below.
    views_.clear();
    // Trigger workers release what they hold, then their threads end, so that
    // no worker can still be playing a key's action when the keys go.
    for (auto& entry : triggerObjects_) entry.second->worker->stopAll();
    triggerObjects_.clear();
    // Range-trigger workers end here once range triggers exist.
    keys_.clear();
    triggerSettings_.clear();
    // Accelerometer settings and recognition plug-ins are torn down here once
    // those sections exist.
    mouseStepper_.reset();  // clears its flags and joins its thread
    // The joystick is disconnected here once joystick keys exist.
}

void C_Cfg::reportError(const char* method, const char* message) {
    platform::print(std::string("ERR:") + (method ? method : "") + ":" + (message ? message : "") + "\n");
}

template <class T>
static T* lookUp(const std::map<WString, std::unique_ptr<T>>& map, const WString& name) {
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second.get();
}

C_CfgView* C_Cfg::findView(const WString& name) const { return lookUp(views_, name); }
C_CfgKey* C_Cfg::findKey(const WString& name) const { return lookUp(keys_, name); }
C_CfgKeyTriggerObject* C_Cfg::findTriggerObject(const WString& name) const { return lookUp(triggerObjects_, name); }
C_CfgKeyTriggerSetting* C_Cfg::findTriggerSetting(const WString& name) const { return lookUp(triggerSettings_, name); }

C_MouseStepper& C_Cfg::ensureMouseStepper() {
    if (!mouseStepper_) mouseStepper_ = std::make_unique<C_MouseStepper>();
    return *mouseStepper_;
}

int32_t C_Cfg::load(const WString& path) {
    static const char* const kMethod = "C_Cfg::load";
    CXmlDocumentWrapper document;
    if (!document.load(path)) {
        reportError(kMethod, "XML format error.");
        return -1;
    }
    CXmlNodeWrapper root = document.root();
    CXmlNodeWrapper startView = root.child(u"StartView");
    if (startView.isNull()) {
        reportError(kMethod, "No 'StartView'");
        return -1;
    }
    startViewName_ = startView.text();

    // The order is fixed: a section may only name records of the ones before it.
    struct Section {
        int32_t (C_Cfg::*loader)(const CXmlNodeWrapper&);
        const char* failure;
    };
    static const Section kSections[] = {
        {&C_Cfg::loadKeyTriggerObject, "loadKeyTriggerObject error."},
        {&C_Cfg::loadKeyTriggerSetting, "loadKeyTriggerSetting error."},
        {&C_Cfg::loadKeyList, "loadKeyList error."},
        {&C_Cfg::loadKeyRangeTrigger, "loadKeyRangeTrigger error."},
        {&C_Cfg::loadAccSetting, "loadAccSetting error."},
        {&C_Cfg::loadFuzzy, "loadFuzzy error."},
        {&C_Cfg::loadViewList, "loadViewList error."},
    };
    for (const Section& section : kSections) {
        if ((this->*section.loader)(root) != 0) {
            reportError(kMethod, section.failure);
            return -1;
        }
    }
    return 0;
}

// Sections that are not part of the module yet read nothing and succeed.
int32_t C_Cfg::loadKeyRangeTrigger(const CXmlNodeWrapper&) { return 0; }  // range triggers: not yet supported
int32_t C_Cfg::loadAccSetting(const CXmlNodeWrapper&) { return 0; }       // accelerometer: not yet supported
int32_t C_Cfg::loadFuzzy(const CXmlNodeWrapper&) { return 0; }            // recognition plug-ins: not yet supported
