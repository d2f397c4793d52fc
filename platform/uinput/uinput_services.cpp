// The uinput backend's services, registered as the output "uinput": keys and
// the pointer through a uinput device, the virtual joystick as a second one,
// found among the kernel's input devices. A compositor of Wayland keeps
// window activation to itself, so windows are only found where X11 is there
// too (an X11 session, or XWayland with DISPLAY set): the X11 backend's
// window calls and bell serve then, and otherwise no window is found and a
// beep is silent. Sound files play through the desktop's event sounds either
// way. Plug-ins load through the system loader and settings through the
// system XML reader, as with the other backends.
#include <cstdlib>

#include "platform/native_libraries.h"
#include "platform/output_backends.h"
#include "platform/real_clock.h"
#include "platform/stdout_console.h"
#include "platform/uinput/sysfs_input_devices.h"
#include "platform/uinput/uinput_input.h"
#include "platform/uinput/uinput_joystick.h"
#include "platform/x11/x11_backend.h"
#include "platform/xml_dom.h"

namespace platform {
namespace {

bool haveX11() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

class NoWindows final : public Windows {
public:
    explicit NoWindows(Windows& boxes) : boxes_(boxes) {}
    Handle findWindow(const WString&) override { return 0; }
    void enumWindows(const std::function<bool(Handle)>&) override {}
    int getWindowText(Handle, char16_t* buffer, int size) override {
        if (buffer && size > 0) buffer[0] = 0;
        return 0;
    }
    intptr_t sendMessage(Handle, uint32_t, uintptr_t, intptr_t) override { return 0; }
    bool showWindow(Handle, int) override { return false; }
    bool setForegroundWindow(Handle) override { return false; }
    void setFocus(Handle) override {}
    // On standard error, as the X11 backend shows it.
    void messageBox(const WString& text, const WString& caption) override { boxes_.messageBox(text, caption); }

private:
    Windows& boxes_;
};

class UinputSound final : public Sound {
public:
    UinputSound(X11Backend& x11, Clock& clock, bool bell) : x11_(x11), clock_(clock), bell_(bell) {}
    bool playSound(const WString& path, uint32_t flags) override { return x11_.playSound(path, flags); }
    // Without a bell the beep still lasts as long as asked.
    void beep(uint32_t frequency, uint32_t milliseconds) override {
        if (bell_)
            x11_.beep(frequency, milliseconds);
        else
            clock_.sleep(milliseconds);
    }

private:
    X11Backend& x11_;
    Clock& clock_;
    bool bell_;
};

Services& uinputServices() {
    static const bool x11 = haveX11();
    static X11Backend desktop;  // opens the display on first use only
    static NoWindows noWindows(desktop);
    static RealClock clock;
    static UinputSound sound(desktop, clock, x11);
    static UinputInput input(configuredKeyLayout());
    static Services services{&input,
                             x11 ? static_cast<Windows*>(&desktop) : &noWindows,
                             &sound,
                             &clock,
                             &stdoutConsole(),
                             &nativeLibraries(),
                             &sysfsInputDevices(),
                             &uinputJoystickClients(),
                             &systemXmlReader()};
    return services;
}

const OutputBackendRegistration registration({"uinput", &uinputServices});

}  // namespace
}  // namespace platform
