// The configuration store: owns every record read from the settings file, by
// kind and by name, and the long-lived resources they start (worker threads,
// the mouse stepper). It keeps the load sequence and forwards each section to
// its subsystem's loader. Loaded once; its maps do not change afterwards.
#pragma once

#include <cstdint>
#include <memory>

#include "config/xml/load_context.h"
#include "keys/key_factory.h"
#include "platform/text.h"

class CXmlNodeWrapper;
class C_CfgView;
class C_CfgKey;
class C_MouseStepper;
struct C_CfgKeyTriggerObject;
struct C_CfgKeyTriggerSetting;
struct C_CfgFuzzyModule;

class C_Cfg final : public C_LoadContext {
public:
    // dataDirectory: the host's data directory, for sound files.
    explicit C_Cfg(WString dataDirectory);
    // Tears everything down in a fixed order: views, trigger workers, keys,
    // trigger settings, plug-ins, the mouse stepper.
    ~C_Cfg();
    C_Cfg(const C_Cfg&) = delete;
    C_Cfg& operator=(const C_Cfg&) = delete;

    // 0 when the whole file was read, -1 at the first failure (reported).
    int32_t load(const WString& path);

    C_CfgView* findView(const WString& name) const;
    C_CfgKey* findKey(const WString& name) const override;
    C_CfgKeyTriggerObject* findTriggerObject(const WString& name) const override;
    C_CfgKeyTriggerSetting* findTriggerSetting(const WString& name) const override;
    C_CfgFuzzyModule* findFuzzyModule(const WString& name) const override;
    const WString& dataDirectory() const override { return dataDirectory_; }

    const WString& startViewName() const { return startViewName_; }
    C_MouseStepper* mouseStepper() const { return mouseStepper_.get(); }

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

    WString dataDirectory_;
    C_KeyTypeTable keyTypes_;
    C_NameMap<C_CfgView> views_;
    C_NameMap<C_CfgKey> keys_;
    C_NameMap<C_CfgKeyTriggerObject> triggerObjects_;
    C_NameMap<C_CfgKeyTriggerSetting> triggerSettings_;
    C_NameMap<C_CfgFuzzyModule> fuzzyModules_;
    std::unique_ptr<C_MouseStepper> mouseStepper_;
    WString startViewName_;
};
