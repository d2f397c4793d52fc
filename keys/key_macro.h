// The keystroke macro interpreter: plain characters, modifier prefixes,
// groups, named keys and brace commands, turned into keyboard and mouse events.
// One state per key object; it survives from one text to the next.
#pragma once

#include <cstdint>

#include "platform/text.h"

struct KeyStateWord;

class C_KeyMacro {
public:
    // Interprets text with this state. False when a brace token is longer than
    // the 299 characters a token may hold; the run then ends there.
    bool run(const char16_t* text);
    bool run(const WString& text) { return run(text.c_str()); }

    bool inGroup = false;       // between '(' and ')': prefix modifiers stay down
    bool shiftHeld = false;     // pressed by '+', still down
    bool altHeld = false;       // pressed by '%'
    bool ctrlHeld = false;      // pressed by '^'
    bool winHeld = false;       // left Windows key pressed by '@'
    int32_t keyDelay = 0;       // ms before each typed key; also the hold time of a held press
    int32_t pendingDelay = 0;   // ms before the next typed key only; 0 when none
    bool holdNextKey = false;   // next key event is a press held for keyDelay ms
    bool nextCharDown = false;  // next plain character: key-down only
    bool nextCharUp = false;    // next plain character: key-up only

private:
    // A prefix character: the modifier goes down and stays until released.
    void holdPrefix(uint8_t vk, bool& held);
    void typeCharacter(char16_t c);
    // Runs one brace token of the given length.
    void braceToken(const char16_t* token, size_t length);
    // A key-state word and what follows it: DN presses, UP releases.
    void keyStateWord(const KeyStateWord& word, const char16_t* rest, size_t length);
    void keyName(const char16_t* token, size_t length);
};

// Longest brace token a text may hold.
constexpr size_t kMaxBraceToken = 299;
