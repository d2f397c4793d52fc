// The operating-system services the module uses, one small interface each.
// The core calls only these; a backend supplies them (the real Win32 calls, or
// the recording backend that tests and the Linux host use).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/text.h"

namespace platform {

class XmlReader;  // platform/xml_dom.h

// Flags of keybd_event and of the keyboard inputs of SendInput.
constexpr uint32_t KEYEVENTF_EXTENDEDKEY_FLAG = 0x1;
constexpr uint32_t KEYEVENTF_KEYUP_FLAG = 0x2;
// Flags of mouse_event and of the mouse inputs of SendInput.
constexpr uint32_t MOUSE_MOVE = 0x01;
constexpr uint32_t MOUSE_LEFTDOWN = 0x02;
constexpr uint32_t MOUSE_LEFTUP = 0x04;
constexpr uint32_t MOUSE_RIGHTDOWN = 0x08;
constexpr uint32_t MOUSE_RIGHTUP = 0x10;
constexpr uint32_t MOUSE_MIDDLEDOWN = 0x20;
constexpr uint32_t MOUSE_MIDDLEUP = 0x40;
constexpr uint32_t MOUSE_ABSOLUTE = 0x8000;
// Virtual keys that a backend keeping the keyboard state itself treats apart
// (not VK_*: the Windows headers define those as macros).
constexpr uint8_t VKEY_LBUTTON = 0x01, VKEY_RBUTTON = 0x02, VKEY_MBUTTON = 0x04, VKEY_SHIFT = 0x10,
                  VKEY_CONTROL = 0x11, VKEY_MENU = 0x12, VKEY_CAPITAL = 0x14, VKEY_NUMLOCK = 0x90, VKEY_SCROLL = 0x91;

// What VkKeyScanW answers for a character the keyboard layout cannot type.
constexpr uint16_t NO_KEY = 0xFFFF;

// One keyboard input of a SendInput call.
struct KeyInput {
    uint16_t vk = 0;
    uint16_t scan = 0;
    uint32_t flags = 0;
    uint32_t time = 0;
};

// One keybd_event call's arguments; a plain aggregate, so that a buffer of
// them costs nothing until it is filled.
struct KeyEvent {
    uint8_t vk;
    uint8_t scan;
    uint32_t flags;
};

// One mouse-button input of a SendInput call; the pointer does not move.
struct MouseInput {
    uint32_t flags = 0;
    uint32_t time = 0;
};

// Keyboard and mouse injection and the keyboard queries it needs.
class Input {
public:
    virtual ~Input() = default;
    virtual void keybdEvent(uint8_t vk, uint8_t scan, uint32_t flags) = 0;
    virtual void sendKeyInputs(const KeyInput* inputs, size_t count) = 0;
    virtual void sendMouseInputs(const MouseInput* inputs, size_t count) = 0;
    // A relative pointer move or a button event (mouse_event).
    virtual void mouseEvent(uint32_t flags, int32_t dx, int32_t dy) = 0;
    virtual uint32_t mapVirtualKey(uint32_t code, uint32_t mapType) = 0;
    // Key code for a character: low byte virtual key, high byte Shift 1, Ctrl 2,
    // Alt 4; NO_KEY when the layout has no key for it.
    virtual uint16_t vkKeyScan(char16_t c) = 0;
    virtual int16_t getKeyState(int vk) = 0;
    virtual bool getKeyboardState(uint8_t state[256]) = 0;
    virtual bool setKeyboardState(const uint8_t state[256]) = 0;
    virtual uint32_t getVersion() = 0;
};

// Top-level windows, for activation by title, and the one message box.
class Windows {
public:
    using Handle = uintptr_t;  // 0: no window
    virtual ~Windows() = default;
    virtual Handle findWindow(const WString& title) = 0;
    // Calls visit for each top-level window until it answers false.
    virtual void enumWindows(const std::function<bool(Handle)>& visit) = 0;
    // Copies at most size-1 units of the title and a terminator; answers the
    // length copied, 0 when the title cannot be read.
    virtual int getWindowText(Handle window, char16_t* buffer, int size) = 0;
    virtual intptr_t sendMessage(Handle window, uint32_t msg, uintptr_t wParam, intptr_t lParam) = 0;
    virtual bool showWindow(Handle window, int command) = 0;
    virtual bool setForegroundWindow(Handle window) = 0;
    virtual void setFocus(Handle window) = 0;
    virtual void messageBox(const WString& text, const WString& caption) = 0;
};

// Sounds are started and not waited for; a beep blocks for its duration, and
// on a worker thread ends early once the worker is stopped.
class Sound {
public:
    virtual ~Sound() = default;
    virtual bool playSound(const WString& path, uint32_t flags) = 0;
    virtual void beep(uint32_t frequency, uint32_t milliseconds) = 0;
};

// What a worker thread waits on: a deadline of the clock, a notification from
// another thread, or both. One per worker; only its own thread waits on it.
class Waiter {
public:
    virtual ~Waiter() = default;
    // Blocks until notify() (which it consumes) or until the clock reaches
    // deadline; without a deadline only notify() ends it.
    virtual void wait(const std::optional<uint32_t>& deadline) = 0;
    // A pause of the owning thread (a macro delay): not ended by notify().
    virtual void sleep(uint32_t milliseconds) = 0;
    // Any thread: ends the current or the next wait.
    virtual void notify() = 0;
    // Any thread: from now on every wait and pause of the owner ends at once.
    virtual void cancel() = 0;
    virtual bool cancelled() const = 0;
    // The owning thread has returned; the waiter no longer holds time back.
    virtual void finished() = 0;
};

// Milliseconds since system start (wraps at 32 bits), the blocking sleep of
// macro delays, and the waits of worker threads.
class Clock {
public:
    virtual ~Clock() = default;
    virtual uint32_t tickCount() = 0;
    // On a worker thread the pause goes through that worker's waiter.
    virtual void sleep(uint32_t milliseconds) = 0;
    virtual std::unique_ptr<Waiter> createWaiter() = 0;
};

// True when tick a is at or after tick b, across a wrap of the counter.
inline bool tickReached(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) >= 0; }

// The waiter of the worker running on this thread; null on other threads.
Waiter* currentWaiter();
void setCurrentWaiter(Waiter* waiter);

// The module's standard output: whole lines of narrow text.
class Console {
public:
    virtual ~Console() = default;
    virtual void write(const std::string& text) = 0;
};

// Dynamic libraries, for recognition plug-ins.
class Libraries {
public:
    using Handle = void*;
    virtual ~Libraries() = default;
    // The one file at path (relative: from the current folder), never a search
    // of the system's library folders; a name without an extension gets the
    // system's (".dll", ".so"). Null when it cannot be loaded.
    virtual Handle load(const WString& path) = 0;
    // The file load(path) opens and whether a regular file is there: what a
    // check names when a library does not load.
    struct File {
        WString path;
        bool present = false;
    };
    virtual File locate(const WString& path) = 0;
    virtual void* symbol(Handle library, const char* name) = 0;
    virtual void unload(Handle library) = 0;
    // Keeps the library this code is in loaded while its worker threads run,
    // so that a host unloading it without stopping the module first does not
    // pull the code from under them. Calls pair up; the last release lets go.
    virtual void holdOwnImage() {}
    virtual void releaseOwnImage() {}
};

// The present HID device interfaces, for finding the virtual joystick.
class HidDevices {
public:
    virtual ~HidDevices() = default;
    // The device paths in the system's enumeration order; false when the
    // device set cannot be opened.
    virtual bool listPaths(std::vector<WString>& paths) = 0;
};

// The hardware id (USB vendor and product id) that the device paths of the
// virtual joystick contain; the module searches for it unless told another.
inline constexpr char16_t kJoystickHardwareId[] = u"vid_feed&pid_0016";

// The virtual joystick driver's client: connects to the driver's server and
// writes the joystick's input report.
class JoystickClient {
public:
    virtual ~JoystickClient() = default;
    // 0 on success; the device then appears among the HID devices.
    virtual int32_t connect(const WString& serverName) = 0;
    virtual int32_t writeInputReport(const uint8_t* report, int32_t length) = 0;
    // Accepts a client that is not connected, and a second call.
    virtual void disconnect() = 0;
};

class JoystickClients {
public:
    virtual ~JoystickClients() = default;
    // hardwareId: the vid_XXXX&pid_XXXX that the client's device is to carry
    // and that the module then searches for.
    virtual std::unique_ptr<JoystickClient> create(const WString& hardwareId) = 0;
};

// The services in force. Every pointer is set.
struct Services {
    Input* input = nullptr;
    Windows* windows = nullptr;
    Sound* sound = nullptr;
    Clock* clock = nullptr;
    Console* console = nullptr;
    Libraries* libraries = nullptr;
    HidDevices* hid = nullptr;
    JoystickClients* joystick = nullptr;
    XmlReader* xml = nullptr;
};

// The services the module calls. A build links one backend, whose
// defaultServices() answers until setServices() installs others.
void setServices(const Services* replacement);  // null restores the default
Services& defaultServices();
namespace detail {
// The services setServices installed; read on every call into a service, so kept inline.
extern std::atomic<const Services*> installedServices;
}  // namespace detail
inline Services& services() {
    const Services* s = detail::installedServices.load(std::memory_order_acquire);
    return s ? const_cast<Services&>(*s) : defaultServices();
}

// The input the module sends: each call goes to the input service in force,
// and the keys and mouse buttons that its events hold down are noted.
Input& input();
// keybd_event calls one after the other, as input() sends them, with no
// other thread's input between them.
void sendKeyEvents(const KeyEvent* events, size_t count);
// Questions about the keyboard layout, asked of the input service straight:
// only what is sent needs noting.
inline uint32_t mapVirtualKey(uint32_t code, uint32_t mapType) { return services().input->mapVirtualKey(code, mapType); }
inline uint16_t vkKeyScan(char16_t c) { return services().input->vkKeyScan(c); }
// A key-up for every key and a button-up for every mouse button that events
// sent through input() have left down, so that nothing stays down once the
// module is gone. Called when no other thread sends input.
void releaseHeldInput();

// Shorthands for the core.
inline Windows& windows() { return *services().windows; }
inline Sound& sound() { return *services().sound; }
inline Clock& clock() { return *services().clock; }
inline Libraries& libraries() { return *services().libraries; }
inline HidDevices& hid() { return *services().hid; }
inline JoystickClients& joystick() { return *services().joystick; }
inline XmlReader& xml() { return *services().xml; }
inline void print(const std::string& text) { services().console->write(text); }

}  // namespace platform
