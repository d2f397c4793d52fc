// The real Win32 calls, used by the product DLL.
#include <windows.h>
#include <mmsystem.h>

#include "platform/native_libraries.h"
#include "platform/stdout_console.h"
#include "platform/platform.h"
#include "platform/real_time_waiter.h"
#include "platform/sliced_beep.h"
#include "platform/xml_dom.h"
#include "platform/win32/win32_services.h"

// SendInput refuses a batch whose cbSize is not the system's own size of INPUT. In 32 bits that is
// 4 bytes of type and 24 of MOUSEINPUT, the largest member; a 64-bit build passes by the first
// condition.
static_assert(sizeof(void*) != 4 || sizeof(INPUT) == 28, "INPUT must be 28 bytes in a 32-bit process");

namespace platform {
namespace {

// Both character types are 16 bits wide on Windows, so this is a cast without a copy; the pointer
// lasts only as long as s is alive and unchanged.
const wchar_t* wz(const WString& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
HWND hwnd(Windows::Handle h) { return reinterpret_cast<HWND>(h); }

class Win32Input final : public Input {
public:
    void keybdEvent(uint8_t vk, uint8_t scan, uint32_t flags) override { keybd_event(vk, scan, flags, 0); }
    // One SendInput call keeps other input from slipping in between the two events. Events past
    // the second are dropped.
    void sendKeyInputs(const KeyInput* inputs, size_t count) override {
        INPUT batch[2] = {};
        if (count > 2) count = 2;
        for (size_t i = 0; i < count; ++i) {
            batch[i].type = INPUT_KEYBOARD;
            batch[i].ki.wVk = inputs[i].vk;
            batch[i].ki.wScan = inputs[i].scan;
            batch[i].ki.dwFlags = inputs[i].flags;
            batch[i].ki.time = inputs[i].time;
            batch[i].ki.dwExtraInfo = 0;
        }
        SendInput(static_cast<UINT>(count), batch, sizeof(INPUT));
    }
    // Carries over only flags and time: the offsets and wheel data stay zero from the initializer,
    // so movement goes through mouseEvent.
    void sendMouseInputs(const MouseInput* inputs, size_t count) override {
        INPUT batch[2] = {};
        if (count > 2) count = 2;
        for (size_t i = 0; i < count; ++i) {
            batch[i].type = INPUT_MOUSE;
            batch[i].mi.dwFlags = inputs[i].flags;
            batch[i].mi.time = inputs[i].time;
        }
        SendInput(static_cast<UINT>(count), batch, sizeof(INPUT));
    }
    void mouseEvent(uint32_t flags, int32_t dx, int32_t dy) override {
        // The casts keep the bits of a negative offset: -5 is passed as 0xFFFFFFFB, which Windows
        // reads as -5 again.
        mouse_event(flags, static_cast<DWORD>(dx), static_cast<DWORD>(dy), 0, 0);
    }
    uint32_t mapVirtualKey(uint32_t code, uint32_t mapType) override { return MapVirtualKeyW(code, mapType); }
    // The low byte is the virtual key, the high byte the shift state: 'A' on a US layout gives
    // 0x0141. A character with no key gives -1, here 0xFFFF.
    uint16_t vkKeyScan(char16_t c) override { return static_cast<uint16_t>(VkKeyScanW(static_cast<wchar_t>(c))); }
    int16_t getKeyState(int vk) override { return GetKeyState(vk); }
    bool getKeyboardState(uint8_t state[256]) override { return GetKeyboardState(state) != 0; }
    bool setKeyboardState(const uint8_t state[256]) override {
        // SetKeyboardState takes a pointer to non-const, hence the copy.
        BYTE copy[256];
        for (int i = 0; i < 256; ++i) copy[i] = state[i];
        return SetKeyboardState(copy) != 0;
    }
    uint32_t getVersion() override {
        // GetVersion is deprecated but its value is exactly what the Num Lock
        // handling distinguishes.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        return GetVersion();
#pragma GCC diagnostic pop
    }
};

// param carries the address of the caller's std::function; a false from it ends the enumeration.
BOOL CALLBACK visitWindow(HWND window, LPARAM param) {
    auto* visit = reinterpret_cast<const std::function<bool(Windows::Handle)>*>(param);
    return (*visit)(reinterpret_cast<Windows::Handle>(window)) ? TRUE : FALSE;
}

// How long a message to a window may hold up the sender, ms.
constexpr UINT kMessageTimeoutMs = 50;

class Win32Windows final : public Windows {
public:
    Handle findWindow(const WString& title) override {
        return reinterpret_cast<Handle>(FindWindowW(nullptr, wz(title)));
    }
    void enumWindows(const std::function<bool(Handle)>& visit) override {
        // EnumWindows returns only after the last callback, so passing the address of visit is
        // sound.
        EnumWindows(&visitWindow, reinterpret_cast<LPARAM>(&visit));
    }
    int getWindowText(Handle window, char16_t* buffer, int size) override {
        return GetWindowTextW(hwnd(window), reinterpret_cast<wchar_t*>(buffer), size);
    }
    // A window that does not answer holds up no thread of the module: a
    // worker waiting on it could not be stopped. The answer is not used.
    intptr_t sendMessage(Handle window, uint32_t msg, uintptr_t wParam, intptr_t lParam) override {
        // Stays 0 when the call times out or fails, so the caller cannot tell that from a window
        // that answered 0.
        DWORD_PTR result = 0;
        SendMessageTimeoutW(hwnd(window), msg, wParam, lParam, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &result);
        return static_cast<intptr_t>(result);
    }
    // Another thread's window is shown without waiting for it to answer.
    bool showWindow(Handle window, int command) override {
        // The result differs by branch: ShowWindowAsync reports whether the request was posted,
        // ShowWindow whether the window was visible before. A handle that is no window has thread
        // 0 and takes the first branch.
        if (GetWindowThreadProcessId(hwnd(window), nullptr) != GetCurrentThreadId())
            return ShowWindowAsync(hwnd(window), command) != 0;
        return ShowWindow(hwnd(window), command) != 0;
    }
    bool setForegroundWindow(Handle window) override { return SetForegroundWindow(hwnd(window)) != 0; }
    // Works only for a window attached to the calling thread's message queue.
    void setFocus(Handle window) override { SetFocus(hwnd(window)); }
    void messageBox(const WString& text, const WString& caption) override {
        // Has no owner window and blocks the calling thread until the user closes it.
        MessageBoxW(nullptr, wz(text), wz(caption), MB_OK);
    }
};

class Win32Sound final : public Sound {
public:
    bool playSound(const WString& path, uint32_t flags) override { return sndPlaySoundW(wz(path), flags) != 0; }
    // On a worker thread a long beep plays in slices and ends once the worker stops.
    void beep(uint32_t frequency, uint32_t milliseconds) override {
        beepInSlices(frequency, milliseconds, [](uint32_t f, uint32_t ms) { Beep(f, ms); });
    }
};

class Win32Clock final : public Clock {
public:
    // Wraps to 0 after about 49.7 days. Unsigned subtraction still gives the right interval:
    // 0x00000010 - 0xFFFFFFF0 is 0x20, 32 ms.
    uint32_t tickCount() override { return GetTickCount(); }
    // A worker's pause ends early when the worker is stopped.
    void sleep(uint32_t milliseconds) override {
        if (Waiter* waiter = currentWaiter())
            waiter->sleep(milliseconds);
        else
            Sleep(milliseconds);
    }
    std::unique_ptr<Waiter> createWaiter() override { return std::make_unique<RealTimeWaiter>(*this); }
};

}  // namespace

// Each call returns the same set, built on the first one. The four backends are declared before
// services, so they outlive the structure that points at them. The initializers go by position and
// must keep the order of the fields in Services.
Services& defaultServices() {
    static Win32Input input;
    static Win32Windows windows;
    static Win32Sound sound;
    static Win32Clock clock;
    static Services services{&input,
                             &windows,
                             &sound,
                             &clock,
                             &stdoutConsole(),
                             &nativeLibraries(),
                             &win32HidDevices(),
                             &win32JoystickClients(),
                             &systemXmlReader()};
    return services;
}

}  // namespace platform
