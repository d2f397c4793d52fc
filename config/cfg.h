// The configuration store: owns every record read from the settings file, by
// kind and by name, and the long-lived resources they start (worker threads,
// the mouse stepper). Loaded once; its maps do not change afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "platform/text.h"

class CXmlNodeWrapper;
class C_CfgView;
class C_CfgKey;
class C_MouseStepper;
struct C_CfgKeyTriggerObject;
struct C_CfgKeyTriggerSetting;

class C_Cfg {
public:
    // dataDirectory: the host's data directory, for sound files.
    explicit C_Cfg(WString dataDirectory);
    // Tears everything down in a fixed order: views, trigger workers, keys,
    // trigger settings, the mouse stepper.
    ~C_Cfg();
    C_Cfg(const C_Cfg&) = delete;
    C_Cfg& operator=(const C_Cfg&) = delete;

    // 0 when the whole file was read, -1 at the first failure (reported).
    int32_t load(const WString& path);

    C_CfgView* findView(const WString& name) const;
    C_CfgKey* findKey(const WString& name) const;
    C_CfgKeyTriggerObject* findTriggerObject(const WString& name) const;
    C_CfgKeyTriggerSetting* findTriggerSetting(const WString& name) const;

    const WString& startViewName() const { return startViewName_; }
    const WString& dataDirectory() const { return dataDirectory_; }
    C_MouseStepper* mouseStepper() const { return mouseStepper_.get(); }

    // Prints one loader error line: "ERR:<method>:<message>".
    static void reportError(const char* method, const char* message);

    // Section loaders, each reading from the document element; 0 or -1.
    int32_t loadKeyTriggerObject(const CXmlNodeWrapper& root);
    int32_t loadKeyTriggerSetting(const CXmlNodeWrapper& root);
    int32_t loadKeyList(const CXmlNodeWrapper& root);
    int32_t loadKeyRangeTrigger(const CXmlNodeWrapper& root);
    int32_t loadAccSetting(const CXmlNodeWrapper& root);
    int32_t loadFuzzy(const CXmlNodeWrapper& root);
    int32_t loadViewList(const CXmlNodeWrapper& root);

    // One Key element of the KeyList.
    int32_t loadKey(const CXmlNodeWrapper& keyElement);
    // The per-View loaders, in the order they run.
    int32_t loadViewKeySetting(const CXmlNodeWrapper& viewElement, C_CfgView& view);
    int32_t loadViewDirPad(const CXmlNodeWrapper& viewElement, C_CfgView& view);
    int32_t loadViewTwoWayPad(const CXmlNodeWrapper& viewElement, C_CfgView& view);
    int32_t loadViewMousePad(const CXmlNodeWrapper& viewElement, C_CfgView& view);
    int32_t loadViewAcc(const CXmlNodeWrapper& viewElement, C_CfgView& view);
    int32_t loadViewFuzzy(const CXmlNodeWrapper& viewElement, C_CfgView& view);

private:
    template <class T>
    using NameMap = std::map<WString, std::unique_ptr<T>>;

    // Created with the first mouse-step key.
    C_MouseStepper& ensureMouseStepper();

    WString dataDirectory_;
    NameMap<C_CfgView> views_;
    NameMap<C_CfgKey> keys_;
    NameMap<C_CfgKeyTriggerObject> triggerObjects_;
    NameMap<C_CfgKeyTriggerSetting> triggerSettings_;
    std::unique_ptr<C_MouseStepper> mouseStepper_;
    WString startViewName_;
};
