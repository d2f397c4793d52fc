/*
 * Copies the slices that forEachKeyContentPart hands out into owned strings, so the parts can
 * outlive the content text.
 */
#include "keys/key_content.h"

std::vector<C_KeyContentPart> parseKeyContent(const WString& content) {
    std::vector<C_KeyContentPart> parts;
    forEachKeyContentPart(content, [&](std::u16string_view name, const std::u16string_view* value) {
        C_KeyContentPart p;
        p.name = WString(name);
        if (value) p.value = WString(*value);
        parts.push_back(std::move(p));
    });
    return parts;
}
