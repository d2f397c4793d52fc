// The module's own form of one touch, as the pads and the mouse pad read it.
#pragma once

#include <cstdint>

struct TouchPoint {
    uint8_t phase;  // 0 begins, 1 moves, 3 ends, other: continues
    uint8_t tapCount;
    double time;  // seconds; only differences matter
    int16_t x;    // handset screen coordinates
    int16_t y;
    int32_t id;  // one finger, the same while it touches
};
