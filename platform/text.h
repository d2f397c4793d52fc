// Wide-string helpers shared by every subsystem. Texts of the module are UTF-16
// (16-bit code units), the same on Windows and elsewhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

using WString = std::u16string;

namespace text {

// UTF-16 to UTF-8, for narrow output and for file names off Windows.
std::string toUtf8(const std::u16string& s);
// UTF-8 to UTF-16; invalid bytes become U+FFFD.
std::u16string fromUtf8(std::string_view s);
// The same into out, whose storage serves again when it is large enough.
void assignFromUtf8(std::u16string& out, std::string_view s);

// Reads an integer the way the C runtime's _wtoi does: leading white space,
// one optional sign, digits up to the first other character; no digits give 0.
// Values beyond 32 bits saturate at INT32_MAX or INT32_MIN.
int32_t wtoi(const char16_t* s);
inline int32_t wtoi(const WString& s) { return wtoi(s.c_str()); }
// The same over a text that need not end in a NUL: reading stops at its end.
int32_t wtoi(std::u16string_view s);

// How a text reads as an integer, beside what wtoi makes of it: a plain
// number (blanks around it allowed), no digits at all, digits followed by
// something else, or more than 32 bits hold.
enum class IntegerForm : uint8_t { Plain, NoDigits, NotWhole, OutOfRange };
IntegerForm integerForm(std::u16string_view s);

// Reads a real the way _wtof does: leading white space, sign, digits, an
// optional fraction and exponent, up to the first other character; no digits
// give 0, and there is no hex, "inf" or "nan". The decimal point is always
// '.', whatever locale the process has set.
double wtof(const char16_t* s);
inline double wtof(const WString& s) { return wtof(s.c_str()); }

// Length of a zero-terminated wide string.
size_t length(const char16_t* s);

// Lower-case hex without leading zeros, as the trace lines print numbers.
std::string hex(uint32_t v);

}  // namespace text
