// Moves the mouse pointer while direction keys are held: a worker steps every
// 10 ms, by 3 units at first and by up to 8 as the movement goes on, and
// sleeps until the next press while no direction is held.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "platform/periodic_worker.h"

enum C_MouseDirection : int32_t { MOUSE_DIR_DOWN = 0, MOUSE_DIR_UP = 1, MOUSE_DIR_RIGHT = 2, MOUSE_DIR_LEFT = 3 };

class C_MouseStepper {
public:
    static constexpr uint32_t period = 10;  // ms between cycles while moving

    // One cycle's move; moved is false when no direction is held.
    struct Move {
        bool moved = false;
        int32_t dx = 0;
        int32_t dy = 0;
    };

    // Starts the stepping thread unless told not to (tests step by hand).
    explicit C_MouseStepper(bool startThread = true);
    // Clears the flags, asks the thread to stop and waits for it.
    ~C_MouseStepper();
    C_MouseStepper(const C_MouseStepper&) = delete;
    C_MouseStepper& operator=(const C_MouseStepper&) = delete;

    // Any thread. A press wakes the stepper.
    void setDirection(int32_t direction, bool held);

    // One cycle at tick now: updates startTick and answers the move to make.
    Move step(uint32_t now);
    // The worker's step: runs the cycle that is due at now and sends its
    // move; answers the tick of the next cycle, none once the pointer rests.
    std::optional<uint32_t> run(uint32_t now);
    // How often the worker has stepped; a stepper at rest does not.
    uint32_t wakeUps() const { return wakeUps_; }
    // Step size for a movement that has lasted elapsed ms, before the diagonal rule.
    static int32_t stepSize(int32_t elapsed);

    // Written by input threads, read by the stepper thread; no lock needed.
    std::atomic<uint8_t> dirFlags[4] = {};
    std::atomic<uint32_t> stopRequested{0};

private:
    bool anyHeld() const;

    // Stepper thread only.
    uint32_t startTick = 0;  // tick at which the movement began, 0 idle
    bool cycling_ = false;   // cycles run every period from cycleOrigin_
    uint32_t nextCycle_ = 0;
    std::atomic<uint32_t> wakeUps_{0};
    platform::PeriodicWorker thread_;  // last member: it steps the ones above
};
