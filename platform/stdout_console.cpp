#include "platform/stdout_console.h"

#include <cstdio>
#include <mutex>

namespace platform {
namespace {

class StdoutConsole final : public Console {
public:
    void write(const std::string& text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
    }

private:
    std::mutex mutex_;  // keeps each text whole among the threads
};

}  // namespace

Console& stdoutConsole() {
    static StdoutConsole console;
    return console;
}

}  // namespace platform
