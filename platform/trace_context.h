// Words for a host that explains the trace: each thread keeps the phrases of
// what it is doing (the view, the button, the key, the character being
// typed), and a trace line can be shown with the phrases in force when it
// was written. Nothing is kept, and nothing is shown, unless a host has asked
// for it: the module's output stays the same.
#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace platform {

using TraceNoteWriter = void (*)(const std::string& note);

// Turns the phrases on (a writer) or off (null); notes go to the writer.
void setTraceNotes(TraceNoteWriter writer);
namespace detail {
// Set while a writer is in place; read on every scope, so kept inline.
extern std::atomic<bool> listening;
}  // namespace detail

// True while a host listens.
inline bool explaining() { return detail::listening.load(std::memory_order_relaxed); }

// This thread's phrases, outermost first, joined by ", ".
std::string traceContext();

// Pushes a phrase for as long as it lives, when a host listens; the phrase is
// only made then.
class TraceScope {
public:
    template <class Describe>
    explicit TraceScope(Describe&& describe) {
        if (explaining()) push(describe());
    }
    ~TraceScope() {
        if (pushed_) pop();
    }
    TraceScope(const TraceScope&) = delete;
    TraceScope& operator=(const TraceScope&) = delete;

private:
    void push(std::string phrase);
    void pop();
    bool pushed_ = false;
};

// The phrases of this thread as they are now, for work that another thread
// will do on its behalf (a trigger job); empty when no host listens.
std::vector<std::string> traceSnapshot();

// Puts a snapshot in place of this thread's phrases for as long as it lives.
class TraceReplay {
public:
    explicit TraceReplay(const std::vector<std::string>& phrases);
    ~TraceReplay();
    TraceReplay(const TraceReplay&) = delete;
    TraceReplay& operator=(const TraceReplay&) = delete;

private:
    std::vector<std::string> saved_;
    bool active_ = false;
};

// A line of its own for the listening host (a view switch, a pause).
void writeTraceNote(const std::string& note);
template <class Describe>
void traceNote(Describe&& describe) {
    if (explaining()) writeTraceNote(describe());
}

}  // namespace platform
