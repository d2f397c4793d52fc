/*
 * Walks the text one UTF-8 sequence at a time: the decoder gives each a length and code point, by
 * which the caller copies it, escapes it or, at length 0, escapes one byte and retries at the
 * next.
 */
#include "printable.h"

#include <cstdio>

namespace {

// The length of the UTF-8 sequence at i, or 0 when the bytes there are none:
// a stray continuation, an overlong form, a surrogate, beyond U+10FFFF or cut
// short.
size_t sequenceLength(const std::string& s, size_t i, unsigned& codePoint) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned lead = byte(i);
    size_t length;
    unsigned min;
    if (lead < 0x80) return codePoint = lead, 1;
    // C0 and C1 could only start overlong forms of values below 0x80, so two-byte leads begin at
    // C2.
    if (lead >= 0xc2 && lead <= 0xdf) length = 2, min = 0x80, codePoint = lead & 0x1f;
    else if (lead >= 0xe0 && lead <= 0xef) length = 3, min = 0x800, codePoint = lead & 0x0f;
    else if (lead >= 0xf0 && lead <= 0xf4) length = 4, min = 0x10000, codePoint = lead & 0x07;
    else return 0;
    if (i + length > s.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xc0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3f);
    }
    // min catches overlong forms that the lead byte lets through: E0 80 80 decodes to 0, below
    // 0x800.
    if (codePoint < min || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff)) return 0;
    return length;
}

}  // namespace

std::string printable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    char escape[8];
    for (size_t i = 0; i < text.size();) {
        unsigned codePoint = 0;
        const size_t length = sequenceLength(text, i, codePoint);
        if (length == 0) {
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(text[i]));
            out += escape;
            ++i;
            continue;
        }
        if (codePoint < 0x20 || codePoint == 0x7f) {
            std::snprintf(escape, sizeof escape, "\\x%02x", codePoint);
            out += escape;
        } else if (codePoint >= 0x80 && codePoint <= 0x9f) {
            std::snprintf(escape, sizeof escape, "\\u%04x", codePoint);
            out += escape;
        } else {
            out.append(text, i, length);
        }
        i += length;
    }
    return out;
}
