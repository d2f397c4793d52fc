/*
 * Follows a finger on a pad with two opposite directions and a dead zone between them. onTouch
 * gives followTouches two callbacks, evaluate and getDir; evaluate asks the subclass for a code
 * and, on Analog pads, a deflection, and stores them with the previous ones. The subclasses check
 * the bounds and pass one coordinate to dirAlong and deflectionAlong, so both orientations share
 * their rules.
 */
#include "pads/pad_two_way_ctrl.h"

#include "pads/deflection.h"
#include "pads/touch_following.h"

bool C_PadTwoWayCtrl::onTouch(uint8_t count, const TouchPoint* points) {
    return followTouches(
        dir, ownerId, count, points, [this](const TouchPoint& p) { return evaluate(p); },
        [this](const TouchPoint& p) { return getDir(p.x, p.y); });
}

void C_PadTwoWayCtrl::reset() {
    dir = prevDir = DIR_NONE;
    amount = prevAmount = 0;
}

bool C_PadTwoWayCtrl::evaluate(const TouchPoint& point) {
    const bool analog = signalType == PAD_SIGNAL_ANALOG;
    int32_t code = DIR_NONE, deflection = 0;
    // An ended touch keeps DIR_NONE and 0, so lifting the finger from a held direction counts as a
    // change.
    if (point.phase != TOUCH_PHASE_ENDED)
        code = analog ? getDirAnalog(point.x, point.y, deflection) : getDir(point.x, point.y);
    if (code == dir && !(analog && deflection != amount)) return false;
    prevDir = dir;
    prevAmount = amount;
    amount = deflection;
    dir = code;
    return true;
}

// The dead zone covers the 2L - 1 positions m - L to m + L - 2; the positions
// before it belong to the first half, those after it to the second.
int32_t C_PadTwoWayCtrl::dirAlong(int64_t p, int64_t extent, int32_t first, int32_t second) const {
    // With extent 100, m = 50 and L = 10, positions 0 to 39 are first, 40 to 58 the dead zone and
    // 59 to 99 second. An m outside the pad leaves one direction and no dead zone.
    const int64_t m = midOffset, L = midLength;
    if (m <= 0) return second;
    if (m >= extent) return first;
    if (p + 1 <= m - L) return first;
    if (p + 1 < m + L) return DIR_CENTER;
    return second;
}

// Grows from the dead zone toward the pad's ends.
int32_t C_PadTwoWayCtrl::deflectionAlong(int64_t p, int64_t extent, int32_t code, int32_t first) const {
    if (code == DIR_NONE || code == DIR_CENTER) return 0;
    // With those numbers and H = 10, position 39 gives 127 * 1 / 30 = 4 and position 10 gives 127
    // * 30 / 30 = 127; nearer the end the clamp holds 127.
    const int64_t m = midOffset, L = midLength, H = highBound;
    if (m <= 0) return scaledDeflection(p + 1, extent - H);
    if (m >= extent) return scaledDeflection(extent - p - 1, extent - H);
    if (code == first) return scaledDeflection(m - L - p, m - L - H);
    return scaledDeflection(p - m - L + 2, extent - H - m - L + 1);
}

int32_t C_PadTwoWayCtrlVertical::getDir(int32_t x, int32_t y) const {
    const int64_t dx = static_cast<int64_t>(x) - originX, dy = static_cast<int64_t>(y) - originY;
    if (dx < 0 || dx >= width || dy < 0 || dy >= height) return DIR_NONE;
    return dirAlong(dy, height, DIR_UP, DIR_DOWN);
}

int32_t C_PadTwoWayCtrlVertical::getDirAnalog(int32_t x, int32_t y, int32_t& amountOut) const {
    amountOut = 0;
    const int32_t code = getDir(x, y);
    amountOut = deflectionAlong(static_cast<int64_t>(y) - originY, height, code, DIR_UP);
    return code;
}

int32_t C_PadTwoWayCtrlHorizon::getDir(int32_t x, int32_t y) const {
    const int64_t dx = static_cast<int64_t>(x) - originX, dy = static_cast<int64_t>(y) - originY;
    if (dy < 0 || dy >= height || dx < 0 || dx >= width) return DIR_NONE;
    return dirAlong(dx, width, DIR_LEFT, DIR_RIGHT);
}

int32_t C_PadTwoWayCtrlHorizon::getDirAnalog(int32_t x, int32_t y, int32_t& amountOut) const {
    amountOut = 0;
    const int32_t code = getDir(x, y);
    amountOut = deflectionAlong(static_cast<int64_t>(x) - originX, width, code, DIR_LEFT);
    return code;
}
