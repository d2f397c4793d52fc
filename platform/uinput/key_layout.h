// What the uinput backend needs of the keyboard layout: the kernel key that
// sends a virtual key, the virtual key with Shift that types a character
// (VkKeyScanW) and the scan codes (MapVirtualKeyW). The kernel's key codes
// are positions on a keyboard; which character a position types is the
// desktop's layout, so a layout other than the US one moves the answers.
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
    // MapVirtualKeyW with map type 0; 0 for none.
    virtual uint32_t scanCode(uint32_t vk) const = 0;
};

// The US-English layout: the fixed key positions and the US answers.
std::unique_ptr<KeyLayout> usKeyLayout();

// The layout of the XKB keymap that INPUTMAP_XKB_LAYOUT names ("de",
// "de(nodeadkeys)"), else the XKB defaults: the desktop's layout, which a
// kernel device cannot ask for. A virtual key the keymap has no key for
// (F13 and up on most keymaps) keeps its US position, but for the layout's
// own keys (letters, digits, OEM keys), which only the layout places. When
// the keymap cannot be read, the US layout, and a line on standard error.
std::unique_ptr<KeyLayout> configuredKeyLayout();

// The kernel's key code at the US position of a virtual key; 0 when the
// virtual key has none. Both Shifts, Ctrls and Alts have keys of their own;
// the generic ones are the left keys.
unsigned usKeyCodeOfVirtualKey(uint8_t vk);

}  // namespace platform
