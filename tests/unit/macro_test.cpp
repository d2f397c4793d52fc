#include "keys/key_macro.h"
#include "platform/us_layout.h"
#include "recording_fixture.h"
#include "trace_lines.h"

namespace {

using Lines = std::vector<std::string>;

// Scan codes of the US layout used below.
enum : unsigned { A = 0x1e, B = 0x30, C = 0x2e, SHIFT = 0x2a, CTRL = 0x1d, ALT = 0x38, ENTER = 0x1c };

Lines typed(unsigned vk, unsigned scan) { return {kd(vk, scan, 0), kd(vk, scan, 3), kd(vk, scan, 2)}; }
Lines cat(std::initializer_list<Lines> parts) {
    Lines out;
    for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct MacroRow {
    const char* name;
    std::u16string text;
    Lines expected;
};

class MacroTableTest : public RecordingTest, public testing::WithParamInterface<MacroRow> {};

TEST_P(MacroTableTest, SendsExactlyTheseEvents) {
    C_KeyMacro macro;
    EXPECT_TRUE(macro.run(GetParam().text));
    EXPECT_EQ(trace(), GetParam().expected) << "got:\n" << joinLines(trace());
}

const Lines kShiftDown = {kd(0x10, SHIFT, 0)};
const Lines kShiftUp = {kd(0x10, SHIFT, 2)};

INSTANTIATE_TEST_SUITE_P(
    Texts, MacroTableTest,
    testing::Values(
        MacroRow{"plain", u"a", typed(0x41, A)},
        MacroRow{"capital_needs_shift_by_itself", u"+(aBc)",
                 cat({kShiftDown,
                      typed(0x41, A),
                      kShiftDown,
                      {kd(0x42, B, 0), kd(0x42, B, 3)},
                      kShiftUp,
                      {kd(0x42, B, 2)},
                      typed(0x43, C),
                      kShiftUp})},
        MacroRow{"ctrl_prefix", u"^c", cat({{kd(0x11, CTRL, 0)}, typed(0x43, C), {kd(0x11, CTRL, 2)}})},
        MacroRow{"alt_f4", u"%{F4}", cat({{kd(0x12, ALT, 0)}, typed(0x73, 0x3e), {kd(0x12, ALT, 2)}})},
        MacroRow{"win_prefix", u"@r", cat({{kd(0x5b, 0x5b, 0)}, typed(0x52, 0x13), {kd(0x5b, 0x5b, 2)}})},
        MacroRow{"named_key_with_count",
                 u"{ENTER 3}",
                 {kd(0xd, ENTER, 0), kd(0xd, ENTER, 3), kd(0xd, ENTER, 0), kd(0xd, ENTER, 3), kd(0xd, ENTER, 0),
                  kd(0xd, ENTER, 3), kd(0xd, ENTER, 2)}},
        MacroRow{"count_zero_still_releases", u"{ENTER 0}", {kd(0xd, ENTER, 2)}},
        MacroRow{"extended_key_any_case", u"{left}", {kd(0x25, 0x4b, 1), kd(0x25, 0x4b, 3), kd(0x25, 0x4b, 3)}},
        MacroRow{"f1", u"{F1}", typed(0x70, 0x3b)}, MacroRow{"f12", u"{F12}", typed(0x7b, 0x58)},
        MacroRow{"name_of_a_character", u"{LEFTPAREN}",
                 cat({kShiftDown, {kd(0x39, 0x0a, 0), kd(0x39, 0x0a, 3)}, kShiftUp, {kd(0x39, 0x0a, 2)}})},
        MacroRow{"period_and_slash", u"{period}{slash}", cat({typed(0xbe, 0x34), typed(0xbf, 0x35)})},
        MacroRow{"no_such_names", u"{ENTER3}{}{NOPE}", {}},
        MacroRow{"wait_forms", u"{WAIT=200}{WAIT 200}{WAITING}", {sleepLine(200), sleepLine(200), sleepLine(0)}},
        MacroRow{"negative_wait_does_not_block", u"{WAIT -5}", {sleepLine(0)}},
        MacroRow{"one_time_then_standing_delay", u"{DELAY=50}{DELAY 200}ab",
                 cat({{sleepLine(200)}, typed(0x41, A), {sleepLine(50)}, typed(0x42, B)})},
        MacroRow{"negative_delay_is_none", u"{DELAY=-30}a", typed(0x41, A)},
        MacroRow{"held_press_then_standing_delay", u"{KEYDOWNDELAY=300}xy",
                 cat({{kd(0x58, 0x2d, 0), sleepLine(300), kd(0x58, 0x2d, 2), kd(0x58, 0x2d, 2), sleepLine(300)},
                      typed(0x59, 0x15)})},
        MacroRow{"held_press_takes_the_prefix_shift", u"{KEYDOWNDELAY=100}+a",
                 cat({kShiftDown, {sleepLine(100)}, kShiftUp, {sleepLine(100)}, typed(0x41, A), kShiftUp})},
        MacroRow{"key_state_words",
                 u"{SPE-DN}{spe-up}{LSHT-dn}{KF12-UP}{SPE-XX}",
                 {kd(0x20, 0x39, 0), kd(0x20, 0x39, 2), kd(0xa0, SHIFT, 0), kd(0x7b, 0x58, 2)}},
        MacroRow{"prefix_ends_after_one_character", u"+a{TAB}",
                 cat({kShiftDown, typed(0x41, A), kShiftUp, typed(0x09, 0x0f)})},
        MacroRow{"group_keeps_the_prefix", u"+(a{TAB})",
                 cat({kShiftDown, typed(0x41, A), typed(0x09, 0x0f), kShiftUp})},
        MacroRow{"unclosed_brace_runs_to_the_end", u"ab{ENTER",
                 cat({typed(0x41, A), typed(0x42, B), typed(0xd, ENTER)})},
        MacroRow{"beep_needs_a_duration", u"{BEEP 440}{BEEP 440 200}", {"Beep freq=440 ms=200"}},
        MacroRow{"beep_extra_blanks_before_the_frequency", u"{BEEP  440 200}{BEEP   440}", {"Beep freq=440 ms=200"}},
        MacroRow{"vkey_with_modifier_bits",
                 u"{VKEY 321}",
                 {kd(0x10, SHIFT, 0), kd(0x41, A, 0), kd(0x41, A, 3), kd(0x10, SHIFT, 2), kd(0x41, A, 2)}},
        MacroRow{"vkey_ffff_does_nothing", u"{VKEY 65535}", {}},
        MacroRow{
            "single_down_and_up", u"{KEYDOWN}a{WAIT 100}{KEYUP}a", {kd(0x41, A, 0), sleepLine(100), kd(0x41, A, 2)}},
        MacroRow{"mouse_buttons",
                 u"{MOUSECLICK=120}{MOUSEDOWN}{MOUSEUP}{MOUSERCLICK 5}{MOUSERDOWN}{MOUSERUP}",
                 {"SendInput mouse flags=0x2 time=120 | mouse flags=0x4 time=0", "SendInput mouse flags=0x2 time=0",
                  "SendInput mouse flags=0x4 time=0", "SendInput mouse flags=0x8 time=5 | mouse flags=0x10 time=0",
                  "SendInput mouse flags=0x8 time=0", "SendInput mouse flags=0x10 time=0"}},
        // What waits or goes out by another way comes after the keys before it.
        MacroRow{"keys_go_out_before_a_beep_a_click_or_an_activation",
                 u"a{BEEP 440 200}b{MOUSECLICK}c{APPACTIVATE Notes}d",
                 cat({typed(0x41, A), {"Beep freq=440 ms=200"}, typed(0x42, B),
                      {"SendInput mouse flags=0x2 time=0 | mouse flags=0x4 time=0"}, typed(0x43, C),
                      {"FindWindowW \"Notes\""}, typed(0x44, 0x20)})},
        MacroRow{"numlock_on_nt", u"{NUMLOCK}", {kd(0x90, 0x45, 1), kd(0x90, 0x45, 3), kd(0x90, 0x45, 2)}},
        MacroRow{"tilde_is_enter", u"~", {kd(0xd, ENTER, 0), kd(0xd, ENTER, 3)}},
        MacroRow{"closing_brace_outside_is_plain", u"}",
                 cat({kShiftDown, {kd(0xdd, 0x1b, 0), kd(0xdd, 0x1b, 3)}, kShiftUp, {kd(0xdd, 0x1b, 2)}})},
        MacroRow{"no_key_on_the_layout", u"\u00e9", {}},
        MacroRow{"space_is_a_plain_character", u" ", typed(0x20, 0x39)}),
    [](const testing::TestParamInfo<MacroRow>& info) { return std::string(info.param.name); });

class MacroStateTest : public RecordingTest {};

TEST_F(MacroStateTest, OverlongBraceTokenStopsTheRunAndReleasesItsModifiers) {
    C_KeyMacro macro;
    std::u16string text = u"+(a{" + std::u16string(300, u'x') + u"}b";
    EXPECT_FALSE(macro.run(text));
    EXPECT_EQ(trace(), cat({kShiftDown, typed(0x41, A), kShiftUp}));
    EXPECT_FALSE(macro.shiftHeld);
    clearTrace();
    // 299 characters is still a token (an unknown name).
    EXPECT_TRUE(macro.run(u"{" + std::u16string(299, u'x') + u"}"));
    EXPECT_TRUE(trace().empty());
}

TEST_F(MacroStateTest, DelaysAndAPendingKeyUpCarryOverToTheNextRun) {
    C_KeyMacro macro;
    macro.run(u"{DELAY=30}{KEYUP}");
    macro.run(u"ab");
    EXPECT_EQ(trace(), cat({{kd(0x41, A, 2), sleepLine(30)}, typed(0x42, B)})) << joinLines(trace());
}

TEST_F(MacroStateTest, OneProgramPlaysTheSameOnEveryRun) {
    const C_MacroProgram program(u"+a{ENTER 2}");
    C_KeyMacro macro;
    macro.run(program);
    const Lines first = trace();
    clearTrace();
    macro.run(program);
    EXPECT_EQ(trace(), first);
}

TEST_F(MacroStateTest, KeyDownFlagDoesNotOutliveItsRun) {
    C_KeyMacro macro;
    macro.run(u"{KEYDOWN}");
    macro.run(u"a");
    EXPECT_EQ(trace(), typed(0x41, A));
}

// The compiler's warnings name the source they are about, for the host tool to word.
TEST(MacroWarnings, NameTheirTokenAndItsPart) {
    const struct {
        const char16_t* text;
        MacroWarningKind kind;
        uint32_t from, length, argFrom, argLength;
    } rows[] = {
        {u"a{ENTR}b", MacroWarningKind::UnknownToken, 1, 6, 2, 4},
        {u"{WAIT 5x}", MacroWarningKind::NotANumber, 0, 9, 5, 3},
        {u"{KEYUPx}", MacroWarningKind::PassedOver, 0, 8, 6, 1},
        {u"{SPE-DNx}", MacroWarningKind::PassedOver, 0, 9, 7, 1},
        {u"ab{TAB", MacroWarningKind::Unclosed, 2, 4, 3, 0},
        {u"x\u00e9", MacroWarningKind::Untypable, 1, 1, 0, 0},
    };
    for (const auto& r : rows) {
        std::vector<MacroWarning> warnings;
        C_MacroProgram program(r.text, &platform::usLayoutKeyScan, warnings);
        ASSERT_EQ(warnings.size(), 1u) << text::toUtf8(r.text);
        const MacroWarning& w = warnings[0];
        EXPECT_EQ(w.kind, r.kind) << text::toUtf8(r.text);
        EXPECT_EQ(std::vector<uint32_t>({w.from, w.length, w.argFrom, w.argLength}),
                  std::vector<uint32_t>({r.from, r.length, r.argFrom, r.argLength}))
            << text::toUtf8(r.text);
    }
}

}  // namespace
