/*
 * Plays a beep whole on a thread without a current waiter, otherwise in slices, with a check for
 * cancellation before each.
 */
#include "platform/sliced_beep.h"

#include "platform/platform.h"

namespace platform {

void beepInSlices(uint32_t frequency, uint32_t milliseconds,
                  const std::function<void(uint32_t frequency, uint32_t milliseconds)>& beep) {
    const Waiter* waiter = currentWaiter();
    if (!waiter) {
        beep(frequency, milliseconds);
        return;
    }
    while (milliseconds > 0 && !waiter->cancelled()) {
        // A beep of 120 ms goes out as 50, 50 and 20.
        const uint32_t slice = milliseconds < kBeepSlice ? milliseconds : kBeepSlice;
        beep(frequency, slice);
        milliseconds -= slice;
    }
}

}  // namespace platform
