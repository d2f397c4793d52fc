// The US keyboard's virtual keys at the kernel's key positions.
#include <linux/input-event-codes.h>

#include "platform/uinput/key_layout.h"
#include "platform/us_layout.h"

namespace platform {
namespace {

// One virtual key and the kernel key code it sends. Several virtual keys may share a key: 0x10 and
// 0xA0 both give the left Shift, so a generic modifier presses the left-hand key.
struct VkKey {
    uint8_t vk;
    uint16_t key;
};

// Letters, digits, the keypad's digits and the function keys follow below.
const VkKey kVkKeys[] = {
    {0x03, KEY_BREAK},      {0x08, KEY_BACKSPACE},  {0x09, KEY_TAB},        {0x0C, KEY_CLEAR},
    {0x0D, KEY_ENTER},      {0x10, KEY_LEFTSHIFT},  {0x11, KEY_LEFTCTRL},   {0x12, KEY_LEFTALT},
    {0x13, KEY_PAUSE},      {0x14, KEY_CAPSLOCK},   {0x1B, KEY_ESC},        {0x20, KEY_SPACE},
    {0x21, KEY_PAGEUP},     {0x22, KEY_PAGEDOWN},   {0x23, KEY_END},        {0x24, KEY_HOME},
    {0x25, KEY_LEFT},       {0x26, KEY_UP},         {0x27, KEY_RIGHT},      {0x28, KEY_DOWN},
    {0x29, KEY_SELECT},     {0x2A, KEY_PRINT},      {0x2C, KEY_PRINT},      {0x2D, KEY_INSERT},
    {0x2E, KEY_DELETE},     {0x2F, KEY_HELP},       {0x5B, KEY_LEFTMETA},   {0x5C, KEY_RIGHTMETA},
    {0x5D, KEY_COMPOSE},    {0x6A, KEY_KPASTERISK}, {0x6B, KEY_KPPLUS},     {0x6C, KEY_KPCOMMA},
    {0x6D, KEY_KPMINUS},    {0x6E, KEY_KPDOT},      {0x6F, KEY_KPSLASH},    {0x90, KEY_NUMLOCK},
    {0x91, KEY_SCROLLLOCK}, {0xA0, KEY_LEFTSHIFT},  {0xA1, KEY_RIGHTSHIFT}, {0xA2, KEY_LEFTCTRL},
    {0xA3, KEY_RIGHTCTRL},  {0xA4, KEY_LEFTALT},    {0xA5, KEY_RIGHTALT},   {0xBA, KEY_SEMICOLON},
    {0xBB, KEY_EQUAL},      {0xBC, KEY_COMMA},      {0xBD, KEY_MINUS},      {0xBE, KEY_DOT},
    {0xBF, KEY_SLASH},      {0xC0, KEY_GRAVE},      {0xDB, KEY_LEFTBRACE},  {0xDC, KEY_BACKSLASH},
    {0xDD, KEY_RIGHTBRACE}, {0xDE, KEY_APOSTROPHE}, {0xE2, KEY_102ND},
};

// A to Z, 0 to 9 and the keypad's 0 to 9 by position.
const uint16_t kLetters[26] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                               KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                               KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
// Starts with 0 to match the virtual keys '0' to '9'. The kernel numbers its codes in keyboard
// order, with KEY_0 after KEY_9, so adding an offset to KEY_0 would give wrong keys.
const uint16_t kDigits[10] = {KEY_0, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9};
// The kernel numbers the keypad by rows, 7 8 9 first, so these need a table as well.
const uint16_t kKeypadDigits[10] = {KEY_KP0, KEY_KP1, KEY_KP2, KEY_KP3, KEY_KP4,
                                    KEY_KP5, KEY_KP6, KEY_KP7, KEY_KP8, KEY_KP9};
// F1 to F24 (0x70 to 0x87).
const uint16_t kFunctionKeys[24] = {KEY_F1,  KEY_F2,  KEY_F3,  KEY_F4,  KEY_F5,  KEY_F6,  KEY_F7,  KEY_F8,
                                    KEY_F9,  KEY_F10, KEY_F11, KEY_F12, KEY_F13, KEY_F14, KEY_F15, KEY_F16,
                                    KEY_F17, KEY_F18, KEY_F19, KEY_F20, KEY_F21, KEY_F22, KEY_F23, KEY_F24};

// Joins the key table here with the character and scan code tables of us_layout, which must agree
// on the virtual keys. For a semicolon keyScan gives 0xBA, keyCode turns that into KEY_SEMICOLON
// and scanCode into 0x27.
class UsKeyLayout final : public KeyLayout {
public:
    unsigned keyCode(uint8_t vk) const override { return usKeyCodeOfVirtualKey(vk); }
    // The result can carry modifier bits above the low byte, as in 0x1BA for a colon; keyCode
    // takes only the low byte, so Shift has to be sent as a key of its own.
    uint16_t keyScan(char16_t c) const override { return usLayoutKeyScan(c); }
    uint32_t scanCode(uint32_t vk) const override { return usLayoutScanCode(vk); }
};

}  // namespace

// Tries the four ranges first, then searches the table: 0x42 gives kLetters[1], KEY_B, and 0x79
// gives kFunctionKeys[9], KEY_F10. The argument is a virtual key and not a character: 0x61 is the
// keypad's 1, not a lower-case a. The XKB layout also falls back on this for keys whose place does
// not depend on the layout.
unsigned usKeyCodeOfVirtualKey(uint8_t vk) {
    if (vk >= 'A' && vk <= 'Z') return kLetters[vk - 'A'];
    if (vk >= '0' && vk <= '9') return kDigits[vk - '0'];
    if (vk >= 0x60 && vk <= 0x69) return kKeypadDigits[vk - 0x60];
    if (vk >= 0x70 && vk <= 0x87) return kFunctionKeys[vk - 0x70];
    // The order of the entries does not matter, since no virtual key is listed twice.
    for (const VkKey& e : kVkKeys)
        if (e.vk == vk) return e.key;
    // 0 means that no key is known; UinputInput skips such a virtual key without sending anything.
    return 0;
}

// Each call makes a new layout that the caller owns. configuredKeyLayout uses it when no XKB
// layout can be had.
std::unique_ptr<KeyLayout> usKeyLayout() { return std::make_unique<UsKeyLayout>(); }

}  // namespace platform
