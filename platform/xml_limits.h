// What a settings file may hold, for both XML readers alike, and how a
// reader says which limit a file broke.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// What a settings file may hold, for both readers alike: one text (an
// element's text between two tags, a CDATA section, an attribute value, a
// comment) of at most kXmlMaxTextBytes bytes of UTF-8, and elements nested
// at most kXmlMaxDepth deep. They are libxml2's defaults; a file that asks for
// more is refused whole, never read in part.
constexpr size_t kXmlMaxTextBytes = 10000000;
constexpr size_t kXmlMaxDepth = 256;
// And a name (of an element, attribute or entity) of at most this many
// characters.
constexpr size_t kXmlMaxNameLength = 50000;

// What XmlDocument::brokenLimit answers for each of them.
inline std::string xmlTextLimitBroken() {
    return "a text longer than " + std::to_string(kXmlMaxTextBytes) + " bytes";
}
inline std::string xmlDepthLimitBroken() {
    return "elements nested more than " + std::to_string(kXmlMaxDepth) + " deep";
}
inline std::string xmlNameLimitBroken() {
    return "a name longer than " + std::to_string(kXmlMaxNameLength) + " characters";
}

// The limit that one of libxml2's error messages names, or empty: the parser
// applies them itself to what it gathers before handing it on (attribute
// values, CDATA sections, comments, names, the depth of elements), and so
// does a DOM built on it.
inline std::string xmlLimitOfMessage(const std::string& message) {
    for (const char* words : {"too big", "too long", "Huge input", "huge text"})
        if (message.find(words) != std::string::npos)
            return message.find("Name") != std::string::npos || message.find("name") != std::string::npos
                       ? xmlNameLimitBroken()
                       : xmlTextLimitBroken();
    if (message.find("Excessive depth") != std::string::npos) return xmlDepthLimitBroken();
    return std::string();
}

}  // namespace platform
