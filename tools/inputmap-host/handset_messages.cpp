/*
 * Translates between a handset's text message and a SessionStep, in both directions.
 * parseHandsetMessage checks length and characters, lets parseSession read the text, then accepts
 * a single step of a permitted kind with finite numbers. sessionLine writes a step back in the
 * same words, with doubles in a form that reads back unchanged.
 */
#include "handset_messages.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace {

// Shortest text that reads back as the same double.
std::string number(double v) {
    // The longest shortest form of a double takes 24 characters, so the buffer cannot run out.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace

bool parseHandsetMessage(const std::string& message, SessionStep& step, std::string& why) {
    if (message.size() > kMaxHandsetMessage) {
        why = "a message of " + std::to_string(message.size()) + " bytes (at most " +
              std::to_string(kMaxHandsetMessage) + ")";
        return false;
    }
    // One line of printable ASCII: no line breaks, no comments.
    for (char c : message) {
        // Bytes above 0x7f fail here whether char is signed or not: they are either negative or
        // greater than 0x7e.
        if (c < 0x20 || c > 0x7e || c == '#') {
            why = "a message is one line of printable ASCII without '#'";
            return false;
        }
    }
    std::vector<SessionStep> steps;
    std::string error;
    if (!parseSession(message, steps, error)) {
        // The sender wrote a single message, so the parser's line number would tell it nothing.
        const std::string prefix = "line 1: ";
        why = error.compare(0, prefix.size(), prefix) == 0 ? error.substr(prefix.size()) : error;
        return false;
    }
    if (steps.size() != 1) {
        why = "an empty message";
        return false;
    }
    // The caller's step is overwritten before the checks below, so after a false return it must
    // not be used.
    step = std::move(steps[0]);
    switch (step.kind) {
        case SessionStep::Wait:
        case SessionStep::Window:
            // Without a blank, find gives npos and the whole message is quoted.
            why = "'" + message.substr(0, message.find(' ')) + "' is no call of the handset";
            return false;
        case SessionStep::Acc:
            // The comma expression sets why first and then returns false.
            for (double v : step.acc)
                if (!std::isfinite(v)) return why = "a sample that is not a finite number", false;
            break;
        case SessionStep::Touch:
            if (step.touches.size() > 255) return why = "more than 255 touch points in one call", false;
            for (const SessionTouch& t : step.touches)
                if (t.hasTime && !std::isfinite(t.time)) return why = "a touch time that is not a finite number", false;
            break;
        case SessionStep::Key:
        case SessionStep::Event:
            break;
    }
    return true;
}

std::string sessionLine(const SessionStep& step) {
    switch (step.kind) {
        case SessionStep::Key:
            return "key " + std::to_string(step.code) + (step.pressed ? " down" : " up");
        case SessionStep::Event:
            return "event " + std::to_string(step.code) + " " + std::to_string(step.argument);
        case SessionStep::Acc:
            return "acc " + number(step.acc[0]) + " " + number(step.acc[1]) + " " + number(step.acc[2]);
        case SessionStep::Wait:
            return "wait " + std::to_string(step.waitMs);
        case SessionStep::Window:
            return "window " + step.title;
        case SessionStep::Touch: {
            std::string line = "touch";
            for (size_t i = 0; i < step.touches.size(); ++i) {
                const SessionTouch& t = step.touches[i];
                // One point reads "1 120 88 0 1 3.25": id, x, y, phase, tap count, time.
                line += (i ? " ; " : " ") + std::to_string(t.id) + " " + std::to_string(t.x) + " " +
                        std::to_string(t.y) + " " + std::to_string(t.phase) + " " + std::to_string(t.tapCount) + " " +
                        number(t.time);
            }
            return line;
        }
    }
    return std::string();
}
