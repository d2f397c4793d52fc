/*
 * Tells which command a brace token stands for by trying the command words in table order, the
 * first match winning, and reports how many characters the word took. Whatever follows the word is
 * left to the caller: "DELAY=50" gives Delay with wordLength 5, so the rest starts at "=50".
 */
#include "keys/macro_token.h"

#include <cstring>

const C_MacroCommandWord kMacroCommandWords[] = {
    {"VKEY", C_MacroCommand::VKey},
    {"BEEP", C_MacroCommand::Beep},
    {"APPACTIVATE", C_MacroCommand::AppActivate},
    {"DELAY", C_MacroCommand::Delay},
    // Before KEYDOWN, so that it is not taken for it.
    {"KEYDOWNDELAY", C_MacroCommand::KeyDownDelay},
    {"WAIT", C_MacroCommand::Wait},
    {"KEYDOWN", C_MacroCommand::KeyDown},
    {"KEYUP", C_MacroCommand::KeyUp},
    {"", C_MacroCommand::KeyState},
    {"MOUSECLICK", C_MacroCommand::MouseClick},
    {"MOUSEDOWN", C_MacroCommand::MouseDown},
    {"MOUSEUP", C_MacroCommand::MouseUp},
    {"MOUSERCLICK", C_MacroCommand::MouseRClick},
    {"MOUSERDOWN", C_MacroCommand::MouseRDown},
    {"MOUSERUP", C_MacroCommand::MouseRUp},
};
const size_t kMacroCommandWordCount = sizeof(kMacroCommandWords) / sizeof(kMacroCommandWords[0]);

C_MacroToken classifyBraceToken(const char16_t* token, size_t length) {
    C_MacroToken result;
    for (size_t i = 0; i < kMacroCommandWordCount; ++i) {
        const C_MacroCommandWord& w = kMacroCommandWords[i];
        // This row stands for the whole key-state table, tried here in its own order; the row's
        // own word is never compared.
        if (w.command == C_MacroCommand::KeyState) {
            for (size_t k = 0; k < kKeyStateWordCount; ++k) {
                if (!startsWithWord(token, length, kKeyStateWords[k].word)) continue;
                result.command = C_MacroCommand::KeyState;
                result.wordLength = std::strlen(kKeyStateWords[k].word);
                // Points into the shared table, so the token does not own it.
                result.state = &kKeyStateWords[k];
                return result;
            }
            continue;
        }
        if (startsWithWord(token, length, w.word)) {
            result.command = w.command;
            result.wordLength = std::strlen(w.word);
            return result;
        }
    }
    // No word matched: the defaults stand, KeyName with wordLength 0 and no state.
    return result;
}
