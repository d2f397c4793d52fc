#include "keys/key_content.h"

std::vector<C_KeyContentPart> parseKeyContent(const WString& content) {
    std::vector<C_KeyContentPart> parts;
    size_t start = 0;
    while (start <= content.size()) {
        size_t comma = content.find(u',', start);
        if (comma == WString::npos) comma = content.size();
        WString part = content.substr(start, comma - start);
        start = comma + 1;
        size_t i = 0;
        while (i < part.size() && part[i] == u' ') ++i;
        std::vector<WString> fields;
        while (i < part.size() && fields.size() < 2) {
            while (i < part.size() && part[i] == u':') ++i;
            size_t end = part.find(u':', i);
            if (end == WString::npos) end = part.size();
            if (end > i) fields.push_back(part.substr(i, end - i));
            i = end;
        }
        if (fields.empty()) continue;
        C_KeyContentPart p;
        p.name = fields[0];
        if (fields.size() > 1) p.value = fields[1];
        parts.push_back(std::move(p));
    }
    return parts;
}
