// The connection: opened on first use, errors of its requests kept to itself,
// and the virtual keys' key codes on the server's keyboard map.
#include <X11/XKBlib.h>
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

struct VkSym {
    uint8_t vk;
    KeySym sym;
};

// The virtual keys of a US keyboard and the key symbols they send. Letters
// and digits follow below; the generic Shift, Ctrl and Alt are the left ones.
const VkSym kVkSyms[] = {
    {0x03, XK_Break},        {0x08, XK_BackSpace},    {0x09, XK_Tab},         {0x0C, XK_Clear},
    {0x0D, XK_Return},       {0x10, XK_Shift_L},      {0x11, XK_Control_L},   {0x12, XK_Alt_L},
    {0x13, XK_Pause},        {0x14, XK_Caps_Lock},    {0x1B, XK_Escape},      {0x20, XK_space},
    {0x21, XK_Prior},        {0x22, XK_Next},         {0x23, XK_End},         {0x24, XK_Home},
    {0x25, XK_Left},         {0x26, XK_Up},           {0x27, XK_Right},       {0x28, XK_Down},
    {0x29, XK_Select},       {0x2A, XK_Print},        {0x2B, XK_Execute},     {0x2C, XK_Print},
    {0x2D, XK_Insert},       {0x2E, XK_Delete},       {0x2F, XK_Help},        {0x5B, XK_Super_L},
    {0x5C, XK_Super_R},      {0x5D, XK_Menu},         {0x6A, XK_KP_Multiply}, {0x6B, XK_KP_Add},
    {0x6C, XK_KP_Separator}, {0x6D, XK_KP_Subtract},  {0x6E, XK_KP_Decimal},  {0x6F, XK_KP_Divide},
    {0x90, XK_Num_Lock},     {0x91, XK_Scroll_Lock},  {0xA0, XK_Shift_L},     {0xA1, XK_Shift_R},
    {0xA2, XK_Control_L},    {0xA3, XK_Control_R},    {0xA4, XK_Alt_L},       {0xA5, XK_Alt_R},
    {0xBA, XK_semicolon},    {0xBB, XK_equal},        {0xBC, XK_comma},       {0xBD, XK_minus},
    {0xBE, XK_period},       {0xBF, XK_slash},        {0xC0, XK_grave},       {0xDB, XK_bracketleft},
    {0xDC, XK_backslash},    {0xDD, XK_bracketright}, {0xDE, XK_apostrophe},
};

}  // namespace

unsigned long keySymOfVirtualKey(uint8_t vk) {
    if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
    if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
    if (vk >= 0x60 && vk <= 0x69) return XK_KP_0 + (vk - 0x60);
    if (vk >= 0x70 && vk <= 0x87) return XK_F1 + (vk - 0x70);  // F1..F24
    for (const VkSym& e : kVkSyms)
        if (e.vk == vk) return e.sym;
    return NoSymbol;
}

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
            // Changes of the keyboard map (another layout, new symbols) move
            // the virtual keys' key codes.
            int opcode, xkbError, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
            if (XkbQueryExtension(d, &opcode, &xkbEvent_, &xkbError, &xkbMajor, &xkbMinor))
                XkbSelectEvents(d, XkbUseCoreKbd, XkbMapNotifyMask | XkbNewKeyboardNotifyMask,
                                XkbMapNotifyMask | XkbNewKeyboardNotifyMask);
            display_ = d;
            loadKeyCodes();
        }
    }
    if (!display_ || lost_) return nullptr;
    while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == MappingNotify && event.xmapping.request != MappingPointer) {
            XRefreshKeyboardMapping(&event.xmapping);
            loadKeyCodes();
        } else if (xkbEvent_ && event.type == xkbEvent_) {
            auto* xkb = reinterpret_cast<XkbEvent*>(&event);
            if (xkb->any.xkb_type == XkbMapNotify) XkbRefreshKeyboardMapping(&xkb->map);
            loadKeyCodes();
        }
    }
    return display_;
}

void X11Backend::loadKeyCodes() {
    for (int vk = 0; vk < 256; ++vk) {
        KeySym sym = keySymOfVirtualKey(static_cast<uint8_t>(vk));
        keyCodes_[vk] = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
    }
}

KeyCode X11Backend::keyCodeFor(uint8_t vk) {
    if (keyCodes_[vk]) return keyCodes_[vk];
    const KeySym sym = keySymOfVirtualKey(vk);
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
        if (keySymOfVirtualKey(static_cast<uint8_t>(other)) == sym) keyCodes_[other] = spare;
    return spare;
}

unsigned long X11Backend::errorCount() const { return errors; }

bool X11Backend::syncClean() {
    const unsigned long before = errors;
    XSync(display_, False);
    return errors == before;
}

}  // namespace platform
