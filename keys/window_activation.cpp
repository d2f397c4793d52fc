/*
 * Finds a window by its title and brings it to the front through the platform's window interface.
 * activateWindow asks for the exact title first and falls back on findContaining, which enumerates
 * windows until one contains the text. The window found is then restored, shown, made the
 * foreground window and focused, in that order.
 */
#include "keys/window_activation.h"

#include "platform/platform.h"

namespace {

constexpr uint32_t WM_SYSCOMMAND_MSG = 0x0112;
constexpr uintptr_t SC_HOTKEY_CMD = 0xF150;
constexpr uintptr_t SC_RESTORE_CMD = 0xF120;
constexpr int SW_SHOW_CMD = 5;
constexpr int kTitleBuffer = 600;  // characters read of each window's title

platform::Windows::Handle findContaining(platform::Windows& windows, const WString& title) {
    platform::Windows::Handle found = 0;
    windows.enumWindows([&](platform::Windows::Handle window) {
        char16_t buffer[kTitleBuffer];
        if (windows.getWindowText(window, buffer, kTitleBuffer) <= 0) return true;  // unreadable: pass over
        if (WString(buffer).find(title) == WString::npos) return true;
        found = window;
        return false;
    });
    return found;
}

}  // namespace

bool activateWindow(const WString& title) {
    platform::Windows& windows = platform::windows();
    platform::Windows::Handle window = windows.findWindow(title);
    if (!window) {
        // An empty text occurs in every title, so the search would activate the first window with
        // a readable one.
        if (title.empty()) return false;
        window = findContaining(windows, title);
        if (!window) return false;
    }
    const intptr_t self = static_cast<intptr_t>(window);
    windows.sendMessage(window, WM_SYSCOMMAND_MSG, SC_HOTKEY_CMD, self);
    windows.sendMessage(window, WM_SYSCOMMAND_MSG, SC_RESTORE_CMD, self);
    windows.showWindow(window, SW_SHOW_CMD);
    windows.setForegroundWindow(window);
    windows.setFocus(window);
    return true;
}
