/*
 * Waits on one thread, with poll, for two things: inotify events from the file's folder and a byte
 * on a pipe. An event that carries the file's name marks a change as pending, and the callback
 * runs on that thread once the folder has been quiet for the settle time. Stopping writes the
 * byte, joins the thread and only then closes the descriptors, which the thread uses until its
 * end.
 */
#include "settings_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

bool SettingsWatch::start(const std::string& file, std::function<void()> changed, int settleMs, std::string& error) {
    namespace fs = std::filesystem;
    const fs::path path = fs::absolute(fs::u8path(file));
    name_ = path.filename().u8string();
    settleMs_ = settleMs;
    changed_ = std::move(changed);
    inotify_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (inotify_ < 0 || pipe2(wake_, O_CLOEXEC) != 0) {
        error = std::string("cannot watch the settings file: ") + std::strerror(errno);
        stop();
        return false;
    }
    // Written and closed in place, or moved or made there under its name.
    const uint32_t events = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE;
    if (inotify_add_watch(inotify_, path.parent_path().c_str(), events) < 0) {
        error = "cannot watch the folder of '" + file + "': " + std::strerror(errno);
        stop();
        return false;
    }
    thread_ = std::thread([this] { watch(); });
    return true;
}

void SettingsWatch::stop() {
    if (thread_.joinable()) {
        const char byte = 0;
        (void)!write(wake_[1], &byte, 1);
        thread_.join();
    }
    // Also the way out of a start that failed halfway: -1 marks what is not open, so a second stop
    // closes nothing twice.
    for (int* fd : {&inotify_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

void SettingsWatch::watch() {
    bool pending = false;
    for (;;) {
        pollfd fds[2] = {{wake_[0], POLLIN, 0}, {inotify_, POLLIN, 0}};
        // While a change is pending, waits until the file has been quiet a while:
        // an editor may write it in several steps.
        const int ready = poll(fds, 2, pending ? settleMs_ : -1);
        if (ready < 0 && errno == EINTR) continue;
        // The pipe is looked at before the timeout, so a change still pending at stop is dropped.
        if (ready < 0 || (fds[0].revents & POLLIN)) return;
        if (ready == 0) {
            pending = false;
            changed_();
            continue;
        }
        alignas(inotify_event) char buffer[4096];
        ssize_t got;
        // The descriptor is non-blocking: read fails once no event is left, and poll waits again.
        while ((got = read(inotify_, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0 && name_ == event->name) pending = true;
                at += sizeof(inotify_event) + event->len;
            }
        }
    }
}
