#include "keys/key_macro.h"

#include "keys/event_output.h"
#include "keys/key_tables.h"
#include "keys/window_activation.h"
#include "platform/platform.h"
#include "platform/trace_context.h"

namespace {

// A number read from position pos of a token, as _wtoi reads it. The
// token is followed by its '}' or by the end of the text, neither of which
// can continue a number, so the reading stops inside the token by itself.
int32_t numberAt(const char16_t* token, size_t length, size_t pos) {
    if (pos >= length) return 0;
    return text::wtoi(token + pos);
}

// Commands written "WORD=n" or "WORD n": '=' right after the word selects the first form.
bool hasEquals(const char16_t* token, size_t length, size_t pos) { return pos < length && token[pos] == u'='; }

int32_t numberAfterWord(const char16_t* token, size_t length, size_t wordLength) {
    return hasEquals(token, length, wordLength) ? numberAt(token, length, wordLength + 1)
                                                : numberAt(token, length, wordLength);
}

uint32_t nonNegative(int32_t v) { return v > 0 ? static_cast<uint32_t>(v) : 0; }

}  // namespace

bool C_KeyMacro::run(const char16_t* textIn) {
    inGroup = shiftHeld = altHeld = ctrlHeld = winHeld = holdNextKey = nextCharDown = false;
    const char16_t* p = textIn ? textIn : u"";
    platform::TraceScope scope([&] { return "text \"" + text::toUtf8(p) + "\""; });
    while (*p) {
        const char16_t* at = p;
        char16_t c = *p++;
        platform::TraceScope step([&] {
            if (c != u'{') return "'" + text::toUtf8(WString(1, c)) + "'";
            const char16_t* end = at;
            while (*end && *end != u'}') ++end;
            return text::toUtf8(WString(at, static_cast<size_t>(end - at) + (*end ? 1 : 0)));
        });
        switch (c) {
            case u'+': holdPrefix(VK_SHIFT_KEY, shiftHeld); break;
            case u'^': holdPrefix(VK_CONTROL_KEY, ctrlHeld); break;
            case u'%': holdPrefix(VK_MENU_KEY, altHeld); break;
            case u'@': holdPrefix(VK_LWIN_KEY, winHeld); break;
            case u'(': inGroup = true; break;
            case u')':
                inGroup = false;
                releaseModifiers(*this);
                break;
            case u'~':
                sendKey(*this, VK_RETURN_KEY, 1, true, false);
                releaseModifiers(*this);
                break;
            case u'{': {
                const char16_t* end = p;
                while (*end && *end != u'}') ++end;
                size_t length = static_cast<size_t>(end - p);
                if (length > kMaxBraceToken) {
                    // The run stops here, but it never leaves the modifiers it
                    // pressed down on the PC: they are released first.
                    inGroup = false;
                    releaseModifiers(*this);
                    return false;
                }
                braceToken(p, length);
                p = *end ? end + 1 : end;
                break;
            }
            default: typeCharacter(c); break;
        }
    }
    inGroup = false;
    platform::TraceScope end([] { return std::string("end of the text"); });
    releaseModifiers(*this);
    return true;
}

void C_KeyMacro::holdPrefix(uint8_t vk, bool& held) {
    sendKey(*this, vk, 1, false, false);
    held = true;
}

void C_KeyMacro::typeCharacter(char16_t c) {
    platform::Input& in = platform::input();
    uint16_t code = in.vkKeyScan(c);
    if (code == platform::NO_KEY) return;
    if (nextCharDown || nextCharUp) {
        uint8_t scan = static_cast<uint8_t>(in.mapVirtualKey(code, 0));
        in.keybdEvent(static_cast<uint8_t>(code & 0xFF), scan, nextCharDown ? 0 : KEYEVENTF_KEYUP_FLAG);
        if (nextCharDown)
            nextCharDown = false;
        else
            nextCharUp = false;
        return;
    }
    typeKeyCode(*this, code, 1);
    releaseModifiers(*this);
}

void C_KeyMacro::braceToken(const char16_t* t, size_t n) {
    BraceMatch word;
    if (!matchBraceWord(t, n, word)) {
        keyName(t, n);
        return;
    }
    switch (word.command) {
        case BraceCommand::VKey: {
            uint16_t code = static_cast<uint16_t>(numberAt(t, n, 4));
            if (code == platform::NO_KEY) return;
            typeKeyCode(*this, code, 1);
            releaseModifiers(*this);
            break;
        }
        case BraceCommand::Beep: {
            WString arg = n > 5 ? WString(t + 5, n - 5) : WString();
            // Extra blanks before the frequency do not turn it into the duration.
            const size_t first = arg.find_first_not_of(u' ');
            if (first == WString::npos) return;
            const size_t blank = arg.find(u' ', first);
            if (blank == WString::npos) return;
            int32_t frequency = text::wtoi(arg.substr(first, blank - first));
            int32_t duration = text::wtoi(arg.substr(blank + 1));
            platform::sound().beep(static_cast<uint32_t>(frequency), nonNegative(duration));
            break;
        }
        case BraceCommand::AppActivate: activateWindow(n > 12 ? WString(t + 12, n - 12) : WString()); break;
        case BraceCommand::Delay: {
            int32_t v = numberAfterWord(t, n, 5);
            if (hasEquals(t, n, 5))
                keyDelay = v;
            else
                pendingDelay = v;
            break;
        }
        case BraceCommand::KeyDownDelay: {
            holdNextKey = true;
            int32_t v = numberAfterWord(t, n, 12);
            if (hasEquals(t, n, 12))
                keyDelay = v;
            else
                pendingDelay = v;
            break;
        }
        case BraceCommand::Wait: platform::clock().sleep(nonNegative(numberAfterWord(t, n, 4))); break;
        case BraceCommand::KeyDown: nextCharDown = true; break;
        case BraceCommand::KeyUp: nextCharUp = true; break;
        case BraceCommand::KeyState: keyStateWord(*word.keyState, t + word.length, n - word.length); break;
        case BraceCommand::MouseClick:
            sendMouseButtons(MOUSE_LEFTDOWN, static_cast<uint32_t>(numberAfterWord(t, n, 10)), MOUSE_LEFTUP);
            break;
        case BraceCommand::MouseDown: sendMouseButtons(MOUSE_LEFTDOWN, 0); break;
        case BraceCommand::MouseUp: sendMouseButtons(MOUSE_LEFTUP, 0); break;
        case BraceCommand::MouseRClick:
            sendMouseButtons(MOUSE_RIGHTDOWN, static_cast<uint32_t>(numberAfterWord(t, n, 11)), MOUSE_RIGHTUP);
            break;
        case BraceCommand::MouseRDown: sendMouseButtons(MOUSE_RIGHTDOWN, 0); break;
        case BraceCommand::MouseRUp: sendMouseButtons(MOUSE_RIGHTUP, 0); break;
    }
}

// The two characters after a key-state word say which half to send.
void C_KeyMacro::keyStateWord(const KeyStateWord& word, const char16_t* rest, size_t length) {
    if (startsWithWord(rest, length, "DN"))
        sendKey(*this, word.vk, 1, false, false);
    else if (startsWithWord(rest, length, "UP"))
        releaseKey(word.vk);
}

void C_KeyMacro::keyName(const char16_t* t, size_t n) {
    size_t nameLength = 0;
    while (nameLength < n && t[nameLength] != u' ') ++nameLength;
    const KeyNameEntry* entry = findKeyName(t, nameLength);
    if (!entry) return;
    uint16_t count = nameLength == n ? 1 : static_cast<uint16_t>(numberAt(t, n, nameLength));
    uint16_t code = entry->vk ? entry->vk : platform::input().vkKeyScan(entry->character);
    if (code == platform::NO_KEY) return;
    typeKeyCode(*this, code, count);
    releaseModifiers(*this);
}
