// Fuzzes the host tool's session parser: any text parses or names its bad
// line, and what parses reads back the same when written out again.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "tools/inputmap-host/session.h"

namespace {

// Each input goes to parseSession as it is. When it parses, every step is written out as a line of
// its own, parsed again alone and compared with the step it came from, so a field lost or rounded
// on the way shows up. Numbers go out with 17 significant digits, enough for a finite double to
// come back unchanged.
std::string number(double v) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

// The step as a session line.
std::string written(const SessionStep& s) {
    switch (s.kind) {
        case SessionStep::Key: return "key " + std::to_string(s.code) + (s.pressed ? " down" : " up");
        case SessionStep::Event: return "event " + std::to_string(s.code) + " " + std::to_string(s.argument);
        case SessionStep::Acc: return "acc " + number(s.acc[0]) + " " + number(s.acc[1]) + " " + number(s.acc[2]);
        case SessionStep::Wait: return "wait " + std::to_string(s.waitMs);
        case SessionStep::Window: return "window " + s.title;
        case SessionStep::Touch: {
            std::string line = "touch";
            // The first touch follows a space and each later one a semicolon, as in "touch 1 10 20
            // 0 1 ; 2 30 40 0 1".
            for (size_t i = 0; i < s.touches.size(); ++i) {
                const SessionTouch& t = s.touches[i];
                line += (i ? " ; " : " ") + std::to_string(t.id) + " " + std::to_string(t.x) + " " + std::to_string(t.y) +
                        " " + std::to_string(t.phase) + " " + std::to_string(t.tapCount);
                if (t.hasTime) line += " " + number(t.time);
            }
            return line;
        }
    }
    return "";
}

// Bits are compared, so 0.0 and -0.0 differ. Two NaNs count as the same, since the text does not
// carry their payload.
bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0; }

bool same(const SessionStep& a, const SessionStep& b) {
    // Fields the kind does not use are compared too, so the parser must fill them alike each time.
    // The line number is left out: a step parsed alone has lost its place in the text.
    if (a.kind != b.kind || a.code != b.code || a.pressed != b.pressed || a.argument != b.argument ||
        a.waitMs != b.waitMs || a.title != b.title || a.touches.size() != b.touches.size())
        return false;
    for (int i = 0; i < 3; ++i)
        if (!same(a.acc[i], b.acc[i])) return false;
    for (size_t i = 0; i < a.touches.size(); ++i) {
        const SessionTouch &x = a.touches[i], &y = b.touches[i];
        if (x.id != y.id || x.x != y.x || x.y != y.y || x.phase != y.phase || x.tapCount != y.tapCount ||
            x.hasTime != y.hasTime || !same(x.time, y.time))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<SessionStep> steps;
    std::string error;
    if (!parseSession(text, steps, error)) {
        fuzzCheck(error.rfind("line ", 0) == 0, "an error names its line", {error});
        return 0;
    }
    // Starting from 0 makes the first line number at least 1, and the strict comparison allows no
    // two steps from one line.
    int previousLine = 0;
    for (const SessionStep& step : steps) {
        fuzzCheck(step.line > previousLine, "steps keep the order of their lines");
        previousLine = step.line;
        fuzzCheck(step.kind != SessionStep::Wait || step.waitMs <= 600000, "a wait is at most 600000 ms");
        fuzzCheck(step.kind != SessionStep::Touch || !step.touches.empty(), "a touch line has a touch");
        const std::string line = written(step);
        std::vector<SessionStep> again;
        // The size is tested first, so again[0] is read only when it exists.
        fuzzCheck(parseSession(line, again, error) && again.size() == 1 && same(again[0], step),
                  "a parsed line reads back the same", {line, error});
    }
    return 0;
}
