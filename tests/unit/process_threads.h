// The threads and libraries of this process as the system lists them, so
// that a test can tell that a tear-down left none of the module's behind.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#include <tlhelp32.h>
#else
#include <dirent.h>
#endif

inline size_t processThreadCount() {
    size_t n = 0;
#if defined(_WIN32)
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        n += entry.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
#else
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* e = readdir(tasks)) n += e->d_name[0] != '.';
        closedir(tasks);
    }
#endif
    return n;
}

#if defined(_WIN32)
// True while a library of this file name is loaded into this process. (Off
// Windows a library may stay mapped after its last dlclose, when it has
// unique symbols; there the balance of loads and unloads is what tells.)
inline bool processHasLibrary(const std::string& name) {
    std::wstring wide(name.begin(), name.end());
    return GetModuleHandleW(wide.c_str()) != nullptr;
}
#endif

// Starts and joins one thread, once: a sanitizer runtime that starts a helper
// thread of its own with the first thread of the process has done so after
// this, and counts taken afterwards compare alike.
inline void startFirstThread() {
    static const bool started = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)started;
}

// A joined thread may stay listed for a moment after the join returns: waits
// up to 10 s for the count to come down to at most limit, and answers it.
inline size_t threadCountSettledTo(size_t limit) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    size_t n = processThreadCount();
    while (n > limit && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        n = processThreadCount();
    }
    return n;
}
