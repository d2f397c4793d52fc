// The words of brace tokens: the commands, the key-state words that send a
// single key-down or key-up, and the key names. Each row is written once, in
// key_tables.cpp; lookups go through indexes built from the rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct KeyNameEntry {
    std::string_view name;
    uint8_t vk;  // virtual key, or 0 when the row types character
    char16_t character;
};

struct KeyStateWord {
    std::string_view word;  // ends in '-', its only '-'
    uint8_t vk;
};

// The commands of brace tokens.
enum class BraceCommand : uint8_t {
    VKey,
    Beep,
    AppActivate,
    Delay,
    KeyDownDelay,
    Wait,
    KeyDown,
    KeyUp,
    KeyState,  // the key-state words are tried here, between KEYUP and MOUSECLICK
    MouseClick,
    MouseDown,
    MouseUp,
    MouseRClick,
    MouseRDown,
    MouseRUp,
};

struct BraceCommandWord {
    std::string_view word;
    BraceCommand command;
};

extern const KeyNameEntry kKeyNames[];
extern const size_t kKeyNameCount;
extern const KeyStateWord kKeyStateWords[];
extern const size_t kKeyStateWordCount;
extern const BraceCommandWord kBraceCommands[];
extern const size_t kBraceCommandCount;

// Words of one meaning each, key names and key-state words (without their
// '-') among what people write for them, separated by blanks: the module
// knows only the ones in the tables above; the rest are for suggesting those.
extern const std::string_view kKeyWordMeanings[];
extern const size_t kKeyWordMeaningCount;

// What a brace token begins with, by the order in which words are tried: the
// commands and then the key-state words, each compared over its own length
// and ignoring case. The first that matches decides; null when none does.
struct BraceMatch {
    BraceCommand command;
    const KeyStateWord* keyState;  // for BraceCommand::KeyState
    size_t length;                 // of the word matched
};
bool matchBraceWord(const char16_t* token, size_t length, BraceMatch& match);

// The row of a key name, matched whole and ignoring case; null when absent.
const KeyNameEntry* findKeyName(const char16_t* name, size_t length);

inline char16_t upperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// True when text begins with word, an upper-case word, compared over the
// word's length and ignoring case.
inline bool startsWithWord(const char16_t* text, size_t length, std::string_view word) {
    if (length < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (upperAscii(text[i]) != static_cast<char16_t>(word[i])) return false;
    return true;
}
