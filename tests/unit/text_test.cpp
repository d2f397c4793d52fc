#include <gtest/gtest.h>

#include "module/settings_path.h"
#include "platform/text.h"

TEST(Wtoi, ReadsLikeTheRuntime) {
    const struct {
        const char16_t* text;
        int32_t value;
    } rows[] = {
        {u"42", 42}, {u"  -7x", -7}, {u"+3", 3}, {u"007", 7}, {u"abc", 0}, {u"", 0}, {u"\t 12 3", 12}, {u"- 5", 0},
    };
    for (const auto& r : rows) EXPECT_EQ(text::wtoi(r.text), r.value) << text::toUtf8(r.text);
}

TEST(Wtof, ReadsDecimalFormsOnly) {
    EXPECT_DOUBLE_EQ(text::wtof(u" 1.5e1z"), 15.0);
    EXPECT_DOUBLE_EQ(text::wtof(u"0x10"), 0.0);
    EXPECT_DOUBLE_EQ(text::wtof(u"inf"), 0.0);
}

TEST(Utf8, RoundTripsOutsideTheBasicPlane) {
    std::u16string s = u"a\u00e9\u20ac\U0001F600";
    EXPECT_EQ(text::fromUtf8(text::toUtf8(s)), s);
}

TEST(SettingsPath, JoinsWithAForwardSlashAndNothingElse) {
    EXPECT_EQ(settingsPath(u"D:\\data", u"a.xml"), u"D:\\data/a.xml");
    EXPECT_EQ(settingsPath(u"", u"a.xml"), u"./a.xml");
    EXPECT_EQ(settingsPath(u"D:\\data\\", u"a.xml"), u"D:\\data\\/a.xml");
}
