// A module built with the recording backend traces to its standard output.
// It runs on the real clock unless INPUTMAP_VIRTUAL_TIME is set when it
// loads; a host then drives the virtual clock through the three functions
// below, and INPUTMAP_TIME_PREFIX puts the virtual milliseconds in front of
// every line, taken when the line is written.
// Its stand-in joystick server accepts a connect and its device, with the
// default hardware id, is listed from the first search on; INPUTMAP_JOYSTICK
// set to "refuse" makes the connect fail, "absent" keeps the device away.
//
// INPUTMAP_OUTPUT names another backend linked into the module to send the
// input to instead (x11 in the Linux module); with INPUTMAP_TRACE set as well,
// its calls are traced too.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/native_libraries.h"
#include "platform/output_backends.h"
#include "platform/recording/recording_platform.h"
#include "platform/trace_context.h"

#if defined(_WIN32)
#define RECORDING_EXPORT extern "C" __declspec(dllexport)
#else
#define RECORDING_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace platform {
namespace {

bool flagSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v && std::string(v) != "0";
}

void scriptJoystickServer(RecordingPlatform& platform) {
    const char* v = std::getenv("INPUTMAP_JOYSTICK");
    const std::string mode = v ? v : "";
    const WString device =
        WString(u"\\\\?\\hid#") + kJoystickHardwareId + u"#1&2d595ca7&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
    if (mode == "refuse")
        platform.setJoystickServer(-1, device);
    else if (mode == "absent")
        platform.setJoystickServer(0, WString());
    else
        platform.setJoystickServer(0, device);
}

// A host that explains the trace gets each line with the phrases of the
// thread that wrote it (kind 0), and the module's notes (kind 1).
using ExplainWriter = void (*)(const char* line, const char* context, int kind);
std::atomic<ExplainWriter> explainWriter{nullptr};
// A note reaches the sink with this mark in front, which tells it from the
// trace lines other threads write meanwhile.
constexpr char kNoteMark = '\x01';

RecordingPlatform* self = nullptr;

TraceSink& sink() {
    static const bool prefix = flagSet("INPUTMAP_VIRTUAL_TIME") && flagSet("INPUTMAP_TIME_PREFIX");
    static TraceSink sink([](const std::string& line) {
        const bool note = !line.empty() && line[0] == kNoteMark;
        const std::string text = note ? line.substr(1) : line;
        std::string out = prefix && self ? std::to_string(self->tickCount()) + " " + text : text;
        if (ExplainWriter writer = explainWriter.load()) {
            writer(out.c_str(), traceContext().c_str(), note ? 1 : 0);
            return;
        }
        out += '\n';  // one write per line: the host's threads print to the same stream
        std::fputs(out.c_str(), stdout);
        std::fflush(stdout);
    });
    return sink;
}

void writeNote(const std::string& note) { sink().line(kNoteMark + note); }

RecordingPlatform& recorder() {
    static const bool virtualTime = flagSet("INPUTMAP_VIRTUAL_TIME");
    static RecordingPlatform platform(sink(), virtualTime ? RecordingPlatform::Time::Virtual : RecordingPlatform::Time::Real,
                                      &nativeLibraries());
    // Once, before any thread of the module can read it in the sink.
    static const bool ready = (scriptJoystickServer(platform), self = &platform, true);
    (void)ready;
    return platform;
}

Services chosenServices() {
    const char* name = std::getenv("INPUTMAP_OUTPUT");
    if (!name || !*name || std::string(name) == "recording") return recorder().services();
    const OutputBackend* backend = findOutputBackend(name);
    if (!backend) {
        const std::string known = outputBackendNames();
        std::fprintf(stderr,
                     "inputmap: INPUTMAP_OUTPUT names no output of this build: '%s' (there are: recording%s%s); "
                     "tracing instead\n",
                     name, known.empty() ? "" : ", ", known.c_str());
        return recorder().services();
    }
    if (!flagSet("INPUTMAP_TRACE")) return backend->services();
    recorder().passOnTo(&backend->services());
    return recorder().services();
}

}  // namespace

Services& defaultServices() {
    static Services services = chosenServices();
    return services;
}

}  // namespace platform

// The virtual clock's controls, for a host that replays a session. They do
// nothing on the real clock.
RECORDING_EXPORT void inputmap_clock_advance(uint32_t milliseconds) {
    if (platform::recorder().virtualTime()) platform::recorder().advance(milliseconds);
}
RECORDING_EXPORT void inputmap_clock_settle() {
    if (platform::recorder().virtualTime()) platform::recorder().settle();
}
RECORDING_EXPORT uint32_t inputmap_clock_now() { return platform::recorder().tickCount(); }

// The host's desktop: a window with this title opens on top of the others.
RECORDING_EXPORT void inputmap_window_open(const char16_t* title) {
    platform::recorder().openWindow(title ? WString(title) : WString());
}

// A host that explains the trace takes the lines over: each comes to writer
// with the phrases of the thread that wrote it, and the module's notes (view
// switches, pauses, dropped input) come too. Null gives the lines back to
// standard output.
RECORDING_EXPORT void inputmap_explain(platform::ExplainWriter writer) {
    platform::recorder();
    platform::explainWriter.store(writer);
    platform::setTraceNotes(writer ? &platform::writeNote : nullptr);
}
