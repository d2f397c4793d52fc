// Accelerometer samples through the settings of a view.
#include "bench/harness.h"
#include "bench/rows.h"

namespace bench {

void addMotionRows() {
    // Mod_OnAcclermeter through 4 accelerometer settings and a plug-in,
    // against the bare filter arithmetic.
    pendingRow({"acc_settings", "ns", "the bare filter arithmetic", ratioAtMost(3)});
}

}  // namespace bench
