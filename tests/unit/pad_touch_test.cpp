// How a pad follows one finger among the points of each touch call, and in
// which order a change of direction releases and presses the pad's keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keys/cfg_key.h"
#include "keys/key_presser.h"
#include "pads/cfg_pad.h"

namespace {

TouchPoint point(int32_t id, int16_t x, int16_t y, uint8_t phase = 1) { return TouchPoint{phase, 1, 0.0, x, y, id}; }

// A circle pad at (100, 100), dead zone 10, outer radius 50.
TouchPoint east(int32_t id, uint8_t phase = 1) { return point(id, 130, 100, phase); }
TouchPoint north(int32_t id, uint8_t phase = 1) { return point(id, 100, 70, phase); }
TouchPoint middle(int32_t id) { return point(id, 103, 100); }
TouchPoint origin(int32_t id) { return point(id, 100, 100); }
TouchPoint off(int32_t id) { return point(id, 300, 300); }

struct Step {
    std::vector<TouchPoint> points;
    bool changed;
    int32_t dir, prevDir, ownerId;
};

TEST(PadTouch, CaptureFollowHandOverAndRelease) {
    C_PadDirCtrlCircle pad(PAD_SIGNAL_DIGITAL, 100, 100, 10, 50, 0);
    const Step steps[] = {
        // An idle pad takes the first point on it that has not ended.
        {{off(1), east(2, 3)}, false, DIR_NONE, DIR_NONE, 0},
        {{off(1), east(2), north(3)}, true, DIR_RIGHT, DIR_NONE, 2},
        // The owner is followed wherever it stands in the call; others are ignored.
        {{north(3), point(2, 135, 101)}, false, DIR_RIGHT, DIR_NONE, 2},
        {{east(3), north(2)}, true, DIR_UP, DIR_RIGHT, 2},
        // Without the owner, the first other finger on the pad takes over.
        {{off(4), east(5, 3), east(3)}, true, DIR_RIGHT, DIR_UP, 3},
        // No one to take over: the direction and the owner stay.
        {{off(4), north(6, 3)}, false, DIR_RIGHT, DIR_UP, 3},
        // The dead zone keeps the owner; leaving it gives a direction again.
        {{middle(3)}, true, DIR_CENTER, DIR_RIGHT, 3},
        {{east(3)}, true, DIR_RIGHT, DIR_CENTER, 3},
        // The end of the owner's touch makes the pad idle; the id is kept until then.
        {{east(3, 3), north(4)}, true, DIR_NONE, DIR_RIGHT, 3},
        // The origin is off the pad: it neither captures nor keeps a finger.
        {{origin(7)}, false, DIR_NONE, DIR_RIGHT, 0},
        {{east(7)}, true, DIR_RIGHT, DIR_NONE, 7},
        {{origin(7)}, true, DIR_NONE, DIR_RIGHT, 7},
        // A finger landing in the dead zone captures the pad.
        {{middle(8)}, true, DIR_CENTER, DIR_NONE, 8},
    };
    int n = 0;
    for (const Step& s : steps) {
        ++n;
        EXPECT_EQ(pad.onTouch(static_cast<uint8_t>(s.points.size()), s.points.data()), s.changed) << "step " << n;
        EXPECT_EQ(pad.dir, s.dir) << "step " << n;
        EXPECT_EQ(pad.prevDir, s.prevDir) << "step " << n;
        EXPECT_EQ(pad.ownerId, s.ownerId) << "step " << n;
    }
    // A reset makes the pad idle; the same finger is captured afresh.
    pad.reset();
    EXPECT_EQ(pad.dir, DIR_NONE);
    const TouchPoint again = east(8);
    EXPECT_TRUE(pad.onTouch(1, &again));
    EXPECT_EQ(pad.dir, DIR_RIGHT);
}

TEST(PadTouch, AnalogPadChangesWithItsAmountsWithinOneDirection) {
    C_PadDirCtrlCircle pad(PAD_SIGNAL_ANALOG, 100, 100, 10, 50, 50);
    const TouchPoint near = point(1, 130, 100), far = point(1, 140, 100), end = point(1, 140, 100, 3);
    EXPECT_TRUE(pad.onTouch(1, &near));
    EXPECT_EQ(pad.amountRight, 63);
    EXPECT_TRUE(pad.onTouch(1, &far));
    EXPECT_EQ(pad.dir, DIR_RIGHT);
    EXPECT_EQ(pad.prevDir, DIR_RIGHT);
    EXPECT_EQ(pad.amountRight, 95);
    EXPECT_EQ(pad.prevAmountRight, 63);
    EXPECT_FALSE(pad.onTouch(1, &far));
    EXPECT_TRUE(pad.onTouch(1, &end));
    EXPECT_EQ(pad.dir, DIR_NONE);
    EXPECT_EQ(pad.amountRight, 0);
}

TEST(PadTouch, TwoWayPadFollowsByTheSameRules) {
    // Left 0..44, dead zone 45..53, right 54..99.
    C_PadTwoWayCtrlHorizon pad(PAD_SIGNAL_DIGITAL, 0, 0, 100, 20, 50, 5, 0);
    const Step steps[] = {
        {{point(1, 10, 30), point(2, 10, 10, 3), point(3, 10, 10)}, true, DIR_LEFT, DIR_NONE, 3},
        {{point(4, 90, 10), point(3, 50, 10)}, true, DIR_CENTER, DIR_LEFT, 3},
        {{point(4, 90, 10)}, true, DIR_RIGHT, DIR_CENTER, 4},
        {{point(4, 90, 10, 3)}, true, DIR_NONE, DIR_RIGHT, 4},
    };
    int n = 0;
    for (const Step& s : steps) {
        ++n;
        EXPECT_EQ(pad.onTouch(static_cast<uint8_t>(s.points.size()), s.points.data()), s.changed) << "step " << n;
        EXPECT_EQ(pad.dir, s.dir) << "step " << n;
        EXPECT_EQ(pad.prevDir, s.prevDir) << "step " << n;
        EXPECT_EQ(pad.ownerId, s.ownerId) << "step " << n;
    }
    C_PadTwoWayCtrlHorizon analog(PAD_SIGNAL_ANALOG, 0, 0, 100, 20, 50, 5, 0);
    const TouchPoint a = point(1, 0, 0), b = point(1, 20, 0);
    EXPECT_TRUE(analog.onTouch(1, &a));
    EXPECT_TRUE(analog.onTouch(1, &b));
    EXPECT_EQ(analog.prevDir, DIR_LEFT);
    EXPECT_EQ(analog.prevAmount, 127);
    EXPECT_EQ(analog.amount, 70);
}

// Records what a pad presses and releases, by key name.
class RecordingPresser final : public C_KeyPresser {
public:
    void pressKey(C_CfgKey* key) override { calls.push_back("down " + text::toUtf8(key->name)); }
    void releaseKey(C_CfgKey* key) override { calls.push_back("up " + text::toUtf8(key->name)); }
    void requestVibration() override {}
    std::vector<std::string> calls;
};

TEST(PadKeys, ReleasesComeBeforePressesEachInTheOrderUpDownLeftRight) {
    C_CfgKey u, d, l, r;
    u.name = u"U";
    d.name = u"D";
    l.name = u"L";
    r.name = u"R";
    C_PadKeys keys;
    keys.dirU = &u;
    keys.dirD = &d;
    keys.dirL = &l;
    keys.dirR = &r;
    C_PadKeys withoutLeft = keys;
    withoutLeft.dirL = nullptr;
    using Calls = std::vector<std::string>;
    const struct {
        int32_t from, to;
        const C_PadKeys& keys;
        Calls calls;
    } rows[] = {
        {0x50, 0x40, keys, {"up U"}},
        {0x40, 0x20, keys, {"up R", "down D"}},
        {0x90, 0x60, keys, {"up U", "up L", "down D", "down R"}},
        {0x50, 0xA0, keys, {"up U", "up R", "down D", "down L"}},
        {DIR_NONE, 0xA0, keys, {"down D", "down L"}},
        {DIR_CENTER, DIR_RIGHT, keys, {"down R"}},
        {DIR_RIGHT, DIR_CENTER, keys, {"up R"}},
        {DIR_CENTER, DIR_NONE, keys, {}},
        {0x90, 0xA0, withoutLeft, {"up U", "down D"}},
    };
    for (const auto& row : rows) {
        RecordingPresser presser;
        updatePadKeys(row.to, row.from, row.keys, presser);
        EXPECT_EQ(presser.calls, row.calls) << std::hex << row.from << " to " << row.to;
    }
}

}  // namespace
