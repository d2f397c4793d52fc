#include "recording_fixture.h"
#include "store/cfg.h"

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

// What a checking load reports, one line each: "LINE <Element> what".
class CollectedReport final : public C_LoadReport {
public:
    Lines lines;
    void unknownAttribute(const CXmlNodeWrapper& e, const WString& attribute, const C_ElementSchema&) override {
        add(e, "attribute " + text::toUtf8(attribute));
    }
    void unknownChild(const CXmlNodeWrapper&, const CXmlNodeWrapper& child, const C_ElementSchema&) override {
        add(child, "unknown");
    }
    void secondChild(const CXmlNodeWrapper&, const CXmlNodeWrapper& child) override { add(child, "second"); }
    void refused(const CXmlNodeWrapper& e, const char* method, const std::string& message) override {
        add(e, std::string(method ? method : "(unsaid)") + ":" + message);
    }
    void loaded(const CXmlNodeWrapper&, const void*) override {}
    void used(const void*) override {}
    void duplicate(const CXmlNodeWrapper& e, const void*) override { add(e, "duplicate"); }
    // What the loaders find in the values is the host tool's check's to word.
    void problem(const CXmlNodeWrapper&, const std::string&) override {}
    void number(const CXmlNodeWrapper&, const WString&, const std::string&, bool) override {}
    void notAWord(const CXmlNodeWrapper&, const std::string&, const WString&, const std::vector<WString>&,
                  const std::string&, const std::string&) override {}
    void unresolved(const CXmlNodeWrapper&, const std::string&, const WString&, std::u16string_view,
                    const std::string&, const std::string&) override {}
    void macroText(const CXmlNodeWrapper&, const WString&, const std::string&) override {}
    void unmatched(const CXmlNodeWrapper&, const std::string&, const WString&, const std::vector<WString>&,
                   const std::string&, const std::string&) override {}
    void unresolvedLater(const CXmlNodeWrapper&, const std::string&, const WString&, std::u16string_view,
                         const std::string&, const std::string&) override {}
    void missingFile(const CXmlNodeWrapper&, const std::string&, const WString&, const WString&,
                     const std::string&) override {}
    std::string groupedNumber(int64_t value) const override { return std::to_string(value); }

private:
    void add(const CXmlNodeWrapper& e, const std::string& what) {
        lines.push_back(std::to_string(e.line()) + " <" + text::toUtf8(e.name()) + "> " + what);
    }
};

// A load that checks prints nothing, names the element of every refusal (the
// line too, where the reader knows it) and of all the file holds beyond what
// the loaders declare, and reads on past each refusal to the next record; a
// record it refused still answers to its name, so that what names it is not
// refused as well.
TEST_F(CfgLoadTest, ACheckingLoadReportsEachRefusalWithItsElementAndReadsOn) {
    writeFile("c.xml",
              "<S><StartView>v</StartView>\n"
              "<KeyTriggerSetting name=\"t\"><Mode>Often</Mode></KeyTriggerSetting>\n"
              "<KeyList><Key name=\"a\"><Type>Strng</Type></Key>\n"
              "<Key name=\"b\" nam=\"x\"><Type>String</Type><Content>b</Content><Type>Click</Type></Key>\n"
              "<Key><Type>String</Type></Key></KeyList>\n"
              "<ViewList><View name=\"v\"><KeySetting><Key index=\"1\">a</Key><Key index=\"2\">zz</Key></KeySetting>\n"
              "<DirPadd/></View></ViewList></S>");
    C_Cfg store(folder());
    CollectedReport report;
    clearTrace();
    EXPECT_EQ(store.check(folder() + u"/c.xml", report), -1);
    EXPECT_EQ(trace(), Lines{});
    Lines want = {"4 <Key> attribute nam",
                  "4 <Type> second",
                  "7 <DirPadd> unknown",
                  "2 <Mode> C_Cfg::loadKeyTriggerSetting:Un-Support 'mode'",
                  "3 <Type> C_Cfg::loadKey:Un-Support 'type'",
                  "5 <Key> C_Cfg::loadKey:No 'name'",
                  "6 <Key> C_Cfg::loadViewKeySetting:Not-Found 'Key'"};
#ifdef _WIN32
    // MSXML's DOM keeps no line per node.
    for (std::string& w : want) w = "0" + w.substr(w.find(' '));
#endif
    EXPECT_EQ(report.lines, want) << joinLines(report.lines);
    EXPECT_NE(store.findKey(u"a"), nullptr);  // refused, still known by name
    EXPECT_NE(store.findKey(u"b"), nullptr);
}

}  // namespace
