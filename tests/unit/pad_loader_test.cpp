// The DirPad, TwoWayPad and MousePad elements of a view: every refusal with
// the lines of each level, the order the values are read in, and what loads.
#include <algorithm>

#include "recording_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Only "u" and "r" exist as keys, so a slot naming "zz" in the tests below cannot be resolved.
const std::string kKeys =
    "<KeyList><Key name=\"u\"><Type>String</Type><Content>u</Content></Key>"
    "<Key name=\"r\"><Type>String</Type><Content>r</Content></Key></KeyList>";

// Holds the values a Circle pad requires apart from its KeySetting, which the rows append. That
// lets a row leave out the KeySetting or one value and know which message must follow.
const std::string kCircle =
    "<Type>Circle</Type><SignalType>Digital</SignalType><Origin>100,100</Origin>"
    "<InRadius>10</InRadius><OutRadius>50</OutRadius>";
const std::string kSquare =
    "<Type>Square</Type><SignalType>Analog</SignalType><Origin>0,0</Origin><Width1>10</Width1><Width2>10</Width2>"
    "<Width3>10</Width3><Height1>10</Height1><Height2>10</Height2><Height3>10</Height3>";
const std::string kTwoWay =
    "<Type>Horizontal</Type><SignalType>Digital</SignalType><Origin>0,0</Origin><Width>100</Width>"
    "<Height>20</Height><MidOffset>50</MidOffset><MidLength>5</MidLength>";

// Cuts from the opening tag to the end of the closing one: for <Width>100</Width> at position 0
// the closing tag starts at 10, so 10 + 5 + 3 = 18 characters go. The angle brackets in the
// pattern keep "Type" from matching inside SignalType and "Width" from matching Width1. The
// element must be present, or erase throws.
std::string without(std::string values, const std::string& name) {
    size_t open = values.find("<" + name + ">");
    size_t close = values.find("</" + name + ">");
    return values.erase(open, close + name.size() + 3 - open);
}
// Swaps only the text between the tags; the 2 added to the name's length steps over the brackets
// of the opening tag. The element has to be present in values.
std::string replaced(std::string values, const std::string& name, const std::string& value) {
    size_t open = values.find("<" + name + ">") + name.size() + 2;
    return values.replace(open, values.find("</" + name + ">") - open, value);
}

// The method and message form the innermost error line, while loader names the method reported one
// level up. The two differ when a pad's KeySetting fails: loadPadKeySetting reports it, then
// loadViewDirPad or loadViewTwoWayPad is said to have failed.
struct Refusal {
    std::string view;  // the children of the View
    std::string method, message, loader;
};

class PadLoaderTest : public RecordingTest {};

TEST_F(PadLoaderTest, RefusalsCarryTheLinesOfEveryLevel) {
    expectErrors();
    // An empty KeySetting is accepted, so rows that append it fail only for the value they take
    // away or alter.
    const std::string ks = "<KeySetting/>";
    // Most rows break one value. Those with two defects fix the order of reading, since the
    // message must name the one met first: without Height1 and Width3, for example, Width3 is
    // reported.
    std::vector<Refusal> rows = {
        {"<DirPad/>", "loadViewDirPad", "No 'Type'", "loadViewDirPad"},
        {"<DirPad>" + without(kCircle, "SignalType") + ks + "</DirPad>", "loadViewDirPad", "No 'SignalType'",
         "loadViewDirPad"},
        {"<DirPad>" + replaced(kCircle, "SignalType", "digital") + ks + "</DirPad>", "loadViewDirPad",
         "Un-Support 'SignalType'", "loadViewDirPad"},
        {"<DirPad>" + without(kCircle, "Origin") + ks + "</DirPad>", "loadViewDirPad", "No 'Origin'", "loadViewDirPad"},
        {"<DirPad>" + replaced(kCircle, "Origin", "10") + ks + "</DirPad>", "loadViewDirPad", "Invalid 'Origin'",
         "loadViewDirPad"},
        {"<DirPad>" + without(kCircle, "InRadius") + ks + "</DirPad>", "loadViewDirPad", "No 'InRadius'",
         "loadViewDirPad"},
        {"<DirPad>" + without(kCircle, "OutRadius") + ks + "</DirPad>", "loadViewDirPad", "No 'OutRadius'",
         "loadViewDirPad"},
        {"<DirPad>" + kCircle + "</DirPad>", "loadViewDirPad", "No 'KeySetting'", "loadViewDirPad"},
        {"<DirPad>" + kSquare + "</DirPad>", "loadViewDirPad", "No 'KeySetting'", "loadViewDirPad"},
        // The order of reading: SignalType before Origin before the sizes.
        {"<DirPad>" + without(without(kCircle, "SignalType"), "Origin") + "</DirPad>", "loadViewDirPad",
         "No 'SignalType'", "loadViewDirPad"},
        {"<DirPad>" + without(without(kSquare, "Origin"), "Width1") + "</DirPad>", "loadViewDirPad", "No 'Origin'",
         "loadViewDirPad"},
        {"<DirPad>" + without(without(kSquare, "Height1"), "Width3") + "</DirPad>", "loadViewDirPad", "No 'Width3'",
         "loadViewDirPad"},
        // A later pad's error still fails the view.
        {"<DirPad>" + kCircle + ks + "</DirPad><DirPad><Type>Square</Type></DirPad>", "loadViewDirPad",
         "No 'SignalType'", "loadViewDirPad"},

        {"<TwoWayPad/>", "loadViewTwoWayPad", "No 'Type'", "loadViewTwoWayPad"},
        {"<TwoWayPad>" + without(kTwoWay, "SignalType") + ks + "</TwoWayPad>", "loadViewTwoWayPad", "No 'SignalType'",
         "loadViewTwoWayPad"},
        {"<TwoWayPad>" + replaced(kTwoWay, "SignalType", "Both") + ks + "</TwoWayPad>", "loadViewTwoWayPad",
         "Un-Support 'SignalType'", "loadViewTwoWayPad"},
        {"<TwoWayPad>" + without(kTwoWay, "Origin") + ks + "</TwoWayPad>", "loadViewTwoWayPad", "No 'Origin'",
         "loadViewTwoWayPad"},
        {"<TwoWayPad>" + replaced(kTwoWay, "Origin", ",5,") + ks + "</TwoWayPad>", "loadViewTwoWayPad",
         "Invalid 'Origin'", "loadViewTwoWayPad"},
        {"<TwoWayPad>" + replaced(kTwoWay, "Type", "Diagonal") + ks + "</TwoWayPad>", "loadViewTwoWayPad",
         "Un-Support 'Type'", "loadViewTwoWayPad"},
        // The Type keyword is compared last.
        {"<TwoWayPad>" + without(replaced(kTwoWay, "Type", "Diagonal"), "Width") + "</TwoWayPad>", "loadViewTwoWayPad",
         "No 'Width'", "loadViewTwoWayPad"},
        {"<TwoWayPad>" + kTwoWay + "</TwoWayPad>", "loadViewTwoWayPad", "No 'KeySetting'", "loadViewTwoWayPad"},

        {"<MousePad><Origin>5</Origin></MousePad>", "loadViewMousePad", "Invalid 'Origin'", "loadViewMousePad"},
        {"<MousePad><Width>5</Width><Origin/></MousePad>", "loadViewMousePad", "Invalid 'Origin'", "loadViewMousePad"},
    };
    // Removes one size at a time from an otherwise complete square, so the message has to name
    // exactly the size that is gone.
    for (const char* name : {"Width1", "Width2", "Width3", "Height1", "Height2", "Height3"})
        rows.push_back({"<DirPad>" + without(kSquare, name) + ks + "</DirPad>", "loadViewDirPad",
                        std::string("No '") + name + "'", "loadViewDirPad"});
    for (const char* name : {"Width", "Height", "MidOffset", "MidLength"})
        rows.push_back({"<TwoWayPad>" + without(kTwoWay, name) + ks + "</TwoWayPad>", "loadViewTwoWayPad",
                        std::string("No '") + name + "'", "loadViewTwoWayPad"});
    // Each slot of a pad's KeySetting names a key or fails, in the order DirU, DirD, DirL, DirR.
    for (const char* slot : {"DirU", "DirD", "DirL", "DirR"}) {
        // The slot under test comes first with an unknown key, followed by valid ones. For DirU
        // this gives two DirU elements, "zz" and then "u", and the expected refusal shows that the
        // first one counts.
        const std::string setting =
            "<KeySetting><" + std::string(slot) + ">zz</" + slot + "><DirU>u</DirU><DirR>r</DirR></KeySetting>";
        rows.push_back({"<DirPad>" + kCircle + setting + "</DirPad>", "loadPadKeySetting",
                        std::string("Not-Found '") + slot + "'", "loadViewDirPad"});
        rows.push_back({"<TwoWayPad>" + kTwoWay + setting + "</TwoWayPad>", "loadPadKeySetting",
                        std::string("Not-Found '") + slot + "'", "loadViewTwoWayPad"});
    }
    // DirD stands before DirU in the text and both are unknown, yet DirU is reported: the slots
    // are looked up in their fixed order, not in the order of the document.
    rows.push_back({"<DirPad>" + kCircle + "<KeySetting><DirD>zz</DirD><DirU>zz</DirU></KeySetting></DirPad>",
                    "loadPadKeySetting", "Not-Found 'DirU'", "loadViewDirPad"});

    for (const Refusal& r : rows) {
        // The error count below covers the whole trace, so lines of the previous row must be gone
        // before this one starts.
        clearTrace();
        EXPECT_EQ(startModule(settingsWith(kKeys + "<ViewList><View name=\"main\">" + r.view + "</View></ViewList>")),
                  6)
            << r.view;
        // The lines run from the innermost level outwards. The last has no "ERR:" prefix, which is
        // why four lines are expected here but three are counted below.
        const Lines expected = {"ERR:C_Cfg::" + r.method + ":" + r.message,
                                "ERR:C_Cfg::loadViewList:" + r.loader + " failed.",
                                "ERR:C_Cfg::load:loadViewList error.", "Load setting error"};
        Lines t = trace();
        // Guards the iterator arithmetic that follows: with fewer than four lines, stepping back
        // from the end would pass the beginning. A failure here ends the test, so later rows do
        // not run.
        ASSERT_GE(t.size(), expected.size()) << r.view;
        // Only the tail is compared, because a start may write other lines before the load fails.
        EXPECT_EQ(Lines(t.end() - static_cast<long>(expected.size()), t.end()), expected) << r.view;
        // Catches an extra error line further up in the trace, which the comparison of the tail
        // would miss.
        EXPECT_EQ(std::count_if(t.begin(), t.end(), [](const std::string& l) { return l.rfind("ERR:", 0) == 0; }), 3)
            << joinLines(t);
    }
}

TEST_F(PadLoaderTest, AcceptedForms) {
    // The elements of this braced list must share one type for the loop to deduce it, hence the
    // explicit std::string around the two that are plain literals.
    for (const std::string& view : {
             // A shape no pad has, in any case, is an entry that does nothing; nothing else of it is read.
             std::string("<DirPad><Type>circle</Type></DirPad><DirPad><Type/><KeySetting><DirU>zz</DirU></KeySetting>"
                         "</DirPad>"),
             // Optional values, and a KeySetting without keys.
             "<DirPad>" + kCircle + "<KeySetting/></DirPad><DirPad>" + kSquare +
                 "<XMargin>2</XMargin><KeySetting/>"
                 "</DirPad><TwoWayPad>" +
                 replaced(kTwoWay, "Type", "Vertical") + "<KeySetting/></TwoWayPad>",
             // A MousePad needs none of its values; only the first counts.
             std::string("<MousePad/><MousePad><Origin>x</Origin></MousePad>"),
         }) {
        EXPECT_EQ(startModule(settingsWith(kKeys + "<ViewList><View name=\"main\">" + view + "</View></ViewList>")), 0)
            << view;
        // Ends the module that has just started successfully, so that the next view is loaded by a
        // fresh start.
        Mod_Exit();
    }
}

}  // namespace
