/*
 * Builds keys straight from their content texts, without the module or a settings file, and
 * presses and releases them against the recording fixture. The texts are compiled when the key is
 * made; press and release then play them, and the trace shows the resulting key events and sleeps.
 * Tests that play more than one key or step clear the trace in between.
 */
#include "keys/key.h"
#include "recording_fixture.h"
#include "trace_lines.h"

namespace {

using Lines = std::vector<std::string>;
// One typed character makes three events: a key down with flags 0, then two key ups, the first of
// them with the extended flag (2 + 1 = 3).
Lines typedA() { return {kd(0x41, 0x1e, 0), kd(0x41, 0x1e, 3), kd(0x41, 0x1e, 2)}; }

class KeyTest : public RecordingTest {};

TEST_F(KeyTest, ContentPartsSplitAtCommasAndColons) {
    const struct {
        const char16_t* content;
        // An absent text compares equal to std::nullopt. In the third row the empty parts are
        // skipped, the double colon counts as one, and what follows the value is dropped, which
        // leaves a.
        MacroText down, up;
    } rows[] = {
        {u"DOWN:+a,UP:b", u"+a", u"b"},
        {u"UP:x, DOWN:y", u"y", u"x"},
        {u",,DOWN::a:ignored,", u"a", std::nullopt},
        {u"DOWN:,UP:b", std::nullopt, u"b"},     // a part without a value is ignored
        {u"DOWN:a,DOWN:c", u"c", std::nullopt},  // the last one counts
        {u"down:a,X:y", std::nullopt, std::nullopt},
        {u"DOWN: a", u" a", std::nullopt},  // only the blanks before the name are skipped
    };
    for (const auto& r : rows) {
        auto key = C_KeyButton::fromContent(r.content);
        EXPECT_EQ(key->downMacro, r.down) << text::toUtf8(r.content);
        EXPECT_EQ(key->upMacro, r.up) << text::toUtf8(r.content);
    }
}

TEST_F(KeyTest, ButtonWithOnlyADownTextStaysPressed) {
    auto key = C_KeyButton::fromContent(u"DOWN:a");
    key->press();
    EXPECT_EQ(trace(), typedA());
    clearTrace();
    // There is no UP text to play, so the release sends nothing and the key goes on counting as
    // down.
    key->release();
    EXPECT_TRUE(trace().empty());
    EXPECT_TRUE(key->isDown());
}

TEST_F(KeyTest, ClickNeedsBothTextsAndWaitsBetweenThem) {
    EXPECT_TRUE(C_KeyClick::fromContent(u"DOWN:a")->isEmpty());
    auto click = C_KeyClick::fromContent(u"UP:b, DOWN:a, WAIT:50");
    // A click plays everything on the press: the down text, the wait, then the up text, whatever
    // their order in the content.
    click->press();
    Lines expected = typedA();
    expected.push_back(sleepLine(50));
    for (const char* l : {"keybd_event vk=0x42 scan=0x30 flags=0x0", "keybd_event vk=0x42 scan=0x30 flags=0x3",
                          "keybd_event vk=0x42 scan=0x30 flags=0x2"})
        expected.push_back(l);
    EXPECT_EQ(trace(), expected);
    EXPECT_FALSE(click->isDown());
}

TEST_F(KeyTest, ClickWaitThatIsZeroNegativeOrMissingDoesNotSleep) {
    for (const char16_t* content : {u"WAIT:0,DOWN:a,UP:a", u"WAIT:-40,DOWN:a,UP:a", u"WAIT,DOWN:a,UP:a"}) {
        clearTrace();
        C_KeyClick::fromContent(content)->press();
        // Two characters of three events each make six; a seventh line would be a sleep.
        EXPECT_EQ(trace().size(), 6u) << text::toUtf8(content) << "\n" << joinLines(trace());
    }
}

TEST_F(KeyTest, StringKeyTypesItsWholeText) {
    EXPECT_TRUE(C_KeyString::fromContent(u"")->isEmpty());
    C_KeyString::fromContent(u"a,b:c")->press();
    // Commas and colons do not split this kind of content. Four characters give 12 events, and the
    // colon gives 5, its own three and the shift going down and up.
    EXPECT_EQ(trace().size(), 17u) << joinLines(trace());  // four plain characters and a shifted colon
}

TEST_F(KeyTest, ClonesPlayTheStepsTheKeyCompiledWhenItWasMade) {
    auto button = C_KeyButton::fromContent(u"DOWN:a,UP:b");
    // Equal begin() values mean the same storage, which a comparison of the contents would not
    // prove.
    auto copy = button->clone();
    // The same block of steps and text, not a copy compiled again.
    EXPECT_EQ(button->downMacro.program().begin(), static_cast<C_KeyButton&>(*copy).downMacro.program().begin());
    EXPECT_EQ(button->upMacro.program().begin(), static_cast<C_KeyButton&>(*copy).upMacro.program().begin());
}

TEST_F(KeyTest, SameMeansSameTypeAndContent) {
    auto button = C_KeyButton::fromContent(u"DOWN:a,UP:b");
    auto downOnly = C_KeyButton::fromContent(u"DOWN:a");
    auto click = C_KeyClick::fromContent(u"DOWN:a,UP:b");
    auto slowClick = C_KeyClick::fromContent(u"DOWN:a,UP:b,WAIT:30");
    EXPECT_TRUE(button->isSame(*button->clone()));
    EXPECT_FALSE(button->isSame(*downOnly));
    EXPECT_FALSE(button->isSame(*click));
    // The wait is part of the content, so two clicks with equal texts but different waits are not
    // the same.
    EXPECT_FALSE(click->isSame(*slowClick));
    EXPECT_TRUE(C_KeyString::fromContent(u"x")->isSame(*C_KeyString::fromContent(u"x")));
}

TEST_F(KeyTest, CloneStartsWithAFreshMacroState) {
    auto key = C_KeyString::fromContent(u"{DELAY=40}");
    key->press();
    auto copy = key->clone();
    EXPECT_EQ(key->macro.keyDelay, 40);
    // The delay is set by playing the macro and belongs to that key's state; a clone that took it
    // over would start out slowed down.
    EXPECT_EQ(static_cast<C_KeyString&>(*copy).macro.keyDelay, 0);
}

}  // namespace
