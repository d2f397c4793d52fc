/*
 * Checks which key events, flags and sleeps come from a key code, a count and the state held in a
 * macro. Each call fills a run of events of its own, and the trace is read once that run has ended
 * and its events are sent. The macro outlives the runs, so delays and held modifiers set before
 * one call are still seen by the next.
 */
#include "keys/event_output.h"
#include "keys/key_macro.h"
#include "recording_fixture.h"
#include "trace_lines.h"

namespace {

using Lines = std::vector<std::string>;

class EventOutputTest : public RecordingTest {
protected:
    // Runs one call with a run of key events of its own, sent when it ends.
    template <class Call>
    void play(Call call) {
        C_KeyEventRun out;
        call(out);
    }
    C_KeyMacro macro;
};

TEST_F(EventOutputTest, CountZeroSendsNothingAndKeepsThePendingDelay) {
    macro.pendingDelay = 70;
    // A count of 0 must not use up the delay: the 70 stays for the next key that is really sent.
    play([&](C_KeyEventRun& out) { sendKey(macro, out, 0x41, 0, true, true); });
    EXPECT_TRUE(trace().empty());
    EXPECT_EQ(macro.pendingDelay, 70);
}

TEST_F(EventOutputTest, RightArrowUpCarriesTheExtendedFlagTwice) {
    // The arrow is an extended key, so its last up has flags 3 where a letter's has 2; the up
    // before it has 3 for both.
    play([&](C_KeyEventRun& out) { typeKeyCode(macro, out, 0x27, 1); });
    EXPECT_EQ(trace(), (Lines{kd(0x27, 0x4d, 1), kd(0x27, 0x4d, 3), kd(0x27, 0x4d, 3)}));
}

TEST_F(EventOutputTest, ModifiersWrapTheWholeCountAndReleaseInPressOrder) {
    // The high byte 03 asks for Shift (1) and Ctrl (2), and the low byte 0x41 is the key. The last
    // up of the key comes after both modifiers are released.
    play([&](C_KeyEventRun& out) { typeKeyCode(macro, out, 0x0341, 2); });
    EXPECT_EQ(trace(),
              (Lines{kd(0x10, 0x2a, 0), kd(0x11, 0x1d, 0), kd(0x41, 0x1e, 0), kd(0x41, 0x1e, 3), kd(0x41, 0x1e, 0),
                     kd(0x41, 0x1e, 3), kd(0x10, 0x2a, 2), kd(0x11, 0x1d, 2), kd(0x41, 0x1e, 2)}));
}

TEST_F(EventOutputTest, PendingDelayComesOnceThenTheStandingOne) {
    macro.keyDelay = 50;
    macro.pendingDelay = 200;
    // The pending 200 replaces the standing 50 before the first press instead of adding to it; the
    // other two presses wait 50 each.
    play([&](C_KeyEventRun& out) { sendKey(macro, out, 0x41, 3, false, true); });
    EXPECT_EQ(trace(), (Lines{sleepLine(200), kd(0x41, 0x1e, 0), sleepLine(50), kd(0x41, 0x1e, 0), sleepLine(50),
                              kd(0x41, 0x1e, 0)}));
}

TEST_F(EventOutputTest, HeldPressIgnoresCountAndKeyUp) {
    macro.holdNextKey = true;
    macro.keyDelay = 40;
    // Of the count of 5 one press is left, held for the key delay of 40 and then released although
    // no key-up was asked for. The flag serves one key and is then cleared.
    play([&](C_KeyEventRun& out) { sendKey(macro, out, 0x26, 5, false, true); });
    EXPECT_EQ(trace(), (Lines{kd(0x26, 0x48, 0), sleepLine(40), kd(0x26, 0x48, 2)}));
    EXPECT_FALSE(macro.holdNextKey);
}

TEST_F(EventOutputTest, ReleaseModifiersWaitsForTheGroupToEnd) {
    macro.shiftHeld = macro.ctrlHeld = macro.altHeld = macro.winHeld = true;
    macro.inGroup = true;
    // Inside a group the call must leave the held flags set, or the call after the group would
    // have nothing to release.
    play([&](C_KeyEventRun& out) { releaseModifiers(macro, out); });
    EXPECT_TRUE(trace().empty());
    EXPECT_TRUE(macro.shiftHeld);
    macro.inGroup = false;
    play([&](C_KeyEventRun& out) { releaseModifiers(macro, out); });
    EXPECT_EQ(trace(), (Lines{kd(0x10, 0x2a, 2), kd(0x11, 0x1d, 2), kd(0x12, 0x38, 2), kd(0x5b, 0x5b, 2)}));
    EXPECT_FALSE(macro.shiftHeld || macro.ctrlHeld || macro.altHeld || macro.winHeld);
}

TEST_F(EventOutputTest, NumLockTapsFollowTheSystemFamily) {
    // NT family: extended taps with scan code 0x45, twice for a count of 2.
    play([&](C_KeyEventRun& out) { sendKey(macro, out, 0x90, 2, false, false); });
    EXPECT_EQ(trace(), (Lines{kd(0x90, 0x45, 1), kd(0x90, 0x45, 3), kd(0x90, 0x45, 1), kd(0x90, 0x45, 3)}));

    clearTrace();
    recorder.setVersion(0x80000A04);  // not NT, minor version 10
    play([&](C_KeyEventRun& out) { sendKey(macro, out, 0x90, 1, false, false); });
    EXPECT_EQ(trace(),
              (Lines{"SendInput key vk=0x90 scan=0x0 flags=0x0 time=0 | key vk=0x90 scan=0x0 flags=0x2 time=0"}));

    clearTrace();
    recorder.setVersion(0x80000004);  // older: the toggle bit is flipped in the keyboard state
    play([&](C_KeyEventRun& out) { sendKey(macro, out, 0x90, 1, false, false); });
    // Two taps in the first part and one in the second make three, an odd number, so the flip
    // turns the toggle off.
    EXPECT_EQ(trace(), (Lines{"SetKeyboardState vk90=0x0"}));  // the earlier taps left it on
}

}  // namespace
