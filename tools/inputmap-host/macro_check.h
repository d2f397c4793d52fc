// What a macro text will not do as its writer may think: brace tokens that
// match nothing, characters the keyboard layout cannot type, numbers that
// are not numbers, counts and waits that block for minutes. The compiler of
// the module finds them while it reads the text; here they become sentences.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "keys/macro_program.h"
#include "platform/text.h"

// One sentence per warning of a compiled text, each naming the token or
// character it is about.
std::vector<std::string> describeMacroWarnings(const C_MacroProgram& program,
                                               const std::vector<MacroWarning>& warnings);
// The sentences for a text, compiled against the layout of keyScan.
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
