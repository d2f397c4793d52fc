#include <cstdio>
#include <filesystem>
#include <fstream>
#ifdef _WIN32
#include <share.h>
#endif

#include "xml/xml_wrapper.h"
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
    CXmlNodeWrapper root = loadRoot("<r a=\"\" b=\"x\" c=\" \"/>");
    EXPECT_EQ(root.attribute(u"a"), u"");
    EXPECT_EQ(root.attribute(u"missing"), u"");
    EXPECT_EQ(root.attribute(u"b"), u"x");
    EXPECT_EQ(root.attribute(u"c"), u"");
}

TEST_F(XmlWrapperTest, AttributesAreTrimmedAndKeepInnerSpace) {
    CXmlNodeWrapper root = loadRoot("<r a=\" x  y \" b=\"&#32;1&#9;\"/>");
    EXPECT_EQ(root.attribute(u"a"), u"x  y");
    EXPECT_EQ(root.attribute(u"b"), u"1");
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

// The text of an element as the DOM's text property gives it with the
// default white space handling; every row is one <t> of the same document.
TEST_F(XmlWrapperTest, TextReadsAsTheDomGivesIt) {
    const struct {
        const char* element;
        const char16_t* text;
    } rows[] = {
        {"<t>ab<i>cd</i>ef</t>", u"abcdef"},
        {"<t> V1 </t>", u"V1"},
        {"<t>\n  V1\n</t>", u"V1"},
        {"<t>&#32;a&#10;</t>", u"a"},
        {"<t>  </t>", u""},
        {"<t>x \t y</t>", u"x \t y"},
        // White space between elements joins two texts with one space.
        {"<t>a<b/> <c/>b</t>", u"a b"},
        {"<t>a<b/> <c/>\n<d/>b</t>", u"a b"},
        {"<t><b>x</b>\n<b>y</b>\n</t>", u"x y"},
        {"<t>a <b/> b</t>", u"a  b"},
        {"<t>a<b> </b>b</t>", u"a b"},
        {"<t>a<b>x<c/> </b>y</t>", u"ax y"},
        {"<t>a<!-- c --> <!-- d -->b</t>", u"a b"},
        // Only the element's own ends are trimmed.
        {"<t><b> a </b><c> b </c></t>", u"a  b"},
        // CDATA is kept whole, trimming stops at it.
        {"<t> <![CDATA[ c ]]> </t>", u" c "},
        {"<t><![CDATA[]]> a </t>", u" a"},
        // Comments add nothing.
        {"<t>a<!-- c -->b</t>", u"ab"},
        {"<t> <!-- c --> a</t>", u"a"},
        // xml:space="preserve" keeps everything inside it.
        {"<t xml:space=\"preserve\"> a <b> </b></t>", u" a  "},
        // Internal entities expand in place.
        {"<t>&v;</t>", u"V1"},
        {"<t>a&v;b</t>", u"a V1 b"},
    };
    std::string xml = "<!DOCTYPE r [<!ENTITY v \" V1 \">]>\n<r>";
    for (const auto& r : rows) xml += r.element;
    CXmlNodeListWrapper list = loadRoot(xml + "</r>").children(u"t");
    ASSERT_EQ(list.count(), static_cast<int32_t>(std::size(rows)));
    for (int32_t i = 0; i < list.count(); ++i) EXPECT_EQ(list.item(i).text(), rows[i].text) << rows[i].element;
}

// An element with many children answers as one with few: in document order,
// by exact name, only its own children, texts and comments between them
// passed over.
TEST_F(XmlWrapperTest, ManyChildrenAnswerAsFewDo) {
    std::string xml = "<r>";
    for (int i = 0; i < 40; ++i)
        xml += (i % 3 == 0 ? "<K n=\"" : i % 3 == 1 ? "<k n=\"" : "<x><K n=\"inner\"/></x> text <!-- c --><K n=\"") +
               std::to_string(i) + "\"/>\n";
    CXmlNodeWrapper root = loadRoot(xml + "</r>");
    CXmlNodeListWrapper upper = root.children(u"K");
    ASSERT_EQ(upper.count(), 27);
    for (int32_t i = 0; i < upper.count(); ++i) {
        const int n = i % 2 == 0 ? (i / 2) * 3 : (i / 2) * 3 + 2;
        EXPECT_EQ(upper.item(i).attribute(u"n"), text::fromUtf8(std::to_string(n))) << i;
    }
    EXPECT_EQ(root.children(u"k").count(), 13);
    EXPECT_EQ(root.children(u"x").count(), 13);
    EXPECT_EQ(root.child(u"k").attribute(u"n"), u"1");
    EXPECT_EQ(root.child(u"K").attribute(u"n"), u"0");
    EXPECT_TRUE(root.child(u"missing").isNull());
    EXPECT_EQ(root.children(u"missing").count(), 0);
}

// One walk over the children answers what child answers for each name.
TEST_F(XmlWrapperTest, FirstChildrenAnswerAsChildDoes) {
    CXmlNodeWrapper root =
        loadRoot("<r><a n=\"1\"/>x<b n=\"2\"/><a n=\"3\"/><p:c xmlns:p=\"u\" n=\"4\"/><B n=\"5\"/><g><c/></g></r>");
    const std::u16string_view names[] = {u"a", u"b", u"c", u"p:c", u"B", u"missing"};
    CXmlNodeWrapper found[std::size(names)];
    root.firstChildren(names, found);
    for (size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(found[i].isNull(), root.child(names[i]).isNull()) << i;
        EXPECT_EQ(found[i].attribute(u"n"), root.child(names[i]).attribute(u"n")) << i;
    }
    EXPECT_EQ(found[0].attribute(u"n"), u"1");
    EXPECT_EQ(found[1].attribute(u"n"), u"2");
    EXPECT_EQ(found[4].attribute(u"n"), u"5");
    EXPECT_TRUE(found[5].isNull());
    CXmlNodeWrapper none[std::size(names)];
    CXmlNodeWrapper().firstChildren(names, none);
    for (const CXmlNodeWrapper& n : none) EXPECT_TRUE(n.isNull());
}

// Reading into one kept string answers as text and attribute do, whatever was
// read into it before, and elements of different parents may take turns.
TEST_F(XmlWrapperTest, TextsIntoAKeptStringAnswerTheSame) {
    CXmlNodeWrapper root = loadRoot(
        "<r><a xml:space=\"preserve\"><x> 1 </x><x> 2 </x></a><b><x n=\" a long value \"> 3 </x><x/></b></r>");
    CXmlNodeListWrapper a = root.child(u"a").children(u"x");
    CXmlNodeListWrapper b = root.child(u"b").children(u"x");
    const struct {
        CXmlNodeWrapper element;
        const char16_t* text;
        const char16_t* n;
    } rows[] = {
        {a.item(0), u" 1 ", u""}, {b.item(0), u"3", u"a long value"}, {a.item(1), u" 2 ", u""},
        {b.item(1), u"", u""},    {a.item(0), u" 1 ", u""},           {CXmlNodeWrapper(), u"", u""},
    };
    WString text = u"left over from before", n = u"left over";
    for (const auto& r : rows) {
        r.element.textInto(text);
        EXPECT_EQ(text, r.text);
        EXPECT_EQ(r.element.text(), r.text);
        r.element.attributeInto(u"n", n);
        EXPECT_EQ(n, r.n);
        EXPECT_EQ(r.element.attribute(u"n"), r.n);
    }
}

// External entities read nothing, from the disk or the network.
TEST_F(XmlWrapperTest, ExternalEntitiesAreNotRead) {
    writeFile("secret.txt", "SECRET");
    writeFile("secret.dtd", "<!ENTITY d \"DTD\">");
    CXmlNodeWrapper root = loadRoot(
        "<!DOCTYPE r [<!ENTITY e SYSTEM \"secret.txt\"><!ENTITY n SYSTEM \"http://127.0.0.1:9/n\">"
        "<!ENTITY % p SYSTEM \"secret.dtd\"> %p;]>\n<r><t>a&e;&n;b</t></r>");
    EXPECT_EQ(root.child(u"t").text(), u"ab");
}

TEST_F(XmlWrapperTest, NullNodesAnswerEmpty) {
    CXmlNodeWrapper none;
    EXPECT_TRUE(none.isNull());
    EXPECT_TRUE(none.child(u"x").isNull());
    EXPECT_EQ(none.children(u"x").count(), 0);
    EXPECT_EQ(none.text(), u"");
}

TEST_F(XmlWrapperTest, MalformedOrMissingFilesFailWithoutAMessageBox) {
    const char* const notWellFormed[] = {
        "<r><unclosed></r>", "<r/><r/>", "<r a=\"1\" a=\"2\"/>", "<r>&foo;</r>", "", " <?xml version=\"1.0\"?><r/>",
    };
    for (const char* content : notWellFormed) {
        std::string path = writeFile("bad.xml", content);
        CXmlDocumentWrapper bad;
        EXPECT_FALSE(bad.load(text::fromUtf8(path))) << content;
        EXPECT_TRUE(bad.root().isNull());
    }
    CXmlDocumentWrapper missing;
    EXPECT_FALSE(missing.load(text::fromUtf8(writeFile("x.xml", "<r/>") + ".missing")));
    EXPECT_TRUE(trace().empty()) << joinLines(trace());
}

TEST_F(XmlWrapperTest, WhatIsNotAReadableFileFails) {
    std::string dir = writeFile("x.xml", "<r/>") + ".d";
    std::filesystem::create_directory(dir);
    CXmlDocumentWrapper doc;
    EXPECT_FALSE(doc.load(text::fromUtf8(dir)));
    EXPECT_TRUE(doc.root().isNull());
#ifdef _WIN32
    for (const char16_t* device : {u"NUL", u"CON", u"\\\\.\\NUL"}) {
        EXPECT_FALSE(doc.load(device)) << text::toUtf8(device);
    }
    // A file that another handle holds without sharing it.
    std::string locked = writeFile("locked.xml", "<r/>");
    FILE* holder = _wfsopen(reinterpret_cast<const wchar_t*>(text::fromUtf8(locked).c_str()), L"rb", _SH_DENYRW);
    ASSERT_NE(holder, nullptr);
    EXPECT_FALSE(doc.load(text::fromUtf8(locked)));
    std::fclose(holder);
    EXPECT_TRUE(doc.load(text::fromUtf8(locked)));
#else
    EXPECT_FALSE(doc.load(u"/dev/null"));
    EXPECT_FALSE(doc.load(u"/dev/zero"));
    // A file whose reading fails, whoever reads it.
    EXPECT_FALSE(doc.load(u"/proc/self/mem"));
    std::string locked = writeFile("locked.xml", "<r/>");
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    if (!std::ifstream(locked).good()) {
        EXPECT_FALSE(doc.load(text::fromUtf8(locked)));
    }
#endif
}

// What a checking load sees of an element: its name, its place, its line
// (0 where the reader cannot tell, as MSXML's DOM cannot), all it holds.
TEST_F(XmlWrapperTest, ElementsTellTheirNameLineParentAndContents) {
    CXmlNodeWrapper root = loadRoot("<r xmlns:p=\"urn:x\">\n<A one=\"1\" p:two=\"2\"/>\n<!-- c -->text<B/>\n<A/></r>");
    EXPECT_EQ(root.name(), u"r");
    EXPECT_TRUE(root.parent().isNull());
    EXPECT_TRUE(root.attributeNames().empty());
    CXmlNodeListWrapper all = root.elements();
    ASSERT_EQ(all.count(), 3);
    EXPECT_EQ(all.item(0).name(), u"A");
    EXPECT_EQ(all.item(1).name(), u"B");
    EXPECT_EQ(all.item(2).name(), u"A");
    // MSXML hands out a new interface for a node at each call: the parent is
    // told by what it is, not by its handle.
    EXPECT_EQ(all.item(1).parent().name(), u"r");
    EXPECT_TRUE(all.item(1).parent().parent().isNull());
    EXPECT_EQ(all.item(0).attributeNames(), (std::vector<WString>{u"one", u"p:two"}));
#ifdef _WIN32
    EXPECT_EQ(all.item(1).line(), 0);
#else
    EXPECT_EQ(root.line(), 1);
    EXPECT_EQ(all.item(0).line(), 2);
    EXPECT_EQ(all.item(1).line(), 3);
    EXPECT_EQ(all.item(2).line(), 4);
#endif
    EXPECT_EQ(CXmlNodeWrapper().line(), 0);
    EXPECT_EQ(CXmlNodeWrapper().elements().count(), 0);
}

// A million nested elements: refused by the parser or read, never a crash.
TEST_F(XmlWrapperTest, DeepNestingDoesNotCrash) {
    const size_t depth = 1000000;
    std::string xml = "<r><t>";
    for (size_t i = 0; i < depth; ++i) xml += "<a>";
    xml += "x";
    for (size_t i = 0; i < depth; ++i) xml += "</a>";
    std::string path = writeFile("deep.xml", xml + "</t></r>");
    CXmlDocumentWrapper deep;
    if (deep.load(text::fromUtf8(path))) {
        EXPECT_EQ(deep.root().child(u"t").text(), u"x");
    }
}

}  // namespace

namespace {

std::string repeated(char c, size_t n) { return std::string(n, c); }

std::string nested(size_t depth) {
    std::string open, close;
    for (size_t i = 0; i < depth; ++i) {
        open += "<e>";
        close += "</e>";
    }
    return open + close;
}

}  // namespace

// Both readers hold a file to the same limits, and say which one it broke.
TEST_F(XmlWrapperTest, FilesOverTheReadersLimitsFailAndSayWhy) {
    const size_t most = platform::kXmlMaxTextBytes;
    const std::string text = "a text longer than 10000000 bytes";
    const std::string depth = "elements nested more than 256 deep";
    const std::string name = "a name longer than 50000 characters";
    // Limits that libxml2's parser applies itself, and so a DOM built on it
    // (Wine's), which refuses the file then without saying why.
    const bool parserLimit = true;
    const struct {
        const char* what;
        std::string xml;
        std::string brokenLimit;  // empty: the file loads
        bool parserLimit = false;
    } rows[] = {
        {"element text at the limit", "<r>" + repeated('x', most) + "</r>", ""},
        {"element text over it", "<r>" + repeated('x', most + 1) + "</r>", text},
#ifndef _WIN32
        // Wine's DOM drops what is past the limit and loads; MSXML keeps the
        // text whole and the reader refuses it.
        {"element text over it, in pieces", "<r>" + repeated('x', most / 2) + "&amp;" + repeated('x', most / 2) + "</r>",
         text},
#endif
        {"CDATA section over it", "<r><![CDATA[" + repeated('x', most + 1) + "]]></r>", text, parserLimit},
        {"attribute value over it", "<r a=\"" + repeated('x', most + 1) + "\"/>", text, parserLimit},
        {"comment over it", "<r><!--" + repeated('x', most + 1) + "--></r>", text, parserLimit},
        {"elements at the deepest", nested(platform::kXmlMaxDepth), ""},
        {"elements one deeper", nested(platform::kXmlMaxDepth + 1), depth},
        {"name over it", "<" + repeated('n', platform::kXmlMaxNameLength + 1) + "/>", name, parserLimit},
        {"not well-formed", "<r>", ""},
    };
    for (const auto& r : rows) {
        std::string path = writeFile("limit.xml", r.xml);
        CXmlDocumentWrapper d;
        const bool loads = r.brokenLimit.empty() && std::string(r.what) != "not well-formed";
        EXPECT_EQ(d.load(text::fromUtf8(path)), loads) << r.what;
#ifdef _WIN32
        if (r.parserLimit && d.brokenLimit().empty()) continue;
#endif
        EXPECT_EQ(d.brokenLimit(), r.brokenLimit) << r.what;
    }
}
