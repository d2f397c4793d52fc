// Input quoted in a message, made safe for a terminal: a session line, a file
// name or a macro text may hold ESC, BEL or bytes that are no UTF-8, which a
// terminal would act on instead of showing.
#pragma once

#include <string>

// The text with control characters (C0, DEL and the C1 range) and bytes that
// are not UTF-8 written as escapes: "\x1b", "\x07", "\u009b", "\xff".
// Everything else, other scripts and emoji too, stays as it is.
std::string printable(const std::string& text);
