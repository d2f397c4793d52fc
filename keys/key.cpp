#include "keys/key.h"

#include <vector>

#include "platform/platform.h"

namespace {

struct ContentPart {
    WString name;
    MacroText value;
};

// Splits "NAME:value,NAME:value" content: empty parts are skipped, leading
// blanks of a part are skipped, and runs of ':' separate name and value.
std::vector<ContentPart> parseContent(const WString& content) {
    std::vector<ContentPart> parts;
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
        ContentPart p;
        p.name = fields[0];
        if (fields.size() > 1) p.value = fields[1];
        parts.push_back(std::move(p));
    }
    return parts;
}

void runText(C_KeyMacro& macro, const MacroText& text) {
    if (text) macro.run(*text);
}

}  // namespace

std::unique_ptr<C_KeyButton> C_KeyButton::fromContent(const WString& content) {
    auto key = std::make_unique<C_KeyButton>();
    for (ContentPart& part : parseContent(content)) {
        if (!part.value) continue;
        if (part.name == u"DOWN")
            key->downMacro = part.value;
        else if (part.name == u"UP")
            key->upMacro = part.value;
    }
    return key;
}

void C_KeyButton::press() {
    if (!downMacro) return;
    macro.run(*downMacro);
    pressed = true;
}

void C_KeyButton::release() {
    if (!upMacro) return;
    macro.run(*upMacro);
    pressed = false;
}

bool C_KeyButton::isSame(const C_Key& other) const {
    if (other.type() != KEY_TYPE_BUTTON) return false;
    const auto& o = static_cast<const C_KeyButton&>(other);
    return upMacro == o.upMacro && downMacro == o.downMacro;
}

std::unique_ptr<C_Key> C_KeyButton::clone() const {
    auto copy = std::make_unique<C_KeyButton>();
    copy->upMacro = upMacro;
    copy->downMacro = downMacro;
    copy->pressed = pressed;
    return copy;
}

std::unique_ptr<C_KeyClick> C_KeyClick::fromContent(const WString& content) {
    auto key = std::make_unique<C_KeyClick>();
    for (ContentPart& part : parseContent(content)) {
        if (part.name == u"WAIT") {
            // A wait without a value, or a negative one, does not wait.
            int32_t wait = part.value ? text::wtoi(*part.value) : 0;
            key->waitTime = wait > 0 ? wait : 0;
        } else if (part.value && part.name == u"DOWN") {
            key->downMacro = part.value;
        } else if (part.value && part.name == u"UP") {
            key->upMacro = part.value;
        }
    }
    if (!key->downMacro || !key->upMacro) {  // a click needs both halves
        key->downMacro.reset();
        key->upMacro.reset();
    }
    return key;
}

void C_KeyClick::press() {
    runText(macro, downMacro);
    if (waitTime != 0) platform::clock().sleep(static_cast<uint32_t>(waitTime));
    runText(macro, upMacro);
}

bool C_KeyClick::isSame(const C_Key& other) const {
    if (other.type() != KEY_TYPE_CLICK) return false;
    const auto& o = static_cast<const C_KeyClick&>(other);
    return upMacro == o.upMacro && downMacro == o.downMacro && waitTime == o.waitTime;
}

std::unique_ptr<C_Key> C_KeyClick::clone() const {
    auto copy = std::make_unique<C_KeyClick>();
    copy->upMacro = upMacro;
    copy->downMacro = downMacro;
    copy->waitTime = waitTime;
    return copy;
}

std::unique_ptr<C_KeyString> C_KeyString::fromContent(const WString& content) {
    auto key = std::make_unique<C_KeyString>();
    if (!content.empty()) key->macroText = content;
    return key;
}

void C_KeyString::press() { runText(macro, macroText); }

bool C_KeyString::isSame(const C_Key& other) const {
    if (other.type() != KEY_TYPE_STRING) return false;
    return macroText == static_cast<const C_KeyString&>(other).macroText;
}

std::unique_ptr<C_Key> C_KeyString::clone() const {
    auto copy = std::make_unique<C_KeyString>();
    copy->macroText = macroText;
    return copy;
}
