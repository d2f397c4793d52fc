#if defined(_WIN32)

#include "observer.h"

#include "platform/recording/recording_platform.h"

namespace {

const wchar_t kWindowClass[] = L"inputmap-host window";
const wchar_t kControlClass[] = L"inputmap-host control";
const UINT kOpenWindow = WM_APP + 1;  // to the control window: lParam is the title

Observer* active = nullptr;  // the one observer of the process, for the hook and window procedures

// The recording backend's keybd_event and mouse_event flags.
constexpr uint32_t kExtended = 0x1, kKeyUp = 0x2;

uint32_t mouseFlag(WPARAM message) {
    switch (message) {
        case WM_LBUTTONDOWN: return 0x02;
        case WM_LBUTTONUP: return 0x04;
        case WM_RBUTTONDOWN: return 0x08;
        case WM_RBUTTONUP: return 0x10;
        case WM_MBUTTONDOWN: return 0x20;
        case WM_MBUTTONUP: return 0x40;
        case WM_XBUTTONDOWN: return 0x80;
        case WM_XBUTTONUP: return 0x100;
        case WM_MOUSEWHEEL: return 0x800;
        case WM_MOUSEHWHEEL: return 0x1000;
        default: return 0;
    }
}

std::string titleOf(HWND window) {
    wchar_t buffer[600];
    int n = GetWindowTextW(window, buffer, 600);
    return platform::quote(WString(reinterpret_cast<const char16_t*>(buffer), n > 0 ? static_cast<size_t>(n) : 0));
}

}  // namespace

bool Observer::start(bool watchInput, Print print) {
    if (thread_.joinable() || active) return false;
    print_ = print;
    if (watchInput) {
        // Moves arrive as the distances the module gave only without pointer
        // acceleration; their distances are counted from a known point.
        if (SystemParametersInfoW(SPI_GETMOUSE, 0, savedMouse_, 0)) {
            int off[3] = {0, 0, 0};
            mouseChanged_ = SystemParametersInfoW(SPI_SETMOUSE, 0, off, 0) != 0;
        }
        screen_ = RECT{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN), 0, 0};
        screen_.right = screen_.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
        screen_.bottom = screen_.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
        SetCursorPos(GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2);
        GetCursorPos(&cursor_);
    }
    active = this;
    ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!ready_) {
        stop();
        return false;
    }
    thread_ = std::thread([this, watchInput] { run(watchInput); });
    WaitForSingleObject(ready_, INFINITE);  // set by the thread whether it starts or not
    if (!started_) stop();
    return started_;
}

bool Observer::openWindow(const WString& title) {
    if (!control_) return false;
    // Sent, not posted: the thread always pumps, and the window is open on return.
    return SendMessageW(control_, kOpenWindow, 0, reinterpret_cast<LPARAM>(title.c_str())) != 0;
}

void Observer::stop() {
    if (thread_.joinable()) {
        if (started_) PostMessageW(control_, WM_CLOSE, 0, 0);  // else the thread has not entered its loop
        thread_.join();
    }
    started_ = false;
    if (ready_) CloseHandle(ready_);
    ready_ = nullptr;
    if (mouseChanged_) SystemParametersInfoW(SPI_SETMOUSE, 0, savedMouse_, 0);
    mouseChanged_ = false;
    if (active == this) active = nullptr;
}

void Observer::run(bool watchInput) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &Observer::windowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    WNDCLASSW controlClass{};
    controlClass.lpfnWndProc = &Observer::controlProc;
    controlClass.hInstance = instance;
    controlClass.lpszClassName = kControlClass;
    HHOOK keys = nullptr, mouse = nullptr;
    if (RegisterClassW(&windowClass) && RegisterClassW(&controlClass))
        control_ = CreateWindowExW(0, kControlClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (control_ && watchInput) {
        keys = SetWindowsHookExW(WH_KEYBOARD_LL, &Observer::keyboardHook, instance, 0);
        mouse = SetWindowsHookExW(WH_MOUSE_LL, &Observer::mouseHook, instance, 0);
    }
    started_ = control_ && (!watchInput || (keys && mouse));
    SetEvent(ready_);
    // The hooks are called only while this thread pumps; WM_CLOSE to the
    // control window ends the loop.
    MSG message;
    while (started_ && GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    for (HWND window : windows_) DestroyWindow(window);
    windows_.clear();
    if (control_) DestroyWindow(control_);
    control_ = nullptr;
    if (keys) UnhookWindowsHookEx(keys);
    if (mouse) UnhookWindowsHookEx(mouse);
    UnregisterClassW(kWindowClass, instance);
    UnregisterClassW(kControlClass, instance);
}

LRESULT CALLBACK Observer::controlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kOpenWindow && active) {
        HWND opened = CreateWindowExW(0, kWindowClass, reinterpret_cast<const wchar_t*>(lParam), WS_OVERLAPPEDWINDOW,
                                      CW_USEDEFAULT, CW_USEDEFAULT, 320, 200, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
        if (!opened) return 0;
        ShowWindow(opened, SW_SHOW);
        active->windows_.push_back(opened);
        return 1;
    }
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The module's window commands are the ones sent from other threads; the
// system's own (the window menu on Alt, closing on Alt+F4) are not carried
// out, so that typed keys neither open a menu loop nor close a window.
LRESULT CALLBACK Observer::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SYSCOMMAND) {
        if (InSendMessage() && active && active->print_) {
            std::string target =
                reinterpret_cast<HWND>(lParam) == window ? "window" : text::hex(static_cast<uint32_t>(lParam));
            active->print_("SendMessageW " + titleOf(window) + " msg=" + text::hex(message) +
                           " wparam=" + text::hex(static_cast<uint32_t>(wParam)) + " lparam=" + target);
        }
        const WPARAM command = wParam & 0xFFF0;
        if (command == SC_KEYMENU || command == SC_CLOSE) return 0;
    }
    if (message == WM_CLOSE) return 0;  // destroyed at the end of the run
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK Observer::keyboardHook(int code, WPARAM message, LPARAM data) {
    if (code == HC_ACTION && active && active->print_) {
        const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
        const uint32_t flags = ((key->flags & LLKHF_EXTENDED) ? kExtended : 0) | ((key->flags & LLKHF_UP) ? kKeyUp : 0);
        active->print_("keybd_event vk=" + text::hex(key->vkCode) + " scan=" + text::hex(key->scanCode) +
                       " flags=" + text::hex(flags));
    }
    return CallNextHookEx(nullptr, code, message, data);
}

LRESULT CALLBACK Observer::mouseHook(int code, WPARAM message, LPARAM data) {
    if (code == HC_ACTION && active && active->print_) {
        const auto* mouse = reinterpret_cast<const MSLLHOOKSTRUCT*>(data);
        if (message == WM_MOUSEMOVE) {
            // The hook sees where the move leads before the pointer stops at
            // the screen's edge: the difference is the module's distance.
            active->print_("mouse_event flags=0x1 dx=" + std::to_string(mouse->pt.x - active->cursor_.x) +
                           " dy=" + std::to_string(mouse->pt.y - active->cursor_.y));
        } else if (uint32_t flag = mouseFlag(message)) {
            active->print_("mouse_event flags=" + text::hex(flag) + " dx=0 dy=0");
        }
        active->moved(mouse->pt);
    }
    return CallNextHookEx(nullptr, code, message, data);
}

void Observer::moved(POINT to) {
    cursor_.x = to.x < screen_.left ? screen_.left : (to.x >= screen_.right ? screen_.right - 1 : to.x);
    cursor_.y = to.y < screen_.top ? screen_.top : (to.y >= screen_.bottom ? screen_.bottom - 1 : to.y);
}

#endif
