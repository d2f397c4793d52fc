// Beeps on a worker thread play in slices and end once the worker is stopped.
#include <gtest/gtest.h>

#include <vector>

#include "platform/real_time_waiter.h"
#include "platform/recording/recording_platform.h"
#include "platform/sliced_beep.h"

namespace {

// Gives beepInSlices a callback that notes slice lengths instead of sounding them. Without a
// current waiter the beep comes whole; with one it is cut at 50 ms, so 120 gives 50, 50 and 20.
TEST(SlicedBeepTest, WorkerBeepsPlayInSlicesUntilTheWorkerStops) {
    platform::TraceSink sink;
    platform::RecordingPlatform clock(sink);
    const struct {
        const char* name;
        bool onWorker;
        uint32_t ms;
        int cancelAtSlice;  // the worker is stopped during this slice (1-based); 0: never
        std::vector<uint32_t> slices;
    } rows[] = {
        {"host thread: whole", false, 600000, 0, {600000}},
        {"worker: slices", true, 120, 0, {50, 50, 20}},
        {"worker: one short slice", true, 30, 0, {30}},
        {"worker stopped during the second slice", true, 600000, 2, {50, 50}},
        {"worker already stopped", true, 600000, -1, {}},
    };
    for (const auto& r : rows) {
        platform::RealTimeWaiter waiter(clock);
        if (r.cancelAtSlice < 0) waiter.cancel();
        if (r.onWorker) platform::setCurrentWaiter(&waiter);
        std::vector<uint32_t> played;
        platform::beepInSlices(440, r.ms, [&](uint32_t frequency, uint32_t ms) {
            EXPECT_EQ(frequency, 440u);
            played.push_back(ms);
            // The count is at least 1 here, so 0 and -1 never match. With 2, the cancel falls
            // within the second slice and no third may follow.
            if (static_cast<int>(played.size()) == r.cancelAtSlice) waiter.cancel();
        });
        // The waiter dies with this iteration, so the pointer to it is cleared first.
        platform::setCurrentWaiter(nullptr);
        EXPECT_EQ(played, r.slices) << r.name;
    }
}

}  // namespace
