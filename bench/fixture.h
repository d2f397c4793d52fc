// What the rows share: the recording backend with its output dropped (or
// handed to a listener), a host object, settings files in a folder of the
// run's own, and a started module.
#pragma once

#include <string>

#include "module/mod_host_slots.h"
#include "platform/recording/recording_platform.h"

namespace bench {

// Installed for its lifetime; the default services come back afterwards.
class Backend {
public:
    // libraries: the loader of plug-ins; without one none loads.
    explicit Backend(platform::RecordingPlatform::Time time = platform::RecordingPlatform::Time::Virtual,
                     platform::TraceSink::Writer listener = {}, platform::Libraries* libraries = nullptr);
    ~Backend();
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    platform::RecordingPlatform& recorder() { return recorder_; }

private:
    platform::TraceSink sink_;
    platform::RecordingPlatform recorder_;
};

// Answers ModuleSettingFile and does nothing else.
class Host final : public C_ModHostSlots {
public:
    explicit Host(std::string settingFile) : settingFile_(std::move(settingFile)) {}
    virtual ~Host() = default;
    void registerCallbacks(const ModCallbackTable*) override {}
    void vibrate() override {}
    WString getSetting(const char16_t* name) override;
    void setHandsetView(int32_t) override {}

private:
    std::string settingFile_;
};

// The run's folder, removed when the program ends.
const std::string& folder();
// Writes a file into the folder; answers its full path.
std::string writeFile(const std::string& name, const std::string& content);

// The module started on a settings file of the folder, stopped when it goes.
class Module {
public:
    explicit Module(const std::string& settingFile);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    bool started() const { return result_ == 0; }

private:
    Host host_;
    int32_t result_;
};

// A settings file: StartView "main", then the sections as given.
std::string settingsWith(const std::string& sections);

// A settings file of n keys of every kind a file usually holds, two trigger
// objects, and the view "main" that maps a handset code to each key.
std::string settingsOfKeys(size_t n);

}  // namespace bench
