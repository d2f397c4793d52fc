// A system beep cannot be cut short once it plays. On a worker thread a long
// beep is played as slices, so that it ends soon after its worker is
// stopped; on any other thread it plays whole, as the key asks.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// Longest slice, ms: a stopped worker's beep ends within about this time.
constexpr uint32_t kBeepSlice = 50;

// beep(frequency, ms) plays one beep and returns when it ends.
void beepInSlices(uint32_t frequency, uint32_t milliseconds,
                  const std::function<void(uint32_t frequency, uint32_t milliseconds)>& beep);

}  // namespace platform
