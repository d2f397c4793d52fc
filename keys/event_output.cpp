/*
 * Builds the exact order of key events for typed text and prefixes. typeKeyCode wraps a key in its
 * modifiers, pressKey sends the presses and delayStep waits before them; the events gather in a
 * C_KeyEventRun, which is flushed before a sleep or a Num Lock tap so that the order holds.
 * C_KeyMacro carries the state between keys: a one-time delay, a held press and the modifiers that
 * prefixes keep down.
 */
#include "keys/event_output.h"

#include "keys/key_macro.h"
#include "platform/platform.h"
#include "platform/trace_context.h"

namespace {

// Map type 0 turns a virtual key into its scan code; the cast keeps the low byte.
uint8_t scanCodeOf(uint8_t vk) { return static_cast<uint8_t>(platform::mapVirtualKey(vk, 0)); }

// Negative delays mean nothing; they must not turn into long waits.
void sleepFor(int32_t milliseconds) {
    // Cast as it is, -1 would become 4294967295 ms, about 49 days.
    platform::clock().sleep(milliseconds > 0 ? static_cast<uint32_t>(milliseconds) : 0);
}

void numLockTap(uint32_t version) {
    platform::Input& in = platform::input();
    // The layout is that of GetVersion: a clear high bit means the NT family, and bits 8 to 15
    // hold the minor version. 0x80000A04 has the high bit set and minor version 10, so it takes
    // the second branch.
    if ((version & 0x80000000u) == 0) {
        in.keybdEvent(VK_NUMLOCK_KEY, 0x45, KEYEVENTF_EXTENDEDKEY_FLAG);
        in.keybdEvent(VK_NUMLOCK_KEY, 0x45, KEYEVENTF_EXTENDEDKEY_FLAG | KEYEVENTF_KEYUP_FLAG);
    } else if (((version >> 8) & 0xFF) >= 10) {
        platform::KeyInput tap[2];
        tap[0].vk = tap[1].vk = VK_NUMLOCK_KEY;
        tap[1].flags = KEYEVENTF_KEYUP_FLAG;
        in.sendKeyInputs(tap, 2);
    } else {
        // Older systems: flip the toggle bit in the keyboard state directly.
        bool toggled = (in.getKeyState(VK_NUMLOCK_KEY) & 1) != 0;
        uint8_t state[256] = {};
        in.getKeyboardState(state);
        // Clears the toggle bit and sets it to the opposite of what it was. The other keys'
        // entries go back as they were read.
        state[VK_NUMLOCK_KEY] = static_cast<uint8_t>((state[VK_NUMLOCK_KEY] & ~1) | (toggled ? 0 : 1));
        in.setKeyboardState(state);
    }
}

}  // namespace

// The numeric keypad yields these same virtual keys when Num Lock is off; the extended flag marks
// the separate keys.
bool isExtendedKey(uint8_t vk) {
    switch (vk) {
        case 0x26: case 0x28: case 0x25: case 0x27:  // Up, Down, Left, Right
        case 0x24: case 0x23: case 0x21: case 0x22:  // Home, End, Page Up, Page Down
        case 0x2D: case 0x2E: return true;           // Insert, Delete
        default: return false;
    }
}

namespace {

// Before each typed key: the one-time delay when set, else the standing one.
void delayStep(C_KeyMacro& macro, C_KeyEventRun& run) {
    // With a standing delay of 20 and a pending one of 500, the next key waits 500 ms and those
    // after it 20. A negative pending delay is not zero, so it skips the standing delay for one
    // key.
    if (macro.pendingDelay == 0) macro.pendingDelay = macro.keyDelay;
    if (macro.pendingDelay > 0) {
        // Sends the earlier keys before the pause; otherwise they would appear after it.
        run.flush();
        sleepFor(macro.pendingDelay);
    }
    macro.pendingDelay = 0;
}

// sendKey, answering the scan code its events carry: typeKeyCode reads it once
// for a key and its closing key-up.
uint8_t pressKey(C_KeyMacro& macro, C_KeyEventRun& run, uint8_t vk, uint16_t count, bool withKeyUp, bool withDelay) {
    const uint8_t scan = scanCodeOf(vk);
    // A held press goes out once: count, withKeyUp and withDelay play no part in it.
    if (macro.holdNextKey) {
        platform::TraceScope scope([&] { return "a press held for " + std::to_string(macro.keyDelay) + " ms"; });
        run.send(vk, scan, 0);
        // The key-down must leave before the sleep, or both events would go out together and the
        // key would not be held.
        run.flush();
        sleepFor(macro.keyDelay);
        run.send(vk, scan, KEYEVENTF_KEYUP_FLAG);
        macro.holdNextKey = false;
        return scan;
    }
    if (vk == VK_NUMLOCK_KEY) {
        // numLockTap sends past the run, so the gathered events must go first to keep their place.
        run.flush();
        uint32_t version = platform::input().getVersion();
        for (uint16_t i = 0; i < count; ++i) {
            if (withDelay) delayStep(macro, run);
            numLockTap(version);
        }
        return scan;
    }
    uint32_t downFlags = isExtendedKey(vk) ? KEYEVENTF_EXTENDEDKEY_FLAG : 0;
    for (uint16_t i = 0; i < count; ++i) {
        if (withDelay) delayStep(macro, run);
        platform::TraceScope scope([&] {
            return count > 1 ? "press " + std::to_string(i + 1) + " of " + std::to_string(count) : std::string();
        });
        // With withKeyUp, a count of 2 gives down, up, down, up. Without it the key stays down,
        // which is how typeKeyCode holds its modifiers.
        run.send(vk, scan, downFlags);
        // This key-up carries the extended flag for every key, as the
        // receiving applications have always seen it.
        if (withKeyUp) run.send(vk, scan, KEYEVENTF_KEYUP_FLAG | KEYEVENTF_EXTENDEDKEY_FLAG);
    }
    return scan;
}

// A key-up carries the extended flag just for the ten extended keys: Left (0x25) gets both flags,
// the letter A (0x41) the key-up flag alone.
uint32_t releaseFlags(uint8_t vk) { return KEYEVENTF_KEYUP_FLAG | (isExtendedKey(vk) ? KEYEVENTF_EXTENDEDKEY_FLAG : 0); }

}  // namespace

void sendKey(C_KeyMacro& macro, C_KeyEventRun& run, uint8_t vk, uint16_t count, bool withKeyUp, bool withDelay) {
    pressKey(macro, run, vk, count, withKeyUp, withDelay);
}

void releaseKey(C_KeyEventRun& run, uint8_t vk) { run.send(vk, scanCodeOf(vk), releaseFlags(vk)); }

// Code 0x0141 is Shift with A. Without a delay or a held press it sends Shift down, A down, A up,
// Shift up and a closing A up.
void typeKeyCode(C_KeyMacro& macro, C_KeyEventRun& run, uint16_t code, uint16_t count) {
    const uint8_t vk = static_cast<uint8_t>(code & 0xFF);
    // Each is read again under the same test of code that filled it, so the 0 is not sent for a
    // modifier that was not pressed.
    uint8_t shiftScan = 0, ctrlScan = 0, altScan = 0;
    {
        platform::TraceScope scope([] { return std::string("a modifier the key code holds"); });
        // Sent without the delay step, which leaves a pending delay to the key itself.
        if (code & KEYCODE_SHIFT) shiftScan = pressKey(macro, run, VK_SHIFT_KEY, 1, false, false);
        if (code & KEYCODE_CTRL) ctrlScan = pressKey(macro, run, VK_CONTROL_KEY, 1, false, false);
        if (code & KEYCODE_ALT) altScan = pressKey(macro, run, VK_MENU_KEY, 1, false, false);
    }
    const uint8_t scan = pressKey(macro, run, vk, count, true, true);
    {
        platform::TraceScope scope([] { return std::string("a modifier the key code holds"); });
        if (code & KEYCODE_SHIFT) run.send(VK_SHIFT_KEY, shiftScan, releaseFlags(VK_SHIFT_KEY));
        if (code & KEYCODE_CTRL) run.send(VK_CONTROL_KEY, ctrlScan, releaseFlags(VK_CONTROL_KEY));
        if (code & KEYCODE_ALT) run.send(VK_MENU_KEY, altScan, releaseFlags(VK_MENU_KEY));
    }
    platform::TraceScope scope([] { return std::string("the closing key-up of every typed key"); });
    // Goes out after the modifiers are up, and even when count is 0.
    run.send(vk, scan, releaseFlags(vk));
}

void releaseModifiers(C_KeyMacro& macro, C_KeyEventRun& run) {
    // The flags stay set inside a group, so a later call outside it still releases these
    // modifiers.
    if (macro.inGroup) return;
    // Asked after every typed key; mostly nothing is held.
    if (!macro.shiftHeld && !macro.ctrlHeld && !macro.altHeld && !macro.winHeld) return;
    platform::TraceScope scope([] { return std::string("letting go of the prefix modifiers"); });
    if (macro.shiftHeld) releaseKey(run, VK_SHIFT_KEY);
    if (macro.ctrlHeld) releaseKey(run, VK_CONTROL_KEY);
    if (macro.altHeld) releaseKey(run, VK_MENU_KEY);
    if (macro.winHeld) releaseKey(run, VK_LWIN_KEY);
    // Without this, the next typed key would release the same modifiers again.
    macro.shiftHeld = macro.ctrlHeld = macro.altHeld = macro.winHeld = false;
}

void sendMouseButtons(uint32_t firstFlags, uint32_t firstTime, uint32_t secondFlags) {
    platform::MouseInput inputs[2];
    inputs[0].flags = firstFlags;
    inputs[0].time = firstTime;
    inputs[1].flags = secondFlags;
    // Both inputs go in one call, so other input cannot fall between them. Just the first carries
    // a given time.
    platform::input().sendMouseInputs(inputs, secondFlags ? 2 : 1);
}
