// Where a point lands on each pad shape: direction codes, with the bounds of
// every sector, cell and half, and the analog deflections.
#include <gtest/gtest.h>

#include <string>

#include "pads/pad_dir_ctrl.h"
#include "pads/pad_loader.h"
#include "pads/pad_two_way_ctrl.h"

namespace {

constexpr int32_t UR = DIR_UP | DIR_RIGHT, UL = DIR_UP | DIR_LEFT, DR = DIR_DOWN | DIR_RIGHT, DL = DIR_DOWN | DIR_LEFT;

// Offsets from the pad's origin and the code expected there.
struct Row {
    int32_t dx, dy, code;
};

template <class Pad>
void expectCodes(const Pad& pad, int32_t originX, int32_t originY, std::initializer_list<Row> rows) {
    for (const Row& r : rows)
        EXPECT_EQ(pad.getDir(originX + r.dx, originY + r.dy), r.code) << "dx " << r.dx << " dy " << r.dy;
}

TEST(PadGeometry, CircleSectorsDeadZoneAndRadii) {
    const C_PadDirCtrlCircle pad(PAD_SIGNAL_DIGITAL, 300, 400, 5, 200, 0);
    expectCodes(pad, 300, 400,
                {
                    {0, 0, DIR_NONE},  // the origin is off the pad even with a dead zone
                    {2, -2, DIR_CENTER},
                    {3, -4, UR},  // exactly inRadius: a direction
                    {0, -200, DIR_UP},
                    {120, 160, DR},  // exactly outRadius
                    {0, 201, DIR_NONE},
                    {120, 161, DIR_NONE},
                    {20, 0, DIR_RIGHT},  // dy 0
                    {-20, 0, DIR_LEFT},
                    {0, 20, DIR_DOWN},
                    // Either side of each bound, at about 0.2 degrees.
                    {100, -41, DIR_RIGHT},  // 22.3
                    {100, -42, UR},         // 22.8
                    {42, -100, UR},         // 67.2
                    {41, -100, DIR_UP},     // 67.7
                    {-41, -100, DIR_UP},    // 112.3
                    {-42, -100, UL},        // 112.8
                    {-100, -42, UL},        // 157.2
                    {-100, -41, DIR_LEFT},  // 157.7
                    {-100, 41, DIR_LEFT},   // 202.3
                    {-100, 42, DL},         // 202.8
                    {-42, 100, DL},         // 247.2
                    {-41, 100, DIR_DOWN},   // 247.7
                    {41, 100, DIR_DOWN},    // 292.3
                    {42, 100, DR},          // 292.8
                    {100, 42, DR},          // 337.2
                    {100, 41, DIR_RIGHT},   // 337.7
                });
}

TEST(PadGeometry, FourWayCircleHasNoDiagonals) {
    const C_PadDirCtrlFourWayCircle pad(PAD_SIGNAL_DIGITAL, 0, 0, 5, 200, 0);
    expectCodes(pad, 0, 0,
                {
                    {0, 0, DIR_NONE},
                    {2, 2, DIR_CENTER},
                    {3, -4, DIR_UP},
                    {0, 201, DIR_NONE},
                    {10, -9, DIR_RIGHT},  // 42.0
                    {9, -10, DIR_UP},     // 48.0
                    {-9, -10, DIR_UP},    // 132.0
                    {-10, -9, DIR_LEFT},  // 138.0
                    {-10, 9, DIR_LEFT},   // 222.0
                    {-9, 10, DIR_DOWN},   // 228.0
                    {9, 10, DIR_DOWN},    // 312.0
                    {10, 9, DIR_RIGHT},   // 318.0
                });
}

// On an exact diagonal the angle is the bound itself but for the rounding of
// r and dx / r in single precision, which puts each point on one side or the
// other: the letters are the key at distance d = 1..70 along each diagonal of
// a four-way pad, the same on every build.
TEST(PadGeometry, FourWayCircleExactDiagonalsRoundInSinglePrecision) {
    const C_PadDirCtrlFourWayCircle pad(PAD_SIGNAL_DIGITAL, 200, 200, 0, 100, 0);
    const struct {
        int32_t signX, signY;
        const char* keys;
    } diagonals[] = {
        {1, -1, "UURUURUUUUURUUUURUUUUUURUUUURUUUURUUUURUUUUUUUURUUUURUUUURUUUURUUUURUU"},
        {-1, -1, "UULUULUUUUULUUUULUUUUUULUUUULUUUULUUUULUUUUUUUULUUUULUUUULUUUULUUUULUU"},
        {-1, 1, "DDLDDLDDDDDLDDDDLDDDDDDLDDDDLDDDDLDDDDLDDDDDDDDLDDDDLDDDDLDDDDLDDDDLDD"},
        {1, 1, "DDRDDRDDDDDRDDDDRDDDDDDRDDDDRDDDDRDDDDRDDDDDDDDRDDDDRDDDDRDDDDRDDDDRDD"},
    };
    auto letter = [](int32_t code) {
        switch (code) {
            case DIR_UP: return 'U';
            case DIR_DOWN: return 'D';
            case DIR_LEFT: return 'L';
            case DIR_RIGHT: return 'R';
            default: return '?';
        }
    };
    for (const auto& diagonal : diagonals) {
        std::string keys;
        for (int32_t d = 1; d <= 70; ++d)
            keys += letter(pad.getDir(200 + diagonal.signX * d, 200 + diagonal.signY * d));
        EXPECT_EQ(keys, diagonal.keys) << "toward " << diagonal.signX << "," << diagonal.signY;
    }
}

TEST(PadGeometry, SquareCellsFromCumulativeBounds) {
    // Columns 30, 40, 30 wide; rows 20 high.
    const C_PadDirCtrlSquare pad(PAD_SIGNAL_DIGITAL, 10, 20, 30, 40, 30, 20, 20, 20, 0, 0);
    EXPECT_EQ(pad.x3, 100);
    EXPECT_EQ(pad.y2, 40);
    expectCodes(pad, 10, 20,
                {
                    {0, 0, UL},
                    {29, 19, UL},
                    {30, 0, DIR_UP},
                    {69, 19, DIR_UP},
                    {70, 0, UR},
                    {0, 20, DIR_LEFT},
                    {50, 30, DIR_CENTER},
                    {99, 39, DIR_RIGHT},
                    {0, 59, DL},
                    {69, 40, DIR_DOWN},
                    {99, 59, DR},
                    {100, 0, DIR_NONE},  // dx = x3
                    {0, 60, DIR_NONE},   // dy = y3
                    {-1, 0, DIR_NONE},
                    {0, -1, DIR_NONE},
                });
    // A middle column of width 0: left meets right.
    const C_PadDirCtrlSquare narrow(PAD_SIGNAL_DIGITAL, 0, 0, 30, 0, 30, 20, 20, 20, 0, 0);
    expectCodes(narrow, 0, 0, {{29, 30, DIR_LEFT}, {30, 30, DIR_RIGHT}, {30, 0, UR}, {59, 30, DIR_RIGHT}});
}

struct TwoWayRow {
    int32_t midOffset, midLength, p, code;  // p: the position along the pad's axis
};

TEST(PadGeometry, HorizontalHalvesDeadZoneAndMidOffsetExtremes) {
    for (const TwoWayRow& r : std::initializer_list<TwoWayRow>{
             {50, 5, 0, DIR_LEFT},
             {50, 5, 44, DIR_LEFT},
             {50, 5, 45, DIR_CENTER},
             {50, 5, 53, DIR_CENTER},
             {50, 5, 54, DIR_RIGHT},
             {50, 5, 99, DIR_RIGHT},
             {50, 5, 100, DIR_NONE},
             {50, 5, -1, DIR_NONE},
             {50, 0, 49, DIR_LEFT},
             {50, 0, 50, DIR_RIGHT},  // no dead zone
             {0, 5, 0, DIR_RIGHT},
             {-3, 5, 99, DIR_RIGHT},
             {100, 5, 99, DIR_LEFT},
             {150, 5, 0, DIR_LEFT},
         }) {
        const C_PadTwoWayCtrlHorizon pad(PAD_SIGNAL_DIGITAL, 200, 300, 100, 20, r.midOffset, r.midLength, 0);
        EXPECT_EQ(pad.getDir(200 + r.p, 310), r.code) << r.midOffset << "/" << r.midLength << " at " << r.p;
    }
    const C_PadTwoWayCtrlHorizon pad(PAD_SIGNAL_DIGITAL, 200, 300, 100, 20, 50, 5, 0);
    EXPECT_EQ(pad.getDir(210, 320), DIR_NONE);  // dy = height
    EXPECT_EQ(pad.getDir(210, 299), DIR_NONE);
    EXPECT_EQ(pad.getDir(210, 319), DIR_LEFT);
}

TEST(PadGeometry, VerticalHalvesDeadZoneAndMidOffsetExtremes) {
    for (const TwoWayRow& r : std::initializer_list<TwoWayRow>{
             {50, 5, 44, DIR_UP},
             {50, 5, 45, DIR_CENTER},
             {50, 5, 53, DIR_CENTER},
             {50, 5, 54, DIR_DOWN},
             {50, 5, 100, DIR_NONE},
             {50, 0, 49, DIR_UP},
             {50, 0, 50, DIR_DOWN},
             {0, 5, 0, DIR_DOWN},
             {100, 5, 99, DIR_UP},
         }) {
        const C_PadTwoWayCtrlVertical pad(PAD_SIGNAL_DIGITAL, 0, 0, 20, 100, r.midOffset, r.midLength, 0);
        EXPECT_EQ(pad.getDir(10, r.p), r.code) << r.midOffset << "/" << r.midLength << " at " << r.p;
    }
    const C_PadTwoWayCtrlVertical pad(PAD_SIGNAL_DIGITAL, 0, 0, 20, 100, 50, 5, 0);
    EXPECT_EQ(pad.getDir(20, 10), DIR_NONE);  // dx = width
    EXPECT_EQ(pad.getDir(19, 10), DIR_UP);
}

TEST(PadGeometry, DirectionPadDeflections) {
    // Circles with a dead zone of 10 and full scale at 110, or no span at all.
    const C_PadDirCtrlCircle circle(PAD_SIGNAL_ANALOG, 0, 0, 10, 200, 110);
    const C_PadDirCtrlCircle flat(PAD_SIGNAL_ANALOG, 0, 0, 10, 200, 10);
    const C_PadDirCtrlFourWayCircle fourWay(PAD_SIGNAL_ANALOG, 0, 0, 10, 200, 110);
    // Columns 30, 40, 30 with a margin of 10, or of the whole column; rows 20 without one.
    const C_PadDirCtrlSquare square(PAD_SIGNAL_ANALOG, 0, 0, 30, 40, 30, 20, 20, 20, 10, 0);
    const C_PadDirCtrlSquare wide(PAD_SIGNAL_ANALOG, 0, 0, 30, 40, 30, 20, 20, 20, 30, 0);
    const struct {
        const C_PadDirCtrl& pad;
        int32_t x, y, code, horizontal, vertical;
    } rows[] = {
        {circle, 60, 0, DIR_RIGHT, 63, 0},  {circle, 30, -40, UR, 30, -40},
        {circle, 0, -10, DIR_UP, 0, -1},  // at inRadius: counted one unit out
        {circle, 0, 150, DIR_DOWN, 0, 127}, {circle, 5, 0, DIR_CENTER, 0, 0},
        {flat, 60, 0, DIR_RIGHT, 0, 0},     {fourWay, 60, 0, DIR_RIGHT, 0, 0},
        {square, 0, 0, UL, -127, -127},     {square, 20, 10, UL, -63, -63},
        {square, 29, 30, DIR_LEFT, -6, 0},  {square, 70, 40, DR, 6, 6},
        {square, 89, 59, DR, 127, 127},     {square, 50, 30, DIR_CENTER, 0, 0},
        {wide, 0, 30, DIR_LEFT, 0, 0},
    };
    for (const auto& r : rows) {
        int32_t horizontal = 99, vertical = 99;
        EXPECT_EQ(r.pad.getDirAnalog(r.x, r.y, horizontal, vertical), r.code) << r.x << "," << r.y;
        EXPECT_EQ(horizontal, r.horizontal) << r.x << "," << r.y;
        EXPECT_EQ(vertical, r.vertical) << r.x << "," << r.y;
    }
}

TEST(PadGeometry, TwoWayPadDeflections) {
    // Width 100, highBound 10.
    const struct {
        int32_t midOffset, p, code, amount;
    } rows[] = {
        {50, 0, DIR_LEFT, 127},   {50, 30, DIR_LEFT, 54}, {50, 44, DIR_LEFT, 3},
        {50, 50, DIR_CENTER, 0},  {50, 54, DIR_RIGHT, 3}, {50, 80, DIR_RIGHT, 95},
        {50, 99, DIR_RIGHT, 127}, {0, 0, DIR_RIGHT, 1},   {0, 89, DIR_RIGHT, 127},  // the whole pad is the second half
        {100, 50, DIR_LEFT, 69},  {100, 99, DIR_LEFT, 0},                           // the whole pad is the first half
        {50, 100, DIR_NONE, 0},
    };
    for (const auto& r : rows) {
        const C_PadTwoWayCtrlHorizon pad(PAD_SIGNAL_ANALOG, 0, 0, 100, 20, r.midOffset, 5, 10);
        int32_t amount = 99;
        EXPECT_EQ(pad.getDirAnalog(r.p, 0, amount), r.code) << r.midOffset << " at " << r.p;
        EXPECT_EQ(amount, r.amount) << r.midOffset << " at " << r.p;
    }
    const C_PadTwoWayCtrlVertical vertical(PAD_SIGNAL_ANALOG, 0, 0, 20, 100, 50, 5, 10);
    int32_t amount = 99;
    EXPECT_EQ(vertical.getDirAnalog(0, 80, amount), DIR_DOWN);
    EXPECT_EQ(amount, 95);
}

TEST(PadGeometry, OriginTexts) {
    const struct {
        const char16_t* text;
        int32_t result, x, y;
    } rows[] = {
        {u"10,20", 0, 10, 20},   {u"10 , 20", 0, 10, 20}, {u",,10,,20", 0, 10, 20},
        {u"-5,+7,99", 0, -5, 7}, {u"a,b", 0, 0, 0},       {u"10", -1, 1, 1},
        {u"10,", -1, 1, 1},      {u",,,", -1, 1, 1},      {u"", -1, 1, 1},
    };
    for (const auto& r : rows) {
        int32_t x = 1, y = 1;
        EXPECT_EQ(parseOrigin(r.text, x, y), r.result) << text::toUtf8(r.text);
        EXPECT_EQ(x, r.x) << text::toUtf8(r.text);
        EXPECT_EQ(y, r.y) << text::toUtf8(r.text);
    }
}

}  // namespace
