#include "nearest.h"

#include <algorithm>
#include <cctype>

#include "keys/key_tables.h"

namespace {

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A key word split into what it names and its state: "RAR-DN" is RAR, DN;
// "ESCAPEUP" is ESCAPE, UP; "RIGHT" is RIGHT with none.
struct KeyWord {
    std::string stem, state;
};

KeyWord split(const std::string& word) {
    const std::string w = upper(word);
    for (const char* state : {"DN", "UP"}) {
        const size_t n = w.size();
        if (n > 2 && w.compare(n - 2, 2, state) == 0) {
            std::string stem = w.substr(0, n - 2);
            if (!stem.empty() && stem.back() == '-') stem.pop_back();
            if (!stem.empty()) return {stem, state};
        }
    }
    return {w, ""};
}

// The line of kKeyWordMeanings that holds word, or -1.
int meaningOf(const std::string& word) {
    for (size_t i = 0; i < kKeyWordMeaningCount; ++i) {
        const std::string_view line = kKeyWordMeanings[i];
        size_t start = 0;
        while (start < line.size()) {
            size_t end = line.find(' ', start);
            if (end == std::string_view::npos) end = line.size();
            if (line.substr(start, end - start) == word) return static_cast<int>(i);
            start = end + 1;
        }
    }
    return -1;
}

// Two key words that mean the same key in the same state, whatever their
// spelling: RIGHTARROW-DN and RAR-DN, ESCAPE and ESC.
bool sameMeaning(const std::string& a, const std::string& b) {
    for (const KeyWord& x : {KeyWord{upper(a), ""}, split(a)}) {
        if (x.stem.empty()) continue;
        const int meaning = meaningOf(x.stem);
        if (meaning < 0) continue;
        for (const KeyWord& y : {KeyWord{upper(b), ""}, split(b)})
            if (x.state == y.state && meaningOf(y.stem) == meaning) return true;
    }
    return false;
}

size_t editDistance(const std::string& a, const std::string& b, bool ignoreCase) {
    auto same = [&](char x, char y) {
        return ignoreCase ? std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y))
                          : x == y;
    };
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

}  // namespace

std::string nearestName(const std::string& name, const std::vector<std::string>& candidates, bool ignoreCase) {
    // A word of the same meaning first: spelling says little of what
    // RIGHTARROW-DN should have been.
    for (const std::string& c : candidates)
        if (!c.empty() && c != name && sameMeaning(name, c)) return c;
    std::string best;
    size_t bestDistance = 0;
    for (const std::string& c : candidates) {
        if (c.empty()) continue;
        const size_t d = editDistance(name, c, ignoreCase);
        if (best.empty() || d < bestDistance) {
            best = c;
            bestDistance = d;
        }
    }
    // Close enough: a few edits, fewer than half the name; a name that
    // differs only in case is a slip too where case counts.
    const size_t allowed = std::max<size_t>(1, std::min<size_t>(3, (name.size() + 1) / 2));
    return !best.empty() && best != name && bestDistance <= allowed ? best : std::string();
}

std::string listOfNames(const std::vector<std::string>& names, bool quoted) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? " or " : ", ";
        out += quoted ? "\"" + names[i] + "\"" : names[i];
    }
    return out;
}
