// An example recognition plug-in: a flick recogniser. A flick is a short, hard
// movement of the handset along its x or y axis; the plug-in reports
//   1  flick right (+x)    2  flick left (-x)
//   3  flick up (+y)       4  flick down (-y)
// It follows the resting reading (gravity and the way the handset is held)
// with a slow average, and a sample that leaves that average by more than the
// threshold on x or y is a flick along the axis that moved most. Then it waits
// for a few calm samples before it reports the next one.
//
// The argument (the FuzzyModule's Argument element) may set, separated by
// blanks:  threshold=G  (in g, default 0.8)  and  calm=N  (samples, default 3).
//
// The contract: six exports of these names with the C calling convention.
// Version answers 1. Init gets the host's data directory and the argument
// (UTF-16, the argument null when there is none) and answers 0 to accept.
// InputData gets one raw sample and answers, in one byte, whether a result is
// ready; Result (two arguments, always 0) then gives it. Reset comes when the
// view that uses the plug-in is reset, UnInit once before the library is
// unloaded.
//
// Build it as a DLL (Windows, 32-bit, like the module) or a shared library:
//   i686-w64-mingw32-g++ -shared -static -O2 -o gesture.dll gesture.cpp
//   g++ -shared -fPIC -O2 -o gesture.so gesture.cpp
// and put it in the host's data directory, where the settings file names it.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#if defined(_WIN32)
#define GESTURE_CALL __cdecl
#define GESTURE_EXPORT extern "C" __declspec(dllexport)
#else
#define GESTURE_CALL
#define GESTURE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

enum Flick : int32_t { FLICK_RIGHT = 1, FLICK_LEFT = 2, FLICK_UP = 3, FLICK_DOWN = 4 };

const double kFollow = 0.2;  // how fast the average follows the readings

struct State {
    double threshold = 0.8;
    int calm = 3;
    bool started = false;  // the average has a first reading
    double restX = 0, restY = 0;
    int calmSeen = 0;  // calm samples since the last flick
    bool armed = true;
    int32_t result = 0;
};

// The host makes one call at a time (Reset may come on another thread than
// the samples), so the state needs no lock of its own.
State state;

// "threshold=0.5 calm=2": false for a setting it does not know or cannot use.
bool readArgument(const char16_t* argument, State& s) {
    if (!argument) return true;
    std::string text;
    for (; *argument; ++argument) text += *argument < 0x80 ? static_cast<char>(*argument) : '?';
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        at = end + 1;
        if (word.empty()) continue;
        const size_t eq = word.find('=');
        const std::string name = word.substr(0, eq), value = eq == std::string::npos ? "" : word.substr(eq + 1);
        char* rest = nullptr;
        if (name == "threshold") {
            s.threshold = std::strtod(value.c_str(), &rest);
            if (value.empty() || *rest || !(s.threshold > 0)) return false;
        } else if (name == "calm") {
            s.calm = static_cast<int>(std::strtol(value.c_str(), &rest, 10));
            if (value.empty() || *rest || s.calm < 1) return false;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

GESTURE_EXPORT int32_t GESTURE_CALL Version() { return 1; }

GESTURE_EXPORT int32_t GESTURE_CALL Init(const char16_t* /*dataDirectory*/, const char16_t* argument) {
    state = State();
    return readArgument(argument, state) ? 0 : 1;
}

GESTURE_EXPORT int32_t GESTURE_CALL UnInit() { return 0; }

// bool is the contract's one byte.
GESTURE_EXPORT bool GESTURE_CALL InputData(double x, double y, double /*z*/) {
    State& s = state;
    if (!s.started) {
        s.started = true;
        s.restX = x;
        s.restY = y;
        return false;
    }
    const double dx = x - s.restX, dy = y - s.restY;
    s.restX += (x - s.restX) * kFollow;
    s.restY += (y - s.restY) * kFollow;
    const double moved = std::fmax(std::fabs(dx), std::fabs(dy));
    if (!s.armed) {
        s.calmSeen = moved < s.threshold / 2 ? s.calmSeen + 1 : 0;
        if (s.calmSeen >= s.calm) s.armed = true;
        return false;
    }
    if (moved <= s.threshold) return false;
    if (std::fabs(dx) >= std::fabs(dy))
        s.result = dx > 0 ? FLICK_RIGHT : FLICK_LEFT;
    else
        s.result = dy > 0 ? FLICK_UP : FLICK_DOWN;
    s.armed = false;
    s.calmSeen = 0;
    return true;
}

GESTURE_EXPORT int32_t GESTURE_CALL Result(int32_t, int32_t) { return state.result; }

// The view was left or the handset reset: start again from the next reading.
GESTURE_EXPORT int32_t GESTURE_CALL Reset() {
    const double threshold = state.threshold;
    const int calm = state.calm;
    state = State();
    state.threshold = threshold;
    state.calm = calm;
    return 0;
}
