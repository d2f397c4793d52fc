// The keystroke macro interpreter: plays the steps of a compiled macro text
// (plain characters, modifier prefixes, groups, named keys and brace commands)
// as keyboard and mouse events. One state per key object; it survives from
// one text to the next.
#pragma once

#include <cstdint>

#include "keys/macro_program.h"
#include "platform/text.h"

class C_KeyEventRun;

class C_KeyMacro {
public:
    // Plays the steps of a text with this state. False when a brace token is
    // longer than the 299 characters a token may hold; the run then ends there.
    bool run(const C_MacroProgram& program);
    // Compiles text and plays it: for a text that runs once.
    bool run(std::u16string_view text) { return run(C_MacroProgram(text)); }
    bool run(const char16_t* text) { return run(std::u16string_view(text ? text : u"")); }
    bool run(const WString& text) { return run(std::u16string_view(text)); }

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
    void play(const C_MacroProgram& program, const MacroStep& step, C_KeyEventRun& out);
    void typeCharacter(char16_t c, C_KeyEventRun& out);
    // Types a key code count times, then lets go of the prefix modifiers.
    void typeCode(uint16_t code, uint16_t count, C_KeyEventRun& out);
};
