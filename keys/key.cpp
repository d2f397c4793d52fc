#include "keys/key.h"

#include <string_view>

#include "platform/platform.h"

namespace {

// Reads "NAME:value,NAME:value" content and hands each part to use as
// slices of the content itself: empty parts are skipped, leading blanks of a
// part are skipped, and runs of ':' separate name and value. A part without
// a value gives none.
template <class Use>
void forEachPart(std::u16string_view content, Use use) {
    size_t start = 0;
    while (start <= content.size()) {
        size_t comma = content.find(u',', start);
        if (comma == std::u16string_view::npos) comma = content.size();
        std::u16string_view part = content.substr(start, comma - start);
        start = comma + 1;
        size_t i = 0;
        while (i < part.size() && part[i] == u' ') ++i;
        std::u16string_view fields[2];
        size_t found = 0;
        while (i < part.size() && found < 2) {
            while (i < part.size() && part[i] == u':') ++i;
            size_t end = part.find(u':', i);
            if (end == std::u16string_view::npos) end = part.size();
            if (end > i) fields[found++] = part.substr(i, end - i);
            i = end;
        }
        if (found == 0) continue;
        use(fields[0], found > 1 ? &fields[1] : nullptr);
    }
}

void runText(C_KeyMacro& macro, const MacroText& text) {
    if (text) macro.run(*text);
}

}  // namespace

std::unique_ptr<C_KeyButton> C_KeyButton::fromContent(const WString& content) {
    auto key = std::make_unique<C_KeyButton>();
    forEachPart(content, [&](std::u16string_view name, const std::u16string_view* value) {
        if (!value) return;
        if (name == u"DOWN")
            key->downMacro.emplace(*value);
        else if (name == u"UP")
            key->upMacro.emplace(*value);
    });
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
    forEachPart(content, [&](std::u16string_view name, const std::u16string_view* value) {
        if (name == u"WAIT") {
            // A wait without a value, or a negative one, does not wait.
            int32_t wait = value ? text::wtoi(WString(*value)) : 0;
            key->waitTime = wait > 0 ? wait : 0;
        } else if (value && name == u"DOWN") {
            key->downMacro.emplace(*value);
        } else if (value && name == u"UP") {
            key->upMacro.emplace(*value);
        }
    });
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
