// The analog deflection of a pad position, shared by the pad geometries.
#pragma once

#include <algorithm>
#include <cstdint>

// 127 * numerator / divisor, truncated toward zero and kept within 0..127;
// a zero divisor gives 0.
inline int32_t scaledDeflection(int64_t numerator, int64_t divisor) {
    if (divisor == 0) return 0;
    return static_cast<int32_t>(std::clamp<int64_t>(127 * numerator / divisor, 0, 127));
}
