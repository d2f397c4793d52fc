/*
 * Checks how activateWindow chooses a window, which calls it then makes, and that a macro can do
 * the same before it types. The trace keeps the calls in order: entry 0 is the search for the
 * exact title and entry 1 the first activation call. When no window matches, the search line
 * stands alone.
 */
#include "keys/key_macro.h"
#include "keys/window_activation.h"
#include "recording_fixture.h"

namespace {

using Lines = std::vector<std::string>;

Lines activation(const std::string& title) {
    const std::string q = "\"" + title + "\"";
    return {"SendMessageW " + q + " msg=0x112 wparam=0xf150 lparam=window",
            "SendMessageW " + q + " msg=0x112 wparam=0xf120 lparam=window", "ShowWindow " + q + " cmd=5",
            "SetForegroundWindow " + q, "SetFocus " + q};
}

class WindowActivationTest : public RecordingTest {
protected:
    void SetUp() override {
        // The order matters: the first title also contains "Report", so a search by substring
        // alone would pick it. The false marks a title that can't be read.
        recorder.setWindows({{u"Monthly Report - Editor"}, {u"Locked Report", false}, {u"Report"}, {u"report draft"}});
    }
};

TEST_F(WindowActivationTest, ExactTitleWinsOverAnEarlierContainingOne) {
    EXPECT_TRUE(activateWindow(u"Report"));
    Lines expected{"FindWindowW \"Report\""};
    for (const std::string& l : activation("Report")) expected.push_back(l);
    EXPECT_EQ(trace(), expected);
}

TEST_F(WindowActivationTest, PartOfATitleTakesTheFirstReadableWindowContainingIt) {
    EXPECT_TRUE(activateWindow(u"Rep"));
    EXPECT_EQ(trace().at(1), activation("Monthly Report - Editor").at(0));
    clearTrace();
    EXPECT_FALSE(activateWindow(u"ked Rep"));  // only in the unreadable title
    EXPECT_EQ(trace(), (Lines{"FindWindowW \"ked Rep\""}));
}

TEST_F(WindowActivationTest, SubstringSearchIsCaseSensitive) {
    EXPECT_TRUE(activateWindow(u"draft"));
    EXPECT_EQ(trace().at(1), activation("report draft").at(0));
    clearTrace();
    EXPECT_FALSE(activateWindow(u"DRAFT"));
    EXPECT_EQ(trace(), (Lines{"FindWindowW \"DRAFT\""}));
}

TEST_F(WindowActivationTest, EmptyTitleOnlyTriesTheExactSearch) {
    EXPECT_FALSE(activateWindow(u""));
    EXPECT_EQ(trace(), (Lines{"FindWindowW \"\""}));
}

TEST_F(WindowActivationTest, MacroActivatesThenTypesIntoTheWindow) {
    C_KeyMacro macro;
    macro.run(u"{APPACTIVATE Report}h");
    Lines t = trace();
    // One search, five activation lines and three for the h, which must come after SetFocus to
    // reach the window.
    ASSERT_EQ(t.size(), 9u) << joinLines(t);
    EXPECT_EQ(t[0], "FindWindowW \"Report\"");
    EXPECT_EQ(t[5], "SetFocus \"Report\"");
    EXPECT_EQ(t[6], "keybd_event vk=0x48 scan=0x23 flags=0x0");
}

}  // namespace
