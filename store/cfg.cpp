#include "store/cfg.h"

#include <algorithm>

#include "xml/load_check.h"
#include "xml/xml_wrapper.h"
#include "joystick/joystick.h"
#include "joystick/key_vj.h"
#include "keys/cfg_key.h"
#include "keys/key_loader.h"
#include "keys/mouse_stepper.h"
#include "keys/trigger_loader.h"
#include "keys/trigger_worker.h"
#include "motion/acc_loader.h"
#include "motion/acc_setting.h"
#include "motion/range_trigger.h"
#include "motion/range_trigger_loader.h"
#include "motion/fuzzy_loader.h"
#include "motion/fuzzy_module.h"
#include "views/cfg_view.h"
#include "views/view_loader.h"

C_Cfg::C_Cfg(WString dataDirectory)
    : dataDirectory_(std::move(dataDirectory)),
      keyTypes_(standardKeyTypes()),
      joystickHardwareId_(platform::kJoystickHardwareId) {
    // The first joystick key creates the one joystick that all of them drive.
    // Its type joins the table after String, where a check lists it.
    auto string = std::find_if(keyTypes_.begin(), keyTypes_.end(),
                               [](const C_KeyTypeEntry& entry) { return entry.type == KEY_TYPE_STRING; });
    keyTypes_.insert(string == keyTypes_.end() ? string : string + 1,
                     {kJoystickKeyTypeName, KEY_TYPE_VJ,
                      [this](const WString& content) -> std::unique_ptr<C_Key> {
                          if (!joystick_) joystick_ = std::make_unique<JoyStick>(joystickHardwareId_);
                          return std::make_unique<C_KeyVJ>(joystick_.get(), content);
                      },
                      checkVJContent});
}

C_Cfg::~C_Cfg() {
    // Views first: they only refer to the records below.
    views_.clear();
    // Trigger workers release what they hold, then their threads end, so that
    // no worker can still be playing a key's action when the keys go.
    for (auto& entry : triggerObjects_) entry.second->worker->stopAll();
    triggerObjects_.clear();
    // Range-trigger workers release the key their range holds, then end.
    rangeTriggers_.clear();
    keys_.clear();
    triggerSettings_.clear();
    accSettings_.clear();  // with their actions
    fuzzyModules_.clear();  // each plug-in: UnInit, then unloaded
    mouseStepper_.reset();  // clears its flags and joins its thread
    joystick_.reset();      // lets go of what its report holds and disconnects
}

C_CfgView* C_Cfg::findView(const WString& name) const { return findByName(views_, name); }
namespace {

// A lookup by name that a check notes as a use of what it found.
template <class T>
T* noted(C_LoadReport* report, T* found) {
    if (report && found) report->used(found);
    return found;
}

}  // namespace

C_CfgKey* C_Cfg::findKey(const WString& name) const { return noted(report_, findByName(keys_, name)); }
C_CfgKeyTriggerObject* C_Cfg::findTriggerObject(const WString& name) const {
    return findByName(triggerObjects_, name);
}
C_CfgKeyTriggerSetting* C_Cfg::findTriggerSetting(const WString& name) const {
    return findByName(triggerSettings_, name);
}
C_CfgKeyRangeTrigger* C_Cfg::findRangeTrigger(const WString& name) const {
    return noted(report_, findByName(rangeTriggers_, name));
}
C_CfgAccSetting* C_Cfg::findAccSetting(const WString& name) const {
    return noted(report_, findByName(accSettings_, name));
}
C_CfgFuzzyModule* C_Cfg::findFuzzyModule(const WString& name) const { return findByName(fuzzyModules_, name); }

C_MouseStepper& C_Cfg::ensureMouseStepper() {
    if (!mouseStepper_) mouseStepper_ = std::make_unique<C_MouseStepper>();
    return *mouseStepper_;
}

const C_ElementSchema& C_Cfg::settingsElement() {
    static const C_ElementSchema kSettings{{},
                                           {{u"StartView"},
                                            {u"KeyTriggerObject", &kKeyTriggerObjectElement, true},
                                            {u"KeyTriggerSetting", &kKeyTriggerSettingElement, true},
                                            {u"KeyList", &kKeyListElement},
                                            {u"KeyRangeTrigger", &kKeyRangeTriggerElement, true},
                                            {u"AccSetting", &kAccSettingElement, true},
                                            {u"FuzzyModule", &kFuzzyModuleElement, true},
                                            {u"ViewList", &kViewListElement},
                                            {u"JoyStickHardwareId"}}};
    return kSettings;
}

int32_t C_Cfg::load(const WString& path) {
    CXmlDocumentWrapper document;
    if (!document.load(path)) {
        reportError("C_Cfg::load", "XML format error.");
        return -1;
    }
    return loadDocument(document.root());
}

int32_t C_Cfg::check(const WString& path, C_LoadReport& report) {
    CXmlDocumentWrapper document;
    if (!document.load(path)) return -1;
    report_ = &report;
    walkSchema(document.root(), settingsElement(), report);
    const int32_t result = loadDocument(document.root());
    report_ = nullptr;
    return result;
}

int32_t C_Cfg::loadDocument(const CXmlNodeWrapper& root) {
    static const char* const kMethod = "C_Cfg::load";
    int32_t result = 0;
    CXmlNodeWrapper startView = root.child(u"StartView");
    if (startView.isNull()) {
        reportProblem(*this, root, std::string("no <StartView>") + kFileFails + " (ERR:C_Cfg::load:No 'StartView')");
        result = fail(root, kMethod, "No 'StartView'");
        if (!report_) return -1;  // a check reads on
    } else {
        startViewName_ = readName(*this, startView, u"", "view name");
        // The views load last: the check looks the name up once they have.
        if (report_)
            report_->unresolvedLater(startView, "<StartView>", startViewName_, u"View", "view",
                                     ": the module starts without a view and every input is dropped");
    }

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
        if ((this->*section.loader)(root) == 0) continue;
        passUp(kMethod, section.failure);
        result = -1;
        if (!report_) break;  // a check reads on
    }
    return result;
}

int32_t C_Cfg::loadKeyTriggerObject(const CXmlNodeWrapper& root) {
    return ::loadKeyTriggerObject(root, *this, triggerObjects_);
}

int32_t C_Cfg::loadKeyTriggerSetting(const CXmlNodeWrapper& root) {
    return ::loadKeyTriggerSetting(root, *this, triggerSettings_);
}

int32_t C_Cfg::loadKeyList(const CXmlNodeWrapper& root) {
    // The device path the joystick of the joystick keys is known by.
    int32_t result = 0;
    CXmlNodeWrapper hardwareId = root.child(u"JoyStickHardwareId");
    if (!hardwareId.isNull()) {
        if (isJoyStickHardwareId(hardwareId.text())) {
            joystickHardwareId_ = hardwareId.text();
        } else {
            reportProblem(*this, hardwareId,
                          "<JoyStickHardwareId> \"" + text::toUtf8(hardwareId.text()) +
                              "\" is not vid_XXXX&pid_XXXX with four hexadecimal digits each (write & as &amp;): "
                              "Invalid 'JoyStickHardwareId'" +
                              kFileFails);
            result = fail(hardwareId, "C_Cfg::loadKeyList", "Invalid 'JoyStickHardwareId'");
            if (!report_) return -1;  // a check reads the keys too
        }
    }
    const C_KeyListLoad load{*this, keyTypes_, [this]() -> C_MouseStepper& { return ensureMouseStepper(); }};
    const int32_t keys = ::loadKeyList(root, load, keys_);
    return keys != 0 ? keys : result;
}

int32_t C_Cfg::loadKeyRangeTrigger(const CXmlNodeWrapper& root) {
    return ::loadKeyRangeTrigger(root, *this, rangeTriggers_);
}

int32_t C_Cfg::loadAccSetting(const CXmlNodeWrapper& root) { return ::loadAccSetting(root, *this, accSettings_); }

int32_t C_Cfg::loadFuzzy(const CXmlNodeWrapper& root) { return ::loadFuzzy(root, *this, fuzzyModules_); }

int32_t C_Cfg::loadViewList(const CXmlNodeWrapper& root) { return ::loadViewList(root, *this, views_); }

// Sections that are not part of the module yet read nothing and succeed.
