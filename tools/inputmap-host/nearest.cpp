#include "nearest.h"

#include <algorithm>
#include <cctype>

namespace {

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
