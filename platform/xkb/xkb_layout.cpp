// Virtual keys on the keys of an XKB keymap, and the characters they type.
#include "platform/xkb/xkb_layout.h"

#include <xkbcommon/xkbcommon.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "platform/us_layout.h"

namespace platform {
namespace {

struct VkSym {
    uint8_t vk;
    xkb_keysym_t sym;
};

// The virtual keys of a US keyboard and the key symbols their keys have.
// Letters, digits, the keypad's digits and F1 to F24 are ranges (usKeySym);
// the generic Shift, Ctrl and Alt are the left ones.
const VkSym kVkSyms[] = {
    {0x03, XKB_KEY_Break},       {0x08, XKB_KEY_BackSpace},   {0x09, XKB_KEY_Tab},
    {0x0C, XKB_KEY_Clear},       {0x0D, XKB_KEY_Return},      {0x10, XKB_KEY_Shift_L},
    {0x11, XKB_KEY_Control_L},   {0x12, XKB_KEY_Alt_L},       {0x13, XKB_KEY_Pause},
    {0x14, XKB_KEY_Caps_Lock},   {0x1B, XKB_KEY_Escape},      {0x20, XKB_KEY_space},
    {0x21, XKB_KEY_Prior},       {0x22, XKB_KEY_Next},        {0x23, XKB_KEY_End},
    {0x24, XKB_KEY_Home},        {0x25, XKB_KEY_Left},        {0x26, XKB_KEY_Up},
    {0x27, XKB_KEY_Right},       {0x28, XKB_KEY_Down},        {0x29, XKB_KEY_Select},
    {0x2A, XKB_KEY_Print},       {0x2B, XKB_KEY_Execute},     {0x2C, XKB_KEY_Print},
    {0x2D, XKB_KEY_Insert},      {0x2E, XKB_KEY_Delete},      {0x2F, XKB_KEY_Help},
    {0x5B, XKB_KEY_Super_L},     {0x5C, XKB_KEY_Super_R},     {0x5D, XKB_KEY_Menu},
    {0x6A, XKB_KEY_KP_Multiply}, {0x6B, XKB_KEY_KP_Add},      {0x6C, XKB_KEY_KP_Separator},
    {0x6D, XKB_KEY_KP_Subtract}, {0x6E, XKB_KEY_KP_Decimal},  {0x6F, XKB_KEY_KP_Divide},
    {0x90, XKB_KEY_Num_Lock},    {0x91, XKB_KEY_Scroll_Lock}, {0xA0, XKB_KEY_Shift_L},
    {0xA1, XKB_KEY_Shift_R},     {0xA2, XKB_KEY_Control_L},   {0xA3, XKB_KEY_Control_R},
    {0xA4, XKB_KEY_Alt_L},       {0xA5, XKB_KEY_Alt_R},       {0xBA, XKB_KEY_semicolon},
    {0xBB, XKB_KEY_equal},       {0xBC, XKB_KEY_comma},       {0xBD, XKB_KEY_minus},
    {0xBE, XKB_KEY_period},      {0xBF, XKB_KEY_slash},       {0xC0, XKB_KEY_grave},
    {0xDB, XKB_KEY_bracketleft}, {0xDC, XKB_KEY_backslash},   {0xDD, XKB_KEY_bracketright},
    {0xDE, XKB_KEY_apostrophe},  {0xE2, XKB_KEY_less},
};

// The OEM virtual keys, in the order a key whose place is taken gets the
// first free one: the US punctuation keys, OEM 8 and the 102nd key, then
// those Windows leaves to keyboard makers.
const uint8_t kOemVks[] = {0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE2, 0xE1, 0xE3,
                           0xE4, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5};

// Windows gives these four to the key that types the character, on every
// layout.
const struct {
    char32_t character;
    uint8_t vk;
} kOemByCharacter[] = {{U'+', 0xBB}, {U',', 0xBC}, {U'-', 0xBD}, {U'.', 0xBE}};

// The other OEM keys by their place: the US virtual key of the key there.
const struct {
    const char* name;
    uint8_t vk;
} kOemByPlace[] = {{"TLDE", 0xC0}, {"AE11", 0xBD}, {"AE12", 0xBB}, {"AD11", 0xDB}, {"AD12", 0xDD},
                   {"BKSL", 0xDC}, {"AC12", 0xDC}, {"AC10", 0xBA}, {"AC11", 0xDE}, {"AB08", 0xBC},
                   {"AB09", 0xBE}, {"AB10", 0xBF}, {"LSGT", 0xE2}};

bool isOemVk(unsigned vk) {
    for (uint8_t v : kOemVks)
        if (v == vk) return true;
    return false;
}

// The virtual keys the layout places: letters, digits and the OEM keys.
bool isLayoutVk(unsigned vk) { return (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z') || isOemVk(vk); }

// The keys that type text, by their names in the keymap: the rows AE (the
// digits) to AB, the key left of 1 (TLDE), the backslash, the 102nd key
// (LSGT) and the space bar. A layout's own keys are among them; keys beside
// them (the keypad, multimedia keys with a euro or a dollar sign) are not.
bool isMainBlock(const char* name) {
    if (!std::strcmp(name, "TLDE") || !std::strcmp(name, "BKSL") || !std::strcmp(name, "LSGT") ||
        !std::strcmp(name, "SPCE"))
        return true;
    return std::strlen(name) == 4 && name[0] == 'A' && std::strchr("EDCB", name[1]) && std::isdigit(name[2]) &&
           std::isdigit(name[3]);
}

bool isKeypadSym(xkb_keysym_t sym) { return sym >= XKB_KEY_KP_Space && sym <= XKB_KEY_KP_Equal; }
bool isDeadSym(xkb_keysym_t sym) { return sym >= XKB_KEY_dead_grave && sym <= XKB_KEY_dead_lowline; }
bool isPrintable(char32_t c) { return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0); }

// What one key of the keymap types in the layout read, plainly and with
// Shift, and which virtual key it became.
struct Key {
    xkb_keycode_t code;
    const char* name;
    xkb_keysym_t sym[2];
    char32_t character[2];
    uint8_t vk = 0;
};

struct Context {
    Context() : context(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {
        // Our messages say what failed; the library's would repeat it in
        // other words.
        if (context) xkb_context_set_log_level(context, XKB_LOG_LEVEL_CRITICAL);
    }
    ~Context() { xkb_context_unref(context); }
    xkb_context* context;
};

struct Keymap {
    ~Keymap() { xkb_keymap_unref(keymap); }
    xkb_keymap* keymap = nullptr;
};

}  // namespace

uint32_t usKeySym(uint8_t vk) {
    if (vk >= 'A' && vk <= 'Z') return XKB_KEY_a + (vk - 'A');
    if (vk >= '0' && vk <= '9') return XKB_KEY_0 + (vk - '0');
    if (vk >= 0x60 && vk <= 0x69) return XKB_KEY_KP_0 + (vk - 0x60);
    if (vk >= 0x70 && vk <= 0x87) return XKB_KEY_F1 + (vk - 0x70);  // F1..F24
    for (const VkSym& e : kVkSyms)
        if (e.vk == vk) return e.sym;
    return XKB_KEY_NoSymbol;
}

XkbNames xkbNamesOf(const std::string& text) {
    XkbNames names;
    const size_t open = text.find('(');
    if (open != std::string::npos && text.back() == ')') {
        names.layout = text.substr(0, open);
        names.variant = text.substr(open + 1, text.size() - open - 2);
    } else {
        names.layout = text;
    }
    return names;
}

XkbLayout::XkbLayout(xkb_keymap* keymap, uint32_t group) {
    if (group >= xkb_keymap_num_layouts(keymap)) group = 0;
    // The keymap's key types say which level Shift reaches on each key.
    xkb_state* plain = xkb_state_new(keymap);
    xkb_state* shifted = xkb_state_new(keymap);
    const xkb_mod_index_t shiftIndex = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
    const xkb_mod_mask_t shift = shiftIndex == XKB_MOD_INVALID ? 0 : (1u << shiftIndex);
    xkb_state_update_mask(plain, 0, 0, 0, 0, 0, group);
    xkb_state_update_mask(shifted, shift, 0, 0, 0, 0, group);

    // Named keys: the first key with the symbol, lower levels first, as
    // Xlib's XKeysymToKeycode looks.
    const xkb_keycode_t low = xkb_keymap_min_keycode(keymap), high = xkb_keymap_max_keycode(keymap);
    xkb_level_index_t levels = 0;
    for (xkb_keycode_t code = low; code <= high; ++code) {
        const xkb_layout_index_t groups = xkb_keymap_num_layouts_for_key(keymap, code);
        const xkb_level_index_t n = groups ? xkb_keymap_num_levels_for_key(keymap, code, group % groups) : 0;
        if (n > levels) levels = n;
    }
    for (unsigned vk = 1; vk < 256; ++vk) {
        const xkb_keysym_t want = usKeySym(static_cast<uint8_t>(vk));
        if (want == XKB_KEY_NoSymbol || isLayoutVk(vk)) continue;
        for (xkb_level_index_t level = 0; level < levels && !keycodes_[vk]; ++level) {
            for (xkb_keycode_t code = low; code <= high; ++code) {
                // A key with fewer groups than the keymap repeats its first
                // ones, as the server wraps the group for it.
                const xkb_layout_index_t groups = xkb_keymap_num_layouts_for_key(keymap, code);
                const xkb_keysym_t* syms = nullptr;
                if (groups && xkb_keymap_key_get_syms_by_level(keymap, code, group % groups, level, &syms) == 1 &&
                    syms[0] == want) {
                    keycodes_[vk] = code;
                    break;
                }
            }
        }
    }
    ownKey_[0x20] = keycodes_[0x20] != 0;  // the space bar types a character too

    // The main block's keys, where a layout places its own.
    std::vector<Key> keys;
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap); ++code) {
        const char* name = xkb_keymap_key_get_name(keymap, code);
        if (!name || !isMainBlock(name)) continue;
        Key key{code,
                name,
                {xkb_state_key_get_one_sym(plain, code), xkb_state_key_get_one_sym(shifted, code)},
                {xkb_state_key_get_utf32(plain, code), xkb_state_key_get_utf32(shifted, code)}};
        keys.push_back(key);
    }
    xkb_state_unref(plain);
    xkb_state_unref(shifted);

    auto place = [&](Key& key, uint8_t vk) {
        key.vk = vk;
        keycodes_[vk] = key.code;
        ownKey_[vk] = true;
    };
    // Letters and digits go to the key that types them; a digit first to a
    // key that types it plainly (the keypad's have symbols of their own).
    for (Key& key : keys)
        if (key.sym[0] >= XKB_KEY_a && key.sym[0] <= XKB_KEY_z && !keycodes_['A' + (key.sym[0] - XKB_KEY_a)])
            place(key, static_cast<uint8_t>('A' + (key.sym[0] - XKB_KEY_a)));
    for (int level = 0; level < 2; ++level)
        for (Key& key : keys)
            if (!key.vk && key.sym[level] >= XKB_KEY_0 && key.sym[level] <= XKB_KEY_9 &&
                !keycodes_['0' + (key.sym[level] - XKB_KEY_0)])
                place(key, static_cast<uint8_t>('0' + (key.sym[level] - XKB_KEY_0)));

    // The layout's own keys: those that type a character or are dead keys,
    // on the main block (not the keypad) and still without a virtual key.
    std::vector<Key*> own;
    for (Key& key : keys) {
        bool named = false;
        for (unsigned vk = 1; vk < 256 && !named; ++vk) named = keycodes_[vk] == key.code;
        if (named || isKeypadSym(key.sym[0])) continue;
        if (isPrintable(key.character[0]) || isPrintable(key.character[1]) || isDeadSym(key.sym[0]))
            own.push_back(&key);
    }
    for (const auto& rule : kOemByCharacter)
        for (int level = 0; level < 2 && !keycodes_[rule.vk]; ++level)
            for (Key* key : own)
                if (!key->vk && key->character[level] == rule.character) {
                    place(*key, rule.vk);
                    break;
                }
    for (Key* key : own)
        for (const auto& rule : kOemByPlace)
            if (!key->vk && !keycodes_[rule.vk] && std::strcmp(key->name, rule.name) == 0) place(*key, rule.vk);
    for (Key* key : own)
        for (uint8_t vk : kOemVks)
            if (!key->vk && !keycodes_[vk]) place(*key, vk);

    // Each character to the first virtual key that types it, plain before
    // Shift on one key.
    for (unsigned vk = 0; vk < 256; ++vk) {
        if (!ownKey_[vk]) continue;
        for (const Key& key : keys) {
            if (key.code != keycodes_[vk]) continue;
            for (int level = 0; level < 2; ++level) {
                const char32_t c = key.character[level];
                if (isPrintable(c) && c < 0x10000 && !codes_.count(static_cast<char16_t>(c)))
                    codes_[static_cast<char16_t>(c)] = static_cast<uint16_t>(vk | (level << 8));
            }
        }
    }
}

std::unique_ptr<XkbLayout> XkbLayout::fromNames(const XkbNames& names, std::string* error) {
    Context context;
    if (!context.context) {
        if (error) *error = "cannot start the XKB library";
        return nullptr;
    }
    auto field = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
    const xkb_rule_names rules{field(names.rules), field(names.model), field(names.layout), field(names.variant),
                               field(names.options)};
    Keymap keymap;
    keymap.keymap = xkb_keymap_new_from_names(context.context, &rules, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap.keymap) {
        if (error && names.layout.empty()) {
            *error = "the XKB data has not the keyboard layout of the XKB defaults";
        } else if (error) {
            const std::string variant = names.variant.empty() ? "" : "(" + names.variant + ")";
            *error = "the XKB data has no keyboard layout '" + names.layout + variant + "'";
        }
        return nullptr;
    }
    return std::make_unique<XkbLayout>(keymap.keymap);
}

std::unique_ptr<XkbLayout> XkbLayout::configured(std::string* error) {
    const char* named = std::getenv(kXkbLayoutVariable);
    return fromNames(xkbNamesOf(named ? named : ""), error);
}

uint16_t XkbLayout::vkKeyScan(char16_t c) const {
    if (c < 0x20 || c == 0x7F) return usLayoutKeyScan(c);
    const auto found = codes_.find(c);
    return found == codes_.end() ? NO_KEY : found->second;
}

XkbLayout::Keycode XkbLayout::keycodeOf(uint8_t vk) const { return keycodes_[vk]; }

// The main block's keys have the same numbers as PC scan codes in the
// kernel's key codes; the named keys' scan codes are the same on every
// layout.
uint32_t XkbLayout::scanCodeOf(uint32_t vk) const {
    if (vk > 0xFF) return 0;
    if (!isLayoutVk(vk)) return usLayoutScanCode(vk);
    if (!ownKey_[vk]) return 0;
    const uint32_t evdev = keycodes_[vk] - kEvdevOffset;
    return evdev >= 1 && evdev <= 88 ? evdev : 0;
}

}  // namespace platform
