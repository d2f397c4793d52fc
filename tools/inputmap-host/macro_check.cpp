#include "macro_check.h"

#include <cstdlib>
#include <cstring>

#include "keys/key_macro.h"
#include "keys/key_tables.h"
#include "nearest.h"
#if !defined(_WIN32)
#include "host_layout.h"
#endif
#include "platform/recording/recording_platform.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// A wait this long holds up whoever runs the text for a minute or more.
constexpr int64_t kLongMs = 60000;
// A count this large types for a long while.
constexpr int64_t kLongCount = 1000;

bool isBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

std::string narrow(const WString& s) { return text::toUtf8(s); }

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string seconds(int64_t ms) {
    if (ms >= 120000) return groupedNumber(ms / 60000) + " minutes";
    return groupedNumber(ms / 1000) + " s";
}

// A character as the text holds it: one UTF-16 unit, or a surrogate pair
// for one beyond the BMP, shown whole with its code point.
std::string describeCharacter(const WString& c) {
    const unsigned codePoint = c.size() == 2 ? 0x10000 + ((c[0] - 0xD800u) << 10) + (c[1] - 0xDC00u) : c[0];
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", codePoint);
    // Controls and a lone half of a pair have no glyph to show.
    if (codePoint < 0x20 || (codePoint >= 0x7f && codePoint <= 0x9f) || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return std::string(code);
    return "'" + narrow(c) + "' (" + code + ")";
}

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Every word a brace may begin with, for "did you mean".
std::vector<std::string> braceWords() {
    std::vector<std::string> words;
    for (size_t i = 0; i < kKeyNameCount; ++i) words.emplace_back(kKeyNames[i].name);
    for (size_t i = 0; i < kBraceCommandCount; ++i) words.emplace_back(kBraceCommands[i].word);
    for (size_t i = 0; i < kKeyStateWordCount; ++i) {
        words.push_back(std::string(kKeyStateWords[i].word) + "DN");
        words.push_back(std::string(kKeyStateWords[i].word) + "UP");
    }
    return words;
}

class TextCheck {
public:
    TextCheck(KeyScan keyScan) : keyScan_(keyScan) {}

    void run(const WString& t) {
        size_t i = 0;
        while (i < t.size()) {
            const char16_t c = t[i++];
            if (c == u'+' || c == u'^' || c == u'%' || c == u'@' || c == u'(' || c == u')') continue;
            if (c == u'~') {
                typed(1);
                continue;
            }
            if (c != u'{') {
                // The two halves of a pair are one character of the warning.
                if (isHighSurrogate(c) && i < t.size() && isLowSurrogate(t[i]) && keyScan_(c) == platform::NO_KEY &&
                    keyScan_(t[i]) == platform::NO_KEY) {
                    add(describeCharacter(t.substr(i - 1, 2)) +
                        " cannot be typed on the keyboard layout and is passed over");
                    ++i;
                    continue;
                }
                if (keyScan_(c) == platform::NO_KEY)
                    add(describeCharacter(WString(1, c)) + " cannot be typed on the keyboard layout and is passed over");
                else
                    typed(1);
                continue;
            }
            size_t end = t.find(u'}', i);
            const bool closed = end != WString::npos;
            if (!closed) end = t.size();
            const WString token = t.substr(i, end - i);
            if (token.size() > kMaxBraceToken) {
                add("a brace token of " + groupedNumber(static_cast<int64_t>(token.size())) +
                    " characters (at most 299) ends the text there");
                return;
            }
            braceToken(token, closed);
            i = closed ? end + 1 : end;
        }
        if (blocked_ >= kLongMs) add("the whole text holds up its key for about " + seconds(blocked_));
    }

    std::vector<std::string> findings;

private:
    void add(const std::string& s) { findings.push_back(s); }

    // A key typed count times: each waits the standing or the one-time delay.
    void typed(int64_t count) {
        if (count <= 0) return;
        blocked_ += (pendingDelay_ > 0 ? pendingDelay_ : keyDelay_ > 0 ? keyDelay_ : 0);
        if (count > 1 && keyDelay_ > 0) blocked_ += (count - 1) * keyDelay_;
        pendingDelay_ = 0;
    }

    // The number from pos on; a finding when it is not written as one.
    int32_t number(const std::string& shown, const WString& token, size_t pos, const char* what) {
        const WString arg = pos < token.size() ? token.substr(pos) : WString();
        int32_t value = 0;
        const std::string problem = integerProblem(arg, value);
        if (!problem.empty()) add(shown + ": the " + what + " " + problem);
        return value;
    }

    void waitOf(const std::string& shown, int32_t ms, const char* what) {
        if (ms < 0)
            add(shown + ": " + what + " of " + groupedNumber(ms) + " ms counts as 0");
        else if (ms >= kLongMs)
            add(shown + ": " + what + " of " + groupedNumber(ms) + " ms holds up its key for about " + seconds(ms));
    }

    void extra(const std::string& shown, const WString& token, size_t wordLength, const char* word) {
        if (token.size() > wordLength)
            add(shown + " is read as {" + word + "}: \"" + narrow(token.substr(wordLength)) + "\" is passed over");
    }

    void braceToken(const WString& token, bool closed) {
        const std::string shown = "{" + narrow(token) + (closed ? "}" : "");
        if (!closed) add(shown + " has no closing brace: the rest of the text is read as this token");
        BraceMatch kind;
        if (!matchBraceWord(token.data(), token.size(), kind)) {
            keyName(shown, token);
            return;
        }
        const size_t n = kind.length;
        auto afterWord = [&](size_t length) { return length < token.size() && token[length] == u'=' ? length + 1 : length; };
        switch (kind.command) {
            case BraceCommand::VKey: {
                const WString arg = token.substr(4);
                size_t first = 0;
                while (first < arg.size() && isBlank(arg[first])) ++first;
                if (arg.size() > first + 1 && arg[first] == u'0' && (arg[first + 1] == u'x' || arg[first + 1] == u'X')) {
                    const long code = std::strtol(narrow(arg.substr(first + 2)).c_str(), nullptr, 16);
                    add(shown + ": the code is read in decimal, so \"" + narrow(arg.substr(first)) +
                        "\" gives 0; write {VKEY " + std::to_string(code) + "}");
                    typed(1);
                    break;
                }
                const int32_t code = number(shown, token, 4, "code");
                if (code < 0 || code > 0xFFFF)
                    add(shown + ": a code beyond 0..65535 is cut to its low 16 bits (" +
                        std::to_string(static_cast<uint16_t>(code)) + ")");
                if (static_cast<uint16_t>(code) == platform::NO_KEY)
                    add(shown + ": the code 65535 types nothing");
                else
                    typed(1);
                break;
            }
            case BraceCommand::Beep: {
                const WString arg = token.size() > 5 ? token.substr(5) : WString();
                const size_t first = arg.find_first_not_of(u' ');
                const size_t blank = first == WString::npos ? first : arg.find(u' ', first);
                if (blank == WString::npos) {
                    add(shown + " beeps only with a frequency and a length: {BEEP hz ms}");
                    break;
                }
                const int32_t ms = number(shown, arg, blank + 1, "length");
                waitOf(shown, ms, "a beep");
                if (ms > 0) blocked_ += ms;
                break;
            }
            case BraceCommand::AppActivate:
                if (token.size() <= 12)
                    add(shown + " needs a window title: {APPACTIVATE title}");
                else if (!isBlank(token[11]))
                    add(shown + ": the character after APPACTIVATE is a separator, so the title is \"" +
                        narrow(token.substr(12)) + "\"");
                break;
            case BraceCommand::Delay:
            case BraceCommand::KeyDownDelay: {
                const bool standing = n < token.size() && token[n] == u'=';
                const int32_t ms = number(shown, token, afterWord(n), "delay");
                waitOf(shown, ms, standing ? "a delay before every key" : "a delay");
                if (standing)
                    keyDelay_ = ms;
                else
                    pendingDelay_ = ms;
                break;
            }
            case BraceCommand::Wait: {
                const int32_t ms = number(shown, token, afterWord(n), "wait");
                waitOf(shown, ms, "a wait");
                if (ms > 0) blocked_ += ms;
                break;
            }
            case BraceCommand::KeyDown: extra(shown, token, n, "KEYDOWN"); break;
            case BraceCommand::KeyUp: extra(shown, token, n, "KEYUP"); break;
            case BraceCommand::MouseDown: extra(shown, token, n, "MOUSEDOWN"); break;
            case BraceCommand::MouseUp: extra(shown, token, n, "MOUSEUP"); break;
            case BraceCommand::MouseRDown: extra(shown, token, n, "MOUSERDOWN"); break;
            case BraceCommand::MouseRUp: extra(shown, token, n, "MOUSERUP"); break;
            case BraceCommand::MouseClick:
            case BraceCommand::MouseRClick: number(shown, token, afterWord(n), "time stamp"); break;
            case BraceCommand::KeyState: {
                const std::string word(kind.keyState->word);
                const WString rest = token.substr(n);
                const std::string restUpper = upper(narrow(rest.substr(0, 2)));
                if (restUpper != "DN" && restUpper != "UP")
                    add(shown + " does nothing: a key-state word is followed by DN or UP, as in {" + word + "DN}");
                else if (rest.size() > 2)
                    add(shown + " is read as {" + upper(narrow(token.substr(0, n + 2))) + "}: \"" +
                        narrow(rest.substr(2)) + "\" is passed over");
                break;
            }
        }
    }

    void keyName(const std::string& shown, const WString& token) {
        size_t nameLength = 0;
        while (nameLength < token.size() && token[nameLength] != u' ') ++nameLength;
        const std::string name = narrow(token.substr(0, nameLength));
        const KeyNameEntry* entry = findKeyName(token.data(), nameLength);
        if (!entry) {
            std::string message = shown + " matches no key name or command and is passed over";
            std::string suggestion = nearestName(name, braceWords(), true);
            // A count written against the name: {ENTER3}.
            size_t digits = name.size();
            while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
            if (digits > 0 && digits < name.size() && findKeyName(token.data(), digits))
                message += "; a count goes after a blank: {" + name.substr(0, digits) + " " + name.substr(digits) + "}";
            else if (!suggestion.empty())
                message += " (did you mean {" + suggestion + "}?)";
            add(message);
            return;
        }
        int64_t count = 1;
        if (nameLength < token.size()) {
            int32_t value = 0;
            const std::string problem = integerProblem(token.substr(nameLength), value);
            if (!problem.empty()) add(shown + ": the count " + problem);
            count = static_cast<uint16_t>(value);
            if (value < 0 || value > 0xFFFF)
                add(shown + " types " + groupedNumber(count) + " " + upper(name) +
                    " keys: a count is taken in 16 bits, so " + std::to_string(value) + " counts as " +
                    groupedNumber(count));
            else if (count >= kLongCount)
                add(shown + " types " + groupedNumber(count) + " " + upper(name) + " keys");
            else if (count == 0)
                add(shown + ": a count of 0 types nothing");
        }
        const uint16_t code = entry->vk ? entry->vk : keyScan_(entry->character);
        if (code == platform::NO_KEY) {
            add(shown + ": the keyboard layout has no key for '" + narrow(WString(1, entry->character)) + "'");
            return;
        }
        typed(count);
    }

    KeyScan keyScan_;
    int64_t keyDelay_ = 0, pendingDelay_ = 0, blocked_ = 0;
};

}  // namespace

std::vector<std::string> checkMacroText(const WString& text, KeyScan keyScan) {
    TextCheck check(keyScan);
    check.run(text);
    return check.findings;
}

#if defined(_WIN32)
static uint16_t systemKeyScan(char16_t c) { return static_cast<uint16_t>(VkKeyScanW(static_cast<wchar_t>(c))); }
KeyScan hostKeyScan() { return &systemKeyScan; }
#else
KeyScan hostKeyScan() { return hostLayout().keyScan; }
#endif

std::string groupedNumber(int64_t value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

std::string integerProblem(const WString& t, int32_t& value) {
    value = text::wtoi(t);
    size_t i = 0;
    while (i < t.size() && isBlank(t[i])) ++i;
    size_t start = i;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) ++i;
    const size_t digitsFrom = i;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') ++i;
    size_t end = i;
    while (end < t.size() && isBlank(t[end])) ++end;
    const std::string shown = "\"" + narrow(t.substr(start)) + "\"";
    if (i == digitsFrom) return shown + " is not a number: it reads as 0";
    if (end < t.size()) return shown + " is not a whole number: it reads as " + std::to_string(value);
    // Out of range when the digits say more than the value holds.
    const long long exact = std::strtoll(narrow(t.substr(start, i - start)).c_str(), nullptr, 10);
    const bool tooLong = i - digitsFrom > 11;
    if (tooLong || exact != value)
        return shown + " lies beyond the 32-bit range: it reads as " + std::to_string(value);
    return std::string();
}

std::string realProblem(const WString& t, double& value) {
    value = text::wtof(t);
    const std::string s = narrow(t);
    size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "\"\" is not a number: it reads as 0";
    const std::string body = s.substr(first, s.find_last_not_of(" \t\r\n") + 1 - first);
    // The forms the runtime reads: digits with a point and an exponent.
    size_t i = 0;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    size_t digits = 0;
    while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) ++i, ++digits;
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) ++i, ++digits;
    }
    if (digits > 0 && i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        size_t j = i + 1;
        if (j < body.size() && (body[j] == '+' || body[j] == '-')) ++j;
        size_t expDigits = 0;
        while (j < body.size() && std::isdigit(static_cast<unsigned char>(body[j]))) ++j, ++expDigits;
        if (expDigits > 0) i = j;
    }
    char shown[64];
    std::snprintf(shown, sizeof shown, "%g", value);
    if (digits == 0) return "\"" + body + "\" is not a number: it reads as 0";
    if (i < body.size()) return "\"" + body + "\" is not a number: it reads as " + shown;
    return std::string();
}
