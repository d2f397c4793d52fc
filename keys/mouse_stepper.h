// Moves the mouse pointer while direction keys are held: a thread steps every
// 10 ms, by 3 units at first and by up to 8 as the movement goes on.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

enum C_MouseDirection : int32_t { MOUSE_DIR_DOWN = 0, MOUSE_DIR_UP = 1, MOUSE_DIR_RIGHT = 2, MOUSE_DIR_LEFT = 3 };

class C_MouseStepper {
public:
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

    void setDirection(int32_t direction, bool held);

    // One cycle at tick now: updates startTick and answers the move to make.
    Move step(uint32_t now);
    // Step size for a movement that has lasted elapsed ms, before the diagonal rule.
    static int32_t stepSize(int32_t elapsed);

    // Written by input threads, read by the stepper thread; no lock needed.
    std::atomic<uint8_t> dirFlags[4] = {};
    std::atomic<uint32_t> stopRequested{0};

private:
    void threadMain();

    uint32_t startTick = 0;  // stepper thread only: tick at which the movement began, 0 idle
    std::mutex wakeMutex_;   // with wake_, lets tear-down end the 10 ms pause at once
    std::condition_variable wake_;
    std::thread thread_;
};
