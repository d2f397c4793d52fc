// A module built with the recording backend traces to its standard output on
// the real clock: the Linux host tool and the Windows test variant use it.
#include <cstdio>

#include "platform/native_libraries.h"
#include "platform/recording/recording_platform.h"

namespace platform {

Services& defaultServices() {
    static TraceSink sink([](const std::string& line) {
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    });
    static RecordingPlatform recorder(sink, RecordingPlatform::Time::Real, &nativeLibraries());
    static Services services = recorder.services();
    return services;
}

}  // namespace platform
