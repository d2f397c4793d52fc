#include "recording_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class CfgLoadTest : public RecordingTest {
protected:
    // The module's own lines of a start (the host's two lines left out).
    Lines moduleLines(const std::string& sections) {
        clearTrace();
        startModule(settingsWith(sections));
        Lines t = trace();
        return Lines(t.begin() + 2, t.end());
    }
};

TEST_F(CfgLoadTest, SectionsLoadInTheirFixedOrderAndTheFirstFailureEndsTheLoad) {
    expectErrors();
    // The KeyList and the ViewList are both wrong, and the trigger settings
    // too; only the section read first reports.
    const std::string badKeys = "<KeyList><Key/></KeyList>";
    const std::string badViews = "<ViewList><View/></ViewList>";
    const std::string badSetting = "<KeyTriggerSetting name=\"s\"><Mode>Often</Mode></KeyTriggerSetting>";
    EXPECT_EQ(moduleLines(badViews + badKeys + badSetting),
              (Lines{"ERR:C_Cfg::loadKeyTriggerSetting:Un-Support 'mode'",
                     "ERR:C_Cfg::load:loadKeyTriggerSetting error.", "Load setting error"}));
    EXPECT_EQ(moduleLines(badViews + badKeys),
              (Lines{"ERR:C_Cfg::loadKey:No 'name'", "ERR:C_Cfg::load:loadKeyList error.", "Load setting error"}));
    EXPECT_EQ(moduleLines(badViews), (Lines{"ERR:C_Cfg::load:loadViewList error.", "Load setting error"}));
}

TEST_F(CfgLoadTest, TriggerSettingNeedsAKnownMode) {
    expectErrors();
    EXPECT_EQ(moduleLines("<KeyTriggerSetting name=\"s\"/>"),
              (Lines{"ERR:C_Cfg::loadKeyTriggerSetting:No 'Mode'", "ERR:C_Cfg::load:loadKeyTriggerSetting error.",
                     "Load setting error"}));
    EXPECT_EQ(moduleLines("<KeyTriggerSetting name=\"s\"><Mode>once</Mode></KeyTriggerSetting>")[0],
              "ERR:C_Cfg::loadKeyTriggerSetting:Un-Support 'mode'");
}

TEST_F(CfgLoadTest, EmptyStartViewAndOtherChildrenLoad) {
    EXPECT_EQ(moduleLines("<Unknown/><KeyTriggerObject/>"), (Lines{"Load setting ok"}));
    clearTrace();
    Mod_Exit();
    EXPECT_EQ(startModule("<S><StartView/></S>"), 0);
}

}  // namespace
