// Key and pointer events through XTest, and the keyboard queries.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstring>

#include "platform/us_layout.h"
#include "platform/x11/x11_backend.h"

namespace platform {
namespace {


bool isDown(const char keys[32], KeyCode code) { return code && (keys[code / 8] & (1 << (code % 8))); }

}  // namespace

// The virtual key decides the key; the extended-key flag and the scan code
// add nothing that X distinguishes (the right-hand modifiers have virtual
// keys of their own).
void X11Backend::sendKey(uint8_t vk, bool up) {
    const KeyCode code = keyCodeFor(vk);
    if (!code) return;
    XTestFakeKeyEvent(display_, code, up ? False : True, CurrentTime);
    pressed_[code] = !up;
}

void X11Backend::keybdEvent(uint8_t vk, uint8_t, uint32_t flags) {
    Lock lock(mutex_);
    if (!display(lock)) return;
    sendKey(vk, (flags & KEYEVENTF_KEYUP_FLAG) != 0);
    XFlush(display_);
}

void X11Backend::sendKeyInputs(const KeyInput* inputs, size_t count) {
    Lock lock(mutex_);
    if (!display(lock)) return;
    for (size_t i = 0; i < count; ++i)
        sendKey(static_cast<uint8_t>(inputs[i].vk), (inputs[i].flags & KEYEVENTF_KEYUP_FLAG) != 0);
    XFlush(display_);
}

// In the order Windows takes the flags of one input.
void X11Backend::sendButtons(uint32_t flags) {
    static const struct {
        uint32_t flag;
        unsigned button;
        bool press;
    } kButtons[] = {
        {MOUSE_LEFTDOWN, Button1, true}, {MOUSE_LEFTUP, Button1, false},    {MOUSE_RIGHTDOWN, Button3, true},
        {MOUSE_RIGHTUP, Button3, false}, {MOUSE_MIDDLEDOWN, Button2, true}, {MOUSE_MIDDLEUP, Button2, false},
    };
    for (const auto& b : kButtons)
        if (flags & b.flag) XTestFakeButtonEvent(display_, b.button, b.press ? True : False, CurrentTime);
}

// The time stamps of the inputs are not passed on: X stamps events itself.
void X11Backend::sendMouseInputs(const MouseInput* inputs, size_t count) {
    Lock lock(mutex_);
    if (!display(lock)) return;
    for (size_t i = 0; i < count; ++i) sendButtons(inputs[i].flags);
    XFlush(display_);
}

void X11Backend::mouseEvent(uint32_t flags, int32_t dx, int32_t dy) {
    Lock lock(mutex_);
    if (!display(lock)) return;
    if (flags & MOUSE_MOVE) {
        if (flags & MOUSE_ABSOLUTE) {
            // 0..65535 across the screen.
            Screen* screen = DefaultScreenOfDisplay(display_);
            const int x = static_cast<int>(static_cast<int64_t>(dx) * WidthOfScreen(screen) / 65536);
            const int y = static_cast<int>(static_cast<int64_t>(dy) * HeightOfScreen(screen) / 65536);
            XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
        } else {
            XTestFakeRelativeMotionEvent(display_, dx, dy, CurrentTime);
        }
    }
    sendButtons(flags);
    XFlush(display_);
}

// Both answer from the layout of the server's keyboard map (XkbLayout), and
// as the US layout without a display.
uint32_t X11Backend::mapVirtualKey(uint32_t code, uint32_t mapType) {
    if (mapType != 0) return 0;
    Lock lock(mutex_);
    return display(lock) && layout_ ? layout_->scanCodeOf(code) : usLayoutScanCode(code);
}

uint16_t X11Backend::vkKeyScan(char16_t c) {
    Lock lock(mutex_);
    return display(lock) && layout_ ? layout_->vkKeyScan(c) : usLayoutKeyScan(c);
}

void X11Backend::readKeyboardState(Display* d, uint8_t state[256]) {
    std::memset(state, 0, 256);
    char keys[32];
    XQueryKeymap(d, keys);
    for (int vk = 0; vk < 256; ++vk)
        if (isDown(keys, keyCodes_[vk])) state[vk] = 0x80;
    // The generic modifiers are down with either hand's key.
    const uint8_t sides[][3] = {{VKEY_SHIFT, 0xA0, 0xA1}, {VKEY_CONTROL, 0xA2, 0xA3}, {VKEY_MENU, 0xA4, 0xA5}};
    for (const auto& s : sides) state[s[0]] = (state[s[1]] | state[s[2]]) & 0x80;

    Window root, child;
    int rx, ry, wx, wy;
    unsigned mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
    if (mask & Button1Mask) state[0x01] = 0x80;
    if (mask & Button3Mask) state[0x02] = 0x80;
    if (mask & Button2Mask) state[0x04] = 0x80;

    XkbStateRec xkb;
    if (XkbGetState(d, XkbUseCoreKbd, &xkb) == Success) {
        if (xkb.locked_mods & LockMask) state[VKEY_CAPITAL] |= 0x01;
        if (xkb.locked_mods & XkbKeysymToModifiers(d, XK_Num_Lock)) state[VKEY_NUMLOCK] |= 0x01;
    }
    Bool scrollOn = False;
    if (XkbGetNamedIndicator(d, XInternAtom(d, "Scroll Lock", False), nullptr, &scrollOn, nullptr, nullptr) && scrollOn)
        state[VKEY_SCROLL] |= 0x01;
}

int16_t X11Backend::getKeyState(int vk) {
    Lock lock(mutex_);
    Display* d = display(lock);
    if (!d) return 0;
    uint8_t state[256];
    readKeyboardState(d, state);
    const uint8_t s = state[vk & 0xFF];
    return static_cast<int16_t>(((s & 0x80) ? 0xFF80 : 0) | (s & 0x01));
}

bool X11Backend::getKeyboardState(uint8_t state[256]) {
    Lock lock(mutex_);
    Display* d = display(lock);
    if (!d) return false;
    readKeyboardState(d, state);
    return true;
}

// Only the locks can be set on the server: Caps and Num Lock take the toggle
// bits asked for. Nothing is pressed or released, as on Windows.
bool X11Backend::setKeyboardState(const uint8_t state[256]) {
    Lock lock(mutex_);
    Display* d = display(lock);
    if (!d) return false;
    uint8_t now[256];
    readKeyboardState(d, now);
    const struct {
        uint8_t vk;
        unsigned mask;
    } locks[] = {{VKEY_CAPITAL, LockMask}, {VKEY_NUMLOCK, XkbKeysymToModifiers(d, XK_Num_Lock)}};
    for (const auto& l : locks)
        if (l.mask && ((state[l.vk] ^ now[l.vk]) & 0x01))
            XkbLockModifiers(d, XkbUseCoreKbd, l.mask, (state[l.vk] & 0x01) ? l.mask : 0);
    return syncClean();
}

// The NT family, 6.1: Num Lock is tapped as a key.
uint32_t X11Backend::getVersion() { return 0x1DB10106; }

}  // namespace platform
