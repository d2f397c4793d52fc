#include "platform/output_backends.h"

#include <vector>

namespace platform {
namespace {

// Filled while the program or the module is initialised, read after.
std::vector<OutputBackend>& registry() {
    static std::vector<OutputBackend> backends;
    return backends;
}

}  // namespace

OutputBackendRegistration::OutputBackendRegistration(const OutputBackend& backend) { registry().push_back(backend); }

const OutputBackend* findOutputBackend(const std::string& name) {
    for (const OutputBackend& b : registry())
        if (name == b.name) return &b;
    return nullptr;
}

std::string outputBackendNames() {
    std::string names;
    for (const OutputBackend& b : registry()) names += (names.empty() ? "" : ", ") + std::string(b.name);
    return names;
}

}  // namespace platform
