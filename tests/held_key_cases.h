// What a backend that keeps the keyboard state reports down while one key is
// held: the key itself, and the generic modifier a left or right one counts
// as. Shared by the tests of the X11 and the uinput outputs.
#pragma once

#include <cstdint>
#include <vector>

struct HeldKeyCase {
    uint8_t pressed;
    std::vector<int> downWith;  // what reads as down while it is
};

// The cases every such backend answers alike, and one of the backend's own.
inline std::vector<HeldKeyCase> heldKeyCases(HeldKeyCase own) {
    return {
        {0x41, {0x41}},        // a letter
        {0x27, {0x27}},        // an extended key
        {0x10, {0x10, 0xA0}},  // generic Shift is the left one
        {0xA1, {0xA1, 0x10}},  // right Shift counts as Shift
        {0xA3, {0xA3, 0x11}},  // right Ctrl counts as Ctrl
        {0xA5, {0xA5, 0x12}},  // right Alt counts as Alt
        {0x5B, {0x5B}},        // the Windows key
        own,
    };
}
