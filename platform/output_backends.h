// Output backends that a build links besides the recording one, such as the
// X11 backend of the Linux module. The module picks one by name when it loads
// (INPUTMAP_OUTPUT, read by the recording backend's defaultServices()); each
// backend adds itself with a static OutputBackendRegistration, so neither the
// core nor the recording backend names them.
#pragma once

#include <string>

#include "platform/platform.h"

namespace platform {

struct OutputBackend {
    const char* name;
    // The backend's services; a backend opens its devices on first use.
    Services& (*services)();
};

class OutputBackendRegistration {
public:
    explicit OutputBackendRegistration(const OutputBackend& backend);
};

// Null when no linked backend has that name.
const OutputBackend* findOutputBackend(const std::string& name);
// The names of the linked backends, comma separated, for messages.
std::string outputBackendNames();

}  // namespace platform
