// The layout from XKB keymaps by name: a US keymap answers as the US table,
// and German and French keymaps type every character their keys reach
// plainly or with Shift, each from a key that sends what it types.
#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/us_layout.h"
#include "platform/xkb/xkb_layout.h"

namespace {

using platform::XkbLayout;

std::unique_ptr<XkbLayout> layout(const std::string& name) {
    std::string error;
    auto l = XkbLayout::fromNames(platform::xkbNamesOf(name), &error);
    EXPECT_TRUE(l) << error;
    return l;
}

TEST(XkbLayout, UsKeymapAnswersAsTheUsTable) {
    auto us = layout("us");
    ASSERT_TRUE(us);
    for (char16_t c = 1; c < 0x80; ++c) EXPECT_EQ(us->vkKeyScan(c), platform::usLayoutKeyScan(c)) << int(c);
    EXPECT_EQ(us->vkKeyScan(u'\u00e9'), platform::NO_KEY);
    // The 102nd key (< > on pc105) has a scan code the US table leaves out.
    for (uint32_t vk = 0; vk < 0x200; ++vk) {
        if (vk != 0xE2) {
            EXPECT_EQ(us->scanCodeOf(vk), platform::usLayoutScanCode(vk)) << vk;
        }
    }
    EXPECT_EQ(us->scanCodeOf(0xE2), 0x56u);
    // Kernel key codes: A is KEY_A (30), Enter KEY_ENTER (28), Left KEY_LEFT (105).
    EXPECT_EQ(us->keycodeOf(0x41) - XkbLayout::kEvdevOffset, 30u);
    EXPECT_EQ(us->keycodeOf(0x0D) - XkbLayout::kEvdevOffset, 28u);
    EXPECT_EQ(us->keycodeOf(0x25) - XkbLayout::kEvdevOffset, 105u);
}

// What each character of a layout's keys types through: its key code and
// Shift, and the kernel's key code of the key that virtual key presses.
struct Typed {
    char16_t c;
    uint16_t code;   // virtual key | 0x100 with Shift
    uint32_t evdev;  // the key pressed: linux/input-event-codes.h
};

template <size_t N>
void expectTyped(const XkbLayout& l, const Typed (&cases)[N]) {
    for (const Typed& t : cases) {
        SCOPED_TRACE(std::to_string(int(t.c)));
        EXPECT_EQ(l.vkKeyScan(t.c), t.code);
        EXPECT_EQ(l.keycodeOf(static_cast<uint8_t>(t.code)) - XkbLayout::kEvdevOffset, t.evdev);
        EXPECT_EQ(l.scanCodeOf(t.code & 0xFF), t.evdev);  // main-block keys: scan code = key code
    }
}

TEST(XkbLayout, GermanKeysTypeWhatTheySay) {
    auto de = layout("de");
    ASSERT_TRUE(de);
    // clang-format off
    const Typed german[] = {
        {u'z', 0x5A, 21},    // KEY_Y: the German Z
        {u'Y', 0x159, 44},   // KEY_Z
        {u'\u00fc', 0xDB, 26},  // ü on US [
        {u'\u00dc', 0x1DB, 26},
        {u'\u00f6', 0xBA, 39},  // ö on US ;
        {u'\u00e4', 0xDE, 40},  // ä on US '
        {u'\u00df', 0xBF, 12},  // ß on US -, whose 0xBD the German - has: the first free
        {u'?', 0x1BF, 12},
        {u'+', 0xBB, 27},    // + wherever it is
        {u'*', 0x1BB, 27},
        {u'-', 0xBD, 53},
        {u'<', 0xE2, 86},    // the 102nd key
        {u'>', 0x1E2, 86},
        {u'#', 0xDC, 43},
        {u'\'', 0x1DC, 43},
        {u'\u00b0', 0x1C0, 41},  // Shift of the dead ^
        {u'"', 0x132, 3},
        {u'=', 0x130, 11},
        {u',', 0xBC, 51},
        {u';', 0x1BC, 51},
        {u'.', 0xBE, 52},
        {u':', 0x1BE, 52},
    };
    // clang-format on
    expectTyped(*de, german);
    // AltGr and dead keys have no code.
    for (char16_t c : {u'@', u'{', u'[', u'\\', u'|', u'~', u'\u20ac', u'^', u'`', u'\u00b4'})
        EXPECT_EQ(de->vkKeyScan(c), platform::NO_KEY) << int(c);
    // The dead keys still have virtual keys of their own: ´ beside ß.
    EXPECT_EQ(de->keycodeOf(0xDD) - XkbLayout::kEvdevOffset, 13u);
}

TEST(XkbLayout, FrenchKeysTypeWhatTheySay) {
    auto fr = layout("fr");
    ASSERT_TRUE(fr);
    // clang-format off
    const Typed french[] = {
        {u'a', 0x41, 16},  // AZERTY
        {u'q', 0x51, 30},
        {u'm', 0x4D, 39},
        {u'1', 0x131, 2},  // digits with Shift
        {u'&', 0x31, 2},
        {u'\u00e9', 0x32, 3},
        {u'(', 0x35, 6},
        {u'-', 0x36, 7},
        {u'\u00e0', 0x30, 11},
        {u')', 0xBD, 12},  // on US -
        {u'=', 0xBB, 13},  // the + key
        {u'+', 0x1BB, 13},
        {u',', 0xBC, 50},
        {u'?', 0x1BC, 50},
        {u';', 0xBE, 51},  // . with Shift
        {u'.', 0x1BE, 51},
        {u':', 0xBA, 52},  // on US .: taken by the . above, so the first free
        {u'!', 0xBF, 53},
        {u'\u00f9', 0xDE, 40},
        {u'*', 0xDC, 43},
        {u'<', 0xE2, 86},
    };
    // clang-format on
    expectTyped(*fr, french);
    for (char16_t c : {u'@', u'#', u'{', u'^', u'\u00ea'}) EXPECT_EQ(fr->vkKeyScan(c), platform::NO_KEY) << int(c);
}

TEST(XkbLayout, NamesAndTheEnvironment) {
    const auto names = platform::xkbNamesOf("de(nodeadkeys)");
    EXPECT_EQ(names.layout, "de");
    EXPECT_EQ(names.variant, "nodeadkeys");
    EXPECT_EQ(platform::xkbNamesOf("fr").variant, "");
    // Without dead keys the German ^ is typed.
    auto plainDe = layout("de(nodeadkeys)");
    ASSERT_TRUE(plainDe);
    EXPECT_EQ(plainDe->vkKeyScan(u'^'), 0xC0);

    std::string error;
    EXPECT_FALSE(XkbLayout::fromNames(platform::xkbNamesOf("zz(none)"), &error));
    EXPECT_EQ(error, "the XKB data has no keyboard layout 'zz(none)'");

    setenv(platform::kXkbLayoutVariable, "fr", 1);
    auto configured = XkbLayout::configured(&error);
    unsetenv(platform::kXkbLayoutVariable);
    ASSERT_TRUE(configured);
    EXPECT_EQ(configured->vkKeyScan(u'a'), 0x41);
    EXPECT_EQ(configured->keycodeOf(0x41) - XkbLayout::kEvdevOffset, 16u);
}

}  // namespace
