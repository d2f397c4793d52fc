#include "session.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace {

bool toLong(const std::string& s, long long lo, long long hi, long long& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool toDouble(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return *end == 0;
}

std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

bool parseTouch(const std::vector<std::string>& w, SessionTouch& t, std::string& why) {
    if (w.size() < 4 || w.size() > 6) {
        why = "a touch is ID X Y PHASE [TAP [TIME]]";
        return false;
    }
    long long v;
    if (!toLong(w[0], INT32_MIN, INT32_MAX, v)) return why = "bad touch id '" + w[0] + "'", false;
    t.id = static_cast<int32_t>(v);
    if (!toLong(w[1], INT16_MIN, INT16_MAX, v)) return why = "bad x '" + w[1] + "'", false;
    t.x = static_cast<int16_t>(v);
    if (!toLong(w[2], INT16_MIN, INT16_MAX, v)) return why = "bad y '" + w[2] + "'", false;
    t.y = static_cast<int16_t>(v);
    if (!toLong(w[3], 0, 255, v)) return why = "bad phase '" + w[3] + "'", false;
    t.phase = static_cast<uint8_t>(v);
    if (w.size() > 4) {
        if (!toLong(w[4], 0, 255, v)) return why = "bad tap count '" + w[4] + "'", false;
        t.tapCount = static_cast<uint8_t>(v);
    }
    if (w.size() > 5) {
        if (!toDouble(w[5], t.time)) return why = "bad time '" + w[5] + "'", false;
        t.hasTime = true;
    }
    return true;
}

bool parseLine(const std::string& line, SessionStep& step, std::string& why) {
    std::vector<std::string> w = words(line);
    const std::string& verb = w[0];
    long long v;
    if (verb == "key") {
        step.kind = SessionStep::Key;
        if (w.size() != 3 || (w[2] != "down" && w[2] != "up")) return why = "expected: key CODE down|up", false;
        if (!toLong(w[1], 0, 65535, v)) return why = "bad key code '" + w[1] + "'", false;
        step.code = static_cast<uint32_t>(v);
        step.pressed = w[2] == "down";
    } else if (verb == "event") {
        step.kind = SessionStep::Event;
        if (w.size() != 3) return why = "expected: event TYPE ARG", false;
        if (!toLong(w[1], 0, 65535, v)) return why = "bad event type '" + w[1] + "'", false;
        step.code = static_cast<uint32_t>(v);
        if (!toLong(w[2], INT32_MIN, INT32_MAX, v)) return why = "bad event argument '" + w[2] + "'", false;
        step.argument = static_cast<int32_t>(v);
    } else if (verb == "acc") {
        step.kind = SessionStep::Acc;
        if (w.size() != 4) return why = "expected: acc X Y Z", false;
        for (int i = 0; i < 3; ++i)
            if (!toDouble(w[1 + i], step.acc[i])) return why = "bad sample '" + w[1 + i] + "'", false;
    } else if (verb == "wait") {
        step.kind = SessionStep::Wait;
        if (w.size() != 2 || !toLong(w[1], 0, 600000, v)) return why = "expected: wait MS (0 to 600000)", false;
        step.waitMs = static_cast<uint32_t>(v);
    } else if (verb == "touch") {
        step.kind = SessionStep::Touch;
        std::string rest = line.substr(line.find("touch") + 5);
        std::stringstream parts(rest);
        for (std::string part; std::getline(parts, part, ';');) {
            SessionTouch t;
            if (!parseTouch(words(part), t, why)) return false;
            step.touches.push_back(t);
        }
        if (step.touches.empty()) return why = "a touch line needs at least one touch", false;
    } else if (verb == "window") {
        step.kind = SessionStep::Window;
        // The title without the white space around it: what separates words
        // (a carriage return among it) is no part of a title.
        const char* const space = " \t\r\v\f";
        const size_t first = line.find_first_not_of(space, line.find("window") + 6);
        if (first == std::string::npos) return why = "expected: window TITLE", false;
        step.title = line.substr(first, line.find_last_not_of(space) + 1 - first);
    } else {
        return why = "unknown command '" + verb + "'", false;
    }
    return true;
}

}  // namespace

bool parseSession(const std::string& text, std::vector<SessionStep>& steps, std::string& error) {
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        if (words(line).empty()) continue;
        SessionStep step;
        step.line = number;
        std::string why;
        if (!parseLine(line, step, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        steps.push_back(std::move(step));
    }
    return true;
}
