// What the uinput backend needs of the keyboard layout: the kernel key that
// sends a virtual key, and the virtual key with Shift that types a character
// (VkKeyScanW). The kernel's key codes are positions on a keyboard; which
// character a position types is the desktop's layout, so a layout other than
// the US one moves both answers.
#pragma once

#include <cstdint>
#include <memory>

namespace platform {

class KeyLayout {
public:
    virtual ~KeyLayout() = default;
    // The kernel's key code (KEY_*) for a virtual key; 0 when none.
    virtual unsigned keyCode(uint8_t vk) const = 0;
    // As VkKeyScanW answers: low byte the virtual key, high byte 0x01 Shift,
    // 0x02 Ctrl; NO_KEY when the layout has no key for the character.
    virtual uint16_t keyScan(char16_t c) const = 0;
};

// The US-English layout: the fixed key positions and the US answers.
std::unique_ptr<KeyLayout> usKeyLayout();

// The kernel's key code at the US position of a virtual key; 0 when the
// virtual key has none. Both Shifts, Ctrls and Alts have keys of their own;
// the generic ones are the left keys.
unsigned usKeyCodeOfVirtualKey(uint8_t vk);

}  // namespace platform
