// Direction pads: regions of the handset screen where the position of one
// finger relative to the pad's origin selects up to two of four directions.
// Three shapes: an eight-sector circle, a four-sector circle and a
// three-by-three square.
#pragma once

#include <cstdint>

#include "pads/pad_area.h"
#include "pads/touch_point.h"

// Direction codes: the four direction bits, or none of them.
enum : int32_t {
    DIR_NONE = 0,    // the point is not on the pad
    DIR_CENTER = 1,  // in the pad's dead zone: no direction
    DIR_UP = 0x10,   // toward smaller y
    DIR_DOWN = 0x20,
    DIR_RIGHT = 0x40,  // toward larger x
    DIR_LEFT = 0x80,
};

// How a pad reports: Digital pads press their direction keys, Analog pads
// only follow the finger and keep their deflections.
enum : int32_t { PAD_SIGNAL_DIGITAL = 0, PAD_SIGNAL_ANALOG = 1 };

class C_PadDirCtrl {
public:
    explicit C_PadDirCtrl(int32_t signalType) : signalType(signalType) {}
    virtual ~C_PadDirCtrl() = default;

    // The direction code of a point in handset coordinates.
    virtual int32_t getDir(int32_t x, int32_t y) const = 0;
    // The same code, and the deflections -127..127 (negative is left and up).
    virtual int32_t getDirAnalog(int32_t x, int32_t y, int32_t& horizontal, int32_t& vertical) const = 0;
    // The smallest rectangle that holds every point of the pad.
    virtual C_PadArea area() const = 0;

    // Follows one finger among the points of a touch call (count at least 1);
    // answers whether the direction (or an Analog pad's amounts) changed.
    bool onTouch(uint8_t count, const TouchPoint* points);
    // Back to idle with zero amounts; the owner is forgotten at the next touch.
    void reset();

    int32_t signalType;
    int32_t amountUp = 0, amountDown = 0, amountRight = 0, amountLeft = 0;  // 0..127
    int32_t prevAmountUp = 0, prevAmountDown = 0, prevAmountRight = 0, prevAmountLeft = 0;
    int32_t dir = DIR_NONE;
    int32_t prevDir = DIR_NONE;
    int32_t ownerId = 0;  // id of the followed touch point

private:
    // Takes the point's code (and deflections) as the new state when they
    // differ; answers whether they did.
    bool evaluate(const TouchPoint& point);
};

// What the two circles share: a dead zone inside inRadius around the origin,
// nothing beyond outRadius; highBound is the distance of full analog deflection.
class C_PadDirCtrlRound : public C_PadDirCtrl {
public:
    C_PadDirCtrlRound(int32_t signalType, int32_t originX, int32_t originY, int32_t inRadius, int32_t outRadius,
                      int32_t highBound)
        : C_PadDirCtrl(signalType),
          highBound(highBound),
          originX(originX),
          originY(originY),
          inRadius(inRadius),
          outRadius(outRadius) {}

    C_PadArea area() const override {
        return {int64_t(originX) - outRadius, int64_t(originY) - outRadius, int64_t(originX) + outRadius + 1,
                int64_t(originY) + outRadius + 1};
    }

    int32_t highBound, originX, originY, inRadius, outRadius;
};

// Eight sectors around the origin.
class C_PadDirCtrlCircle final : public C_PadDirCtrlRound {
public:
    using C_PadDirCtrlRound::C_PadDirCtrlRound;
    int32_t getDir(int32_t x, int32_t y) const override;
    int32_t getDirAnalog(int32_t x, int32_t y, int32_t& horizontal, int32_t& vertical) const override;
};

// The circle with four sectors and no diagonals; its deflections are always 0.
class C_PadDirCtrlFourWayCircle final : public C_PadDirCtrlRound {
public:
    using C_PadDirCtrlRound::C_PadDirCtrlRound;
    int32_t getDir(int32_t x, int32_t y) const override;
    int32_t getDirAnalog(int32_t x, int32_t y, int32_t& horizontal, int32_t& vertical) const override;
};

// Three columns by three rows from the origin (its top left corner); the
// middle cell is the dead zone. The bounds are kept cumulative: x1 is the
// right edge of the left column, x2 of the middle one, x3 of the pad.
class C_PadDirCtrlSquare final : public C_PadDirCtrl {
public:
    C_PadDirCtrlSquare(int32_t signalType, int32_t originX, int32_t originY, int32_t width1, int32_t width2,
                       int32_t width3, int32_t height1, int32_t height2, int32_t height3, int32_t xMargin,
                       int32_t yMargin);
    int32_t getDir(int32_t x, int32_t y) const override;
    int32_t getDirAnalog(int32_t x, int32_t y, int32_t& horizontal, int32_t& vertical) const override;
    C_PadArea area() const override { return {originX, originY, int64_t(originX) + x3, int64_t(originY) + y3}; }

    int32_t originX, originY;
    int32_t x1, x2, x3;
    int32_t y1, y2, y3;
    int32_t xMargin, yMargin;  // outermost positions at full deflection
};
