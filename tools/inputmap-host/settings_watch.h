// Watches a settings file for changes on disk: an editor's save in place, a
// save through a new file renamed over the old one, a file removed and made
// again. The folder is watched, not the file, so that a rename is seen.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class SettingsWatch {
public:
    SettingsWatch() = default;
    ~SettingsWatch() { stop(); }
    SettingsWatch(const SettingsWatch&) = delete;
    SettingsWatch& operator=(const SettingsWatch&) = delete;

    // Calls changed on the watch's thread once the file has been written and
    // left alone for settleMs; false with error set when the folder cannot be
    // watched.
    bool start(const std::string& file, std::function<void()> changed, int settleMs, std::string& error);
    // Ends the thread; changed is not called after it returns.
    void stop();

private:
    void watch();

    int inotify_ = -1;
    int wake_[2] = {-1, -1};  // a pipe: a byte on it ends the thread
    std::string name_;
    int settleMs_ = 0;
    std::function<void()> changed_;
    std::thread thread_;
};
