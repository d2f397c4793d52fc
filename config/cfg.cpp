#include "config/cfg.h"

#include "config/xml/xml_wrapper.h"
#include "keys/cfg_key.h"
#include "keys/key_loader.h"
#include "keys/mouse_stepper.h"
#include "keys/trigger_loader.h"
#include "keys/trigger_worker.h"
#include "motion/fuzzy_loader.h"
#include "motion/fuzzy_module.h"
#include "module/views/cfg_view.h"
#include "module/views/view_loader.h"

C_Cfg::C_Cfg(WString dataDirectory) : dataDirectory_(std::move(dataDirectory)), keyTypes_(standardKeyTypes()) {
    // Joystick keys are known by name; this build cannot play them yet.
    keyTypes_.push_back({u"VJ", KEY_TYPE_VJ, nullptr});
}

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
    // Accelerometer settings are torn down here once that section exists.
    fuzzyModules_.clear();  // each plug-in: UnInit, then unloaded
    mouseStepper_.reset();  // clears its flags and joins its thread
    // The joystick is disconnected here once joystick keys exist.
}

C_CfgView* C_Cfg::findView(const WString& name) const { return findByName(views_, name); }
C_CfgKey* C_Cfg::findKey(const WString& name) const { return findByName(keys_, name); }
C_CfgKeyTriggerObject* C_Cfg::findTriggerObject(const WString& name) const {
    return findByName(triggerObjects_, name);
}
C_CfgKeyTriggerSetting* C_Cfg::findTriggerSetting(const WString& name) const {
    return findByName(triggerSettings_, name);
}
C_CfgFuzzyModule* C_Cfg::findFuzzyModule(const WString& name) const { return findByName(fuzzyModules_, name); }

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

int32_t C_Cfg::loadKeyTriggerObject(const CXmlNodeWrapper& root) { return ::loadKeyTriggerObject(root, triggerObjects_); }

int32_t C_Cfg::loadKeyTriggerSetting(const CXmlNodeWrapper& root) {
    return ::loadKeyTriggerSetting(root, triggerSettings_);
}

int32_t C_Cfg::loadKeyList(const CXmlNodeWrapper& root) {
    const C_KeyListLoad load{*this, keyTypes_, [this]() -> C_MouseStepper& { return ensureMouseStepper(); }};
    return ::loadKeyList(root, load, keys_);
}

int32_t C_Cfg::loadFuzzy(const CXmlNodeWrapper& root) { return ::loadFuzzy(root, *this, fuzzyModules_); }

int32_t C_Cfg::loadViewList(const CXmlNodeWrapper& root) { return ::loadViewList(root, *this, views_); }

// Sections that are not part of the module yet read nothing and succeed.
int32_t C_Cfg::loadKeyRangeTrigger(const CXmlNodeWrapper&) { return 0; }  // range triggers: not yet supported
int32_t C_Cfg::loadAccSetting(const CXmlNodeWrapper&) { return 0; }       // accelerometer: not yet supported
