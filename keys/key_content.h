// The NAME:value,NAME:value content of Button, Click and joystick keys.
#pragma once

#include <optional>
#include <vector>

#include "platform/text.h"

struct C_KeyContentPart {
    WString name;
    std::optional<WString> value;  // none when the part has no ':' or nothing after it
};

// Splits a content text: empty parts are skipped, leading blanks of a part
// are skipped, and runs of ':' separate name and value. A ',' or ':' can
// therefore not occur in a value.
std::vector<C_KeyContentPart> parseKeyContent(const WString& content);
