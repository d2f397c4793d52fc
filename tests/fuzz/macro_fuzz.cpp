// Fuzzes the macro interpreter: any text (UTF-16LE) must run to its end on
// one state, and a second run on the same state must too. What the runs left
// down is then let go, and the backend must agree that nothing is down.
// Output is dropped; waits cost nothing on the virtual clock.
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "keys/key_macro.h"
#include "platform/recording/recording_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::TraceSink sink([](const std::string&) {});
    static platform::RecordingPlatform recorder(sink);
    platform::setServices(&recorder.services());
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    C_KeyMacro macro;
    macro.run(text);
    macro.run(text);
    platform::releaseHeldInput();
    fuzzCheck(recorder.heldInputs().empty(), "left down after the release of what is held", recorder.heldInputs());
    return 0;
}
