// Touch input through the pads of a view.
#include "bench/harness.h"
#include "bench/rows.h"

namespace bench {

void addPadRows() {
    // Mod_OnTouch, two fingers over 8 direction pads, 2 two-way pads and a
    // mouse pad, against a copy of the touch records.
    pendingRow({"touch_pads", "µs", "a copy of the touch records", valueAtMost(5)});
}

}  // namespace bench
