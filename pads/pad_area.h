// The rectangle of the handset screen a pad takes touches in, for a check
// of pads that lie over one another.
#pragma once

#include <cstdint>

struct C_PadArea {
    int64_t left, top, right, bottom;  // right and bottom excluded

    bool overlaps(const C_PadArea& other) const {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
};
