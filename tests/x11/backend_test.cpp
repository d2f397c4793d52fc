// The X11 backend against a real X server (run.sh starts Xvfb): the keyboard
// state it answers is the server's, its layout answers agree with the US
// layout on a US keyboard map and follow the map's changes, window titles
// and searches, calls from many threads, and no display at all.
// GoogleTest first: Xlib's macros (None, Bool, ...) would break its headers.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/recording/recording_platform.h"
#include "platform/x11/x11_backend.h"
#include "tests/held_key_cases.h"

namespace {

using platform::X11Backend;

constexpr uint32_t UP = platform::KEYEVENTF_KEYUP_FLAG;

bool down(X11Backend& x, int vk) { return x.getKeyState(vk) < 0; }

TEST(X11Backend, KeyStateIsTheServers) {
    X11Backend x;
    // Its own case: F13, bound to a spare key code.
    for (const HeldKeyCase& c : heldKeyCases({0x7C, {0x7C}})) {
        SCOPED_TRACE(c.pressed);
        x.keybdEvent(c.pressed, 0, 0);
        uint8_t state[256];
        ASSERT_TRUE(x.getKeyboardState(state));
        for (int vk : c.downWith) {
            EXPECT_TRUE(down(x, vk)) << vk;
            EXPECT_EQ(state[vk] & 0x80, 0x80) << vk;
        }
        x.keybdEvent(c.pressed, 0, UP);
        for (int vk : c.downWith) EXPECT_FALSE(down(x, vk)) << vk;
    }
}

// A key symbol that another client puts on the map is sent from where it
// now is, not bound a second time.
TEST(X11Backend, KeyboardMapChangesAreFollowed) {
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    int low, high, perCode;
    XDisplayKeycodes(d, &low, &high);
    KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(low), high - low + 1, &perCode);
    int spare = 0;
    for (int code = low; code <= high && !spare; ++code) {
        bool empty = true;
        for (int i = 0; i < perCode; ++i) empty = empty && map[(code - low) * perCode + i] == NoSymbol;
        if (empty) spare = code;
    }
    XFree(map);
    ASSERT_NE(spare, 0);

    X11Backend x;
    EXPECT_FALSE(down(x, 0x41));  // the backend has read the map
    KeySym f21[2] = {XK_F21, XK_F21};
    XChangeKeyboardMapping(d, spare, 2, f21, 1);
    XSync(d, False);
    x.getKeyState(0x41);         // a round trip: the map's change has reached the backend
    x.keybdEvent(0x84, 0, 0);    // F21
    EXPECT_TRUE(down(x, 0x84));  // and a round trip: the press is done
    char keys[32];
    XQueryKeymap(d, keys);
    EXPECT_TRUE(keys[spare / 8] & (1 << (spare % 8)));
    x.keybdEvent(0x84, 0, UP);
    KeySym none = NoSymbol;
    XChangeKeyboardMapping(d, spare, 1, &none, 1);
    XCloseDisplay(d);
}

TEST(X11Backend, LockTogglesAreTheServers) {
    X11Backend x;
    for (uint8_t vk : {0x90, 0x14}) {  // Num Lock, Caps Lock
        SCOPED_TRACE(vk);
        const bool before = x.getKeyState(vk) & 1;
        x.keybdEvent(vk, 0, 0);
        x.keybdEvent(vk, 0, UP);
        EXPECT_NE(x.getKeyState(vk) & 1, before);
        // Setting the keyboard state turns the lock back, pressing nothing.
        uint8_t state[256];
        ASSERT_TRUE(x.getKeyboardState(state));
        state[vk] ^= 1;
        ASSERT_TRUE(x.setKeyboardState(state));
        EXPECT_EQ(x.getKeyState(vk) & 1, before);
        EXPECT_FALSE(down(x, vk));
    }
}

// On a US keyboard map every answer is the US layout's, so that a session
// sends what its trace shows.
TEST(X11Backend, LayoutAnswersAreTheUsLayoutsOnAUsMap) {
    X11Backend x;
    uint8_t state[256];
    ASSERT_TRUE(x.getKeyboardState(state));  // answered from the display, not without one
    for (char16_t c = 1; c < 0x80; ++c) EXPECT_EQ(x.vkKeyScan(c), platform::usLayoutKeyScan(c)) << int(c);
    EXPECT_EQ(x.vkKeyScan(u'\u00e9'), 0xFFFF);  // no key of the map types it
    // The 102nd key of the map (< > on pc105) has the scan code the US table
    // leaves out, as on Windows.
    for (uint32_t vk = 0; vk < 0x200; ++vk) {
        if (vk != 0xE2) {
            EXPECT_EQ(x.mapVirtualKey(vk, 0), platform::usLayoutScanCode(vk)) << vk;
        }
    }
    EXPECT_EQ(x.mapVirtualKey(0xE2, 0), 0x56u);
}

// Another layout set while the backend runs, and a switch to the second
// group of a map, change what it answers and which keys it presses.
TEST(X11Backend, LayoutChangesAreFollowed) {
    X11Backend x;
    EXPECT_EQ(x.vkKeyScan(u'\u00fc'), 0xFFFF);
    struct Step {
        const char* command;  // changes the server's keyboard map
        int group;            // then locks this group
        uint16_t umlaut;      // what u with diaeresis answers then
    };
    const Step steps[] = {
        {"setxkbmap de", 0, 0xDB},
        {"setxkbmap -layout us,de", 0, 0xFFFF},
        {nullptr, 1, 0xDB},  // the German group of the same map
        {"setxkbmap us", 0, 0xFFFF},
    };
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command ? step.command : "group 2");
        if (step.command) {
            ASSERT_EQ(std::system(step.command), 0);
        }
        XkbLockGroup(d, XkbUseCoreKbd, static_cast<unsigned>(step.group));
        XSync(d, False);
        x.getKeyState(0x41);  // a round trip: the change has reached the backend
        EXPECT_EQ(x.vkKeyScan(u'\u00fc'), step.umlaut);
        if (step.umlaut == 0xFFFF) continue;
        // The virtual key it answers presses the key of the map that has ü.
        x.keybdEvent(0xDB, 0, 0);
        EXPECT_TRUE(down(x, 0xDB));  // and a round trip: the press is done
        char keys[32];
        XQueryKeymap(d, keys);
        bool typesIt = false;
        for (int code = 8; code < 256; ++code) {
            if (!(keys[code / 8] & (1 << (code % 8)))) continue;
            int perCode = 0;
            KeySym* syms = XGetKeyboardMapping(d, static_cast<KeyCode>(code), 1, &perCode);
            for (int i = 0; i < perCode; ++i) typesIt = typesIt || syms[i] == XK_udiaeresis;
            if (syms) XFree(syms);
        }
        EXPECT_TRUE(typesIt);
        x.keybdEvent(0xDB, 0, UP);
    }
    XCloseDisplay(d);
}

// Windows made by the test itself, on its own connection, without a window
// manager: the root's children, the last mapped on top.
class X11Windows : public testing::Test {
protected:
    void SetUp() override {
        d_ = XOpenDisplay(nullptr);
        ASSERT_NE(d_, nullptr);
    }
    void TearDown() override {
        for (Window w : made_) XDestroyWindow(d_, w);
        XCloseDisplay(d_);
    }
    // A window whose title is in _NET_WM_NAME (UTF-8) or only in WM_NAME
    // (Latin-1).
    Window make(const std::string& title, bool netName) {
        Window w = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 50, 50, 0, 0, 0);
        if (netName) {
            XChangeProperty(d_, w, XInternAtom(d_, "_NET_WM_NAME", False), XInternAtom(d_, "UTF8_STRING", False), 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                            static_cast<int>(title.size()));
        } else {
            XStoreName(d_, w, title.c_str());
        }
        XMapWindow(d_, w);
        XSync(d_, False);
        made_.push_back(w);
        return w;
    }
    Display* d_ = nullptr;
    std::vector<Window> made_;
};

TEST_F(X11Windows, TitlesAndSearches) {
    const Window latin = make("Caf\xe9 menu", false);
    const Window utf8 = make("Notes \xe2\x80\x94 caf\xc3\xa9", true);
    const Window plain = make("Notes", true);
    X11Backend x;

    std::vector<platform::Windows::Handle> order;
    x.enumWindows([&](platform::Windows::Handle h) {
        order.push_back(h);
        return true;
    });
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(std::vector<platform::Windows::Handle>(order.begin(), order.begin() + 3),
              (std::vector<platform::Windows::Handle>{plain, utf8, latin}));  // top first

    struct Case {
        Window window;
        int size;
        WString text;
    } cases[] = {
        {latin, 600, u"Caf\u00e9 menu"},
        {utf8, 600, u"Notes \u2014 caf\u00e9"},
        {utf8, 6, u"Notes"},  // cut to size - 1
        {0, 600, u""},
    };
    for (const Case& c : cases) {
        char16_t buffer[600] = {u'x'};
        EXPECT_EQ(x.getWindowText(c.window, buffer, c.size), static_cast<int>(c.text.size()));
        EXPECT_EQ(WString(buffer, c.text.size()), c.text);
    }

    EXPECT_EQ(x.findWindow(u"notes"), plain);  // whole titles, without regard to case
    EXPECT_EQ(x.findWindow(u"Note"), 0u);
    EXPECT_EQ(x.findWindow(u""), 0u);

    // A window that went away reads as no title, and nothing fails.
    XDestroyWindow(d_, latin);
    XSync(d_, False);
    made_.erase(made_.begin());
    char16_t buffer[8];
    EXPECT_EQ(x.getWindowText(latin, buffer, 8), 0);
    EXPECT_FALSE(x.setForegroundWindow(latin));
}

// Host and worker threads type at once; every key ends up released.
TEST(X11Backend, ManyThreadsAtOnce) {
    X11Backend x;
    std::vector<std::thread> threads;
    for (uint8_t vk : {0x41, 0x42, 0x43, 0x44}) {
        threads.emplace_back([&x, vk] {
            for (int i = 0; i < 100; ++i) {
                x.keybdEvent(vk, 0, 0);
                x.getKeyState(vk);
                x.keybdEvent(vk, 0, UP);
            }
        });
    }
    for (auto& t : threads) t.join();
    uint8_t state[256];
    ASSERT_TRUE(x.getKeyboardState(state));
    for (int vk : {0x41, 0x42, 0x43, 0x44}) EXPECT_EQ(state[vk] & 0x80, 0) << vk;
}

// A sound file reaches the sound device: here an ALSA device that writes the
// samples it plays to a file.
TEST(X11Backend, SoundFilesReachTheSoundDevice) {
    const std::string dir = testing::TempDir();
    const std::string conf = dir + "/inputmap-asound.conf", raw = dir + "/inputmap-played.raw",
                      wav = dir + "/inputmap-tone.wav";
    std::remove(raw.c_str());
    std::ofstream(conf) << "pcm.null { type null }\npcm.!default { type file slave.pcm \"null\" file \"" << raw
                        << "\" format \"raw\" }\n";
    // 800 samples of 16-bit mono at 8 kHz.
    std::ofstream out(wav, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4), u32(36 + 1600), out.write("WAVEfmt ", 8), u32(16), u16(1), u16(1), u32(8000), u32(16000);
    u16(2), u16(16), out.write("data", 4), u32(1600);
    for (int i = 0; i < 800; ++i) u16(static_cast<uint16_t>((i % 20) * 1000));
    out.close();
    setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);

    X11Backend x;
    EXPECT_FALSE(x.playSound(text::fromUtf8(dir + "/none.wav"), 1));
    ASSERT_TRUE(x.playSound(text::fromUtf8(wav), 1));
    std::ifstream::pos_type played = 0;
    for (int i = 0; i < 200 && played < 1600; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        played = std::ifstream(raw, std::ios::binary | std::ios::ate).tellg();
    }
    EXPECT_EQ(played, 1600);
    unsetenv("ALSA_CONFIG_PATH");
}

// Without a display nothing is sent, the queries answer as the US layout or
// fail, and one line on standard error says why.
TEST(X11Backend, NoDisplay) {
    const std::string saved = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    testing::internal::CaptureStderr();
    {
        X11Backend x;
        x.keybdEvent(0x41, 0, 0);
        x.mouseEvent(platform::MOUSE_MOVE, 5, 5);
        EXPECT_EQ(x.vkKeyScan(u'A'), 0x141);
        uint8_t state[256];
        EXPECT_FALSE(x.getKeyboardState(state));
        EXPECT_EQ(x.findWindow(u"Notes"), 0u);
        EXPECT_FALSE(x.setForegroundWindow(1));
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_EQ(errors, "inputmap: cannot open the X display '' (DISPLAY is not set); the X11 output sends nothing\n");
}

}  // namespace
