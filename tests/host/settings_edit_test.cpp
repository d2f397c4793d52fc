// The editor's changes to a settings file: each edit changes the bytes of the
// element it names and nothing else.
#include <gtest/gtest.h>

#include "tools/inputmap-host/settings_edit.h"

namespace {

// Runs lists of edits through applySettingsEdits on this one text and compares the whole result
// with the same text after a replacement made by hand, so a stray change anywhere fails. The
// helpers pad, button and key build the edits, and with builds the expected text. The last test
// covers the step before, where parseSettingsEdits turns the editor's JSON into such edits. The
// cases quote pieces of this text with their indentation, so a change here has to be carried into
// them.
const char kFile[] = R"(<?xml version="1.0" encoding="utf-8"?>
<!-- A comment the editor keeps. -->
<Settings>
  <StartView>main</StartView>
  <KeyList>
    <Key name="jump"><Type>String</Type><Content>j</Content></Key>
    <Key name="fire"><Type>String</Type><Content>f</Content><Label>Fire!</Label></Key>
  </KeyList>
  <ViewList>
    <View name="main">
      <KeySetting>
        <Key index="1">jump</Key>
        <Key index="2">fire</Key>
      </KeySetting>
      <DirPad><Type>Circle</Type><Origin>100,100</Origin><InRadius>10</InRadius><OutRadius>80</OutRadius></DirPad>
      <DirPad>
        <Type>Square</Type>
        <Origin>10,300</Origin>
      </DirPad>
    </View>
    <View name="empty"/>
  </ViewList>
</Settings>
)";

// The index counts the view's DirPads from 0: 0 is the circle, written on one line, and 1 the
// square, written over several.
SettingsEdit pad(int index, const char* child, const char* value) {
    SettingsEdit e;
    e.op = SettingsEdit::Op::SetPadValue;
    e.view = "main";
    e.padKind = "DirPad";
    e.padIndex = index;
    e.child = child;
    e.value = value;
    return e;
}
// The key stays empty for RemoveButton, which needs only the view and the code.
SettingsEdit button(SettingsEdit::Op op, const char* view, int code, const char* key = "") {
    SettingsEdit e;
    e.op = op;
    e.view = view;
    e.code = code;
    e.key = key;
    return e;
}
// The value is the key's content for AddKey and the label's text for SetLabel. Only the AddKey
// cases give a type.
SettingsEdit key(SettingsEdit::Op op, const char* name, const char* value, const char* type = "") {
    SettingsEdit e;
    e.op = op;
    e.key = name;
    e.value = value;
    e.keyType = type;
    return e;
}

// A text with one piece replaced.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
    // Only the first match is replaced, so the piece must be long enough to be found first at the
    // place that is meant.
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // The failed expectation above does not stop the test, and replace would throw on npos, so the
    // text goes back unchanged.
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
}
std::string with(const std::string& from, const std::string& to) { return replaced(kFile, from, to); }

// The name is shown when the case fails; expected is the whole file after all of the edits.
struct Case {
    const char* name;
    std::vector<SettingsEdit> edits;
    std::string expected;
};

// Each case starts again from kFile, so none depends on the one before it.
TEST(SettingsEdit, ChangesOnlyTheEditedElements) {
    using Op = SettingsEdit::Op;
    // An added element follows the layout of its neighbours: Width1 gets a line with the eight
    // spaces of Origin, while a label joins a key written on one line without a break. An empty
    // label removes the element. In the last case the order counts, because button 1 can take the
    // key duck only once the edit before it has added that key.
    const Case cases[] = {
        {"move a pad", {pad(0, "Origin", "120,90")}, with("<Origin>100,100</Origin>", "<Origin>120,90</Origin>")},
        {"resize a pad", {pad(0, "OutRadius", "95")}, with("<OutRadius>80</OutRadius>", "<OutRadius>95</OutRadius>")},
        {"a value the pad lacks is added beside its siblings",
         {pad(1, "Width1", "40")},
         with("<Origin>10,300</Origin>\n", "<Origin>10,300</Origin>\n        <Width1>40</Width1>\n")},
        {"another key for a button", {button(Op::SetButton, "main", 2, "jump")},
         with("<Key index=\"2\">fire</Key>", "<Key index=\"2\">jump</Key>")},
        {"a new button", {button(Op::SetButton, "main", 7, "fire")},
         with("<Key index=\"2\">fire</Key>\n", "<Key index=\"2\">fire</Key>\n        <Key index=\"7\">fire</Key>\n")},
        {"a button in a view written empty", {button(Op::SetButton, "empty", 3, "jump")},
         with("<View name=\"empty\"/>", "<View name=\"empty\"><KeySetting><Key index=\"3\">jump</Key></KeySetting></View>")},
        {"a button removed with its line", {button(Op::RemoveButton, "main", 1)},
         with("        <Key index=\"1\">jump</Key>\n", "")},
        {"a new key, its text escaped",
         {key(Op::AddKey, "say", "a<b & {ENTER}", "String")},
         with("<Label>Fire!</Label></Key>\n",
              "<Label>Fire!</Label></Key>\n    <Key name=\"say\"><Type>String</Type><Content>a&lt;b &amp; "
              "{ENTER}</Content></Key>\n")},
        {"a label set", {key(Op::SetLabel, "jump", "Jump")},
         with("<Content>j</Content></Key>", "<Content>j</Content><Label>Jump</Label></Key>")},
        {"a label changed", {key(Op::SetLabel, "fire", "Shoot")}, with("Fire!", "Shoot")},
        {"a label removed", {key(Op::SetLabel, "fire", "")}, with("<Label>Fire!</Label>", "")},
        {"edits in a row see each other",
         {key(Op::AddKey, "duck", "{DAR}", "Button"), button(Op::SetButton, "main", 1, "duck")},
         replaced(with("<Key index=\"1\">jump</Key>", "<Key index=\"1\">duck</Key>"),
                  "<Label>Fire!</Label></Key>\n",
                  "<Label>Fire!</Label></Key>\n    <Key name=\"duck\"><Type>Button</Type><Content>{DAR}</Content></Key>\n")},
    };
    for (const Case& c : cases) {
        std::string edited, error;
        // A refused case ends the test here, while a wrong text below lets the other cases still
        // run.
        ASSERT_TRUE(applySettingsEdits(kFile, c.edits, edited, error)) << c.name << ": " << error;
        EXPECT_EQ(edited, c.expected) << c.name;
    }
}

TEST(SettingsEdit, RefusesWhatTheFileDoesNotHave) {
    using Op = SettingsEdit::Op;
    // Messages count edits from 1 but pads from 0, so DirPad 5 is missing from a view that has
    // only 0 and 1.
    const std::pair<SettingsEdit, const char*> cases[] = {
        {pad(5, "Origin", "1,1"), "edit 1: view 'main' has no DirPad 5"},
        {pad(0, "Origin/><x", "1,1"), "edit 1: no pad value 'Origin/><x'"},
        // Only a value the pad's loader reads: its keys are not a value, a misspelt name is read by nothing.
        {pad(0, "KeySetting", "x"), "edit 1: no pad value 'KeySetting'"},
        {pad(0, "Orign", "1,1"), "edit 1: no pad value 'Orign'"},
        {button(Op::SetButton, "nowhere", 1, "jump"), "edit 1: no View named 'nowhere'"},
        {button(Op::SetButton, "main", 1, "nokey"), "edit 1: no Key named 'nokey'"},
        {button(Op::RemoveButton, "main", 9), "edit 1: view 'main' has no button 9"},
        {key(Op::AddKey, "jump", "x", "String"), "edit 1: a Key named 'jump' is there already"},
        {key(Op::AddKey, "j2", "x", "VJ"), "edit 1: the editor makes String and Button keys, not 'VJ'"},
    };
    for (const auto& c : cases) {
        // The output starts with a known text to show that a refused edit leaves it as it was.
        std::string edited = "untouched", error;
        EXPECT_FALSE(applySettingsEdits(kFile, {c.first}, edited, error)) << c.second;
        EXPECT_EQ(error, c.second);
        EXPECT_EQ(edited, "untouched");
    }
    std::string edited, error;
    // Neither element is closed, so the text itself is refused, whatever the edit asks for.
    EXPECT_FALSE(applySettingsEdits("<Settings><ViewList>", {pad(0, "Origin", "1,1")}, edited, error));
    EXPECT_NE(error.find("not well-formed"), std::string::npos) << error;
}

TEST(SettingsEdit, ReadsTheEditorsMessage) {
    std::vector<SettingsEdit> edits;
    std::string error;
    // The assertions here and on the size stop the test before edits[0] and edits[1] could be read
    // from a shorter list.
    ASSERT_TRUE(parseSettingsEdits(
        R"({"edits": [{"op": "setPadValue", "view": "main", "padKind": "DirPad", "padIndex": 1, "child": "Origin",
                       "value": "5,6"}, {"op": "removeButton", "view": "main", "code": 2}]})",
        edits, error))
        << error;
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0].padIndex, 1);
    EXPECT_EQ(edits[0].value, "5,6");
    EXPECT_EQ(edits[1].op, SettingsEdit::Op::RemoveButton);
    EXPECT_EQ(edits[1].code, 2);
    // One message for each way to be wrong: no object at the top, an operation that does not
    // exist, and a number where the key's name should be text.
    for (const char* bad : {"[]", "{\"edits\": [{\"op\": \"format disk\"}]}", "{\"edits\": [{\"op\": \"setLabel\", \"key\": 3}]}"})
        EXPECT_FALSE(parseSettingsEdits(bad, edits, error)) << bad;
}

}  // namespace
