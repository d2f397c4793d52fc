// Fuzzes the settings loader: any file must load or fail with its error
// lines, and the store must tear down cleanly either way.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <unistd.h>
#include <fstream>
#include <string>

#include "config/cfg.h"
#include "platform/recording/recording_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::TraceSink sink([](const std::string&) {});
    static platform::RecordingPlatform recorder(sink);
    platform::setServices(&recorder.services());
    static const std::string path = "/tmp/inputmap-settings-fuzz-" + std::to_string(::getpid()) + ".xml";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    {
        C_Cfg cfg(u"/data");
        cfg.load(text::fromUtf8(path));
    }
    return 0;
}
