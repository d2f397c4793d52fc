// A set of keywords that a settings value may be, each with the value it
// stands for. Keywords are compared exactly, case included. Loaders read
// their values through these sets, and the host tool's checks name them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/text.h"

struct C_Keyword {
    const char16_t* text;
    int32_t value;
};

struct C_KeywordSet {
    const C_Keyword* items;
    size_t count;

    // The keyword spelled exactly as text; null when none is.
    const C_Keyword* find(const WString& text) const {
        for (size_t i = 0; i < count; ++i)
            if (text == items[i].text) return &items[i];
        return nullptr;
    }
    const C_Keyword* begin() const { return items; }
    const C_Keyword* end() const { return items + count; }
};

template <size_t N>
constexpr C_KeywordSet keywordSet(const C_Keyword (&items)[N]) {
    return C_KeywordSet{items, N};
}
