#include "keys/mouse_stepper.h"

#include <gtest/gtest.h>

namespace {

TEST(MouseStepper, StepGrowsWithTheLengthOfTheMovement) {
    const struct {
        int32_t elapsed, step;
    } rows[] = {{0, 3}, {199, 3}, {200, 4}, {349, 4}, {350, 5}, {500, 6}, {650, 7}, {799, 7}, {800, 8}, {5000, 8}};
    for (const auto& r : rows) EXPECT_EQ(C_MouseStepper::stepSize(r.elapsed), r.step) << r.elapsed;
}

TEST(MouseStepper, DiagonalsAreSlowerAndDownAndRightWin) {
    C_MouseStepper stepper(false);
    stepper.setDirection(MOUSE_DIR_UP, true);
    stepper.setDirection(MOUSE_DIR_RIGHT, true);
    EXPECT_FALSE(stepper.step(1000).moved);  // the first cycle starts the clock
    C_MouseStepper::Move m = stepper.step(1010);
    EXPECT_TRUE(m.moved);
    EXPECT_EQ(m.dx, 2);
    EXPECT_EQ(m.dy, -2);
    m = stepper.step(1810);
    EXPECT_EQ(m.dx, 5);
    EXPECT_EQ(m.dy, -5);

    stepper.setDirection(MOUSE_DIR_RIGHT, false);
    stepper.setDirection(MOUSE_DIR_DOWN, true);  // Up and Down together: down only
    m = stepper.step(1820);
    EXPECT_EQ(m.dx, 0);
    EXPECT_EQ(m.dy, 8);
}

TEST(MouseStepper, LettingGoRestartsTheAcceleration) {
    C_MouseStepper stepper(false);
    stepper.setDirection(MOUSE_DIR_LEFT, true);
    stepper.step(100);
    EXPECT_EQ(stepper.step(1100).dx, -8);
    stepper.setDirection(MOUSE_DIR_LEFT, false);
    EXPECT_FALSE(stepper.step(1110).moved);
    stepper.setDirection(MOUSE_DIR_LEFT, true);
    EXPECT_FALSE(stepper.step(1120).moved);
    EXPECT_EQ(stepper.step(1130).dx, -3);
}

}  // namespace
