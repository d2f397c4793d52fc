// A configuration store of the module's own code, for the host tool to look
// at a settings file as the module reads it: loaded on a platform of its own
// that records nothing and never waits, so that this process's output and
// the module's stay apart.
#pragma once

#include <string>

#include "platform/recording/recording_platform.h"
#include "store/cfg.h"

class ModuleStore {
public:
    // dataDirectory: where the store finds sound files and plug-ins. The
    // store's platform is in force from here until the store is gone.
    explicit ModuleStore(const std::string& dataDirectory);
    // The store's workers and plug-ins go before the platform they use.
    ~ModuleStore() = default;
    ModuleStore(const ModuleStore&) = delete;
    ModuleStore& operator=(const ModuleStore&) = delete;

    C_Cfg& store() { return store_; }

private:
    // Installs the platform's services and puts the default ones back.
    struct Installed {
        explicit Installed(const platform::Services& services);
        ~Installed();
    };

    platform::TraceSink quiet_;
    platform::RecordingPlatform silent_;
    Installed installed_;
    C_Cfg store_;
};
