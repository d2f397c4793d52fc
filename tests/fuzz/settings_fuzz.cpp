// Fuzzes the settings loader: any file must load or fail with its error
// lines, and the store must tear down cleanly either way, leaving no thread.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "store/cfg.h"
#include "fuzz_check.h"
#include "platform/recording/recording_platform.h"
#include "process_threads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::TraceSink sink([](const std::string&) {});
    static platform::RecordingPlatform recorder(sink);
    platform::setServices(&recorder.services());
    static const struct File {
        std::string path = "/tmp/inputmap-settings-fuzz-" + std::to_string(::getpid()) + ".xml";
        ~File() { std::remove(path.c_str()); }
    } file;
    const std::string& path = file.path;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    startFirstThread();
    const size_t threads = processThreadCount();
    {
        C_Cfg cfg(u"/data");
        cfg.load(text::fromUtf8(path));
    }
    fuzzCheck(threadCountSettledTo(threads) == threads, "a thread of the store is left");
    return 0;
}
