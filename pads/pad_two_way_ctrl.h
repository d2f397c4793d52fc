// Two-way pads: a rectangle split along one axis into two halves with a
// dead zone between them. A Vertical pad gives up or down, a Horizontal pad
// left or right.
#pragma once

#include <cstdint>

#include "pads/pad_dir_ctrl.h"
#include "pads/touch_point.h"

class C_PadTwoWayCtrl {
public:
    C_PadTwoWayCtrl(int32_t signalType, int32_t originX, int32_t originY, int32_t width, int32_t height,
                    int32_t midOffset, int32_t midLength, int32_t highBound)
        : signalType(signalType),
          originX(originX),
          originY(originY),
          width(width),
          height(height),
          midOffset(midOffset),
          midLength(midLength),
          highBound(highBound) {}
    virtual ~C_PadTwoWayCtrl() = default;

    // The direction code of a point in handset coordinates.
    virtual int32_t getDir(int32_t x, int32_t y) const = 0;
    // The same code, and the deflection 0..127 away from the dead zone.
    virtual int32_t getDirAnalog(int32_t x, int32_t y, int32_t& amount) const = 0;

    // Follows one finger as a direction pad does; answers whether the
    // direction (or an Analog pad's amount) changed.
    bool onTouch(uint8_t count, const TouchPoint* points);
    // Back to idle with a zero amount; the owner is forgotten at the next touch.
    void reset();
    // The rectangle of the pad.
    C_PadArea area() const { return {originX, originY, int64_t(originX) + width, int64_t(originY) + height}; }

    int32_t signalType;
    int32_t dir = DIR_NONE;
    int32_t prevDir = DIR_NONE;
    int32_t amount = 0;
    int32_t prevAmount = 0;
    int32_t ownerId = 0;
    int32_t originX, originY;  // the corner with the smallest x and y
    int32_t width, height;
    int32_t midOffset;  // the middle, from the origin along the pad's axis
    int32_t midLength;  // half the length of the dead zone
    int32_t highBound;  // for the deflection only

protected:
    // Along the pad's axis: p the position from the origin, extent the pad's
    // length; first and second the codes of the two halves.
    int32_t dirAlong(int64_t p, int64_t extent, int32_t first, int32_t second) const;
    int32_t deflectionAlong(int64_t p, int64_t extent, int32_t code, int32_t first) const;

private:
    bool evaluate(const TouchPoint& point);
};

// Up above the middle, down below it.
class C_PadTwoWayCtrlVertical final : public C_PadTwoWayCtrl {
public:
    using C_PadTwoWayCtrl::C_PadTwoWayCtrl;
    int32_t getDir(int32_t x, int32_t y) const override;
    int32_t getDirAnalog(int32_t x, int32_t y, int32_t& amount) const override;
};

// Left of the middle, right of it.
class C_PadTwoWayCtrlHorizon final : public C_PadTwoWayCtrl {
public:
    using C_PadTwoWayCtrl::C_PadTwoWayCtrl;
    int32_t getDir(int32_t x, int32_t y) const override;
    int32_t getDirAnalog(int32_t x, int32_t y, int32_t& amount) const override;
};
