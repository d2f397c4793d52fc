// A macro text compiled once into the steps that play it. The brace grammar
// (which word a token begins with, where its argument starts, how a number
// reads) is written here only: the interpreter plays the steps, and the host
// tool's preview, checker and explanation read the same steps and warnings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text.h"

struct KeyStateWord;

// Longest brace token a text may hold.
constexpr size_t kMaxBraceToken = 299;

// What one step does when it plays. Steps read the keyboard layout when they
// play, not when they are compiled, as typing a character always has.
enum class MacroOp : uint8_t {
    HoldModifier,     // a prefix: vk down, held until released
    OpenGroup,        // '('
    CloseGroup,       // ')': the held modifiers go up
    Enter,            // '~'
    Character,        // a plain character, through the layout
    TypeCode,         // a key code (VKEY, or a named virtual key) count times
    TypeCharacter,    // the key of a named character (LEFTBRACE) count times, through the layout
    Beep,             // value Hz for value2 ms
    AppActivate,      // the title is the source from value for value2 units
    KeyDelay,         // the standing delay becomes value
    PendingDelay,     // the one-time delay becomes value
    HoldNextKey,      // the next key event is a held press
    Wait,             // sleeps value ms
    NextCharDown,     // the next plain character: key-down only
    NextCharUp,       // the next plain character: key-up only
    KeyStateDown,     // vk down
    KeyStateUp,       // vk up
    MouseButtons,     // vk first flags with time stamp value, count second flags (0: none)
    Stop,             // a token too long: the run ends here
};

struct MacroStep {
    MacroOp op;
    uint8_t vk = 0;
    uint16_t count = 0;  // presses, or the second mouse flags
    char16_t character = 0;
    int32_t value = 0;   // see MacroOp
    int32_t value2 = 0;
    uint32_t from = 0;   // where its source begins: a character, or a brace token's '{'
};

// Which number or wait a warning is about.
enum class MacroNumber : uint8_t { Code, BeepLength, Delay, StandingDelay, Wait, TimeStamp, Count };

// What a text will not do as its writer may think. Each names the source it
// is about (from, length: a character, or a brace token as written); the
// rest depends on the kind, as each line says.
enum class MacroWarningKind : uint8_t {
    Untypable,            // a plain character the layout has no key for
    TokenTooLong,         // value: the token's length; the text ends there
    LongText,             // value: the ms the whole text holds up its key (no source)
    Unclosed,             // a '{' without '}': the rest of the text is the token
    UnknownToken,         // arg: the name; value: where a count written against a name begins, else 0
    NotANumber,           // number: which; arg: its text; form: how it reads (value: what it reads as)
    NegativeWait,         // number: which
    LongWait,             // number: which; value: ms
    PassedOver,           // word (+ half) is what the token is read as; arg: what is passed over
    HexCode,              // arg: the code as written (0x...); value: the code it meant
    CodeCut,              // value: the low 16 bits the code is cut to
    CodeTypesNothing,     // VKEY 65535
    BeepIncomplete,       // BEEP without frequency and length
    NoTitle,              // APPACTIVATE without a title
    TitleAfterSeparator,  // arg: the title, after a separator that is not a blank
    KeyStateWithoutHalf,  // word: the key-state word, not followed by DN or UP
    CountWrapped,         // word: the key name; value: the count as written; value2: as taken in 16 bits
    ManyKeys,             // word: the key name; value: the count
    CountZero,            // a count of 0
    NoKeyForCharacter,    // character: the named character the layout has no key for
};

struct MacroWarning {
    MacroWarningKind kind;
    MacroNumber number = MacroNumber::Code;
    uint32_t from = 0, length = 0;        // the source it is about
    uint32_t argFrom = 0, argLength = 0;  // the part of it the warning names
    int64_t value = 0, value2 = 0;
    text::IntegerForm form = text::IntegerForm::Plain;
    std::string_view word, half;  // a word of the tables; half "DN" or "UP" of a key-state word
    char16_t character = 0;
};

// The layout's answer for a character, for the warnings; 0xFFFF when it has no key.
using KeyScan = uint16_t (*)(char16_t);

// A text and its steps, in one block shared by the copies of a program (the
// clones of a key); immutable once compiled. An empty program has no text.
class C_MacroProgram {
public:
    C_MacroProgram() = default;
    // Compiles text (up to its end or a NUL); with warnings, also notes what
    // the text will not do as written, against the layout of keyScan.
    explicit C_MacroProgram(std::u16string_view text);
    C_MacroProgram(std::u16string_view text, KeyScan keyScan, std::vector<MacroWarning>& warnings);
    C_MacroProgram(const C_MacroProgram& other);
    C_MacroProgram(C_MacroProgram&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    C_MacroProgram& operator=(const C_MacroProgram& other);
    C_MacroProgram& operator=(C_MacroProgram&& other) noexcept {
        std::swap(block_, other.block_);
        return *this;
    }
    ~C_MacroProgram();

    explicit operator bool() const { return block_ != nullptr; }
    // The whole text, as given, followed by a NUL; the steps end at its first NUL.
    std::u16string_view text() const;
    const MacroStep* begin() const;
    const MacroStep* end() const;
    // The step's source as a phrase for an explaining host: 'c' or {TOKEN}.
    std::string phrase(const MacroStep& step) const;
    // A part of the text, as UTF-8 for messages.
    std::string source(uint32_t from, uint32_t length) const;

private:
    struct Block;
    void compile(std::u16string_view text, KeyScan keyScan, std::vector<MacroWarning>* warnings);
    Block* block_ = nullptr;
};

// Every word a brace token may be or begin with, upper-case: the key names,
// the commands, each key-state word with DN and with UP. For "did you mean".
std::vector<std::string> macroWords();
