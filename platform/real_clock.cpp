/*
 * Turns the steady clock into 32-bit ticks and routes a pause by whether the calling thread has a
 * waiter.
 */
#include "platform/real_clock.h"

#include <chrono>
#include <thread>

#include "platform/real_time_waiter.h"

namespace platform {

uint32_t RealClock::tickCount() {
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the count wraps to 0 about every 49.7 days.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void RealClock::sleep(uint32_t milliseconds) {
    if (Waiter* waiter = currentWaiter())
        waiter->sleep(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::unique_ptr<Waiter> RealClock::createWaiter() { return std::make_unique<RealTimeWaiter>(*this); }

}  // namespace platform
