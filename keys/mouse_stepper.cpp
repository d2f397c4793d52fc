#include "keys/mouse_stepper.h"

#include "keys/event_output.h"
#include "platform/platform.h"
#include "platform/trace_context.h"

C_MouseStepper::C_MouseStepper(bool startThread) : thread_([this](uint32_t now) { return run(now); }) {
    if (startThread) thread_.start();
}

C_MouseStepper::~C_MouseStepper() {
    for (auto& flag : dirFlags) flag = 0;
    stopRequested = 1;
    thread_.stop();
}

void C_MouseStepper::setDirection(int32_t direction, bool held) {
    if (direction < 0 || direction >= 4) return;
    dirFlags[direction] = held ? 1 : 0;
    if (held) thread_.wake();
}

bool C_MouseStepper::anyHeld() const {
    for (const auto& flag : dirFlags)
        if (flag) return true;
    return false;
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

std::optional<uint32_t> C_MouseStepper::run(uint32_t now) {
    ++wakeUps_;
    if (stopRequested) return std::nullopt;
    if (!cycling_) {
        // Woken by a press: the first cycle comes one period later.
        if (!anyHeld()) return std::nullopt;
        cycling_ = true;
        nextCycle_ = now + period;
        return nextCycle_;
    }
    if (!platform::tickReached(now, nextCycle_)) return nextCycle_;  // a wake between cycles
    const Move move = step(now);
    if (move.moved) {
        platform::TraceScope scope([] { return std::string("the mouse stepper, while a JUXMouse key is held"); });
        platform::input().mouseEvent(MOUSE_MOVE, move.dx, move.dy);
    }
    if (!move.moved && startTick == 0) {
        cycling_ = false;  // at rest: sleep until the next press
        return std::nullopt;
    }
    // The cycles keep to their grid; a late cycle does not shift the ones after it.
    while (platform::tickReached(now, nextCycle_)) nextCycle_ += period;
    return nextCycle_;
}
