/*
 * Turns a key's content text into macro texts and plays them. The fromContent functions fill the
 * texts once, before any press; press and release then run the ready steps through the key's own
 * macro state. isSame compares the type and the content but leaves the pressed state out, and
 * clone copies the content but not the macro state.
 */
#include "keys/key.h"

#include <string_view>

#include "keys/key_content.h"
#include "platform/platform.h"

namespace {

void runText(C_KeyMacro& macro, const MacroText& text) {
    if (text) macro.run(text.program());
}

}  // namespace

std::unique_ptr<C_KeyButton> C_KeyButton::fromContent(const WString& content) {
    auto key = std::make_unique<C_KeyButton>();
    // Names match exactly and a repeated name overwrites: "DOWN:a,DOWN:b" keeps b, while "down:a"
    // is passed over.
    forEachKeyContentPart(content, [&](std::u16string_view name, const std::u16string_view* value) {
        if (!value) return;
        if (name == u"DOWN")
            key->downMacro.emplace(*value);
        else if (name == u"UP")
            key->upMacro.emplace(*value);
    });
    return key;
}

void C_KeyButton::press() {
    // Without a DOWN text a press leaves pressed alone, so a key with only an UP text does not
    // report itself as down.
    if (!downMacro) return;
    macro.run(downMacro.program());
    pressed = true;
}

void C_KeyButton::release() {
    if (!upMacro) return;
    macro.run(upMacro.program());
    pressed = false;
}

bool C_KeyButton::isSame(const C_Key& other) const {
    if (other.type() != KEY_TYPE_BUTTON) return false;
    // The type test above is what makes this cast valid.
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
    forEachKeyContentPart(content, [&](std::u16string_view name, const std::u16string_view* value) {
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
    // Both are cleared because isEmpty is true only when both are absent: with "DOWN:a" alone the
    // key would otherwise pass the loader as playable.
    if (!key->downMacro || !key->upMacro) {  // a click needs both halves
        key->downMacro.reset();
        key->upMacro.reset();
    }
    return key;
}

void C_KeyClick::press() {
    runText(macro, downMacro);
    // Blocks the calling thread, so press returns only after the UP text has run.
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
    // The whole content is the text, so here a ',' or ':' is typed rather than splitting it.
    if (!content.empty()) key->macroText.emplace(content);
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
