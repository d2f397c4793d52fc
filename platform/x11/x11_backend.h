// The X11 backend: key and pointer events through the XTest extension, the
// keyboard state as the X server keeps it, window activation through the
// window manager (_NET_ACTIVE_WINDOW) or, without one, by raising and
// focusing the window itself, the X bell for beeps and the desktop's event
// sounds for sound files. Only this folder sees the X11 types.
//
// One connection, opened on first use and guarded by one lock: host threads
// and worker threads may call at the same time. Without a display every call
// does nothing, and the first one says why on standard error.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/real_clock.h"
#include "platform/xkb/xkb_layout.h"

struct ca_context;

namespace platform {

class X11Backend final : public Input, public Windows, public Sound {
public:
    X11Backend() = default;
    // Releases the keys it holds down and closes the connection.
    ~X11Backend() override;
    X11Backend(const X11Backend&) = delete;
    X11Backend& operator=(const X11Backend&) = delete;

    // The real clock: beeps block for their length on it.
    Clock& clock() { return clock_; }

    // Input
    void keybdEvent(uint8_t vk, uint8_t scan, uint32_t flags) override;
    void sendKeyInputs(const KeyInput* inputs, size_t count) override;
    void sendMouseInputs(const MouseInput* inputs, size_t count) override;
    void mouseEvent(uint32_t flags, int32_t dx, int32_t dy) override;
    uint32_t mapVirtualKey(uint32_t code, uint32_t mapType) override;
    uint16_t vkKeyScan(char16_t c) override;
    int16_t getKeyState(int vk) override;
    bool getKeyboardState(uint8_t state[256]) override;
    bool setKeyboardState(const uint8_t state[256]) override;
    uint32_t getVersion() override;

    // Windows: handles are X window ids of top-level client windows.
    Handle findWindow(const WString& title) override;
    void enumWindows(const std::function<bool(Handle)>& visit) override;
    int getWindowText(Handle window, char16_t* buffer, int size) override;
    intptr_t sendMessage(Handle window, uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
    bool showWindow(Handle window, int command) override;
    bool setForegroundWindow(Handle window) override;
    void setFocus(Handle window) override;
    void messageBox(const WString& text, const WString& caption) override;

    // Sound
    bool playSound(const WString& path, uint32_t flags) override;
    void beep(uint32_t frequency, uint32_t milliseconds) override;

private:
    using Lock = std::unique_lock<std::mutex>;

    // The open display, opening it on first use; null when there is none.
    // Handles the events that arrived meanwhile (keyboard mapping changes).
    Display* display(Lock& lock);
    // Reads the layout of the server's keyboard map and the key codes of
    // the virtual keys on it.
    void loadKeyCodes();
    // The key code that sends vk, binding its US key symbol to a spare key
    // code when the keyboard map has no key for it; 0 for a virtual key
    // without a symbol.
    KeyCode keyCodeFor(uint8_t vk);
    void sendKey(uint8_t vk, bool up);
    void sendButtons(uint32_t flags);
    // Down bits (0x80) from the keys and buttons held, toggle bits (0x01) of
    // Caps, Num and Scroll Lock from the keyboard's locks.
    void readKeyboardState(Display* display, uint8_t state[256]);
    // Top-level client windows, the top of the stacking order first.
    std::vector<Window> topLevels();
    std::string titleOf(Window window);
    std::vector<unsigned long> managerSupport();
    bool managerActivates();
    bool focusedIn(Window window);
    // Sends the requests so far and waits for their answers; true when none
    // of them failed.
    bool syncClean();
    // Errors the server has reported for this connection's requests so far.
    unsigned long errorCount() const;
    // The sound context, created on first use; null when no sound is had.
    static ca_context* soundContext();

    RealClock clock_;
    std::mutex mutex_;  // guards everything below and every use of the display
    Display* display_ = nullptr;
    bool opened_ = false;  // an open was tried
    bool lost_ = false;    // the server closed the connection
    int xkbEvent_ = 0;     // the keyboard extension's first event type
    std::unique_ptr<XkbLayout> layout_;  // null when the map cannot be read
    bool layoutWarned_ = false;
    KeyCode keyCodes_[256] = {};
    bool pressed_[256] = {};  // key codes this connection holds down
};

}  // namespace platform
