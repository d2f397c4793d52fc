// Fuzzes what the host tool reads from the handset page over the network:
// any message is one host call or is refused with a reason. An accepted call
// is one the handset may make, with finite numbers and at most 255 touch
// points, and its session line replays as the same call.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "tools/inputmap-host/handset_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string message(reinterpret_cast<const char*>(data), size);
    SessionStep step;
    std::string why;
    if (!parseHandsetMessage(message, step, why)) {
        fuzzCheck(!why.empty(), "a refused message has its reason", {message});
        return 0;
    }
    fuzzCheck(step.kind == SessionStep::Key || step.kind == SessionStep::Touch || step.kind == SessionStep::Acc ||
                  step.kind == SessionStep::Event,
              "an accepted message is a call of the handset", {message});
    for (double v : step.acc) fuzzCheck(std::isfinite(v), "samples are finite", {message});
    fuzzCheck(step.touches.size() <= 255, "at most 255 touch points", {message});
    for (const SessionTouch& t : step.touches)
        fuzzCheck(!t.hasTime || std::isfinite(t.time), "touch times are finite", {message});
    // A recorded session replays the call. Its line may be longer than the
    // message was, as it always gives each touch's tap count and time.
    const std::string line = sessionLine(step);
    std::vector<SessionStep> again;
    std::string error;
    fuzzCheck(parseSession(line, again, error) && again.size() == 1 && sessionLine(again[0]) == line,
              "the call's session line reads back as the same call", {message, line, error});
    return 0;
}
