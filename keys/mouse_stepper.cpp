#include "keys/mouse_stepper.h"

#include <chrono>

#include "keys/event_output.h"
#include "platform/platform.h"

C_MouseStepper::C_MouseStepper(bool startThread) {
    if (startThread) thread_ = std::thread([this] { threadMain(); });
}

C_MouseStepper::~C_MouseStepper() {
    for (auto& flag : dirFlags) flag = 0;
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        stopRequested = 1;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void C_MouseStepper::setDirection(int32_t direction, bool held) {
    if (direction >= 0 && direction < 4) dirFlags[direction] = held ? 1 : 0;
}

int32_t C_MouseStepper::stepSize(int32_t elapsed) {
    if (elapsed < 200) return 3;
    if (elapsed < 350) return 4;
    if (elapsed < 500) return 5;
    if (elapsed < 650) return 6;
    if (elapsed < 800) return 7;
    return 8;
}

C_MouseStepper::Move C_MouseStepper::step(uint32_t now) {
    Move move;
    if (startTick == 0) {
        startTick = now;
        return move;
    }
    int32_t step = stepSize(static_cast<int32_t>(now - startTick));
    const bool down = dirFlags[MOUSE_DIR_DOWN] != 0, up = dirFlags[MOUSE_DIR_UP] != 0;
    const bool right = dirFlags[MOUSE_DIR_RIGHT] != 0, left = dirFlags[MOUSE_DIR_LEFT] != 0;
    if ((down || up) && (right || left)) step = static_cast<int32_t>(step / 1.7 + 1.0);  // keep diagonals slower
    move.dy = down ? step : (up ? -step : 0);
    move.dx = right ? step : (left ? -step : 0);
    move.moved = down || up || right || left;
    if (!move.moved) startTick = 0;  // the next movement starts again at step 3
    return move;
}

void C_MouseStepper::threadMain() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(wakeMutex_);
            wake_.wait_for(lock, std::chrono::milliseconds(10), [this] { return stopRequested != 0; });
        }
        // Tested every cycle, so that tear-down never depends on the tick count.
        if (stopRequested) return;
        Move move = step(platform::clock().tickCount());
        if (move.moved) platform::input().mouseEvent(MOUSE_MOVE, move.dx, move.dy);
    }
}
