/*
 * Turns the warnings of a macro program into sentences and judges the texts of numbers.
 * checkMacroText builds a C_MacroProgram, which fills the warning list, and describe words each
 * entry in the same order. A warning holds positions into the program's text, so it must be
 * described with the program it came from. integerProblem and realProblem return an empty string
 * for a good number, and store the value read in either case.
 */
#include "macro_check.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "nearest.h"
#if !defined(_WIN32)
#include "host_layout.h"
#endif
#include "platform/recording/recording_platform.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// The range from tab to carriage return also takes in line feed, vertical tab and form feed.
bool isBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

std::string narrow(const WString& s) { return text::toUtf8(s); }

// Both units round down: 119999 ms gives "119 s" and 150000 ms gives "2 minutes".
std::string seconds(int64_t ms) {
    if (ms >= 120000) return groupedNumber(ms / 60000) + " minutes";
    return groupedNumber(ms / 1000) + " s";
}

// A character as the text holds it: one UTF-16 unit, or a surrogate pair
// for one beyond the BMP, shown whole with its code point.
std::string describeCharacter(const WString& c) {
    // Each half of a pair carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
    const unsigned codePoint = c.size() == 2 ? 0x10000 + ((c[0] - 0xD800u) << 10) + (c[1] - 0xDC00u) : c[0];
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", codePoint);
    // Controls and a lone half of a pair have no glyph to show.
    if (codePoint < 0x20 || (codePoint >= 0x7f && codePoint <= 0x9f) || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return std::string(code);
    return "'" + narrow(c) + "' (" + code + ")";
}

// The number's name in "the NAME ... is not a number".
const char* numberName(MacroNumber n) {
    switch (n) {
        case MacroNumber::Code: return "code";
        case MacroNumber::BeepLength: return "length";
        case MacroNumber::Delay:
        case MacroNumber::StandingDelay: return "delay";
        case MacroNumber::Wait: return "wait";
        case MacroNumber::TimeStamp: return "time stamp";
        case MacroNumber::Count: return "count";
    }
    return "number";
}

// What the wait does, in "WHAT of -5 ms counts as 0".
const char* waitName(MacroNumber n) {
    switch (n) {
        case MacroNumber::BeepLength: return "a beep";
        case MacroNumber::StandingDelay: return "a delay before every key";
        case MacroNumber::Delay: return "a delay";
        default: return "a wait";
    }
}

std::string describe(const C_MacroProgram& program, const MacroWarning& w) {
    const std::string shown = program.source(w.from, w.length);
    const std::string arg = program.source(w.argFrom, w.argLength);
    const std::string word(w.word);
    switch (w.kind) {
        case MacroWarningKind::Untypable:
            // Takes the raw UTF-16 units from the text, since describeCharacter needs them to work
            // out the code point.
            return describeCharacter(WString(program.text().substr(w.from, w.length))) +
                   " cannot be typed on the keyboard layout and is passed over";
        case MacroWarningKind::TokenTooLong:
            return "a brace token of " + groupedNumber(w.value) + " characters (at most 299) ends the text there";
        case MacroWarningKind::LongText: return "the whole text holds up its key for about " + seconds(w.value);
        case MacroWarningKind::Unclosed:
            return shown + " has no closing brace: the rest of the text is read as this token";
        case MacroWarningKind::UnknownToken: {
            std::string message = shown + " matches no key name or command and is passed over";
            // A value above 0 is the length of the name before a count that was run on to it: for
            // TAB12 and 3 the advice is {TAB 12}. With 0 the nearest known word is suggested
            // instead, if there is one.
            if (w.value > 0) {
                const size_t digits = static_cast<size_t>(w.value);
                return message + "; a count goes after a blank: {" + program.source(w.argFrom, digits) + " " +
                       program.source(w.argFrom + digits, w.argLength - digits) + "}";
            }
            const std::string suggestion = nearestName(arg, macroWords(), true);
            if (!suggestion.empty()) message += " (did you mean {" + suggestion + "}?)";
            return message;
        }
        // Reads the argument a second time to word the problem; the number itself is not needed
        // here.
        case MacroWarningKind::NotANumber: {
            int32_t value = 0;
            const WString number(program.text().substr(w.argFrom, w.argLength));
            return shown + ": the " + numberName(w.number) + " " + integerProblem(number, value);
        }
        case MacroWarningKind::NegativeWait:
            return shown + ": " + waitName(w.number) + " of " + groupedNumber(w.value) + " ms counts as 0";
        // A delay of 150000 reads "a delay of 150,000 ms holds up its key for about 2 minutes".
        case MacroWarningKind::LongWait:
            return shown + ": " + waitName(w.number) + " of " + groupedNumber(w.value) + " ms holds up its key for about " +
                   seconds(w.value);
        case MacroWarningKind::PassedOver:
            return shown + " is read as {" + word + std::string(w.half) + "}: \"" + arg + "\" is passed over";
        case MacroWarningKind::HexCode:
            return shown + ": the code is read in decimal, so \"" + arg + "\" gives 0; write {VKEY " +
                   std::to_string(w.value) + "}";
        // w.value is the code after the cut: 65601 becomes 65.
        case MacroWarningKind::CodeCut:
            return shown + ": a code beyond 0..65535 is cut to its low 16 bits (" + std::to_string(w.value) + ")";
        case MacroWarningKind::CodeTypesNothing: return shown + ": the code 65535 types nothing";
        case MacroWarningKind::BeepIncomplete: return shown + " beeps only with a frequency and a length: {BEEP hz ms}";
        case MacroWarningKind::NoTitle: return shown + " needs a window title: {APPACTIVATE title}";
        case MacroWarningKind::TitleAfterSeparator:
            return shown + ": the character after APPACTIVATE is a separator, so the title is \"" + arg + "\"";
        case MacroWarningKind::KeyStateWithoutHalf:
            return shown + " does nothing: a key-state word is followed by DN or UP, as in {" + word + "DN}";
        // w.value is the count as written and w.value2 what 16 bits leave of it: 65541 counts as
        // 5.
        case MacroWarningKind::CountWrapped:
            return shown + " types " + groupedNumber(w.value2) + " " + word +
                   " keys: a count is taken in 16 bits, so " + std::to_string(w.value) + " counts as " +
                   groupedNumber(w.value2);
        case MacroWarningKind::ManyKeys: return shown + " types " + groupedNumber(w.value) + " " + word + " keys";
        case MacroWarningKind::CountZero: return shown + ": a count of 0 types nothing";
        case MacroWarningKind::NoKeyForCharacter:
            return shown + ": the keyboard layout has no key for '" + narrow(WString(1, w.character)) + "'";
    }
    return shown;
}

}  // namespace

std::vector<std::string> describeMacroWarnings(const C_MacroProgram& program,
                                               const std::vector<MacroWarning>& warnings) {
    std::vector<std::string> sentences;
    sentences.reserve(warnings.size());
    for (const MacroWarning& w : warnings) sentences.push_back(describe(program, w));
    return sentences;
}

// The constructor fills warnings while it reads the text, so the list has to be declared before
// the program.
std::vector<std::string> checkMacroText(const WString& text, KeyScan keyScan) {
    std::vector<MacroWarning> warnings;
    const C_MacroProgram program(text, keyScan, warnings);
    return describeMacroWarnings(program, warnings);
}

#if defined(_WIN32)
// VkKeyScanW answers -1 for a character that no key types, which the cast turns into 65535.
static uint16_t systemKeyScan(char16_t c) { return static_cast<uint16_t>(VkKeyScanW(static_cast<wchar_t>(c))); }
KeyScan hostKeyScan() { return &systemKeyScan; }
#else
// The pointer reflects the layout in force at this call, so ask after chooseHostLayout.
KeyScan hostKeyScan() { return hostLayout().keyScan; }
#endif

// A comma goes in wherever the digits still to come are a multiple of three: 1234567 gets one
// before the 2 and one before the 5. The sign is added last so that it does not count as a digit.
std::string groupedNumber(int64_t value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

// value is set before the form is judged, so the caller can go on with it even when a problem is
// returned. The quoted text loses its leading blanks but keeps the rest as written.
std::string integerProblem(const WString& t, int32_t& value) {
    value = text::wtoi(t);
    size_t start = 0;
    while (start < t.size() && isBlank(t[start])) ++start;
    const std::string shown = "\"" + narrow(t.substr(start)) + "\"";
    switch (text::integerForm(t)) {
        case text::IntegerForm::Plain: break;
        case text::IntegerForm::NoDigits: return shown + " is not a number: it reads as 0";
        case text::IntegerForm::NotWhole: return shown + " is not a whole number: it reads as " + std::to_string(value);
        case text::IntegerForm::OutOfRange:
            return shown + " lies beyond the 32-bit range: it reads as " + std::to_string(value);
    }
    return std::string();
}

// Walks over the longest stretch that forms a number and reports a problem when it holds no digit
// or when text is left behind it.
std::string realProblem(const WString& t, double& value) {
    value = text::wtof(t);
    const std::string s = narrow(t);
    size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "\"\" is not a number: it reads as 0";
    // Blanks at either end are cut off first, so they are no problem in themselves.
    const std::string body = s.substr(first, s.find_last_not_of(" \t\r\n") + 1 - first);
    // The forms the runtime reads: digits with a point and an exponent.
    size_t i = 0;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    size_t digits = 0;
    while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) ++i, ++digits;
    // Digits on both sides of the point count together, so "12." and ".5" pass while "." alone has
    // none.
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) ++i, ++digits;
    }
    // The exponent is taken only when digits follow it. "1e5" is read to its end; "2e+" stops at
    // the e and is reported as reading as 2.
    if (digits > 0 && i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        size_t j = i + 1;
        if (j < body.size() && (body[j] == '+' || body[j] == '-')) ++j;
        size_t expDigits = 0;
        while (j < body.size() && std::isdigit(static_cast<unsigned char>(body[j]))) ++j, ++expDigits;
        if (expDigits > 0) i = j;
    }
    char shown[64];
    std::snprintf(shown, sizeof shown, "%g", value);
    // Tested before the leftover text, so "abc" is said to read as 0.
    if (digits == 0) return "\"" + body + "\" is not a number: it reads as 0";
    if (i < body.size()) return "\"" + body + "\" is not a number: it reads as " + shown;
    return std::string();
}
