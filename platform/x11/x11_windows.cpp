// Top-level windows: the window manager's client list (or the root's
// children when none runs), titles from _NET_WM_NAME or WM_NAME, and
// activation through the manager or, without one, directly.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/x11/x11_backend.h"

namespace platform {
namespace {

constexpr uint32_t WM_SYSCOMMAND_MSG = 0x0112;
constexpr uintptr_t SC_MINIMIZE_CMD = 0xF020;
constexpr uintptr_t SC_RESTORE_CMD = 0xF120;
constexpr int SW_HIDE_CMD = 0, SW_SHOWMINIMIZED_CMD = 2, SW_MINIMIZE_CMD = 6, SW_SHOWMINNOACTIVE_CMD = 7;
constexpr long kIconicState = 3;  // WM_STATE of an iconified window
// How long an activation through the manager may take before the keys that
// follow it are sent anyway.
constexpr auto kActivationTimeout = std::chrono::milliseconds(1000);

Window handleWindow(Windows::Handle h) { return static_cast<Window>(h); }

Atom atom(Display* d, const char* name) { return XInternAtom(d, name, False); }

// A property of 32-bit items of the given type; nothing when the window has
// no such property.
std::optional<std::vector<unsigned long>> longsProperty(Display* d, Window w, const char* name, Atom type) {
    Atom actual;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, atom(d, name), 0, 65536, False, type, &actual, &format, &count, &after, &data) !=
        Success)
        return std::nullopt;
    std::optional<std::vector<unsigned long>> items;
    if (actual == type && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);  // Xlib hands out longs
        items.emplace(values, values + count);
    }
    if (data) XFree(data);
    return items;
}

// Windows compares titles without regard to case.
bool sameTitle(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

std::vector<Window> X11Backend::topLevels() {
    Display* d = display_;
    const Window root = DefaultRootWindow(d);
    if (auto stacking = longsProperty(d, root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW))
        return std::vector<Window>(stacking->rbegin(), stacking->rend());
    if (auto clients = longsProperty(d, root, "_NET_CLIENT_LIST", XA_WINDOW))
        return std::vector<Window>(clients->begin(), clients->end());
    // No manager: the root's children are the top-level windows, bottom first.
    Window rootReturn, parent, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> windows;
    if (!XQueryTree(d, root, &rootReturn, &parent, &children, &count)) return windows;
    for (unsigned i = count; i-- > 0;) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(d, children[i], &attributes) && !attributes.override_redirect)
            windows.push_back(children[i]);
    }
    if (children) XFree(children);
    return windows;
}

std::string X11Backend::titleOf(Window window) {
    Display* d = display_;
    const Atom utf8 = atom(d, "UTF8_STRING");
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, window, atom(d, "_NET_WM_NAME"), 0, 65536, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        if (type == utf8 && format == 8) title.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
        if (!title.empty()) return title;
    }
    XTextProperty name;
    if (!XGetWMName(d, window, &name)) return title;
    char** list = nullptr;
    int items = 0;
    if (Xutf8TextPropertyToTextList(d, &name, &list, &items) >= Success && items > 0 && list && list[0])
        title = list[0];
    if (list) XFreeStringList(list);
    if (name.value) XFree(name.value);
    return title;
}

// What the running EWMH manager supports (its check window names itself);
// nothing when none runs.
std::vector<unsigned long> X11Backend::managerSupport() {
    Display* d = display_;
    const Window root = DefaultRootWindow(d);
    auto check = longsProperty(d, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (!check || check->empty()) return {};
    const unsigned long before = errorCount();
    auto self = longsProperty(d, static_cast<Window>((*check)[0]), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (errorCount() != before || !self || self->empty() || (*self)[0] != (*check)[0]) return {};  // left over
    auto supported = longsProperty(d, root, "_NET_SUPPORTED", XA_ATOM);
    return supported ? *supported : std::vector<unsigned long>();
}

bool X11Backend::managerActivates() {
    const std::vector<unsigned long> support = managerSupport();
    return std::find(support.begin(), support.end(), atom(display_, "_NET_ACTIVE_WINDOW")) != support.end();
}

// The keyboard focus is on the window or inside it.
bool X11Backend::focusedIn(Window window) {
    Display* d = display_;
    Window focus;
    int revert;
    XGetInputFocus(d, &focus, &revert);
    const Window root = DefaultRootWindow(d);
    while (focus != None && focus != PointerRoot && focus != root) {
        if (focus == window) return true;
        Window rootReturn, parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, focus, &rootReturn, &parent, &children, &count)) return false;
        if (children) XFree(children);
        focus = parent;
    }
    return false;
}

Windows::Handle X11Backend::findWindow(const WString& title) {
    // Every window without a title would match an empty one: none is taken.
    if (title.empty()) return 0;
    const std::string wanted = text::toUtf8(title);
    Lock lock(mutex_);
    if (!display(lock)) return 0;
    for (Window w : topLevels())
        if (sameTitle(titleOf(w), wanted)) return static_cast<Handle>(w);
    return 0;
}

void X11Backend::enumWindows(const std::function<bool(Handle)>& visit) {
    std::vector<Window> windows;
    {
        Lock lock(mutex_);
        if (!display(lock)) return;
        windows = topLevels();
    }
    for (Window w : windows)
        if (!visit(static_cast<Handle>(w))) break;
}

int X11Backend::getWindowText(Handle window, char16_t* buffer, int size) {
    if (size <= 0) return 0;
    WString title;
    {
        Lock lock(mutex_);
        if (!display(lock) || !window) return 0;
        title = text::fromUtf8(titleOf(handleWindow(window)));
    }
    const int n = std::min(static_cast<int>(title.size()), size - 1);
    std::memcpy(buffer, title.data(), static_cast<size_t>(n) * sizeof(char16_t));
    buffer[n] = 0;
    return n;
}

// The system commands that mean something here: restore an iconified window
// (mapping it again, as the window manager conventions say) and minimise.
intptr_t X11Backend::sendMessage(Handle window, uint32_t msg, uintptr_t wParam, intptr_t) {
    Lock lock(mutex_);
    if (!display(lock) || !window || msg != WM_SYSCOMMAND_MSG) return 0;
    const Window w = handleWindow(window);
    if (wParam == SC_RESTORE_CMD) {
        const Atom wmState = atom(display_, "WM_STATE");
        auto state = longsProperty(display_, w, "WM_STATE", wmState);
        if (state && !state->empty() && static_cast<long>((*state)[0]) == kIconicState) XMapWindow(display_, w);
    } else if (wParam == SC_MINIMIZE_CMD) {
        XIconifyWindow(display_, w, DefaultScreen(display_));
    }
    syncClean();
    return 0;
}

bool X11Backend::showWindow(Handle window, int command) {
    Lock lock(mutex_);
    if (!display(lock) || !window) return false;
    const Window w = handleWindow(window);
    XWindowAttributes attributes;
    const bool wasVisible = XGetWindowAttributes(display_, w, &attributes) && attributes.map_state == IsViewable;
    if (command == SW_HIDE_CMD)
        XWithdrawWindow(display_, w, DefaultScreen(display_));
    else if (command == SW_SHOWMINIMIZED_CMD || command == SW_MINIMIZE_CMD || command == SW_SHOWMINNOACTIVE_CMD)
        XIconifyWindow(display_, w, DefaultScreen(display_));
    else
        XMapWindow(display_, w);
    syncClean();
    return wasVisible;
}

// With a manager: a request to raise the window, and one to activate it as a
// task bar makes it (the user asked for the window); then a wait until the
// focus is there, so that the keys that follow reach the window. Without one,
// the window is raised and focused here.
bool X11Backend::setForegroundWindow(Handle window) {
    Lock lock(mutex_);
    if (!display(lock) || !window) return false;
    const Window w = handleWindow(window);
    if (!managerActivates()) {
        XRaiseWindow(display_, w);
        XSetInputFocus(display_, w, RevertToParent, CurrentTime);
        return syncClean();
    }
    XRaiseWindow(display_, w);  // the manager gets it as a request
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = atom(display_, "_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // source: a pager or task bar, acting for the user
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    const auto end = std::chrono::steady_clock::now() + kActivationTimeout;
    while (true) {
        const unsigned long before = errorCount();
        const bool focused = focusedIn(w);
        if (errorCount() != before) return false;  // the window is gone
        if (focused) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        lock.lock();
        if (!display(lock)) return false;
    }
}

// The manager gives the focus with the activation; without one, it is given
// here.
void X11Backend::setFocus(Handle window) {
    Lock lock(mutex_);
    if (!display(lock) || !window || managerActivates()) return;
    XSetInputFocus(display_, handleWindow(window), RevertToParent, CurrentTime);
    syncClean();
}

// No dialog toolkit here: the message goes to standard error.
void X11Backend::messageBox(const WString& text, const WString& caption) {
    std::fprintf(stderr, "%s: %s\n", text::toUtf8(caption).c_str(), text::toUtf8(text).c_str());
}

}  // namespace platform
