// The bottom of the key actions: exact sequences of keyboard and mouse-button
// events for presses, releases, typed key codes and Num Lock taps.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "platform/trace_context.h"

class C_KeyMacro;

using platform::KEYEVENTF_EXTENDEDKEY_FLAG;
using platform::KEYEVENTF_KEYUP_FLAG;
using platform::MOUSE_LEFTDOWN;
using platform::MOUSE_LEFTUP;
using platform::MOUSE_MOVE;
using platform::MOUSE_RIGHTDOWN;
using platform::MOUSE_RIGHTUP;

// Key codes as VkKeyScanW gives them: low byte virtual key, high byte modifiers.
constexpr uint16_t KEYCODE_SHIFT = 0x100;
constexpr uint16_t KEYCODE_CTRL = 0x200;
constexpr uint16_t KEYCODE_ALT = 0x400;

constexpr uint8_t VK_SHIFT_KEY = 0x10;
constexpr uint8_t VK_CONTROL_KEY = 0x11;
constexpr uint8_t VK_MENU_KEY = 0x12;
constexpr uint8_t VK_LWIN_KEY = 0x5B;
constexpr uint8_t VK_RETURN_KEY = 0x0D;
constexpr uint8_t VK_NUMLOCK_KEY = 0x90;

// True for the ten keys sent with the extended-key flag.
bool isExtendedKey(uint8_t vk);

// The key events of a text, gathered while nothing is to wait between them
// and sent in one go: no other thread's input comes in between, and the
// input's lock is taken once for them all. Whatever waits, or sends by
// another way, sends what is gathered first. While a host explains the trace
// each event goes out at once, so that each line carries the phrases in
// force when it was made.
class C_KeyEventRun {
public:
    C_KeyEventRun() : oneByOne_(platform::explaining()) {}
    ~C_KeyEventRun() { flush(); }
    C_KeyEventRun(const C_KeyEventRun&) = delete;
    C_KeyEventRun& operator=(const C_KeyEventRun&) = delete;

    void send(uint8_t vk, uint8_t scan, uint32_t flags) {
        if (count_ == kMost) flush();
        events_[count_++] = platform::KeyEvent{vk, scan, flags};
        if (oneByOne_) flush();
    }
    void flush() {
        if (count_ != 0) platform::sendKeyEvents(events_, count_);
        count_ = 0;
    }

private:
    static constexpr size_t kMost = 32;
    const bool oneByOne_;
    size_t count_ = 0;
    platform::KeyEvent events_[kMost];
};

// Presses vk count times, each followed by a key-up when withKeyUp and
// preceded by the delay step when withDelay; a pending held press takes over.
void sendKey(C_KeyMacro& macro, C_KeyEventRun& out, uint8_t vk, uint16_t count, bool withKeyUp, bool withDelay);
// One key-up of vk.
void releaseKey(C_KeyEventRun& out, uint8_t vk);
// Types a key code count times with its Shift, Ctrl and Alt.
void typeKeyCode(C_KeyMacro& macro, C_KeyEventRun& out, uint16_t code, uint16_t count);
// Releases the modifiers that prefixes hold, unless inside a group.
void releaseModifiers(C_KeyMacro& macro, C_KeyEventRun& out);
// One SendInput call with one mouse-button input, or two when secondFlags is set.
void sendMouseButtons(uint32_t firstFlags, uint32_t firstTime, uint32_t secondFlags = 0);
