// The mouse pad through the touch export: moves, tap clicks, drags, the
// pad's bounds, rotation, and the release of the button.
#include <algorithm>

#include "recording_fixture.h"
#include "trace_lines.h"

namespace {

using Lines = std::vector<std::string>;

TouchRecord touch(int16_t x, int16_t y, uint8_t phase, double time = 0.0, uint8_t tapCount = 1, int32_t id = 1) {
    return TouchRecord{id, time, x, y, phase, tapCount};
}

std::string move(int dx, int dy) {
    return "mouse_event flags=0x1 dx=" + std::to_string(dx) + " dy=" + std::to_string(dy);
}
const std::string kDown = "mouse_event flags=0x2 dx=0 dy=0";
const std::string kUp = "mouse_event flags=0x4 dx=0 dy=0";

class MousePadTest : public RecordingTest {
protected:
    // Starts on a view with this MousePad and plays each touch as a call of its own.
    Lines play(const std::string& mousePad, const std::vector<TouchRecord>& touches) {
        EXPECT_EQ(startModule(settingsWith("<ViewList><View name=\"main\">" + mousePad + "</View></ViewList>")), 0);
        clearTrace();
        for (const TouchRecord& t : touches) Mod_OnTouch(1, &t);
        Lines got = trace();
        Mod_Exit();
        return got;
    }
};

TEST_F(MousePadTest, TapsClickAndLongerOrFartherTouchesDoNot) {
    const std::string pad = "<MousePad><ClickTime>30</ClickTime></MousePad>";
    const struct {
        const char* what;
        std::vector<TouchRecord> touches;
        Lines lines;
    } rows[] = {
        {"tap", {touch(10, 10, 0, 0.0), touch(10, 10, 3, 0.1)}, {move(0, 0), kDown, sleepLine(30), kUp}},
        {"exactly 0.15 s", {touch(10, 10, 0, 0.0), touch(10, 10, 3, 0.15)}, {move(0, 0)}},
        {"moved 15",
         {touch(10, 10, 0), touch(18, 17, 1), touch(18, 17, 3)},
         {move(0, 0), move(8, 7), kDown, sleepLine(30), kUp}},
        {"moved exactly 16", {touch(10, 10, 0), touch(18, 18, 1), touch(18, 18, 3)}, {move(0, 0), move(8, 8)}},
        // The distance counts from where the touch began, not from the last point.
        {"back to the start",
         {touch(10, 10, 0), touch(40, 10, 1), touch(10, 10, 3)},
         {move(0, 0), move(30, 0), kDown, sleepLine(30), kUp}},
    };
    for (const auto& r : rows) EXPECT_EQ(play(pad, r.touches), r.lines) << r.what;
}

TEST_F(MousePadTest, MovingAfterADoubleTapDrags) {
    EXPECT_EQ(play("<MousePad/>", {touch(10, 10, 0, 0.0, 2), touch(12, 13, 1, 0.01, 2), touch(15, 13, 1, 0.02, 2),
                                   touch(15, 13, 3, 0.03, 2)}),
              (Lines{move(0, 0), kDown, move(2, 3), move(3, 0), kUp}));
}

TEST_F(MousePadTest, LeavingThePadReleasesTheButtonAndKeepsTheLastPosition) {
    // A pad from (100, 200), 50 by 30.
    const std::string pad = "<MousePad><Origin>100,200</Origin><Width>50</Width><Height>30</Height></MousePad>";
    EXPECT_EQ(play(pad, {touch(120, 210, 0, 0, 2), touch(149, 229, 1, 0, 2), touch(150, 229, 1, 0, 2),
                         touch(149, 230, 1, 0, 2), touch(130, 215, 0, 1.0)}),
              (Lines{move(0, 0), kDown, move(29, 19), kUp, move(-19, -14)}));
    // Outside points without the button send nothing.
    EXPECT_EQ(play(pad, {touch(99, 210, 0), touch(120, 199, 1), touch(100, 200, 1)}), (Lines{move(0, 0)}));
    EXPECT_EQ(play("<MousePad><Width>0</Width></MousePad>", {touch(0, 0, 0), touch(0, 0, 3)}), Lines{});
}

TEST_F(MousePadTest, RotationTurnsTheFingerButNotThePadBounds) {
    // Inside is tested on the handset's coordinates: (50, 5) is inside a pad
    // 100 wide and 10 high, though its turned form (5, -50) is not.
    EXPECT_EQ(play("<MousePad><Rotate>1</Rotate><Height>10</Height></MousePad>",
                   {touch(50, 5, 0), touch(57, 5, 1), touch(57, 8, 1)}),
              (Lines{move(0, 0), move(0, -7), move(3, 0)}));
}

TEST_F(MousePadTest, ANegativeClickTimeDoesNotWait) {
    EXPECT_EQ(play("<MousePad><ClickTime>-5</ClickTime></MousePad>", {touch(10, 10, 0), touch(10, 10, 3)}),
              (Lines{move(0, 0), kDown, sleepLine(0), kUp}));
}

TEST_F(MousePadTest, OnlyTheFirstPointOfACallIsSeen) {
    ASSERT_EQ(startModule(settingsWith("<ViewList><View name=\"main\"><MousePad/></View></ViewList>")), 0);
    clearTrace();
    const TouchRecord a[] = {touch(10, 10, 0, 0, 1, 1), touch(50, 50, 0, 0, 1, 2)};
    const TouchRecord b[] = {touch(10, 10, 1, 0, 1, 1), touch(70, 90, 1, 0, 1, 2)};
    Mod_OnTouch(2, a);
    Mod_OnTouch(2, b);
    Mod_OnTouch(0, b);
    EXPECT_EQ(trace(), (Lines{move(0, 0), move(0, 0)}));
}

TEST_F(MousePadTest, ResetsAndTheExitLetGoOfTheButton) {
    ASSERT_EQ(startModule(settingsWith("<ViewList><View name=\"main\"><MousePad/></View></ViewList>")), 0);
    const TouchRecord begin = touch(10, 10, 0, 0, 2), drag = touch(11, 10, 1, 0, 2);
    Mod_OnTouch(1, &begin);
    Mod_OnTouch(1, &drag);
    clearTrace();
    Mod_OnEvent(3, 1);
    Mod_OnEvent(3, 1);
    EXPECT_EQ(trace(), (Lines{kUp}));
    // Pressed again by the next drag, and let go by the exit.
    Mod_OnTouch(1, &drag);
    clearTrace();
    Mod_Exit();
    EXPECT_EQ(trace(), (Lines{"Call Mod_Exit", kUp}));
}

// Touches move the pointer on a mouse pad only: not on a view without one,
// not on a direction pad (which presses its key instead), not beside a
// mouse pad elsewhere on the screen.
TEST_F(MousePadTest, ThePointerMovesOnlyOnAMousePad) {
    const std::string keys = "<KeyList><Key name=\"k\"><Type>String</Type><Content>a</Content></Key></KeyList>";
    const std::string dirPad =
        "<DirPad><Type>Circle</Type><SignalType>Digital</SignalType><Origin>100,100</Origin><InRadius>10</InRadius>"
        "<OutRadius>50</OutRadius><KeySetting><DirU>k</DirU></KeySetting></DirPad>";
    const struct {
        const char* what;
        std::string view;
        std::vector<TouchRecord> touches;
        bool moves, types;
    } rows[] = {
        {"no pad", "", {touch(10, 10, 0), touch(10, 10, 3)}, false, false},
        {"on a direction pad", dirPad, {touch(100, 70, 0), touch(100, 70, 3)}, false, true},
        {"beside a mouse pad",
         "<MousePad><Origin>200,200</Origin><Width>50</Width><Height>50</Height></MousePad>",
         {touch(10, 10, 0), touch(12, 10, 1), touch(12, 10, 3)},
         false,
         false},
        {"on a mouse pad beside a direction pad",
         dirPad + "<MousePad><Origin>200,200</Origin></MousePad>",
         {touch(210, 210, 0), touch(212, 210, 1), touch(212, 210, 3)},
         true,
         false},
    };
    for (const auto& r : rows) {
        ASSERT_EQ(startModule(settingsWith(keys + "<ViewList><View name=\"main\">" + r.view + "</View></ViewList>")), 0)
            << r.what;
        clearTrace();
        for (const TouchRecord& t : r.touches) Mod_OnTouch(1, &t);
        const Lines got = trace();
        Mod_Exit();
        const bool moved =
            std::any_of(got.begin(), got.end(), [](const std::string& l) { return l.rfind("mouse_event", 0) == 0; });
        const bool typed = std::any_of(got.begin(), got.end(),
                                       [](const std::string& l) { return l.find("vk=0x41") != std::string::npos; });
        EXPECT_EQ(moved, r.moves) << r.what << ":\n" << joinLines(got);
        EXPECT_EQ(typed, r.types) << r.what << ":\n" << joinLines(got);
    }
}

}  // namespace
