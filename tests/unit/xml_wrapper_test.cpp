#include "config/xml/xml_wrapper.h"
#include "recording_fixture.h"

namespace {

class XmlWrapperTest : public RecordingTest {
protected:
    CXmlNodeWrapper loadRoot(const std::string& xml) {
        std::string path = writeFile("doc.xml", xml);
        EXPECT_TRUE(doc.load(text::fromUtf8(path)));
        return doc.root();
    }
    CXmlDocumentWrapper doc;
};

TEST_F(XmlWrapperTest, MissingAndEmptyAttributesAreBothEmpty) {
    CXmlNodeWrapper root = loadRoot("<r a=\"\" b=\"x\"/>");
    EXPECT_EQ(root.attribute(u"a"), u"");
    EXPECT_EQ(root.attribute(u"missing"), u"");
    EXPECT_EQ(root.attribute(u"b"), u"x");
}

TEST_F(XmlWrapperTest, ChildSearchesOnlyDirectChildren) {
    CXmlNodeWrapper root = loadRoot("<r><ViewList><Group><View name=\"v\"/></Group></ViewList></r>");
    CXmlNodeWrapper list = root.child(u"ViewList");
    ASSERT_FALSE(list.isNull());
    EXPECT_TRUE(list.child(u"View").isNull());
    EXPECT_EQ(list.children(u"View").count(), 0);
}

TEST_F(XmlWrapperTest, ChildrenKeepDocumentOrderAndNamesAreCaseSensitive) {
    CXmlNodeWrapper root = loadRoot("<r><K n=\"1\"/><k n=\"x\"/><K n=\"2\"/></r>");
    CXmlNodeListWrapper list = root.children(u"K");
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(0).attribute(u"n"), u"1");
    EXPECT_EQ(list.item(1).attribute(u"n"), u"2");
    EXPECT_TRUE(list.item(2).isNull());
}

TEST_F(XmlWrapperTest, TextJoinsNestedElements) {
    CXmlNodeWrapper root = loadRoot("<r><t>ab<i>cd</i>ef</t></r>");
    EXPECT_EQ(root.child(u"t").text(), u"abcdef");
}

TEST_F(XmlWrapperTest, NullNodesAnswerEmpty) {
    CXmlNodeWrapper none;
    EXPECT_TRUE(none.isNull());
    EXPECT_TRUE(none.child(u"x").isNull());
    EXPECT_EQ(none.children(u"x").count(), 0);
    EXPECT_EQ(none.text(), u"");
}

TEST_F(XmlWrapperTest, MalformedOrMissingFilesFailWithoutAMessageBox) {
    std::string path = writeFile("bad.xml", "<r><unclosed></r>");
    CXmlDocumentWrapper bad;
    EXPECT_FALSE(bad.load(text::fromUtf8(path)));
    EXPECT_FALSE(bad.load(text::fromUtf8(path + ".missing")));
    EXPECT_TRUE(bad.root().isNull());
    EXPECT_TRUE(trace().empty()) << joinLines(trace());
}

}  // namespace
