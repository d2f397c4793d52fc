// The X11 backend's services, registered as the output "x11". Plug-ins load
// through the system loader and settings through the system XML reader, as
// with the recording backend; there is no virtual joystick driver here.

#include "platform/native_libraries.h"
#include "platform/stdout_console.h"
#include "platform/output_backends.h"
#include "platform/x11/x11_backend.h"
#include "platform/xml_dom.h"

namespace platform {
namespace {

class NoHidDevices final : public HidDevices {
public:
    bool listPaths(std::vector<WString>& paths) override {
        paths.clear();
        return true;
    }
};

class NoJoystickClient final : public JoystickClient {
public:
    int32_t connect(const WString&) override { return -1; }
    int32_t writeInputReport(const uint8_t*, int32_t) override { return -1; }
    void disconnect() override {}
};

class NoJoystickClients final : public JoystickClients {
public:
    std::unique_ptr<JoystickClient> create(const WString&) override { return std::make_unique<NoJoystickClient>(); }
};

Services& x11Services() {
    static X11Backend backend;
    static NoHidDevices hid;
    static NoJoystickClients joystick;
    static Services services{&backend,           &backend, &backend,  &backend.clock(),  &stdoutConsole(),
                             &nativeLibraries(), &hid,     &joystick, &systemXmlReader()};
    return services;
}

const OutputBackendRegistration registration({"x11", &x11Services});

}  // namespace
}  // namespace platform
