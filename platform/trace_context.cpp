#include "platform/trace_context.h"

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

namespace platform {
namespace {

std::atomic<TraceNoteWriter> noteWriter{nullptr};

// The phrases of each thread that has any, under one lock. The module keeps
// no thread-local storage for them: its library may be unloaded while the
// host's threads live on, and only a listening host pays for the lock.
// The trace sink reads the phrases under its own lock; nothing is taken
// while this one is held.
std::mutex phrasesMutex;  // guards threadPhrases
std::map<std::thread::id, std::vector<std::string>> threadPhrases;

template <class Fn>
auto withPhrases(Fn&& fn) {
    std::lock_guard<std::mutex> lock(phrasesMutex);
    const std::thread::id self = std::this_thread::get_id();
    auto& stack = threadPhrases[self];
    struct DropEmpty {
        std::thread::id self;
        ~DropEmpty() {
            auto it = threadPhrases.find(self);
            if (it != threadPhrases.end() && it->second.empty()) threadPhrases.erase(it);
        }
    } drop{self};
    return fn(stack);
}

}  // namespace

namespace detail {
std::atomic<bool> listening{false};
}  // namespace detail

void setTraceNotes(TraceNoteWriter writer) {
    noteWriter.store(writer);
    detail::listening.store(writer != nullptr);
}

std::string traceContext() {
    return withPhrases([](const std::vector<std::string>& stack) {
        std::string out;
        for (const std::string& p : stack) {
            if (!out.empty()) out += ", ";
            out += p;
        }
        return out;
    });
}

void TraceScope::push(std::string phrase) {
    if (phrase.empty()) return;
    withPhrases([&](std::vector<std::string>& stack) { stack.push_back(std::move(phrase)); });
    pushed_ = true;
}

void TraceScope::pop() {
    withPhrases([](std::vector<std::string>& stack) {
        if (!stack.empty()) stack.pop_back();
    });
}

std::vector<std::string> traceSnapshot() {
    if (!explaining()) return std::vector<std::string>();
    return withPhrases([](const std::vector<std::string>& stack) { return stack; });
}

TraceReplay::TraceReplay(const std::vector<std::string>& replayed) {
    if (!explaining()) return;
    withPhrases([&](std::vector<std::string>& stack) {
        saved_.swap(stack);
        stack = replayed;
    });
    active_ = true;
}

TraceReplay::~TraceReplay() {
    if (!active_) return;
    withPhrases([&](std::vector<std::string>& stack) { stack.swap(saved_); });
}

void writeTraceNote(const std::string& note) {
    if (TraceNoteWriter writer = noteWriter.load()) writer(note);
}

}  // namespace platform
