// The key names that may stand in braces and the key-state words that send a
// single key-down or key-up.
#pragma once

#include <cstddef>
#include <cstdint>

struct KeyNameEntry {
    const char* name;
    uint8_t vk;  // virtual key, or 0 when the row types character
    char16_t character;
};

struct KeyStateWord {
    const char* word;  // ends in '-'
    uint8_t vk;
};

// Rows of the name table, matched ignoring case; null when absent.
const KeyNameEntry* findKeyName(const char16_t* name, size_t length);
extern const KeyNameEntry kKeyNames[];
extern const size_t kKeyNameCount;
extern const KeyStateWord kKeyStateWords[];
extern const size_t kKeyStateWordCount;

// True when text begins with word, compared over the word's length, ignoring case.
bool startsWithWord(const char16_t* text, size_t length, const char* word);
