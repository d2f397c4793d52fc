// For --time: every line that reaches standard output, the module's included,
// gets the milliseconds since start in front. Standard output is turned into a
// pipe that a thread reads and copies with the prefix.
#pragma once

#include <chrono>
#include <thread>

class LineClock {
public:
    LineClock() = default;
    ~LineClock() { stop(); }
    LineClock(const LineClock&) = delete;
    LineClock& operator=(const LineClock&) = delete;

    bool start();
    // Flushes, restores standard output and waits for the copy to finish.
    void stop();
    unsigned long elapsedMs() const;

private:
    void copyLines();

    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    int original_ = -1;  // the real standard output
    int readEnd_ = -1;
    std::thread reader_;
};
