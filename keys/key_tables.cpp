#include "keys/key_tables.h"

#include <cstring>

// clang-format off
const KeyNameEntry kKeyNames[] = {
    {"ADD", 0x6B, 0},        {"APPS", 0x5D, 0},      {"AT", 0, u'@'},        {"BACKSPACE", 0x08, 0},
    {"BKSP", 0x08, 0},       {"BREAK", 0x03, 0},     {"BS", 0x08, 0},        {"CAPSLOCK", 0x14, 0},
    {"CARET", 0, u'^'},      {"CLEAR", 0x0C, 0},     {"DECIMAL", 0x6E, 0},   {"DEL", 0x2E, 0},
    {"DELETE", 0x2E, 0},     {"DIVIDE", 0x6F, 0},    {"DOWN", 0x28, 0},      {"END", 0x23, 0},
    {"ENTER", 0x0D, 0},      {"ESC", 0x1B, 0},       {"ESCAPE", 0x1B, 0},    {"F1", 0x70, 0},
    {"F10", 0x79, 0},        {"F11", 0x7A, 0},       {"F12", 0x7B, 0},       {"F13", 0x7C, 0},
    {"F14", 0x7D, 0},        {"F15", 0x7E, 0},       {"F16", 0x7F, 0},       {"F2", 0x71, 0},
    {"F3", 0x72, 0},         {"F4", 0x73, 0},        {"F5", 0x74, 0},        {"F6", 0x75, 0},
    {"F7", 0x76, 0},         {"F8", 0x77, 0},        {"F9", 0x78, 0},        {"HELP", 0x2F, 0},
    {"HOME", 0x24, 0},       {"INS", 0x2D, 0},       {"LEFT", 0x25, 0},      {"LEFTBRACE", 0, u'{'},
    {"LEFTPAREN", 0, u'('},  {"LWIN", 0x5B, 0},      {"MULTIPLY", 0x6A, 0},  {"NUMLOCK", 0x90, 0},
    {"NUMPAD0", 0x60, 0},    {"NUMPAD1", 0x61, 0},   {"NUMPAD2", 0x62, 0},   {"NUMPAD3", 0x63, 0},
    {"NUMPAD4", 0x64, 0},    {"NUMPAD5", 0x65, 0},   {"NUMPAD6", 0x66, 0},   {"NUMPAD7", 0x67, 0},
    {"NUMPAD8", 0x68, 0},    {"NUMPAD9", 0x69, 0},   {"PERCENT", 0, u'%'},   {"PERIOD", 0xBE, 0},
    {"PGDN", 0x22, 0},       {"PGUP", 0x21, 0},      {"PLUS", 0, u'+'},      {"PRTSC", 0x2A, 0},
    {"RIGHT", 0x27, 0},      {"RIGHTBRACE", 0, u'}'}, {"RIGHTPAREN", 0, u')'}, {"RWIN", 0x5C, 0},
    {"SCROLL", 0x91, 0},     {"SEPARATOR", 0x6C, 0}, {"SLASH", 0xBF, 0},     {"SNAPSHOT", 0x2C, 0},
    {"SUBTRACT", 0x6D, 0},   {"TAB", 0x09, 0},       {"TILDE", 0, u'~'},     {"UP", 0x26, 0},
    {"WIN", 0x5B, 0},
};
const size_t kKeyNameCount = sizeof(kKeyNames) / sizeof(kKeyNames[0]);

const KeyStateWord kKeyStateWords[] = {
    {"SPE-", 0x20},  {"TAB-", 0x09},  {"LCTRL-", 0xA2}, {"RCTRL-", 0xA3}, {"LALT-", 0xA4},  {"RALT-", 0xA5},
    {"LSHT-", 0xA0}, {"RSHT-", 0xA1}, {"UAR-", 0x26},   {"DAR-", 0x28},   {"LAR-", 0x25},   {"RAR-", 0x27},
    {"KP0-", 0x60},  {"KP1-", 0x61},  {"KP2-", 0x62},   {"KP3-", 0x63},   {"KP4-", 0x64},   {"KP5-", 0x65},
    {"KP6-", 0x66},  {"KP7-", 0x67},  {"KP8-", 0x68},   {"KP9-", 0x69},   {"KPA-", 0x6B},   {"KPS-", 0x6D},
    {"KPM-", 0x6A},  {"KPD-", 0x6F},  {"KPDE-", 0x6E},  {"KPSE-", 0x6C},  {"RTN-", 0x0D},   {"BS-", 0x08},
    {"PAU-", 0x03},  {"CAP-", 0x14},  {"ESC-", 0x1B},   {"PRI-", 0x21},   {"NEX-", 0x22},   {"END-", 0x23},
    {"HOM-", 0x24},  {"INS-", 0x2D},  {"DEL-", 0x2E},   {"KF1-", 0x70},   {"KF2-", 0x71},   {"KF3-", 0x72},
    {"KF4-", 0x73},  {"KF5-", 0x74},  {"KF6-", 0x75},   {"KF7-", 0x76},   {"KF8-", 0x77},   {"KF9-", 0x78},
    {"KF10-", 0x79}, {"KF11-", 0x7A}, {"KF12-", 0x7B},  {"PRD-", 0xBE},   {"SLH-", 0xBF},
};
// clang-format on
const size_t kKeyStateWordCount = sizeof(kKeyStateWords) / sizeof(kKeyStateWords[0]);

static char16_t upper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

bool startsWithWord(const char16_t* text, size_t length, const char* word) {
    size_t n = std::strlen(word);
    if (length < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (upper(text[i]) != upper(static_cast<char16_t>(word[i]))) return false;
    return true;
}

const KeyNameEntry* findKeyName(const char16_t* name, size_t length) {
    for (size_t i = 0; i < kKeyNameCount; ++i)
        if (std::strlen(kKeyNames[i].name) == length && startsWithWord(name, length, kKeyNames[i].name))
            return &kKeyNames[i];
    return nullptr;
}

static_assert(sizeof(kKeyNames) / sizeof(kKeyNames[0]) == 73, "every key name once");
static_assert(sizeof(kKeyStateWords) / sizeof(kKeyStateWords[0]) == 53, "every key-state word once");
