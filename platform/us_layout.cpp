// Answers of a US-English keyboard layout.
#include <string_view>

#include "platform/us_layout.h"

#include "platform/platform.h"

namespace platform {

// The low byte of the result is the virtual key and the high byte the modifiers to hold: 0x100 for
// Shift, 0x200 for Ctrl. So 'a' gives 0x41, 'A' gives 0x141 and '!' gives 0x131, Shift with the 1
// key.
uint16_t usLayoutKeyScan(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<uint16_t>(0x41 + (c - u'a'));
    if (c >= u'A' && c <= u'Z') return static_cast<uint16_t>(0x141 + (c - u'A'));
    if (c >= u'0' && c <= u'9') return static_cast<uint16_t>(0x30 + (c - u'0'));
    // Backspace, Tab, Enter and line feed have to be answered here, before the Ctrl+letter rule
    // below, which would claim them too: Tab (0x09) would become 0x249, Ctrl+I.
    switch (c) {
        case u' ': return 0x20;
        case 0x08: return 0x08;
        case u'\t': return 0x09;
        case u'\r': return 0x0D;
        case u'\n': return 0x20D;  // Ctrl+Enter
        case 0x1B: return 0x1B;
        // The shifted digits, in the order of the keys 0 to 9.
        case u')': return 0x130;
        case u'!': return 0x131;
        case u'@': return 0x132;
        case u'#': return 0x133;
        case u'$': return 0x134;
        case u'%': return 0x135;
        case u'^': return 0x136;
        case u'&': return 0x137;
        case u'*': return 0x138;
        case u'(': return 0x139;
        case u';': return 0xBA;
        case u':': return 0x1BA;
        case u'=': return 0xBB;
        case u'+': return 0x1BB;
        case u',': return 0xBC;
        case u'<': return 0x1BC;
        case u'-': return 0xBD;
        case u'_': return 0x1BD;
        case u'.': return 0xBE;
        case u'>': return 0x1BE;
        case u'/': return 0xBF;
        case u'?': return 0x1BF;
        case u'`': return 0xC0;
        case u'~': return 0x1C0;
        case u'[': return 0xDB;
        case u'{': return 0x1DB;
        case u'\\': return 0xDC;
        case u'|': return 0x1DC;
        case u']': return 0xDD;
        case u'}': return 0x1DD;
        case u'\'': return 0xDE;
        case u'"': return 0x1DE;
        default: break;
    }
    // Control characters count from Ctrl+A at 1: 0x03 becomes 0x40 + 3 = 0x43, the C key, and with
    // the Ctrl bit 0x243. The range ends at 0x1A, Ctrl+Z.
    if (c >= 0x01 && c <= 0x1A) return static_cast<uint16_t>(0x200 | (0x40 + c));  // Ctrl+letter
    // Reached by characters the layout cannot type with one key, such as accented letters, and by
    // the null character.
    return NO_KEY;
}

namespace {

// Where c stands in the row of keys, or -1.
constexpr int placeInRow(std::string_view row, char c) {
    for (size_t i = 0; i < row.size(); ++i)
        if (row[i] == c) return static_cast<int>(i);
    return -1;
}

// Gives scan codes without the extended-key prefix, so keys that differ only by it share a number:
// Page Up (0x21) and the keypad's 9 (0x69) both give 0x49, and both Ctrl keys give 0x1D. The two
// Shift keys do have codes of their own.
constexpr uint32_t scanCodeOfKey(uint32_t vk) {
    if (vk >= 'A' && vk <= 'Z') {
        const char c = static_cast<char>(vk);
        // Scan codes follow the key's place in its row, not the alphabet: E is at place 2 of the
        // top row, 0x10 + 2 = 0x12. Each row needs its own base because other keys lie between the
        // rows.
        if (const int p = placeInRow("QWERTYUIOP", c); p >= 0) return static_cast<uint32_t>(0x10 + p);
        if (const int p = placeInRow("ASDFGHJKL", c); p >= 0) return static_cast<uint32_t>(0x1E + p);
        if (const int p = placeInRow("ZXCVBNM", c); p >= 0) return static_cast<uint32_t>(0x2C + p);
    }
    // 0 is left out because its key stands to the right of 9: 9 gives 0x0A, and 0 follows with
    // 0x0B in the switch.
    if (vk >= '1' && vk <= '9') return 0x02 + (vk - '1');
    // The run stops at F10, 0x44, as 0x45 is already Num Lock's; F11 and F12 are at 0x57 and 0x58
    // in the switch.
    if (vk >= 0x70 && vk <= 0x79) return 0x3B + (vk - 0x70);  // F1..F10
    if (vk >= 0x7C && vk <= 0x7F) return 0x64 + (vk - 0x7C);  // F13..F16
    switch (vk) {
        case '0': return 0x0B;
        case 0x03: return 0x46;  // Cancel (Ctrl+Break)
        case 0x08: return 0x0E;
        case 0x09: return 0x0F;
        case 0x0C: return 0x4C;
        case 0x0D: return 0x1C;
        case 0x10:
        case 0xA0: return 0x2A;
        case 0xA1: return 0x36;
        case 0x11:
        case 0xA2:
        case 0xA3: return 0x1D;
        case 0x12:
        case 0xA4:
        case 0xA5: return 0x38;
        case 0x13: return 0x45;
        case 0x14: return 0x3A;
        case 0x1B: return 0x01;
        case 0x20: return 0x39;
        case 0x21: return 0x49;
        case 0x22: return 0x51;
        case 0x23: return 0x4F;
        case 0x24: return 0x47;
        case 0x25: return 0x4B;
        case 0x26: return 0x48;
        case 0x27: return 0x4D;
        case 0x28: return 0x50;
        case 0x2C: return 0x54;
        case 0x2D: return 0x52;
        case 0x2E: return 0x53;
        case 0x5B: return 0x5B;
        case 0x5C: return 0x5C;
        case 0x5D: return 0x5D;
        case 0x60: return 0x52;
        case 0x61: return 0x4F;
        case 0x62: return 0x50;
        case 0x63: return 0x51;
        case 0x64: return 0x4B;
        case 0x65: return 0x4C;
        case 0x66: return 0x4D;
        case 0x67: return 0x47;
        case 0x68: return 0x48;
        case 0x69: return 0x49;
        case 0x6A: return 0x37;
        case 0x6B: return 0x4E;
        case 0x6D: return 0x4A;
        case 0x6E: return 0x53;
        case 0x6F: return 0x35;
        case 0x7A: return 0x57;
        case 0x7B: return 0x58;
        case 0x90: return 0x45;
        case 0x91: return 0x46;
        case 0xBA: return 0x27;
        case 0xBB: return 0x0D;
        case 0xBC: return 0x33;
        case 0xBD: return 0x0C;
        case 0xBE: return 0x34;
        case 0xBF: return 0x35;
        case 0xC0: return 0x29;
        case 0xDB: return 0x1A;
        case 0xDC: return 0x2B;
        case 0xDD: return 0x1B;
        case 0xDE: return 0x28;
        // 0 stands for a key without a known scan code, such as F17 (0x80).
        default: return 0;
    }
}

// Asked for every key event a macro sends: a table, made by the compiler.
struct ScanCodes {
    uint8_t of[256] = {};
    constexpr ScanCodes() {
        // The cast loses nothing: the largest code above is 0x67, for F16.
        for (uint32_t vk = 0; vk < 256; ++vk) of[vk] = static_cast<uint8_t>(scanCodeOfKey(vk));
    }
};
// constexpr makes the compiler fill the table, so it is ready before any static object elsewhere
// is constructed and a lookup is one array read.
constexpr ScanCodes kScanCodes;

}  // namespace

// 0x41 gives 0x1E, since A is first in its row, while a keyScan result such as 0x141 gives 0;
// callers must strip the modifiers first.
uint32_t usLayoutScanCode(uint32_t vk) {
    // Only a bare virtual key has a scan code; modifier bits make it unknown.
    return vk > 0xFF ? 0 : kScanCodes.of[vk];
}

}  // namespace platform
