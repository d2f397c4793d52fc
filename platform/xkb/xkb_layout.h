// A keyboard layout as the Windows layout functions answer for it, read from
// an XKB keymap: the Linux backends' one source of VkKeyScanW and
// MapVirtualKeyW, and of the key each virtual key presses.
//
// Virtual keys are given to the keymap's keys the way a Windows layout gives
// them: letters and digits to the key that types them (A to the key of 'a'
// on any layout, 1 to the key that types '1' plainly or with Shift), named
// keys (Enter, arrows, F1 to F24, the keypad, the modifiers) to the key that
// has their key symbol, and the layout's own keys (the OEM keys: punctuation,
// umlauts, accents) to OEM virtual keys: + , - . to the key that types that
// character, the others to the US key of their place (the key of US '[' is
// 0xDB), and a key whose place is taken to the next free OEM virtual key.
// On a US keymap the answers are the US layout's (platform/us_layout.h).
//
// A character is typed by the first virtual key whose key types it plainly or
// with Shift, in the order of the virtual keys; characters only AltGr (a third
// level) or a dead key reaches have no key. Control characters are Ctrl with
// a letter, Enter, Tab, Backspace and Escape, on every layout.
//
// Only the keymap's first layout (group), or the one given, is read. A layout
// is an immutable value: build a new one when the keymap changes. Linux only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

struct xkb_keymap;
struct xcb_connection_t;

namespace platform {

// The environment variable that names the layout of the backends that have
// no keymap of their own to read (uinput): "de", "fr", "de(nodeadkeys)".
constexpr const char* kXkbLayoutVariable = "INPUTMAP_XKB_LAYOUT";

// What a keymap is built from, as setxkbmap names it; an empty field takes
// the XKB default (the XKB_DEFAULT_* environment variables, else evdev,
// pc105, us).
struct XkbNames {
    std::string rules, model, layout, variant, options;
};

// "de" or "de(nodeadkeys)" as layout and variant; an empty text gives
// empty names, the defaults.
XkbNames xkbNamesOf(const std::string& text);

class XkbLayout {
public:
    // An xkb keycode; the kernel's key code (evdev, linux/input-event-codes.h)
    // is the keycode less kEvdevOffset.
    using Keycode = uint32_t;
    static constexpr Keycode kEvdevOffset = 8;

    // The keymap's layout `group`, 0 the first. The keymap is only read.
    explicit XkbLayout(xkb_keymap* keymap, uint32_t group = 0);

    // Compiled from names; null, with the reason in *error, when the XKB
    // data has no such layout.
    static std::unique_ptr<XkbLayout> fromNames(const XkbNames& names, std::string* error);
    // The layout kXkbLayoutVariable names, else the XKB defaults.
    static std::unique_ptr<XkbLayout> configured(std::string* error);
    // The keymap and the group in use of an X server's core keyboard, as
    // setxkbmap left them; null when the server has no XKB.
    static std::unique_ptr<XkbLayout> ofX11(xcb_connection_t* connection, std::string* error);
    // The same over a connection of its own to the display DISPLAY names.
    static std::unique_ptr<XkbLayout> ofDisplay(std::string* error);

    // VkKeyScanW: virtual key | 0x100 for Shift (0x200 Ctrl for control
    // characters); NO_KEY (0xFFFF) when no key of the layout types c so.
    uint16_t vkKeyScan(char16_t c) const;
    // The key a virtual key presses; 0 when the keymap has none for it (F13
    // and up on most keymaps).
    Keycode keycodeOf(uint8_t vk) const;
    // MapVirtualKeyW with map type 0: the key's PC scan code; 0 for a code
    // with modifier bits or a virtual key without a key.
    uint32_t scanCodeOf(uint32_t vk) const;

private:
    Keycode keycodes_[256] = {};
    bool ownKey_[256] = {};                         // letters, digits, space and OEM keys: placed by the layout
    std::unordered_map<char16_t, uint16_t> codes_;  // the characters it types
};

// The key symbol a virtual key's key has on a US keyboard (X11 and XKB key
// symbols are the same numbers): 'a' for 0x41, Return for 0x0D, semicolon
// for 0xBA; 0 for a virtual key without a key.
uint32_t usKeySym(uint8_t vk);

}  // namespace platform
