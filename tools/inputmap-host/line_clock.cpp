/*
 * Puts the elapsed milliseconds in front of each output line by swapping descriptor 1 for a pipe.
 * start keeps a duplicate of the real output and runs copyLines on a thread, which writes the
 * prefixed text to that duplicate; stop restores the descriptor and joins the thread.
 */
#include "line_clock.h"

#include <cstdio>
#include <string>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#define pipeFds(fds) _pipe(fds, 4096, _O_BINARY)
#define dupFd _dup
#define dup2Fd _dup2
#define closeFd _close
#define readFd _read
#define writeFd _write
#else
#include <unistd.h>
#define pipeFds(fds) pipe(fds)
#define dupFd dup
#define dup2Fd dup2
#define closeFd close
#define readFd read
#define writeFd write
#endif

bool LineClock::start() {
    int fds[2];
    // Text buffered so far still goes to the real output, without a prefix.
    std::fflush(stdout);
    if (pipeFds(fds) != 0) return false;
    original_ = dupFd(1);
    if (original_ < 0 || dup2Fd(fds[1], 1) < 0) return false;
    // Descriptor 1 must stay the last write end, or the join in stop would wait forever.
    closeFd(fds[1]);
#if defined(_WIN32)
    _setmode(original_, _O_BINARY);  // the lines already carry their line ends
#endif
    readEnd_ = fds[0];
    reader_ = std::thread([this] { copyLines(); });
    return true;
}

void LineClock::stop() {
    // After a finished stop this is -1 again, so the destructor's second call does nothing.
    if (original_ < 0) return;
    std::fflush(stdout);
    dup2Fd(original_, 1);  // closes the pipe's last write end: the reader sees its end
    reader_.join();
    closeFd(original_);
    closeFd(readEnd_);
    original_ = readEnd_ = -1;
}

unsigned long LineClock::elapsedMs() const {
    using namespace std::chrono;
    return static_cast<unsigned long>(duration_cast<milliseconds>(steady_clock::now() - start_).count());
}

void LineClock::copyLines() {
    std::string pending;
    char buffer[4096];
    // Kept across reads, so a line that arrives in two pieces gets one prefix.
    bool lineStart = true;
    for (;;) {
        int n = static_cast<int>(readFd(readEnd_, buffer, sizeof buffer));
        if (n <= 0) break;
        for (int i = 0; i < n; ++i) {
            if (lineStart) {
                pending += std::to_string(elapsedMs()) + " ";
                lineStart = false;
            }
            pending += buffer[i];
            if (buffer[i] == '\n') lineStart = true;
        }
        writeFd(original_, pending.data(), static_cast<unsigned>(pending.size()));
        pending.clear();
    }
}
