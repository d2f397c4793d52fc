/*
 * Pins down how text from the settings is read as numbers, converted to and from UTF-8 and joined
 * into paths. The wtoi and integerForm tables share many inputs: wtoi gives 0 or a clamped value
 * for bad text, and integerForm tells such results from true numbers. Each table row is checked on
 * its own, and a failure prints the row's text.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "module/settings_path.h"
#include "platform/text.h"

// Leading blanks are skipped, a sign must touch its digits, and reading stops at the first other
// character, so "\t 12 3" gives 12.
TEST(Wtoi, ReadsLikeTheRuntime) {
    const struct {
        const char16_t* text;
        int32_t value;
    } rows[] = {
        {u"42", 42},
        {u"  -7x", -7},
        {u"+3", 3},
        {u"007", 7},
        {u"abc", 0},
        {u"", 0},
        {u"\t 12 3", 12},
        {u"- 5", 0},
        // Beyond 32 bits the value saturates instead of wrapping.
        {u"2147483647", INT32_MAX},
        {u"2147483648", INT32_MAX},
        {u"4294967297", INT32_MAX},
        {u"-2147483648", INT32_MIN},
        {u"-2147483649", INT32_MIN},
        {u"-99999999999999999999999", INT32_MIN},
    };
    for (const auto& r : rows) EXPECT_EQ(text::wtoi(r.text), r.value) << text::toUtf8(r.text);
}

// Blanks around a number are allowed. Text after the digits gives NotWhole: "0x41" stops at the x.
TEST(IntegerForm, SaysHowATextReadsAsANumber) {
    const struct {
        const char16_t* text;
        text::IntegerForm form;
    } rows[] = {
        {u"42", text::IntegerForm::Plain},
        {u" -7 ", text::IntegerForm::Plain},
        {u"+3", text::IntegerForm::Plain},
        // Leading zeros do not make a number long.
        {u"000000000000003", text::IntegerForm::Plain},
        {u"2147483647", text::IntegerForm::Plain},
        {u"-2147483648", text::IntegerForm::Plain},
        {u"2147483648", text::IntegerForm::OutOfRange},
        {u"-2147483649", text::IntegerForm::OutOfRange},
        {u"99999999999999999999999", text::IntegerForm::OutOfRange},
        {u"", text::IntegerForm::NoDigits},
        {u"  ", text::IntegerForm::NoDigits},
        {u"x1", text::IntegerForm::NoDigits},
        {u"- 5", text::IntegerForm::NoDigits},
        {u"0x41", text::IntegerForm::NotWhole},
        {u"12 3", text::IntegerForm::NotWhole},
    };
    for (const auto& r : rows) EXPECT_EQ(text::integerForm(r.text), r.form) << text::toUtf8(r.text);
}

TEST(Wtof, ReadsDecimalFormsOnly) {
    EXPECT_DOUBLE_EQ(text::wtof(u" 1.5e1z"), 15.0);
    // Only the leading 0 counts; a hex reading would give 16.
    EXPECT_DOUBLE_EQ(text::wtof(u"0x10"), 0.0);
    EXPECT_DOUBLE_EQ(text::wtof(u"inf"), 0.0);
}

// A host that sets a locale with a decimal comma does not change how the
// settings' numbers read.
TEST(Wtof, IgnoresTheProcessLocale) {
    // Copied, because later setlocale calls may overwrite the returned string.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    bool comma = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "German_Germany.1252"}) {
        if (std::setlocale(LC_ALL, name) && std::string(std::localeconv()->decimal_point) == ",") {
            comma = true;
            break;
        }
    }
    // Read before the locale is restored, but checked afterwards, since GTEST_SKIP returns from
    // the test.
    const double value = text::wtof(u"1.5");
    std::setlocale(LC_ALL, previous.c_str());
    if (!comma) GTEST_SKIP() << "no locale with a decimal comma here";
    EXPECT_DOUBLE_EQ(value, 1.5);
}

TEST(Utf8, RoundTripsOutsideTheBasicPlane) {
    // One character each of 1, 2, 3 and 4 UTF-8 bytes; the last is a surrogate pair in UTF-16.
    std::u16string s = u"a\u00e9\u20ac\U0001F600";
    EXPECT_EQ(text::fromUtf8(text::toUtf8(s)), s);
}

TEST(SettingsPath, JoinsWithAForwardSlashAndNothingElse) {
    EXPECT_EQ(settingsPath(u"D:\\data", u"a.xml"), u"D:\\data/a.xml");
    EXPECT_EQ(settingsPath(u"", u"a.xml"), u"./a.xml");
    // A trailing backslash stays, so both separators appear.
    EXPECT_EQ(settingsPath(u"D:\\data\\", u"a.xml"), u"D:\\data\\/a.xml");
}
