// Fuzzes the macro interpreter: any text must run to its end on one state,
// and a second run on the same state must too. Output is dropped.
#include <cstddef>
#include <cstdint>

#include "keys/key_macro.h"
#include "platform/recording/recording_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::TraceSink sink([](const std::string&) {});
    static platform::RecordingPlatform recorder(sink);  // virtual clock: waits cost nothing
    platform::setServices(&recorder.services());
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    C_KeyMacro macro;
    macro.run(text);
    macro.run(text);
    return 0;
}
