#include "platform/trace_context.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<TraceNoteWriter> noteWriter{nullptr};

std::vector<std::string>& phrases() {
    thread_local std::vector<std::string> stack;
    return stack;
}

}  // namespace

void setTraceNotes(TraceNoteWriter writer) { noteWriter.store(writer); }

bool explaining() { return noteWriter.load() != nullptr; }

std::string traceContext() {
    std::string out;
    for (const std::string& p : phrases()) {
        if (!out.empty()) out += ", ";
        out += p;
    }
    return out;
}

void TraceScope::push(std::string phrase) {
    if (phrase.empty()) return;
    phrases().push_back(std::move(phrase));
    pushed_ = true;
}

TraceScope::~TraceScope() {
    if (pushed_ && !phrases().empty()) phrases().pop_back();
}

std::vector<std::string> traceSnapshot() { return explaining() ? phrases() : std::vector<std::string>(); }

TraceReplay::TraceReplay(const std::vector<std::string>& replayed) {
    if (!explaining()) return;
    saved_.swap(phrases());
    phrases() = replayed;
    active_ = true;
}

TraceReplay::~TraceReplay() {
    if (active_) phrases().swap(saved_);
}

void writeTraceNote(const std::string& note) {
    if (TraceNoteWriter writer = noteWriter.load()) writer(note);
}

}  // namespace platform
