// The NAME:value,NAME:value content of Button, Click and joystick keys.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/text.h"

struct C_KeyContentPart {
    WString name;
    std::optional<WString> value;  // none when the part has no ':' or nothing after it
};

// Walks a content text part by part and hands each to use as slices of the
// content itself, use(name, value), value null when the part has none: empty
// parts are skipped, leading blanks of a part are skipped, and runs of ':'
// separate name and value. A ',' or ':' can therefore not occur in a value.
template <class Use>
void forEachKeyContentPart(std::u16string_view content, Use&& use) {
    size_t start = 0;
    while (start <= content.size()) {
        size_t comma = content.find(u',', start);
        if (comma == std::u16string_view::npos) comma = content.size();
        const std::u16string_view part = content.substr(start, comma - start);
        start = comma + 1;
        size_t i = 0;
        while (i < part.size() && part[i] == u' ') ++i;
        std::u16string_view fields[2];
        size_t found = 0;
        while (i < part.size() && found < 2) {
            while (i < part.size() && part[i] == u':') ++i;
            size_t end = part.find(u':', i);
            if (end == std::u16string_view::npos) end = part.size();
            if (end > i) fields[found++] = part.substr(i, end - i);
            i = end;
        }
        if (found > 0) use(fields[0], found > 1 ? &fields[1] : nullptr);
    }
}

// The same parts as owned strings.
std::vector<C_KeyContentPart> parseKeyContent(const WString& content);
