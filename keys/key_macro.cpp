/*
 * Plays a compiled macro program as key events, sounds, waits and mouse input. run clears the
 * modifier flags and gives the steps in order to play, which sets flags that later steps act on
 * and collects key events in one C_KeyEventRun. Steps with an effect outside that run flush it
 * first, so the order of the text is kept. Whether the text ends or a Stop step cuts it short, run
 * lets go of the modifiers still marked as held.
 */
#include "keys/key_macro.h"

#include "keys/event_output.h"
#include "keys/window_activation.h"
#include "platform/platform.h"
#include "platform/trace_context.h"

namespace {

// A plain cast would turn -5 into 4294967291; here it becomes 0.
uint32_t nonNegative(int32_t v) { return v > 0 ? static_cast<uint32_t>(v) : 0; }

}  // namespace

bool C_KeyMacro::run(const C_MacroProgram& program) {
    inGroup = shiftHeld = altHeld = ctrlHeld = winHeld = holdNextKey = nextCharDown = false;
    platform::TraceScope scope([&] { return "text \"" + text::toUtf8(program.text().data()) + "\""; });
    C_KeyEventRun out;
    for (const MacroStep& step : program) {
        platform::TraceScope phrase([&] { return program.phrase(step); });
        if (step.op == MacroOp::Stop) {
            // The run stops here, but it never leaves the modifiers it
            // pressed down on the PC: they are released first.
            inGroup = false;
            releaseModifiers(*this, out);
            return false;
        }
        play(program, step, out);
    }
    // Cleared before the release, as for Stop and CloseGroup, so that releaseModifiers does not
    // find a group still open.
    inGroup = false;
    platform::TraceScope end([] { return std::string("end of the text"); });
    // Mostly nothing is held by the end.
    if (shiftHeld || ctrlHeld || altHeld || winHeld) releaseModifiers(*this, out);
    return true;
}

void C_KeyMacro::play(const C_MacroProgram& program, const MacroStep& s, C_KeyEventRun& out) {
    switch (s.op) {
        case MacroOp::HoldModifier:
            sendKey(*this, out, s.vk, 1, false, false);
            switch (s.vk) {
                case VK_SHIFT_KEY: shiftHeld = true; break;
                case VK_CONTROL_KEY: ctrlHeld = true; break;
                case VK_MENU_KEY: altHeld = true; break;
                // Whatever is not Shift, Control or Alt counts as the Windows key, so a new kind
                // of modifier would need its own case and flag.
                default: winHeld = true; break;
            }
            break;
        case MacroOp::OpenGroup: inGroup = true; break;
        case MacroOp::CloseGroup:
            inGroup = false;
            releaseModifiers(*this, out);
            break;
        case MacroOp::Enter:
            sendKey(*this, out, VK_RETURN_KEY, 1, true, false);
            releaseModifiers(*this, out);
            break;
        case MacroOp::Character: typeCharacter(s.character, out); break;
        case MacroOp::TypeCode: typeCode(static_cast<uint16_t>(s.value), s.count, out); break;
        case MacroOp::TypeCharacter: {
            // The key code is looked up when the step plays, not when the text is compiled; a
            // character without a key is skipped.
            const uint16_t code = platform::vkKeyScan(s.character);
            if (code != platform::NO_KEY) typeCode(code, s.count, out);
            break;
        }
        // What waits or goes out by another way first sends the key events before it.
        case MacroOp::Beep:
            out.flush();
            platform::sound().beep(static_cast<uint32_t>(s.value), nonNegative(s.value2));
            break;
        case MacroOp::AppActivate:
            out.flush();
            // value and value2 are the start and length of the window's title inside the program's
            // own text.
            activateWindow(WString(program.text().substr(static_cast<size_t>(s.value), static_cast<size_t>(s.value2))));
            break;
        case MacroOp::KeyDelay: keyDelay = s.value; break;
        case MacroOp::PendingDelay: pendingDelay = s.value; break;
        case MacroOp::HoldNextKey: holdNextKey = true; break;
        case MacroOp::Wait:
            out.flush();
            platform::clock().sleep(static_cast<uint32_t>(s.value));
            break;
        case MacroOp::NextCharDown: nextCharDown = true; break;
        case MacroOp::NextCharUp: nextCharUp = true; break;
        // Unlike HoldModifier this sets no held flag, so a key pressed this way does not trigger
        // the release at the end of run; a KeyStateUp step has to let it go.
        case MacroOp::KeyStateDown: sendKey(*this, out, s.vk, 1, false, false); break;
        case MacroOp::KeyStateUp: releaseKey(out, s.vk); break;
        case MacroOp::MouseButtons:
            out.flush();
            sendMouseButtons(s.vk, static_cast<uint32_t>(s.value), s.count);
            break;
        case MacroOp::Stop: break;  // run() ends there
    }
}

void C_KeyMacro::typeCharacter(char16_t c, C_KeyEventRun& out) {
    uint16_t code = platform::vkKeyScan(c);
    if (code == platform::NO_KEY) return;
    // Sends only half a keystroke, down or up, and uses up one flag, with down going first if both
    // are set. It returns without releasing modifiers.
    if (nextCharDown || nextCharUp) {
        uint8_t scan = static_cast<uint8_t>(platform::mapVirtualKey(code, 0));
        // The low byte is the virtual key and the high byte the shift state: 0x0141 goes out as
        // 0x41.
        out.send(static_cast<uint8_t>(code & 0xFF), scan, nextCharDown ? 0 : KEYEVENTF_KEYUP_FLAG);
        if (nextCharDown)
            nextCharDown = false;
        else
            nextCharUp = false;
        return;
    }
    typeCode(code, 1, out);
}

void C_KeyMacro::typeCode(uint16_t code, uint16_t count, C_KeyEventRun& out) {
    // The modifiers are released after all repetitions, not between them.
    typeKeyCode(*this, out, code, count);
    releaseModifiers(*this, out);
}
