/*
 * Runs a settings store on a silent virtual-time platform: declaration order sets its services
 * before store_ is built, and reverse destruction resets them after store_ is gone.
 */
#include "module_store.h"

#include "platform/native_libraries.h"
#include "platform/platform.h"

ModuleStore::Installed::Installed(const platform::Services& services) { platform::setServices(&services); }

ModuleStore::Installed::~Installed() { platform::setServices(nullptr); }

ModuleStore::ModuleStore(const std::string& dataDirectory)
    : quiet_([](const std::string&) {}),
      silent_(quiet_, platform::RecordingPlatform::Time::Virtual, &platform::nativeLibraries()),
      installed_(silent_.services()),
      store_(text::fromUtf8(dataDirectory)) {}
