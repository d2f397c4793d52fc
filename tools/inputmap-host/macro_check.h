// What a macro text will not do as its writer may think: brace tokens that
// match nothing, characters the keyboard layout cannot type, numbers that
// are not numbers, counts and waits that block for minutes. The text is read
// through the interpreter's own tables, as the interpreter reads it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text.h"

// The keyboard layout's answer for a character; 0xFFFF when it has no key.
using KeyScan = uint16_t (*)(char16_t);

// One sentence per finding, each naming the token or character it is about.
std::vector<std::string> checkMacroText(const WString& text, KeyScan keyScan);

// The layout the host's --macro and --check read texts against: the
// system's on Windows, elsewhere the one of the output the module types
// through (host_layout.h).
KeyScan hostKeyScan();

// A number as text for messages: 65535 as "65,535".
std::string groupedNumber(int64_t value);

// What a number field reads as and, when it is not written as a plain
// number in range, why (empty when it is). Integers as the runtime's _wtoi
// reads them, saturating at the 32-bit limits.
std::string integerProblem(const WString& text, int32_t& value);
std::string realProblem(const WString& text, double& value);
