// A host for the programs that load the real DLL by hand: it names one
// settings file and answers nothing else.
#pragma once

#include <windows.h>

#include <string>

#include "module/mod_host_slots.h"

class SilentHost final : public C_ModHostSlots {
public:
    explicit SilentHost(const char16_t* settingsFile) : settingsFile_(settingsFile) {}
    void registerCallbacks(const ModCallbackTable*) override {}
    void vibrate() override {}
    WString getSetting(const char16_t* name) override {
        return std::u16string(name) == u"ModuleSettingFile" ? settingsFile_ : u"";
    }
    void setHandsetView(int32_t) override {}

private:
    WString settingsFile_;
};

// An export of the DLL as a function of type F; null when it lacks it.
template <class F>
F exportOf(HMODULE dll, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}
