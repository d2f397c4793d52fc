// The configuration store: owns every record read from the settings file, by
// kind and by name, and the long-lived resources they start (worker threads,
// the mouse stepper). It keeps the load sequence and forwards each section to
// its subsystem's loader. Loaded once; its maps do not change afterwards.
#pragma once

#include <cstdint>
#include <memory>

#include "xml/load_context.h"
#include "keys/key_factory.h"
#include "platform/text.h"

class CXmlNodeWrapper;
class C_CfgView;
class C_CfgKey;
class C_MouseStepper;
class JoyStick;
struct C_CfgKeyTriggerObject;
struct C_CfgKeyTriggerSetting;
struct C_CfgKeyRangeTrigger;
struct C_CfgAccSetting;
struct C_CfgFuzzyModule;

class C_Cfg final : public C_LoadContext {
public:
    // dataDirectory: the host's data directory, for sound files.
    explicit C_Cfg(WString dataDirectory);
    // Tears everything down in a fixed order: views, trigger workers, range
    // trigger workers, keys, trigger settings, accelerometer settings,
    // plug-ins, the mouse stepper, the joystick (disconnected last).
    ~C_Cfg();
    C_Cfg(const C_Cfg&) = delete;
    C_Cfg& operator=(const C_Cfg&) = delete;

    // What the document element of a settings file may hold.
    static const C_ElementSchema& settingsElement();

    // 0 when the whole file was read, -1 at the first failure (reported).
    int32_t load(const WString& path);
    // A load that checks the file: every refusal, with its element, and what
    // the file holds beyond what the loaders read go to report instead of
    // the module's lines, and the load goes on past a refusal to the next
    // record; -1 when anything was refused, or when the file is not XML that
    // the reader takes (nothing reported then: the reader tells no more).
    // The store is then for looking at, not for playing.
    int32_t check(const WString& path, C_LoadReport& report);
    C_LoadReport* checkReport() const override { return report_; }

    C_CfgView* findView(const WString& name) const;
    C_CfgKey* findKey(const WString& name) const override;
    C_CfgKeyTriggerObject* findTriggerObject(const WString& name) const override;
    C_CfgKeyTriggerSetting* findTriggerSetting(const WString& name) const override;
    C_CfgKeyRangeTrigger* findRangeTrigger(const WString& name) const override;
    C_CfgAccSetting* findAccSetting(const WString& name) const override;
    C_CfgFuzzyModule* findFuzzyModule(const WString& name) const override;
    const WString& dataDirectory() const override { return dataDirectory_; }

    const WString& startViewName() const { return startViewName_; }
    // Every record of a kind, by name, for a look at the whole store.
    const C_NameMap<C_CfgView>& views() const { return views_; }
    const C_NameIndex<C_CfgKey>& keys() const { return keys_; }
    const C_NameMap<C_CfgKeyRangeTrigger>& rangeTriggers() const { return rangeTriggers_; }
    const C_NameMap<C_CfgAccSetting>& accSettings() const { return accSettings_; }
    C_MouseStepper* mouseStepper() const { return mouseStepper_.get(); }
    // Created with the first joystick key; null without one.
    JoyStick* joystick() const { return joystick_.get(); }

    // Section loaders, each reading from the document element; 0 or -1.
    int32_t loadKeyTriggerObject(const CXmlNodeWrapper& root);
    int32_t loadKeyTriggerSetting(const CXmlNodeWrapper& root);
    int32_t loadKeyList(const CXmlNodeWrapper& root);
    int32_t loadKeyRangeTrigger(const CXmlNodeWrapper& root);
    int32_t loadAccSetting(const CXmlNodeWrapper& root);
    int32_t loadFuzzy(const CXmlNodeWrapper& root);
    int32_t loadViewList(const CXmlNodeWrapper& root);

private:
    // Created with the first mouse-step key.
    C_MouseStepper& ensureMouseStepper();
    int32_t loadDocument(const CXmlNodeWrapper& root);

    C_LoadReport* report_ = nullptr;
    WString dataDirectory_;
    C_KeyTypeTable keyTypes_;
    C_NameMap<C_CfgView> views_;
    C_NameIndex<C_CfgKey> keys_;
    C_NameMap<C_CfgKeyTriggerObject> triggerObjects_;
    C_NameMap<C_CfgKeyTriggerSetting> triggerSettings_;
    C_NameMap<C_CfgKeyRangeTrigger> rangeTriggers_;
    C_NameMap<C_CfgAccSetting> accSettings_;
    C_NameMap<C_CfgFuzzyModule> fuzzyModules_;
    std::unique_ptr<C_MouseStepper> mouseStepper_;
    std::unique_ptr<JoyStick> joystick_;
    WString joystickHardwareId_;  // what the joystick searches for; from the settings or the default
    WString startViewName_;
};
