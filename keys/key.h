// Key actions: what a key sends when pressed and released. Button, Click and
// String keys play macro texts, compiled when the key is made, through their
// own interpreter state.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "keys/key_macro.h"
#include "keys/key_type.h"
#include "platform/text.h"

// A macro text and its steps, or none. The steps are compiled once, when
// the text is set, and shared by the key's clones.
class MacroText {
public:
    MacroText() = default;
    MacroText(std::nullopt_t) {}
    MacroText(std::u16string_view text) : program_(text) {}
    MacroText(const char16_t* text) : program_(std::u16string_view(text)) {}

    void emplace(std::u16string_view text) { program_ = C_MacroProgram(text); }
    void reset() { program_ = C_MacroProgram(); }
    explicit operator bool() const { return static_cast<bool>(program_); }
    std::u16string_view operator*() const { return program_.text(); }
    const C_MacroProgram& program() const { return program_; }

    // Both absent, or both present with the same characters.
    friend bool operator==(const MacroText& a, const MacroText& b) {
        if (!a || !b) return !a && !b;
        return *a == *b;
    }
    friend bool operator!=(const MacroText& a, const MacroText& b) { return !(a == b); }

private:
    C_MacroProgram program_;
};

class C_Key {
public:
    virtual ~C_Key() = default;
    virtual void press() = 0;
    virtual void release() = 0;
    virtual int32_t type() const = 0;
    // Nothing to send: refused at load.
    virtual bool isEmpty() const = 0;
    // Same type and content; trigger workers find a key's job by it.
    virtual bool isSame(const C_Key& other) const = 0;
    // Same content with a fresh macro state; the caller owns it.
    virtual std::unique_ptr<C_Key> clone() const = 0;
    virtual bool isDown() const = 0;
    // Whether a release would let go of something this key's press holds; a
    // view reset releases only such keys. The pressed state, unless a kind
    // tracks it apart from isDown.
    virtual bool isHeld() const { return isDown(); }
};

// DOWN text on press, UP text on release.
class C_KeyButton final : public C_Key {
public:
    // Reads the DOWN:/UP: content.
    static std::unique_ptr<C_KeyButton> fromContent(const WString& content);

    void press() override;
    void release() override;
    int32_t type() const override { return KEY_TYPE_BUTTON; }
    bool isEmpty() const override { return !upMacro && !downMacro; }
    bool isSame(const C_Key& other) const override;
    std::unique_ptr<C_Key> clone() const override;
    bool isDown() const override { return pressed; }

    C_KeyMacro macro;
    MacroText upMacro;
    MacroText downMacro;
    bool pressed = false;
};

// A whole click on press: DOWN text, a wait, UP text.
class C_KeyClick final : public C_Key {
public:
    // Reads the DOWN:/UP:/WAIT: content; both texts are needed.
    static std::unique_ptr<C_KeyClick> fromContent(const WString& content);

    void press() override;
    void release() override {}
    int32_t type() const override { return KEY_TYPE_CLICK; }
    bool isEmpty() const override { return !upMacro && !downMacro; }
    bool isSame(const C_Key& other) const override;
    std::unique_ptr<C_Key> clone() const override;
    bool isDown() const override { return false; }

    C_KeyMacro macro;
    MacroText upMacro;
    MacroText downMacro;
    int32_t waitTime = 20;  // ms between the two texts
};

// Types its text on press.
class C_KeyString final : public C_Key {
public:
    static std::unique_ptr<C_KeyString> fromContent(const WString& content);

    void press() override;
    void release() override {}
    int32_t type() const override { return KEY_TYPE_STRING; }
    bool isEmpty() const override { return !macroText; }
    bool isSame(const C_Key& other) const override;
    std::unique_ptr<C_Key> clone() const override;
    bool isDown() const override { return false; }

    C_KeyMacro macro;
    MacroText macroText;
};
