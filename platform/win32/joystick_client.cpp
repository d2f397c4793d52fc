// The virtual joystick client of the product build.
#include "platform/win32/win32_services.h"

namespace platform {
namespace {

// The virtual joystick driver's client library is closed and not part of this
// build; in its place stands a client that finds no driver server to talk to,
// so a configuration with joystick keys reports a failed connect.
class AbsentJoystickClient final : public JoystickClient {
public:
    int32_t connect(const WString&) override { return -1; }
    int32_t writeInputReport(const uint8_t*, int32_t) override { return -1; }
    void disconnect() override {}
};

class AbsentJoystickClients final : public JoystickClients {
public:
    std::unique_ptr<JoystickClient> create(const WString&) override { return std::make_unique<AbsentJoystickClient>(); }
};

}  // namespace

JoystickClients& win32JoystickClients() {
    static AbsentJoystickClients clients;
    return clients;
}

}  // namespace platform
