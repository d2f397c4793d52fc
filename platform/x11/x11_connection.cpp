// The connection: opened on first use, errors of its requests kept to itself,
// and the keyboard layout of the server's keyboard map.
#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/x11/x11_backend.h"

namespace platform {
namespace {

// Errors of requests on our connection are counted, not fatal; those of any
// other connection in the process go to the handler that was there before.
std::atomic<Display*> ourDisplay{nullptr};
XErrorHandler previousHandler = nullptr;
unsigned long errors = 0;  // changed only while our lock is held, inside our calls

int onError(Display* display, XErrorEvent* event) {
    if (display == ourDisplay.load()) {
        ++errors;
        return 0;
    }
    return previousHandler ? previousHandler(display, event) : 0;
}

// The server went away: Xlib would end the process; the module goes quiet
// instead.
void onConnectionLost(Display*, void* lost) {
    std::fputs("inputmap: the connection to the X display was lost; no more input is sent\n", stderr);
    *static_cast<bool*>(lost) = true;
}

}  // namespace

X11Backend::~X11Backend() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!display_) return;
    if (!lost_) {
        // Keys this connection pressed and never released would stay down on
        // the server: let them go. Symbols bound to spare key codes stay, as
        // clients may look the last keys up after we have gone.
        for (int code = 0; code < 256; ++code)
            if (pressed_[code]) XTestFakeKeyEvent(display_, static_cast<unsigned>(code), False, CurrentTime);
        XSync(display_, False);
    }
    XCloseDisplay(display_);
    ourDisplay.store(nullptr);
}

Display* X11Backend::display(Lock&) {
    if (!opened_) {
        opened_ = true;
        const char* name = std::getenv("DISPLAY");
        Display* d = XOpenDisplay(nullptr);
        int event, error, major, minor;
        if (!d) {
            std::fprintf(stderr, "inputmap: cannot open the X display '%s'%s; the X11 output sends nothing\n",
                         name ? name : "", name && *name ? "" : " (DISPLAY is not set)");
        } else if (!XTestQueryExtension(d, &event, &error, &major, &minor)) {
            std::fprintf(stderr, "inputmap: the X display '%s' has no XTest extension; the X11 output sends nothing\n",
                         DisplayString(d));
            XCloseDisplay(d);
            d = nullptr;
        }
        if (d) {
            ourDisplay.store(d);
            XErrorHandler previous = XSetErrorHandler(onError);
            if (previous != onError) previousHandler = previous;
            XSetIOErrorExitHandler(d, onConnectionLost, &lost_);
            // Our key events must not wait behind another client's grab.
            XTestGrabControl(d, True);
            // Changes of the keyboard map (another layout, new symbols) and
            // a switch to another group of it change the layout.
            int opcode, xkbError, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
            if (XkbQueryExtension(d, &opcode, &xkbEvent_, &xkbError, &xkbMajor, &xkbMinor)) {
                XkbSelectEvents(d, XkbUseCoreKbd, XkbMapNotifyMask | XkbNewKeyboardNotifyMask,
                                XkbMapNotifyMask | XkbNewKeyboardNotifyMask);
                XkbSelectEventDetails(d, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask, XkbGroupStateMask);
            }
            display_ = d;
            loadKeyCodes();
        }
    }
    if (!display_ || lost_) return nullptr;
    bool changed = false;
    while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == MappingNotify && event.xmapping.request != MappingPointer) {
            XRefreshKeyboardMapping(&event.xmapping);
            changed = true;
        } else if (xkbEvent_ && event.type == xkbEvent_) {
            auto* xkb = reinterpret_cast<XkbEvent*>(&event);
            if (xkb->any.xkb_type == XkbMapNotify) XkbRefreshKeyboardMapping(&xkb->map);
            changed = changed || xkb->any.xkb_type != XkbStateNotify || (xkb->state.changed & XkbGroupStateMask);
        }
    }
    if (changed) loadKeyCodes();  // once for a burst of changes
    return display_;
}

// The layout of the map as the server has it now: the key codes of the
// virtual keys and the characters they type. A server without the keyboard
// extension gets the US virtual keys on the keys of their US symbols.
void X11Backend::loadKeyCodes() {
    std::string error;
    layout_ = XkbLayout::ofX11(XGetXCBConnection(display_), &error);
    if (!layout_ && !layoutWarned_) {
        std::fprintf(stderr, "inputmap: %s; keys are typed as on a US keyboard\n", error.c_str());
        layoutWarned_ = true;
    }
    for (int vk = 0; vk < 256; ++vk) {
        if (layout_) {
            keyCodes_[vk] = static_cast<KeyCode>(layout_->keycodeOf(static_cast<uint8_t>(vk)));
        } else {
            const KeySym sym = usKeySym(static_cast<uint8_t>(vk));
            keyCodes_[vk] = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
        }
    }
}

KeyCode X11Backend::keyCodeFor(uint8_t vk) {
    if (keyCodes_[vk]) return keyCodes_[vk];
    const KeySym sym = usKeySym(vk);
    if (sym == NoSymbol) return 0;
    // Not on the keyboard map (F13 and up on most maps): give the symbol to a
    // key code that has none.
    int low, high, perCode;
    XDisplayKeycodes(display_, &low, &high);
    KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(low), high - low + 1, &perCode);
    if (!map) return 0;
    KeyCode spare = 0;
    for (int code = high; code >= low && !spare; --code) {
        bool empty = true;
        for (int i = 0; i < perCode && empty; ++i) empty = map[(code - low) * perCode + i] == NoSymbol;
        if (empty) spare = static_cast<KeyCode>(code);
    }
    XFree(map);
    if (!spare) return 0;
    KeySym syms[2] = {sym, sym};
    XChangeKeyboardMapping(display_, spare, 2, syms, 1);
    if (!syncClean()) return 0;
    keyCodes_[vk] = spare;
    for (int other = 0; other < 256; ++other)
        if (usKeySym(static_cast<uint8_t>(other)) == sym) keyCodes_[other] = spare;
    return spare;
}

unsigned long X11Backend::errorCount() const { return errors; }

bool X11Backend::syncClean() {
    const unsigned long before = errors;
    XSync(display_, False);
    return errors == before;
}

}  // namespace platform
