// The host tool's view of the Windows desktop: a thread that pumps messages,
// owns the session's windows and, when watching, holds low-level keyboard and
// mouse hooks that print every event the system receives as the recording
// backend's trace line. A thread that injects input waits while a low-level
// hook of another thread runs, so each line keeps its place among the others.
#pragma once

#if defined(_WIN32)

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/text.h"

class Observer {
public:
    using Print = void (*)(const std::string& line);

    Observer() = default;
    ~Observer() { stop(); }
    Observer(const Observer&) = delete;
    Observer& operator=(const Observer&) = delete;

    // Starts the thread. With watchInput it first turns pointer acceleration
    // off and puts the cursor at the screen's centre, then installs the hooks.
    // print, when given, receives the lines of the hooks and of the windows.
    bool start(bool watchInput, Print print);
    // Opens a visible top-level window with this title; false when it fails.
    bool openWindow(const WString& title);
    // Destroys the windows, removes the hooks, ends the thread and restores
    // the mouse settings.
    void stop();

private:
    static LRESULT CALLBACK keyboardHook(int code, WPARAM message, LPARAM data);
    static LRESULT CALLBACK mouseHook(int code, WPARAM message, LPARAM data);
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK controlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void run(bool watchInput);
    void moved(POINT to);

    Print print_ = nullptr;
    std::thread thread_;
    HANDLE ready_ = nullptr;
    bool started_ = false;       // the thread's queue, class and hooks are in place
    HWND control_ = nullptr;     // message-only window that opens the others on the thread
    std::vector<HWND> windows_;  // the session's windows; the thread's own
    POINT cursor_{0, 0};         // where the pointer is, for the distances of moves
    RECT screen_{0, 0, 0, 0};    // moves stop at its edges
    bool mouseChanged_ = false;
    int savedMouse_[3] = {0, 0, 0};  // acceleration thresholds and level before the run
};

#endif
