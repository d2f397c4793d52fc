// Fuzzes the joystick key content and script parser: any text must parse, and
// the key's press and release must run on a joystick whose report keeps its
// fixed bits. Output is dropped; waits cost nothing on the virtual clock.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "joystick/joystick.h"
#include "joystick/key_vj.h"
#include "platform/recording/recording_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::TraceSink sink([](const std::string&) {});
    static platform::RecordingPlatform recorder(sink);
    platform::setServices(&recorder.services());
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    VJScript steps;
    parseVJScript(text, steps);
    JoyStick joystick;
    C_KeyVJ key(&joystick, text);
    key.press();
    key.release();
    const JoyStickReport report = joystick.report();
    if (report.zero != 0 || (report.buttons13to16 & 0xF0) != 0 || (report.viewAndButtons1to4 & 0x0F) > 8) std::abort();
    return 0;
}
