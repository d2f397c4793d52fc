// The handset page's layout of a settings file, as the module's own load
// reads it: what the page draws and what its editor names.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "tools/inputmap-host/page_layout.h"

namespace {

using nlohmann::json;

// Writes a settings text to a real file, has readPageLayout read it back and checks the JSON text
// and the error it gives. SetUp makes a new folder for each test, layoutOf fills the one file in
// it, and TearDown removes both. The tests share nothing else, so they can run in any order.
class PageLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An array and not a pointer to a literal, because mkdtemp writes the name it chose over
        // the six X.
        char folder[] = "/tmp/page-layout-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
        file_ = folder_ + "/settings.xml";
    }
    void TearDown() override {
        // The file goes first, since rmdir removes only an empty folder.
        unlink(file_.c_str());
        rmdir(folder_.c_str());
    }
    std::string layoutOf(const std::string& text, std::string& error) {
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the file is read.
        std::ofstream(file_, std::ios::binary | std::ios::trunc) << text;
        return readPageLayout(file_, folder_, error);
    }

    std::string folder_, file_;
};

// A pad of a shape the module does not know is not drawn and still counts
// among the view's pads, as the editor names them; views come in file order,
// not in the order of their names; the widths of a square are those written,
// also when their sum wraps.
TEST_F(PageLayoutTest, WhatThePageDrawsAndTheEditorNames) {
    // Several entries here are meant to lose. Button 5 is given twice and the first, b, stays;
    // button 70000 is dropped. Two keys set view number 2 and the first, Alpha, keeps it. The
    // empty label of the first key a counts as none, and the label of the second a is not used
    // either. The second view Zeta is left out.
    const std::string settings = R"(<Settings>
  <StartView>Zeta</StartView>
  <KeyList>
    <Key name="a"><Type>String</Type><Content>a</Content><Label></Label></Key>
    <Key name="b"><Type>String</Type><Content>b</Content><Label>Bee</Label></Key>
    <Key name="a"><Type>String</Type><Content>x</Content><Label>second a</Label></Key>
    <Key name="toAlpha"><Type>SwitchView</Type><View>Alpha</View><ViewIndex>2</ViewIndex></Key>
    <Key name="toZeta"><Type>SwitchView</Type><View>Zeta</View><ViewIndex>2</ViewIndex></Key>
    <Key name="noIndex"><Type>SwitchView</Type><View>Zeta</View></Key>
  </KeyList>
  <ViewList>
    <View name="Zeta">
      <KeySetting><Key index="70000">a</Key><Key index="5">b</Key><Key index="0">toAlpha</Key><Key index="5">a</Key></KeySetting>
      <DirPad><Type>Hexagon</Type></DirPad>
      <DirPad><Type>Square</Type><SignalType>Analog</SignalType><Origin>10,20</Origin>
        <Width1>2147483647</Width1><Width2>5</Width2><Width3>-3</Width3><Height1>1</Height1><Height2>2</Height2><Height3>3</Height3>
        <KeySetting><DirU>a</DirU><DirR>b</DirR></KeySetting></DirPad>
      <DirPad><Type>FourWayCircle</Type><SignalType>Digital</SignalType><Origin>5,6</Origin><InRadius>3</InRadius><OutRadius>40</OutRadius><KeySetting/></DirPad>
      <TwoWayPad><Type>Vertical</Type><SignalType>Analog</SignalType><Origin>1,2</Origin><Width>3</Width><Height>4</Height><MidOffset>5</MidOffset><MidLength>6</MidLength><KeySetting><DirD>b</DirD></KeySetting></TwoWayPad>
      <MousePad><Rotate>2</Rotate><Width>50</Width></MousePad>
    </View>
    <View name="Alpha"/>
    <View name="Zeta"/>
  </ViewList>
</Settings>)";
    // Buttons come in the order of their codes, so 0 stands before 5 although the file has it
    // later. The hexagon was DirPad 0, so the square is element 1 and the circle element 2. The
    // mouse pad shows what stands in for values not written: origin 0,0 and height 10000; its
    // Rotate of 2 reads as true.
    const json expected = {
        {"type", "layout"},
        {"startView", "Zeta"},
        {"viewNumbers", {{"2", "Alpha"}}},
        {"labels", {{"b", "Bee"}}},
        {"keys", {"a", "b", "toAlpha", "toZeta", "noIndex"}},
        {"views",
         {{{"name", "Zeta"},
           {"buttons",
            {{{"code", 0}, {"key", "toAlpha"}, {"switch", true}}, {{"code", 5}, {"key", "b"}, {"switch", false}}}},
           {"dirPads",
            {{{"element", 1},
              {"shape", "Square"},
              {"signal", "Analog"},
              {"x", 10},
              {"y", 20},
              {"widths", {2147483647, 5, -3}},
              {"heights", {1, 2, 3}},
              {"keys", {{"up", "a"}, {"right", "b"}}}},
             {{"element", 2},
              {"shape", "FourWayCircle"},
              {"signal", "Digital"},
              {"x", 5},
              {"y", 6},
              {"inRadius", 3},
              {"outRadius", 40},
              {"keys", json::object()}}}},
           {"twoWayPads",
            {{{"element", 0},
              {"axis", "Vertical"},
              {"signal", "Analog"},
              {"x", 1},
              {"y", 2},
              {"width", 3},
              {"height", 4},
              {"midOffset", 5},
              {"midLength", 6},
              {"keys", {{"down", "b"}}}}}},
           {"mousePad", {{"x", 0}, {"y", 0}, {"width", 50}, {"height", 10000}, {"rotate", true}}},
           {"acc", json::array()}},
          {{"name", "Alpha"},
           {"buttons", json::array()},
           {"dirPads", json::array()},
           {"twoWayPads", json::array()},
           {"mousePad", nullptr},
           {"acc", json::array()}}}}};
    std::string error;
    const std::string layout = layoutOf(settings, error);
    EXPECT_EQ(error, "");
    // Parsed values are compared and not the text, so spacing and the order of an object's members
    // do not matter, while the order inside arrays does.
    EXPECT_EQ(json::parse(layout), expected) << layout;
}

// The root element is never closed. The layout is then empty text, and the error quotes the path
// of the file.
TEST_F(PageLayoutTest, AFileThatIsNotXmlHasNoLayout) {
    std::string error;
    EXPECT_EQ(layoutOf("<Settings>", error), "");
    EXPECT_EQ(error, "cannot read '" + file_ + "' as XML");
}

}  // namespace
