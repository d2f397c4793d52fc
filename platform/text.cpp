/*
 * Converts text between UTF-16 and UTF-8, and reads and prints numbers, with results that do not
 * depend on the process's locale. Input that cannot be read gives a replacement character, a zero
 * or a verdict, not an error. integerForm() scans blanks, sign and digits in the same way as
 * wtoi(), so its verdict fits the number wtoi() returns; a change to one scan belongs in the other
 * as well. wtof() cuts out a narrow prefix and leaves the parsing to strtodClassic().
 */
#include "platform/text.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace text {

std::string toUtf8(const std::u16string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // Each half of the pair carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The second unit is used up here, hence the extra step of i.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        // The lead byte tells the length and each later byte holds six bits: U+20AC becomes E2 82
        // AC.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string fromUtf8(std::string_view s) {
    std::u16string out;
    assignFromUtf8(out, s);
    return out;
}

void assignFromUtf8(std::u16string& out, std::string_view s) {
    // ASCII, the usual case, goes across unit by unit, in one pass: no text
    // has more units than bytes.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(s.data());
    out.resize(s.size());
    char16_t* units = &out[0];
    size_t ascii = 0;
    for (; ascii < s.size() && bytes[ascii] < 0x80; ++ascii) units[ascii] = bytes[ascii];
    if (ascii == s.size()) return;
    // Cuts off the unfilled units after the ASCII prefix; the rest is decoded from the first
    // non-ASCII byte on and appended.
    out.resize(ascii);
    size_t i = ascii;
    while (i < s.size()) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        uint32_t c;
        int extra;
        if (b < 0x80) {
            c = b;
            extra = 0;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            extra = 3;
        } else {
            // A continuation byte without a lead byte, or a byte from F8 up, is replaced on its
            // own.
            out += u'\uFFFD';
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        if (!ok) {
            out += u'\uFFFD';
            // Only the lead byte is skipped, so the bytes after it are read afresh: C3 41 gives
            // U+FFFD and then "A", and a text cut off after E2 82 gives two U+FFFD.
            ++i;
            continue;
        }
        i += extra + 1;
        if (c >= 0x10000) {
            c -= 0x10000;
            // The upper ten bits go into the first unit and the lower ten into the second: 0x1F600
            // leaves 0xF600, which gives D83D DE00.
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
}

// Space and U+0009 to U+000D; a fixed set, so no locale changes what counts as blank.
static bool isSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

int32_t wtoi(const char16_t* s) { return s ? wtoi(std::u16string_view(s)) : 0; }

int32_t wtoi(std::u16string_view s) {
    size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = (s[i++] == u'-');
    // The magnitude stops growing at the first value out of range: the
    // answer saturates at INT32_MAX or INT32_MIN.
    const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
    int64_t value = 0;
    // Capping at each digit also keeps the 64-bit product from overflowing, however long the text
    // is. "-2147483649" is held at 2147483648 and comes out as INT32_MIN.
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) value = std::min(limit, value * 10 + (s[i] - u'0'));
    return static_cast<int32_t>(negative ? -value : value);
}

IntegerForm integerForm(std::u16string_view s) {
    size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
    const size_t digitsFrom = i;
    int64_t magnitude = 0;
    bool tooLarge = false;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
        magnitude = magnitude * 10 + (s[i] - u'0');
        // The negative side reaches one further: "-2147483648" is Plain, "2147483648" is
        // OutOfRange.
        if (magnitude > (negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX)) {
            tooLarge = true;
            // Starting again from zero keeps a long run of digits from overflowing 64 bits;
            // tooLarge remembers the result.
            magnitude = 0;  // only the verdict matters from here on
        }
    }
    if (i == digitsFrom) return IntegerForm::NoDigits;
    size_t end = i;
    while (end < s.size() && isSpace(s[end])) ++end;
    // Tested before the size, so "99999999999x" is NotWhole and not OutOfRange.
    if (end < s.size()) return IntegerForm::NotWhole;
    return tooLarge ? IntegerForm::OutOfRange : IntegerForm::Plain;
}

// strtod in the "C" locale, whatever locale the process has set.
static double strtodClassic(const char* s) {
#ifdef _WIN32
    static const _locale_t classic = _create_locale(LC_NUMERIC, "C");
    return _strtod_l(s, nullptr, classic);
#else
    // Made on the first call and kept from then on; strtod_l takes it as an argument, so the
    // process's own locale is left alone.
    static const locale_t classic = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return strtod_l(s, nullptr, classic);
#endif
}

double wtof(const char16_t* s) {
    if (!s) return 0.0;
    // The accepted characters are all ASCII, so a narrow copy of the prefix
    // that strtod may read is enough.
    std::string narrow;
    // Only decimal forms: the runtime reads no hex, "inf" or "nan".
    for (; *s; ++s) {
        char16_t c = *s;
        bool decimal =
            (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'e' || c == u'E' || isSpace(c);
        // The prefix may hold more than one number's worth of characters, as strtod stops by
        // itself: "1.5e3-2" gives 1500. "0x1A" is cut at the "x" and gives 0.
        if (!decimal) break;
        narrow += static_cast<char>(c);
    }
    return strtodClassic(narrow.c_str());
}

size_t length(const char16_t* s) {
    size_t n = 0;
    if (s)
        while (s[n]) ++n;
    return n;
}

std::string hex(uint32_t v) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Digits come out lowest first, so each goes in at the front; the test at the end lets 0 still
    // print as "0x0".
    do {
        out.insert(out.begin(), digits[v & 0xF]);
        v >>= 4;
    } while (v);
    return "0x" + out;
}

}  // namespace text
