#include "pads/pad_dir_ctrl.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "pads/deflection.h"
#include "pads/touch_following.h"

namespace {

// The constant the sector bounds have always been measured with.
constexpr double kPi = 3.14159265;

// Where a point lies on a circle pad.
struct Polar {
    bool ring = false;        // between the dead zone and the outer radius: a direction
    int32_t zone = DIR_NONE;  // otherwise DIR_NONE off the pad, DIR_CENTER in the dead zone
    double dx = 0, dy = 0;
    float r = 0;         // distance from the origin, in single precision
    double degrees = 0;  // counter-clockwise on the screen: 0 right, 90 up, 180 left, 270 down
};

Polar polar(int32_t x, int32_t y, int32_t originX, int32_t originY, int32_t inRadius, int32_t outRadius) {
    Polar p;
    p.dx = static_cast<double>(x) - originX;
    p.dy = static_cast<double>(y) - originY;
    p.r = std::sqrt(static_cast<float>(p.dx * p.dx + p.dy * p.dy));
    // The origin itself is off the pad, also when there is a dead zone.
    const double r = p.r;
    if (r > outRadius || r == 0) return p;
    if (r < inRadius) {
        p.zone = DIR_CENTER;
        return p;
    }
    p.ring = true;
    const float cosine = std::clamp(static_cast<float>(p.dx) / p.r, -1.0f, 1.0f);
    p.degrees = std::acos(static_cast<double>(cosine)) * 180 / kPi;
    if (p.dy > 0) p.degrees = 360 - p.degrees;  // below the origin
    return p;
}

struct Sector {
    double below;  // degrees; a bound belongs to the next sector counter-clockwise
    int32_t code;
};

int32_t sectorCode(double degrees, const Sector* sectors, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (degrees < sectors[i].below) return sectors[i].code;
    return DIR_RIGHT;
}

// clang-format off
const Sector kEightSectors[] = {
    {22.5, DIR_RIGHT},
    {67.5, DIR_UP | DIR_RIGHT},
    {112.5, DIR_UP},
    {157.5, DIR_UP | DIR_LEFT},
    {202.5, DIR_LEFT},
    {247.5, DIR_DOWN | DIR_LEFT},
    {292.5, DIR_DOWN},
    {337.5, DIR_DOWN | DIR_RIGHT},
};
// clang-format on
const Sector kFourSectors[] = {{45, DIR_RIGHT}, {135, DIR_UP}, {225, DIR_LEFT}, {315, DIR_DOWN}};

// Truncated toward zero and clamped to -127..127.
int32_t clampedDeflection(double v) {
    if (v >= 127) return 127;
    if (v <= -127) return -127;
    return static_cast<int32_t>(v);
}

}  // namespace

bool C_PadDirCtrl::onTouch(uint8_t count, const TouchPoint* points) {
    return followTouches(
        dir, ownerId, count, points, [this](const TouchPoint& p) { return evaluate(p); },
        [this](const TouchPoint& p) { return getDir(p.x, p.y); });
}

void C_PadDirCtrl::reset() {
    amountUp = amountDown = amountRight = amountLeft = 0;
    prevAmountUp = prevAmountDown = prevAmountRight = prevAmountLeft = 0;
    dir = prevDir = DIR_NONE;
}

bool C_PadDirCtrl::evaluate(const TouchPoint& point) {
    const bool analog = signalType == PAD_SIGNAL_ANALOG;
    int32_t code = DIR_NONE, horizontal = 0, vertical = 0;
    if (point.phase != TOUCH_PHASE_ENDED)
        code = analog ? getDirAnalog(point.x, point.y, horizontal, vertical) : getDir(point.x, point.y);
    const int32_t up = vertical < 0 ? -vertical : 0, down = vertical > 0 ? vertical : 0;
    const int32_t right = horizontal > 0 ? horizontal : 0, left = horizontal < 0 ? -horizontal : 0;
    const bool amountsDiffer = up != amountUp || down != amountDown || right != amountRight || left != amountLeft;
    if (code == dir && !(analog && amountsDiffer)) return false;
    prevDir = dir;
    dir = code;
    if (analog) {
        prevAmountUp = amountUp;
        prevAmountDown = amountDown;
        prevAmountRight = amountRight;
        prevAmountLeft = amountLeft;
        amountUp = up;
        amountDown = down;
        amountRight = right;
        amountLeft = left;
    }
    return true;
}

int32_t C_PadDirCtrlCircle::getDir(int32_t x, int32_t y) const {
    Polar p = polar(x, y, originX, originY, inRadius, outRadius);
    if (!p.ring) return p.zone;
    return sectorCode(p.degrees, kEightSectors, std::size(kEightSectors));
}

int32_t C_PadDirCtrlCircle::getDirAnalog(int32_t x, int32_t y, int32_t& horizontal, int32_t& vertical) const {
    horizontal = vertical = 0;
    Polar p = polar(x, y, originX, originY, inRadius, outRadius);
    if (!p.ring) return p.zone;
    const int32_t code = sectorCode(p.degrees, kEightSectors, std::size(kEightSectors));
    // highBound is the distance at full deflection; at inRadius itself the
    // deflection starts one unit out, so that it is not 0 there.
    const double span = static_cast<double>(highBound) - inRadius;
    if (span == 0) return code;
    const double distance = static_cast<double>(p.r) == inRadius ? inRadius + 1.0 : p.r;
    const double t = 127 * (distance - inRadius) / span;
    horizontal = clampedDeflection(p.dx / p.r * t);
    vertical = clampedDeflection(p.dy / p.r * t);
    return code;
}

int32_t C_PadDirCtrlFourWayCircle::getDir(int32_t x, int32_t y) const {
    Polar p = polar(x, y, originX, originY, inRadius, outRadius);
    if (!p.ring) return p.zone;
    return sectorCode(p.degrees, kFourSectors, std::size(kFourSectors));
}

int32_t C_PadDirCtrlFourWayCircle::getDirAnalog(int32_t x, int32_t y, int32_t& horizontal, int32_t& vertical) const {
    horizontal = vertical = 0;
    return getDir(x, y);
}

namespace {
// Sums of settings values in 32 bits, wrapping instead of overflowing.
int32_t add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
// What add(from, step) added, back from the sum.
int32_t step(int32_t from, int32_t to) {
    return static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from));
}
}  // namespace

C_PadDirCtrlSquare::C_PadDirCtrlSquare(int32_t signalType, int32_t originX, int32_t originY, int32_t width1,
                                       int32_t width2, int32_t width3, int32_t height1, int32_t height2,
                                       int32_t height3, int32_t xMargin, int32_t yMargin)
    : C_PadDirCtrl(signalType),
      originX(originX),
      originY(originY),
      x1(width1),
      x2(add(width1, width2)),
      x3(add(x2, width3)),
      y1(height1),
      y2(add(height1, height2)),
      y3(add(y2, height3)),
      xMargin(xMargin),
      yMargin(yMargin) {}

int32_t C_PadDirCtrlSquare::columnWidth(int32_t column) const {
    return column == 0 ? x1 : column == 1 ? step(x1, x2) : step(x2, x3);
}

int32_t C_PadDirCtrlSquare::rowHeight(int32_t row) const {
    return row == 0 ? y1 : row == 1 ? step(y1, y2) : step(y2, y3);
}

int32_t C_PadDirCtrlSquare::getDir(int32_t x, int32_t y) const {
    const int64_t dx = static_cast<int64_t>(x) - originX, dy = static_cast<int64_t>(y) - originY;
    if (dx < 0 || dx >= x3 || dy < 0 || dy >= y3) return DIR_NONE;
    static const int32_t kCells[3][3] = {
        {DIR_UP | DIR_LEFT, DIR_UP, DIR_UP | DIR_RIGHT},
        {DIR_LEFT, DIR_CENTER, DIR_RIGHT},
        {DIR_DOWN | DIR_LEFT, DIR_DOWN, DIR_DOWN | DIR_RIGHT},
    };
    const int column = dx < x1 ? 0 : dx < x2 ? 1 : 2;
    const int row = dy < y1 ? 0 : dy < y2 ? 1 : 2;
    return kCells[row][column];
}

int32_t C_PadDirCtrlSquare::getDirAnalog(int32_t x, int32_t y, int32_t& horizontal, int32_t& vertical) const {
    horizontal = vertical = 0;
    const int32_t code = getDir(x, y);
    if (code == DIR_NONE) return code;
    const int64_t dx = static_cast<int64_t>(x) - originX, dy = static_cast<int64_t>(y) - originY;
    // From the inner edge of an outer column or row outward, reaching full
    // scale within the margin of the pad's outermost position.
    if (dx < x1)
        horizontal = -scaledDeflection(x1 - dx, static_cast<int64_t>(x1) - xMargin);
    else if (dx >= x2)
        horizontal = scaledDeflection(dx - x2 + 1, static_cast<int64_t>(x3) - xMargin - x2);
    if (dy < y1)
        vertical = -scaledDeflection(y1 - dy, static_cast<int64_t>(y1) - yMargin);
    else if (dy >= y2)
        vertical = scaledDeflection(dy - y2 + 1, static_cast<int64_t>(y3) - yMargin - y2);
    return code;
}
