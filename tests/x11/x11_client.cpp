// A test client: top-level windows with the given titles, side by side, the
// last one focused. Once they are up it prints "ready", then one line for
// each event the module's input makes, until SIGTERM:
//   focus "TITLE"                   the keyboard focus came to a window
//   TITLE: press KEY ["TEXT"]       KEY: the key's own symbol, TEXT: what it typed (UTF-8)
//   TITLE: release KEY
//   TITLE: button press|release N
//   move DX DY                      the pointer moved by so much
//   bell PITCH DURATION
// A key or button event that reaches a window not on top of the others ends
// in " (under TITLE)".
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int stopPipe[2];

// What XLookupString typed, Latin-1 in the C locale, as UTF-8.
std::string utf8OfLatin1(const char* bytes, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void onStop(int) {
    const char c = 0;
    (void)!write(stopPipe[1], &c, 1);
}

struct Client {
    Display* d = nullptr;
    std::vector<Window> windows;
    std::vector<std::string> titles;
    int xkbEvent = 0;
    int lastX = 0, lastY = 0;

    int indexOf(Window w) const {
        for (size_t i = 0; i < windows.size(); ++i)
            if (windows[i] == w) return static_cast<int>(i);
        return -1;
    }

    // The root's children, bottom first, kept from the events that change
    // them, so that the order is the one at the time of each event.
    std::vector<Window> stack;
    std::vector<Window> tops;  // the child of the root that holds each window

    Window topOf(Window w) const {
        Window root, parent, *children = nullptr;
        unsigned n;
        while (XQueryTree(d, w, &root, &parent, &children, &n)) {
            if (children) XFree(children);
            if (parent == root) return w;
            w = parent;
        }
        return w;
    }

    void loadStack() {
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n);
        stack.assign(children, children + n);
        if (children) XFree(children);
        tops.clear();
        for (Window w : windows) tops.push_back(topOf(w));
    }

    void restack(const XEvent& e) {
        auto drop = [&](Window w) {
            for (size_t i = 0; i < stack.size(); ++i)
                if (stack[i] == w) stack.erase(stack.begin() + static_cast<long>(i));
        };
        const Window root = DefaultRootWindow(d);
        if (e.type == ConfigureNotify && e.xconfigure.event == root) {
            drop(e.xconfigure.window);
            size_t at = 0;
            for (size_t i = 0; i < stack.size(); ++i)
                if (stack[i] == e.xconfigure.above) at = i + 1;
            stack.insert(stack.begin() + static_cast<long>(at), e.xconfigure.window);
        } else if (e.type == CreateNotify && e.xcreatewindow.parent == root) {
            stack.push_back(e.xcreatewindow.window);
        } else if (e.type == DestroyNotify && e.xdestroywindow.event == root) {
            drop(e.xdestroywindow.window);
        } else if (e.type == ReparentNotify && e.xreparent.event == root) {
            drop(e.xreparent.window);
            if (e.xreparent.parent == root) stack.push_back(e.xreparent.window);
        }
    }

    // The index of the highest of our windows in the stacking order.
    int topmost() const {
        int best = -1, bestPlace = -1;
        for (size_t i = 0; i < tops.size(); ++i)
            for (size_t k = 0; k < stack.size(); ++k)
                if (stack[k] == tops[i] && static_cast<int>(k) > bestPlace) {
                    bestPlace = static_cast<int>(k);
                    best = static_cast<int>(i);
                }
        return best;
    }

    void print(const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }

    void input(int index, const std::string& what) {
        std::string line = titles[index] + ": " + what;
        const int top = topmost();
        if (top != index && top >= 0) line += " (under " + titles[top] + ")";
        print(line);
    }

    void handle(XEvent& e, bool report) {
        if (e.type == MappingNotify) {
            XRefreshKeyboardMapping(&e.xmapping);
            return;
        }
        if (e.type == xkbEvent) {
            auto* x = reinterpret_cast<XkbEvent*>(&e);
            if (x->any.xkb_type == XkbMapNotify) XkbRefreshKeyboardMapping(&x->map);
            if (report && x->any.xkb_type == XkbBellNotify)
                print("bell " + std::to_string(x->bell.pitch) + " " + std::to_string(x->bell.duration));
            return;
        }
        restack(e);
        if (!report) return;
        const int index = indexOf(e.xany.window);
        switch (e.type) {
            case FocusIn:
                if (index >= 0 && e.xfocus.detail != NotifyPointer && e.xfocus.detail != NotifyInferior)
                    print("focus \"" + titles[index] + "\"");
                break;
            case KeyPress:
            case KeyRelease: {
                if (index < 0) break;
                // Asked of the server: keys the module binds to spare key
                // codes are not in Xlib's copy of the map yet.
                int perCode = 0;
                KeySym* syms = XGetKeyboardMapping(d, static_cast<KeyCode>(e.xkey.keycode), 1, &perCode);
                const char* name = syms && perCode > 0 ? XKeysymToString(syms[0]) : nullptr;
                if (syms) XFree(syms);
                std::string what = (e.type == KeyPress ? "press " : "release ") + std::string(name ? name : "?");
                if (e.type == KeyPress) {
                    char typed[16];
                    KeySym sym;
                    const int n = XLookupString(&e.xkey, typed, sizeof typed, &sym, nullptr);
                    if (n > 0 && static_cast<unsigned char>(typed[0]) >= 0x20 && typed[0] != 0x7F)
                        what += " \"" + utf8OfLatin1(typed, n) + "\"";
                }
                input(index, what);
                break;
            }
            case ButtonPress:
            case ButtonRelease:
                if (index < 0) break;
                input(index, std::string("button ") + (e.type == ButtonPress ? "press " : "release ") +
                                 std::to_string(e.xbutton.button));
                break;
            case MotionNotify: {
                const int dx = e.xmotion.x_root - lastX, dy = e.xmotion.y_root - lastY;
                lastX = e.xmotion.x_root;
                lastY = e.xmotion.y_root;
                if (dx || dy) print("move " + std::to_string(dx) + " " + std::to_string(dy));
                break;
            }
            default: break;
        }
    }

    void drain(bool report) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            handle(e, report);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    int width = 200, height = 150, first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--size") == 0) {
        if (std::sscanf(argv[2], "%dx%d", &width, &height) != 2) return 2;
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: x11_client [--size WxH] TITLE...\n");
        return 2;
    }
    Client c;
    c.d = XOpenDisplay(nullptr);
    if (!c.d) {
        std::fprintf(stderr, "x11_client: cannot open the display\n");
        return 1;
    }
    int opcode, error, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (XkbQueryExtension(c.d, &opcode, &c.xkbEvent, &error, &major, &minor))
        XkbSelectEvents(c.d, XkbUseCoreKbd, XkbBellNotifyMask | XkbMapNotifyMask, XkbBellNotifyMask | XkbMapNotifyMask);
    else
        c.xkbEvent = -1;
    const Window root = DefaultRootWindow(c.d);
    XSelectInput(c.d, root, PointerMotionMask | SubstructureNotifyMask);
    const Atom netName = XInternAtom(c.d, "_NET_WM_NAME", False), utf8 = XInternAtom(c.d, "UTF8_STRING", False);
    for (int i = first; i < argc; ++i) {
        const int x = (i - first) * (width + 20);
        Window w = XCreateSimpleWindow(c.d, root, x, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 1,
                                       BlackPixel(c.d, 0), WhitePixel(c.d, 0));
        XSizeHints hints{};
        hints.flags = USPosition;
        hints.x = x;
        hints.y = 0;
        XSetWMNormalHints(c.d, w, &hints);
        XStoreName(c.d, w, argv[i]);
        XChangeProperty(c.d, w, netName, utf8, 8, PropModeReplace, reinterpret_cast<unsigned char*>(argv[i]),
                        static_cast<int>(std::strlen(argv[i])));
        XSelectInput(c.d, w,
                     KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                         FocusChangeMask | StructureNotifyMask | ExposureMask);
        XMapWindow(c.d, w);
        c.windows.push_back(w);
        c.titles.push_back(argv[i]);
    }
    // Wait until every window is on the screen (a manager maps its frame
    // later), then focus the last one.
    std::vector<bool> shown(c.windows.size());
    for (size_t count = 0; count < c.windows.size();) {
        XEvent e;
        XNextEvent(c.d, &e);
        const int index = c.indexOf(e.xany.window);
        if (e.type == Expose && index >= 0 && !shown[static_cast<size_t>(index)]) {
            shown[static_cast<size_t>(index)] = true;
            ++count;
        }
        c.handle(e, false);
    }
    const Window last = c.windows.back();
    XRaiseWindow(c.d, last);
    XSetInputFocus(c.d, last, RevertToParent, CurrentTime);
    for (bool focused = false; !focused;) {
        XEvent e;
        XNextEvent(c.d, &e);
        focused = e.type == FocusIn && e.xfocus.window == last;
        c.handle(e, false);
    }
    XSync(c.d, False);
    c.drain(false);
    c.loadStack();
    Window r, child;
    int wx, wy;
    unsigned mask;
    XQueryPointer(c.d, root, &r, &child, &c.lastX, &c.lastY, &wx, &wy, &mask);

    if (pipe(stopPipe) != 0) return 1;
    signal(SIGTERM, onStop);
    signal(SIGINT, onStop);
    c.print("ready");
    pollfd fds[2] = {{ConnectionNumber(c.d), POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
    while (true) {
        c.drain(true);
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) break;
    }
    // Every event made before the stop is in after one round trip.
    XSync(c.d, False);
    c.drain(true);
    XCloseDisplay(c.d);
    return 0;
}
