// The US-English keyboard layout's answers, for the backends that have no
// layout of their own to ask.
#pragma once

#include <cstdint>

namespace platform {

uint16_t usLayoutKeyScan(char16_t c);
uint32_t usLayoutScanCode(uint32_t vk);

}  // namespace platform
