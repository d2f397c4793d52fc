/*
 * Starts the module with settings built from small ViewList snippets and checks which of them
 * load, what the refused ones trace, and which key a code ends up pressing. The cases join the two
 * keys of kKeys with a ViewList that may bind codes to them. firstLineOf then sends a code, and
 * the first traced event tells which key answered, since a and b type different letters. Refusals
 * are judged by startModule's result and by the end of the trace.
 */
#include "recording_fixture.h"

namespace {

using Lines = std::vector<std::string>;

const std::string kKeys =
    "<KeyList><Key name=\"a\"><Type>String</Type><Content>a</Content></Key>"
    "<Key name=\"b\"><Type>String</Type><Content>b</Content></Key></KeyList>";

class ViewLoaderTest : public RecordingTest {
protected:
    // Starts the module and answers the first trace line that code 'code' produces.
    std::string firstLineOf(uint16_t code) {
        // Drops the lines left by loading or by an earlier code, so that t[0] belongs to this
        // press.
        clearTrace();
        Mod_OnKeyMap(code, 1);
        Lines t = trace();
        return t.empty() ? "(nothing)" : t[0];
    }
};

const std::string kTypesA = "keybd_event vk=0x41 scan=0x1e flags=0x0";
const std::string kTypesB = "keybd_event vk=0x42 scan=0x30 flags=0x0";

TEST_F(ViewLoaderTest, LoadRefusalsCarryTheLinesOfEveryLevel) {
    expectErrors();
    const struct {
        const char* views;
        // Innermost message first: each level that passes the failure up adds its own line after
        // it.
        Lines lines;
    } rows[] = {
        {"<View/>", {"ERR:C_Cfg::load:loadViewList error."}},
        {"<View name=\"v\"><KeySetting><Key/></KeySetting></View>",
         {"ERR:C_Cfg::loadViewKeySetting:Invalid 'Key' name", "ERR:C_Cfg::loadViewList:loadViewKeySetting failed.",
          "ERR:C_Cfg::load:loadViewList error."}},
        {"<View name=\"v\"><KeySetting><Key>a</Key></KeySetting></View>",
         {"ERR:C_Cfg::loadViewKeySetting:No 'index'", "ERR:C_Cfg::loadViewList:loadViewKeySetting failed.",
          "ERR:C_Cfg::load:loadViewList error."}},
        {"<View name=\"v\"><KeySetting><Key index=\"1\">zz</Key></KeySetting></View>",
         {"ERR:C_Cfg::loadViewKeySetting:Not-Found 'Key'", "ERR:C_Cfg::loadViewList:loadViewKeySetting failed.",
          "ERR:C_Cfg::load:loadViewList error."}},
        {"<View name=\"v\"><Acc>tilt</Acc></View>",
         {"ERR:C_Cfg::loadViewAcc:Not-Found 'Acc'", "ERR:C_Cfg::loadViewList:loadViewAcc failed.",
          "ERR:C_Cfg::load:loadViewList error."}},
        // The second view of a name is still read and its error still counts.
        {"<View name=\"main\"/><View name=\"main\"><KeySetting><Key index=\"1\"/></KeySetting></View>",
         {"ERR:C_Cfg::loadViewKeySetting:Invalid 'Key' name", "ERR:C_Cfg::loadViewList:loadViewKeySetting failed.",
          "ERR:C_Cfg::load:loadViewList error."}},
    };
    for (const auto& r : rows) {
        clearTrace();
        EXPECT_EQ(startModule(settingsWith(kKeys + "<ViewList>" + r.views + "</ViewList>")), 6) << r.views;
        Lines t = trace();
        Lines expected = r.lines;
        expected.push_back("Load setting error");
        // Guards the iterator arithmetic below, which would step before t.begin() on a shorter
        // trace.
        ASSERT_GE(t.size(), expected.size());
        // Only the tail is compared, so start-up lines before the errors don't matter: a row of
        // three lines checks the last four, with "Load setting error" at the end.
        EXPECT_EQ(Lines(t.end() - static_cast<long>(expected.size()), t.end()), expected) << r.views;
    }
}

TEST_F(ViewLoaderTest, CodesAreIntegersAndTheFirstEntryOfACodeWins) {
    // "007" and "7" both read as 7, so key a, which comes first, keeps that code and b is ignored
    // there.
    ASSERT_EQ(startModule(settingsWith(kKeys + "<ViewList><View name=\"main\"><KeySetting>"
                                               "<Key index=\"007\">a</Key><Key index=\"7\">b</Key>"
                                               "<Key index=\"x\">b</Key><Key index=\"9\">a</Key>"
                                               "</KeySetting></View></ViewList>")),
              0);
    EXPECT_EQ(firstLineOf(7), kTypesA);
    EXPECT_EQ(firstLineOf(0), kTypesB);  // letters only read as 0
    EXPECT_EQ(firstLineOf(9), kTypesA);  // the same key under two codes
    EXPECT_EQ(firstLineOf(8), "(nothing)");
}

TEST_F(ViewLoaderTest, FirstViewOfANameIsUsedAndKeysLoadWhereverTheyStand) {
    // The ViewList comes first in the file; sections are read in their fixed order.
    ASSERT_EQ(startModule(settingsWith("<ViewList><View name=\"main\"><KeySetting><Key index=\"1\">a</Key></KeySetting>"
                                       "</View><View name=\"main\"><KeySetting><Key index=\"1\">b</Key></KeySetting>"
                                       "</View></ViewList>" +
                                       kKeys)),
              0);
    // If the second "main" view replaced the first, code 1 would type b here.
    EXPECT_EQ(firstLineOf(1), kTypesA);
}

TEST_F(ViewLoaderTest, WithoutViewsOrWithAnEmptyKeySettingNothingIsPressed) {
    for (const std::string& views :
         {std::string(), std::string("<ViewList><View name=\"main\"><KeySetting/></View></ViewList>")}) {
        ASSERT_EQ(startModule(settingsWith(kKeys + views)), 0);
        EXPECT_EQ(firstLineOf(1), "(nothing)");
        // This start succeeded, so the module is ended before the next pass starts it again.
        Mod_Exit();
    }
}

}  // namespace
