/*
 * Turns the words of a macro's brace tokens into table rows. matchBraceWord walks the commands
 * that share the token's first letter and, between the two halves of that list, looks up a
 * key-state word by hash; findKeyName goes straight to a hash index. The indexes are built from
 * the constant tables on first use and are not changed afterwards. Commands match as prefixes, so
 * the order of their table decides between them, while key names and key-state words match whole
 * and may stand in any order.
 */
#include "keys/key_tables.h"

#include <array>

// clang-format off
const KeyNameEntry kKeyNames[] = {
    {"ADD", 0x6B, 0},        {"APPS", 0x5D, 0},      {"AT", 0, u'@'},        {"BACKSPACE", 0x08, 0},
    {"BKSP", 0x08, 0},       {"BREAK", 0x03, 0},     {"BS", 0x08, 0},        {"CAPSLOCK", 0x14, 0},
    {"CARET", 0, u'^'},      {"CLEAR", 0x0C, 0},     {"DECIMAL", 0x6E, 0},   {"DEL", 0x2E, 0},
    {"DELETE", 0x2E, 0},     {"DIVIDE", 0x6F, 0},    {"DOWN", 0x28, 0},      {"END", 0x23, 0},
    {"ENTER", 0x0D, 0},      {"ESC", 0x1B, 0},       {"ESCAPE", 0x1B, 0},    {"F1", 0x70, 0},
    {"F10", 0x79, 0},        {"F11", 0x7A, 0},       {"F12", 0x7B, 0},       {"F13", 0x7C, 0},
    {"F14", 0x7D, 0},        {"F15", 0x7E, 0},       {"F16", 0x7F, 0},       {"F2", 0x71, 0},
    {"F3", 0x72, 0},         {"F4", 0x73, 0},        {"F5", 0x74, 0},        {"F6", 0x75, 0},
    {"F7", 0x76, 0},         {"F8", 0x77, 0},        {"F9", 0x78, 0},        {"HELP", 0x2F, 0},
    {"HOME", 0x24, 0},       {"INS", 0x2D, 0},       {"LEFT", 0x25, 0},      {"LEFTBRACE", 0, u'{'},
    {"LEFTPAREN", 0, u'('},  {"LWIN", 0x5B, 0},      {"MULTIPLY", 0x6A, 0},  {"NUMLOCK", 0x90, 0},
    {"NUMPAD0", 0x60, 0},    {"NUMPAD1", 0x61, 0},   {"NUMPAD2", 0x62, 0},   {"NUMPAD3", 0x63, 0},
    {"NUMPAD4", 0x64, 0},    {"NUMPAD5", 0x65, 0},   {"NUMPAD6", 0x66, 0},   {"NUMPAD7", 0x67, 0},
    {"NUMPAD8", 0x68, 0},    {"NUMPAD9", 0x69, 0},   {"PERCENT", 0, u'%'},   {"PERIOD", 0xBE, 0},
    {"PGDN", 0x22, 0},       {"PGUP", 0x21, 0},      {"PLUS", 0, u'+'},      {"PRTSC", 0x2A, 0},
    {"RIGHT", 0x27, 0},      {"RIGHTBRACE", 0, u'}'}, {"RIGHTPAREN", 0, u')'}, {"RWIN", 0x5C, 0},
    {"SCROLL", 0x91, 0},     {"SEPARATOR", 0x6C, 0}, {"SLASH", 0xBF, 0},     {"SNAPSHOT", 0x2C, 0},
    {"SUBTRACT", 0x6D, 0},   {"TAB", 0x09, 0},       {"TILDE", 0, u'~'},     {"UP", 0x26, 0},
    {"WIN", 0x5B, 0},
};
// The header declares the arrays without a bound, so sizeof can measure them only here; users
// elsewhere need these counts.
const size_t kKeyNameCount = sizeof(kKeyNames) / sizeof(kKeyNames[0]);

const KeyStateWord kKeyStateWords[] = {
    {"SPE-", 0x20},  {"TAB-", 0x09},  {"LCTRL-", 0xA2}, {"RCTRL-", 0xA3}, {"LALT-", 0xA4},  {"RALT-", 0xA5},
    {"LSHT-", 0xA0}, {"RSHT-", 0xA1}, {"UAR-", 0x26},   {"DAR-", 0x28},   {"LAR-", 0x25},   {"RAR-", 0x27},
    {"KP0-", 0x60},  {"KP1-", 0x61},  {"KP2-", 0x62},   {"KP3-", 0x63},   {"KP4-", 0x64},   {"KP5-", 0x65},
    {"KP6-", 0x66},  {"KP7-", 0x67},  {"KP8-", 0x68},   {"KP9-", 0x69},   {"KPA-", 0x6B},   {"KPS-", 0x6D},
    {"KPM-", 0x6A},  {"KPD-", 0x6F},  {"KPDE-", 0x6E},  {"KPSE-", 0x6C},  {"RTN-", 0x0D},   {"BS-", 0x08},
    {"PAU-", 0x03},  {"CAP-", 0x14},  {"ESC-", 0x1B},   {"PRI-", 0x21},   {"NEX-", 0x22},   {"END-", 0x23},
    {"HOM-", 0x24},  {"INS-", 0x2D},  {"DEL-", 0x2E},   {"KF1-", 0x70},   {"KF2-", 0x71},   {"KF3-", 0x72},
    {"KF4-", 0x73},  {"KF5-", 0x74},  {"KF6-", 0x75},   {"KF7-", 0x76},   {"KF8-", 0x77},   {"KF9-", 0x78},
    {"KF10-", 0x79}, {"KF11-", 0x7A}, {"KF12-", 0x7B},  {"PRD-", 0xBE},   {"SLH-", 0xBF},
};
const size_t kKeyStateWordCount = sizeof(kKeyStateWords) / sizeof(kKeyStateWords[0]);

// In the order they are tried; KEYDOWNDELAY before KEYDOWN, so that it is not
// taken for it.
const BraceCommandWord kBraceCommands[] = {
    {"VKEY", BraceCommand::VKey},           {"BEEP", BraceCommand::Beep},
    {"APPACTIVATE", BraceCommand::AppActivate}, {"DELAY", BraceCommand::Delay},
    {"KEYDOWNDELAY", BraceCommand::KeyDownDelay}, {"WAIT", BraceCommand::Wait},
    {"KEYDOWN", BraceCommand::KeyDown},     {"KEYUP", BraceCommand::KeyUp},
    {"MOUSECLICK", BraceCommand::MouseClick}, {"MOUSEDOWN", BraceCommand::MouseDown},
    {"MOUSEUP", BraceCommand::MouseUp},     {"MOUSERCLICK", BraceCommand::MouseRClick},
    {"MOUSERDOWN", BraceCommand::MouseRDown}, {"MOUSERUP", BraceCommand::MouseRUp},
};
// clang-format on
const size_t kBraceCommandCount = sizeof(kBraceCommands) / sizeof(kBraceCommands[0]);

// clang-format off
const std::string_view kKeyWordMeanings[] = {
    "RIGHT RAR RIGHTARROW ARROWRIGHT",      "LEFT LAR LEFTARROW ARROWLEFT",  "UP UAR UPARROW ARROWUP",
    "DOWN DAR DOWNARROW ARROWDOWN",         "ESC ESCAPE",                    "ENTER RTN RETURN",
    "SPE SPACE SPACEBAR",                   "LCTRL CTRL CONTROL LEFTCTRL LCONTROL",
    "RCTRL RIGHTCTRL RCONTROL",             "LALT ALT LEFTALT LMENU",        "RALT RIGHTALT ALTGR RMENU",
    "LSHT SHIFT LSHIFT LEFTSHIFT",          "RSHT RSHIFT RIGHTSHIFT",        "BS BKSP BACKSPACE BACK",
    "DEL DELETE",                           "INS INSERT",                    "HOM HOME",
    "PRI PGUP PAGEUP PRIOR",                "NEX PGDN PAGEDOWN NEXT",        "CAP CAPSLOCK CAPS",
    "PAU BREAK PAUSE",                      "PRD PERIOD DOT",                "SLH SLASH",
    "PRTSC PRINTSCREEN PRINT",
    "KF1 F1",   "KF2 F2",   "KF3 F3",   "KF4 F4",   "KF5 F5",   "KF6 F6",
    "KF7 F7",   "KF8 F8",   "KF9 F9",   "KF10 F10", "KF11 F11", "KF12 F12",
    "KP0 NUMPAD0", "KP1 NUMPAD1", "KP2 NUMPAD2", "KP3 NUMPAD3", "KP4 NUMPAD4",
    "KP5 NUMPAD5", "KP6 NUMPAD6", "KP7 NUMPAD7", "KP8 NUMPAD8", "KP9 NUMPAD9",
    "KPA ADD PLUS", "KPS SUBTRACT MINUS", "KPM MULTIPLY", "KPD DIVIDE", "KPDE DECIMAL",
};
// clang-format on
const size_t kKeyWordMeaningCount = sizeof(kKeyWordMeanings) / sizeof(kKeyWordMeanings[0]);

// Adding or removing a row stops the build here until the number is updated. That is also the
// moment to check the index sizes below: 73 names in 256 slots and 53 words in 128.
static_assert(sizeof(kKeyNames) / sizeof(kKeyNames[0]) == 73, "every key name once");
static_assert(sizeof(kKeyStateWords) / sizeof(kKeyStateWords[0]) == 53, "every key-state word once");

namespace {

// An open-addressing index of words by their upper-case spelling. Every word
// is upper-case ASCII, so a text with any other unit finds nothing.
template <class Row, size_t Slots>
class WordIndex {
public:
    // Inserts the rows by linear probing. There must be more slots than rows: both the insertion
    // and find stop at an empty slot and would circle forever in a full table.
    WordIndex(const Row* rows, size_t count, std::string_view Row::*word) : rows_(rows), word_(word) {
        static_assert((Slots & (Slots - 1)) == 0, "a power of two");
        for (size_t i = 0; i < count; ++i) {
            const std::string_view w = rows[i].*word;
            // The mask replaces a modulo, which works because Slots is a power of two; the same
            // mask wraps the probe from the last slot to slot 0.
            size_t slot = hash(w.data(), w.size()) & (Slots - 1);
            while (slots_[slot]) slot = (slot + 1) & (Slots - 1);
            // Stored in a byte with 0 reserved for empty, so a table can have at most 255 rows.
            slots_[slot] = static_cast<uint8_t>(i + 1);
        }
    }

    // Hashes the text in upper case while reading it, so the result equals hash() of the row's
    // word and no upper-case copy is needed. Returns null for an empty text, as no row has an
    // empty word.
    const Row* find(const char16_t* text, size_t length) const {
        uint32_t h = kBasis;
        for (size_t i = 0; i < length; ++i) {
            const char16_t c = upperAscii(text[i]);
            if (c >= 0x80) return nullptr;
            h = (h ^ c) * kPrime;
        }
        for (size_t slot = h & (Slots - 1); slots_[slot]; slot = (slot + 1) & (Slots - 1)) {
            const Row& row = rows_[slots_[slot] - 1];
            // startsWithWord alone would accept a longer text, such as F10 for the row F1; the
            // equal length makes it a whole match. The comparison is still needed because
            // different words can share a slot.
            if ((row.*word_).size() == length && startsWithWord(text, length, row.*word_)) return &row;
        }
        return nullptr;
    }

private:
    static constexpr uint32_t kBasis = 2166136261u, kPrime = 16777619u;  // FNV-1a
    static uint32_t hash(const char* s, size_t n) {
        uint32_t h = kBasis;
        for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(s[i])) * kPrime;
        return h;
    }

    const Row* rows_;
    // The word is called name in one row type and word in the other; the member pointer lets one
    // template index both.
    std::string_view Row::*word_;
    std::array<uint8_t, Slots> slots_{};  // row + 1; 0 is an empty slot
};

// A local static is built on the first call, and the language guarantees a single construction
// even when several threads arrive together.
const WordIndex<KeyNameEntry, 256>& keyNameIndex() {
    static const WordIndex<KeyNameEntry, 256> index(kKeyNames, kKeyNameCount, &KeyNameEntry::name);
    return index;
}

const WordIndex<KeyStateWord, 128>& keyStateIndex() {
    static const WordIndex<KeyStateWord, 128> index(kKeyStateWords, kKeyStateWordCount, &KeyStateWord::word);
    return index;
}

// The longest key-state word; no more commands share a first letter than
// there are commands.
constexpr size_t kLongestKeyState = 6;
constexpr size_t kMaxCommandsPerLetter = sizeof(kBraceCommands) / sizeof(kBraceCommands[0]);

// The commands by their first letter, each list in the order of the table.
struct CommandsByLetter {
    // rows holds the before commands first and the after commands right behind them, so the second
    // list starts at rows + before.
    struct Span {
        uint8_t before = 0, after = 0;  // commands tried before and after the key-state words
        const BraceCommandWord* rows[kMaxCommandsPerLetter] = {};
    } letter[26];

    // Two passes over the table: the first collects the commands tried ahead of the key-state
    // words, the second the rest. Appending in one pass could mix the two halves within a letter.
    // K ends with before = 3 (KEYDOWNDELAY, KEYDOWN, KEYUP), M with before = 0 and after = 6.
    CommandsByLetter() {
        for (bool early : {true, false})
            for (size_t i = 0; i < kBraceCommandCount; ++i) {
                const BraceCommandWord& w = kBraceCommands[i];
                // The position of KeyState in the enum is the dividing line, so a new enumerator's
                // place there decides when its word is tried.
                if ((w.command < BraceCommand::KeyState) != early) continue;
                // Requires each command to start with an upper-case letter; anything else would
                // index outside the 26 lists.
                Span& span = letter[w.word[0] - 'A'];
                span.rows[span.before + span.after] = &w;
                ++(early ? span.before : span.after);
            }
    }
};

// The first prefix match wins, whatever follows the word, so DELAYED counts as DELAY. When nothing
// matches, match is left as it was.
bool matchCommands(const BraceCommandWord* const* rows, size_t count, const char16_t* token, size_t length,
                   BraceMatch& match) {
    for (size_t i = 0; i < count; ++i) {
        if (startsWithWord(token, length, rows[i]->word)) {
            match = {rows[i]->command, nullptr, rows[i]->word.size()};
            return true;
        }
    }
    return false;
}

}  // namespace

bool matchBraceWord(const char16_t* token, size_t length, BraceMatch& match) {
    if (length == 0) return false;
    static const CommandsByLetter commands;
    const char16_t first = upperAscii(token[0]);
    // Null when the token starts with something other than an ASCII letter; the command lists are
    // then skipped on both sides of the key-state lookup.
    const CommandsByLetter::Span* span = first >= u'A' && first <= u'Z' ? &commands.letter[first - u'A'] : nullptr;
    if (span && matchCommands(span->rows, span->before, token, length, match)) return true;
    // A key-state word ends in its only '-': a token begins with one exactly
    // when its text up to its first '-' is that word.
    for (size_t dash = 0; dash < length && dash < kLongestKeyState; ++dash) {
        if (token[dash] != u'-') continue;
        // The '-' belongs to the word, hence dash + 1: in LCTRL-DN the dash is at 5 and the six
        // characters LCTRL- are looked up. A longer key-state word would need kLongestKeyState
        // raised, or the loop would stop short of its dash.
        if (const KeyStateWord* w = keyStateIndex().find(token, dash + 1)) {
            match = {BraceCommand::KeyState, w, w->word.size()};
            return true;
        }
        // Only the first '-' can end a key-state word, so a later one is not tried.
        break;
    }
    return span && matchCommands(span->rows + span->before, span->after, token, length, match);
}

const KeyNameEntry* findKeyName(const char16_t* name, size_t length) { return keyNameIndex().find(name, length); }
