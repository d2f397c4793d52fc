#include "platform/uinput/uinput_input.h"

#include <libevdev/libevdev.h>

#include <cstring>

#include "platform/uinput/uinput_device.h"

namespace platform {
namespace {


// In the order Windows takes the flags of one input.
const struct {
    uint32_t flag;
    unsigned button;
    bool press;
} kButtons[] = {
    {MOUSE_LEFTDOWN, BTN_LEFT, true},  {MOUSE_LEFTUP, BTN_LEFT, false},      {MOUSE_RIGHTDOWN, BTN_RIGHT, true},
    {MOUSE_RIGHTUP, BTN_RIGHT, false}, {MOUSE_MIDDLEDOWN, BTN_MIDDLE, true}, {MOUSE_MIDDLEUP, BTN_MIDDLE, false},
};

// The key a virtual key sends. The PC's Print Screen key is the kernel's
// SysRq key, which the kernel itself watches on every device: Alt with it
// and a letter can reboot the machine. A macro must not be able to do that,
// so Print Screen goes as the separate Print key, which desktops read as
// Print Screen too.
unsigned keyOf(const KeyLayout& layout, uint8_t vk) {
    const unsigned code = layout.keyCode(vk);
    return code == KEY_SYSRQ ? KEY_PRINT : code;
}

// The device's description: every key the layout can send, the buttons and
// relative motion.
std::unique_ptr<UinputDevice> makeDevice(const KeyLayout& layout) {
    libevdev* description = libevdev_new();
    libevdev_set_name(description, kUinputKeyboardName);
    libevdev_set_id_bustype(description, BUS_VIRTUAL);
    libevdev_enable_event_type(description, EV_KEY);
    for (int vk = 0; vk < 256; ++vk)
        if (unsigned code = keyOf(layout, static_cast<uint8_t>(vk)))
            libevdev_enable_event_code(description, EV_KEY, code, nullptr);
    for (unsigned button : {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE})
        libevdev_enable_event_code(description, EV_KEY, button, nullptr);
    libevdev_enable_event_type(description, EV_REL);
    libevdev_enable_event_code(description, EV_REL, REL_X, nullptr);
    libevdev_enable_event_code(description, EV_REL, REL_Y, nullptr);
    std::unique_ptr<UinputDevice> device = UinputDevice::create(description);
    libevdev_free(description);
    return device;
}

}  // namespace

UinputInput::UinputInput(std::unique_ptr<KeyLayout> layout) : layout_(std::move(layout)) {}

UinputInput::~UinputInput() {
    Lock lock(mutex_);
    if (!device_ || !device_->used()) return;
    // Let go of what is still down before the device goes, so that readers
    // see a release of each rather than only the device going away.
    for (unsigned code = 0; code < KEY_CNT; ++code)
        if (down_[code]) sendKey(*device_, code, false);
}

UinputDevice* UinputInput::openDevice() {
    if (!made_) {
        made_ = true;
        device_ = makeDevice(*layout_);
    }
    return device_.get();
}

// The kernel passes on only changes: a key-up of a key that is not down, or a
// second key-down, makes no event, and the state here follows it.
void UinputInput::sendKey(UinputDevice& device, unsigned code, bool down) {
    if (down == down_[code]) return;
    device.write(EV_KEY, code, down ? 1 : 0);
    device.sync();
    down_[code] = down;
    if (!down) return;
    if (code == KEY_CAPSLOCK) capsLock_ = !capsLock_;
    if (code == KEY_NUMLOCK) numLock_ = !numLock_;
    if (code == KEY_SCROLLLOCK) scrollLock_ = !scrollLock_;
}

// The virtual key decides the key; the scan code and the extended-key flag
// add nothing that the kernel's key codes do not already say.
void UinputInput::keybdEvent(uint8_t vk, uint8_t, uint32_t flags) {
    Lock lock(mutex_);
    UinputDevice* device = openDevice();
    if (!device) return;
    if (unsigned code = keyOf(*layout_, vk)) sendKey(*device, code, (flags & KEYEVENTF_KEYUP_FLAG) == 0);
}

void UinputInput::sendKeyInputs(const KeyInput* inputs, size_t count) {
    Lock lock(mutex_);
    UinputDevice* device = openDevice();
    if (!device) return;
    for (size_t i = 0; i < count; ++i)
        if (unsigned code = keyOf(*layout_, static_cast<uint8_t>(inputs[i].vk)))
            sendKey(*device, code, (inputs[i].flags & KEYEVENTF_KEYUP_FLAG) == 0);
}

void UinputInput::sendButtons(UinputDevice& device, uint32_t flags) {
    for (const auto& b : kButtons)
        if (flags & b.flag) sendKey(device, b.button, b.press);
}

// The time stamps of the inputs are not passed on: the kernel stamps events.
void UinputInput::sendMouseInputs(const MouseInput* inputs, size_t count) {
    Lock lock(mutex_);
    UinputDevice* device = openDevice();
    if (!device) return;
    for (size_t i = 0; i < count; ++i) sendButtons(*device, inputs[i].flags);
}

// A relative device has no place on the screen to move to: absolute moves,
// which the module does not make, are dropped.
void UinputInput::mouseEvent(uint32_t flags, int32_t dx, int32_t dy) {
    Lock lock(mutex_);
    UinputDevice* device = openDevice();
    if (!device) return;
    if ((flags & MOUSE_MOVE) && !(flags & MOUSE_ABSOLUTE) && (dx || dy)) {
        if (dx) device->write(EV_REL, REL_X, dx);
        if (dy) device->write(EV_REL, REL_Y, dy);
        device->sync();
    }
    sendButtons(*device, flags);
}

uint32_t UinputInput::mapVirtualKey(uint32_t code, uint32_t mapType) {
    return mapType == 0 ? layout_->scanCode(code) : 0;
}

uint16_t UinputInput::vkKeyScan(char16_t c) { return layout_->keyScan(c); }

void UinputInput::readState(uint8_t state[256]) const {
    std::memset(state, 0, 256);
    for (int vk = 0; vk < 256; ++vk) {
        const unsigned code = keyOf(*layout_, static_cast<uint8_t>(vk));
        if (code && down_[code]) state[vk] = 0x80;
    }
    // The generic modifiers are down with either hand's key.
    const uint8_t sides[][3] = {{VKEY_SHIFT, 0xA0, 0xA1}, {VKEY_CONTROL, 0xA2, 0xA3}, {VKEY_MENU, 0xA4, 0xA5}};
    for (const auto& s : sides) state[s[0]] = (state[s[1]] | state[s[2]]) & 0x80;
    if (down_[BTN_LEFT]) state[VKEY_LBUTTON] = 0x80;
    if (down_[BTN_RIGHT]) state[VKEY_RBUTTON] = 0x80;
    if (down_[BTN_MIDDLE]) state[VKEY_MBUTTON] = 0x80;
    if (capsLock_) state[VKEY_CAPITAL] |= 0x01;
    if (numLock_) state[VKEY_NUMLOCK] |= 0x01;
    if (scrollLock_) state[VKEY_SCROLL] |= 0x01;
}

int16_t UinputInput::getKeyState(int vk) {
    Lock lock(mutex_);
    uint8_t state[256];
    readState(state);
    const uint8_t s = state[vk & 0xFF];
    return static_cast<int16_t>(((s & 0x80) ? 0xFF80 : 0) | (s & 0x01));
}

bool UinputInput::getKeyboardState(uint8_t state[256]) {
    Lock lock(mutex_);
    readState(state);
    return true;
}

// Only the locks can be set, by a tap of their keys: Caps, Num and Scroll
// Lock take the toggle bits asked for. Nothing else is pressed or released,
// as on Windows.
bool UinputInput::setKeyboardState(const uint8_t state[256]) {
    Lock lock(mutex_);
    UinputDevice* device = openDevice();
    if (!device) return false;
    const struct {
        uint8_t vk;
        unsigned code;
        bool on;
    } locks[] = {{VKEY_CAPITAL, KEY_CAPSLOCK, capsLock_},
                 {VKEY_NUMLOCK, KEY_NUMLOCK, numLock_},
                 {VKEY_SCROLL, KEY_SCROLLLOCK, scrollLock_}};
    for (const auto& l : locks) {
        if (((state[l.vk] & 0x01) != 0) == l.on || down_[l.code]) continue;
        sendKey(*device, l.code, true);
        sendKey(*device, l.code, false);
    }
    return true;
}

// The NT family, 6.1: Num Lock is tapped as a key.
uint32_t UinputInput::getVersion() { return 0x1DB10106; }

}  // namespace platform
