// Fuzzes the macro compiler and interpreter: any text (UTF-16LE) compiles,
// with its warnings into the same steps as without, each warning naming a
// part of the text; the steps run to their end on one state, and a second run
// on the same state does too. What the runs left down is then let go, and the
// backend must agree that nothing is down. Output is dropped; waits cost
// nothing on the virtual clock.
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "keys/key_macro.h"
#include "platform/recording/recording_platform.h"
#include "platform/us_layout.h"

namespace {

bool sameSteps(const C_MacroProgram& a, const C_MacroProgram& b) {
    if (a.end() - a.begin() != b.end() - b.begin()) return false;
    for (const MacroStep *x = a.begin(), *y = b.begin(); x != a.end(); ++x, ++y) {
        if (x->op != y->op || x->vk != y->vk || x->count != y->count || x->character != y->character ||
            x->value != y->value || x->value2 != y->value2 || x->from != y->from)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::TraceSink sink([](const std::string&) {});
    static platform::RecordingPlatform recorder(sink);
    platform::setServices(&recorder.services());
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    const C_MacroProgram program(text);
    std::vector<MacroWarning> warnings;
    const C_MacroProgram checked(text, &platform::usLayoutKeyScan, warnings);
    fuzzCheck(sameSteps(program, checked), "the warnings changed the steps");
    for (const MacroWarning& w : warnings)
        fuzzCheck(w.from + w.length <= text.size() && w.argFrom + w.argLength <= text.size() &&
                      (w.argLength == 0 || (w.argFrom >= w.from && w.argFrom + w.argLength <= w.from + w.length)),
                  "a warning names a part outside its text or token");
    C_KeyMacro macro;
    macro.run(program);
    macro.run(program);
    platform::releaseHeldInput();
    fuzzCheck(recorder.heldInputs().empty(), "left down after the release of what is held", recorder.heldInputs());
    return 0;
}
