// What a brace token of a macro text is: the command words in the order the
// interpreter tries them, each matched over its own length ignoring case, so
// that a token that begins with a word is that word's command. The
// interpreter and the host tool's text checks read tokens through this one
// table.
#pragma once

#include <cstddef>

#include "keys/key_tables.h"

enum class C_MacroCommand {
    VKey,          // {VKEY code}
    Beep,          // {BEEP hz ms}
    AppActivate,   // {APPACTIVATE title}
    Delay,         // {DELAY=ms} standing, {DELAY ms} once
    KeyDownDelay,  // {KEYDOWNDELAY=ms}, {KEYDOWNDELAY ms}: the next key is a held press
    Wait,          // {WAIT ms}, {WAIT=ms}
    KeyDown,       // {KEYDOWN}: the next character goes down only
    KeyUp,         // {KEYUP}: the next character goes up only
    KeyState,      // a key-state word followed by DN or UP
    MouseClick,    // {MOUSECLICK}, {MOUSECLICK=time}
    MouseDown,
    MouseUp,
    MouseRClick,
    MouseRDown,
    MouseRUp,
    KeyName,       // none of the above: a key name, maybe with a count
};

struct C_MacroCommandWord {
    const char* word;
    C_MacroCommand command;
};

// The command words in the order they are tried; the key-state words are
// tried where the KeyState row stands.
extern const C_MacroCommandWord kMacroCommandWords[];
extern const size_t kMacroCommandWordCount;

struct C_MacroToken {
    C_MacroCommand command = C_MacroCommand::KeyName;
    size_t wordLength = 0;               // characters of the token the word takes
    const KeyStateWord* state = nullptr;  // the key-state word, for KeyState
};

// The command of a brace token (its text between the braces).
C_MacroToken classifyBraceToken(const char16_t* token, size_t length);
