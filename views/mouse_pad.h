// The mouse pad: a rectangle of the handset screen that works as a touchpad
// for the PC's pointer. Moving a finger moves the pointer by the same units,
// a short tap clicks the left button, and moving after a double tap drags
// with the left button held.
#pragma once

#include <cstdint>
#include <memory>

#include "pads/pad_area.h"
#include "pads/touch_point.h"

// A last position that is not known.
constexpr int32_t NO_POSITION = -98765;

struct C_MouseState {
    double startTime = 0.0;  // seconds: time of the point that began the touch
    int32_t lastX = NO_POSITION;
    int32_t lastY = NO_POSITION;
    int32_t startX = 0;  // where the touch began
    int32_t startY = 0;
    bool leftDown = false;        // the pad holds the left button
    double tapMaxTime = 0.15;     // seconds; a tap is shorter
    int32_t tapMaxDistance = 16;  // a tap moves less (Manhattan distance)
};

class C_CfgMousePad {
public:
    // Follows the first touch point of a touch call: moves the pointer,
    // clicks on a tap, drags after a double tap. A click's wait happens here,
    // on the caller's thread.
    void touch(const TouchPoint& point);
    // Lets go of the left button when the pad holds it.
    void release();
    // The rectangle of the pad.
    C_PadArea area() const { return {originX, originY, int64_t(originX) + width, int64_t(originY) + height}; }

    std::unique_ptr<C_MouseState> state = std::make_unique<C_MouseState>();
    bool rotate = false;     // touch coordinates (x, y) are used as (y, -x)
    int32_t clickTime = 20;  // ms the button is held for a tap's click
    int32_t originX = 0;     // the pad's top left corner, handset coordinates
    int32_t originY = 0;
    int32_t width = 10000;
    int32_t height = 10000;
};
