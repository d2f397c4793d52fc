// The uinput backend against the kernel (run.sh runs in a guest with
// /dev/uinput): the events each call makes, read back from the device, the
// keyboard state kept from what was sent, the keys let go when the backend
// goes, every virtual key on a key of its own, and the joystick's device:
// its ids, its place among the input devices and the events of a report.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libevdev/libevdev.h>
#include <poll.h>
#include <unistd.h>

#include <dirent.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "platform/uinput/key_layout.h"
#include "platform/uinput/sysfs_input_devices.h"
#include "platform/uinput/uinput_input.h"
#include "platform/uinput/uinput_joystick.h"
#include "tests/held_key_cases.h"

namespace {

using platform::UinputInput;

constexpr uint32_t UP = platform::KEYEVENTF_KEYUP_FLAG;

struct Event {
    unsigned type, code;
    int value;
    bool operator==(const Event& o) const { return type == o.type && code == o.code && value == o.value; }
};
std::ostream& operator<<(std::ostream& out, const Event& e) {
    return out << libevdev_event_type_get_name(e.type) << " " << libevdev_event_code_get_name(e.type, e.code) << " "
               << e.value;
}
const Event SYN{EV_SYN, SYN_REPORT, 0};

// One of our devices, opened by name as soon as it is there (within five
// seconds), and read on a thread of its own from then on: the events that a
// device has not had read when it goes are lost.
class Reader {
public:
    explicit Reader(const std::string& name)
        : thread_([this, name] {
              for (int attempt = 0; attempt < 500 && !evdev_ && !stop_; ++attempt) {
                  openNamed(name);
                  if (!evdev_) usleep(10000);
              }
              {
                  std::lock_guard<std::mutex> lock(mutex_);
                  searched_ = true;
                  changed_.notify_all();
              }
              if (evdev_) read();
          }) {}
    ~Reader() {
        stop_ = true;
        thread_.join();
        if (evdev_) libevdev_free(evdev_);
        if (fd_ >= 0) close(fd_);
    }
    // Whether the device was found; waits for the search.
    bool found() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return searched_; });
        return evdev_ != nullptr;
    }
    libevdev* device() { return evdev_; }

    // The events read until none has come for a moment, or the device went
    // (its first events come half a second after it is made).
    std::vector<Event> events() {
        if (!found()) return {};
        std::unique_lock<std::mutex> lock(mutex_);
        size_t seen = ~size_t(0);
        while (!gone_ && seen != got_.size()) {
            seen = got_.size();
            changed_.wait_for(lock, std::chrono::milliseconds(1000));
        }
        return got_;
    }

private:
    void read() {
        pollfd p{fd_, POLLIN, 0};
        while (!stop_) {
            if (poll(&p, 1, 10) <= 0) continue;
            input_event e;
            int rc;
            while ((rc = libevdev_next_event(evdev_, LIBEVDEV_READ_FLAG_NORMAL, &e)) == LIBEVDEV_READ_STATUS_SUCCESS) {
                std::lock_guard<std::mutex> lock(mutex_);
                got_.push_back({e.type, e.code, e.value});
                changed_.notify_all();
            }
            if (rc != -EAGAIN) {
                std::lock_guard<std::mutex> lock(mutex_);
                gone_ = true;
                changed_.notify_all();
                return;
            }
        }
    }
    void openNamed(const std::string& name) {
        DIR* dir = opendir("/dev/input");
        if (!dir) return;
        while (dirent* entry = readdir(dir)) {
            if (std::strncmp(entry->d_name, "event", 5) != 0) continue;
            const int fd = open(("/dev/input/" + std::string(entry->d_name)).c_str(), O_RDONLY | O_NONBLOCK);
            if (fd < 0) continue;
            libevdev* evdev = nullptr;
            if (libevdev_new_from_fd(fd, &evdev) == 0 && name == libevdev_get_name(evdev)) {
                fd_ = fd;
                evdev_ = evdev;
                break;
            }
            if (evdev) libevdev_free(evdev);
            close(fd);
        }
        closedir(dir);
    }

    std::mutex mutex_;  // guards searched_, got_ and gone_
    std::condition_variable changed_;
    bool searched_ = false;
    std::vector<Event> got_;
    bool gone_ = false;
    std::atomic<bool> stop_{false};
    int fd_ = -1;
    libevdev* evdev_ = nullptr;  // set by the thread before searched_; what the device offers does not change
    std::thread thread_;         // last: it starts once the rest is ready
};

TEST(UinputInput, EachInputIsABatchEndedBySync) {
    UinputInput input(platform::usKeyLayout());
    Reader reader(platform::kUinputKeyboardName);  // the first event makes the device
    input.keybdEvent('A', 0x1E, 0);
    ASSERT_TRUE(reader.found());
    input.keybdEvent('A', 0x1E, UP | platform::KEYEVENTF_EXTENDEDKEY_FLAG);
    input.keybdEvent('A', 0x1E, UP);  // not down: the kernel passes nothing on
    const platform::KeyInput keys[2] = {{0x27, 0, 0, 0}, {0x27, 0, UP, 0}};
    input.sendKeyInputs(keys, 2);
    input.mouseEvent(platform::MOUSE_MOVE | platform::MOUSE_LEFTDOWN, 3, -2);
    const platform::MouseInput buttons[2] = {{platform::MOUSE_LEFTUP, 120}, {platform::MOUSE_RIGHTDOWN, 0}};
    input.sendMouseInputs(buttons, 2);
    input.mouseEvent(platform::MOUSE_MOVE | platform::MOUSE_RIGHTUP, 0, 5);
    input.mouseEvent(platform::MOUSE_MOVE | 0x8000, 100, 100);  // absolute: a relative device has nowhere to go
    EXPECT_EQ(reader.events(), (std::vector<Event>{{EV_KEY, KEY_A, 1},
                                                   SYN,
                                                   {EV_KEY, KEY_A, 0},
                                                   SYN,
                                                   {EV_KEY, KEY_RIGHT, 1},
                                                   SYN,
                                                   {EV_KEY, KEY_RIGHT, 0},
                                                   SYN,
                                                   {EV_REL, REL_X, 3},
                                                   {EV_REL, REL_Y, -2},
                                                   SYN,
                                                   {EV_KEY, BTN_LEFT, 1},
                                                   SYN,
                                                   {EV_KEY, BTN_LEFT, 0},
                                                   SYN,
                                                   {EV_KEY, BTN_RIGHT, 1},
                                                   SYN,
                                                   {EV_REL, REL_Y, 5},
                                                   SYN,
                                                   {EV_KEY, BTN_RIGHT, 0},
                                                   SYN}));
}

TEST(UinputInput, KeyboardStateIsWhatWasSent) {
    UinputInput input(platform::usKeyLayout());
    // Its own case: F24.
    for (const HeldKeyCase& c : heldKeyCases({0x87, {0x87}})) {
        SCOPED_TRACE(c.pressed);
        input.keybdEvent(c.pressed, 0, 0);
        uint8_t state[256];
        ASSERT_TRUE(input.getKeyboardState(state));
        for (int vk : c.downWith) {
            EXPECT_LT(input.getKeyState(vk), 0) << vk;
            EXPECT_EQ(state[vk], 0x80) << vk;
        }
        input.keybdEvent(c.pressed, 0, UP);
        for (int vk : c.downWith) EXPECT_EQ(input.getKeyState(vk), 0) << vk;
    }
    const platform::MouseInput left{platform::MOUSE_LEFTDOWN, 0};
    input.sendMouseInputs(&left, 1);
    EXPECT_LT(input.getKeyState(0x01), 0);
    input.mouseEvent(platform::MOUSE_LEFTUP, 0, 0);
    EXPECT_EQ(input.getKeyState(0x01), 0);
}

TEST(UinputInput, LocksToggleWithTheirKeysAndAreSetByTappingThem) {
    UinputInput input(platform::usKeyLayout());
    Reader reader(platform::kUinputKeyboardName);
    EXPECT_EQ(input.getKeyState(0x14), 0);  // off at the start
    input.keybdEvent(0x14, 0x3A, 0);
    ASSERT_TRUE(reader.found());
    EXPECT_EQ(input.getKeyState(0x14), static_cast<int16_t>(0xFF81));  // down and on
    input.keybdEvent(0x14, 0x3A, UP);
    EXPECT_EQ(input.getKeyState(0x14), 1);
    uint8_t state[256];
    ASSERT_TRUE(input.getKeyboardState(state));
    state[0x14] = 0;     // Caps Lock off
    state[0x90] = 0x01;  // Num Lock on
    state[0x41] = 0x80;  // not pressed: only the locks are set
    ASSERT_TRUE(input.setKeyboardState(state));
    EXPECT_EQ(input.getKeyState(0x14), 0);
    EXPECT_EQ(input.getKeyState(0x90), 1);
    EXPECT_EQ(input.getKeyState(0x41), 0);
    EXPECT_TRUE(input.setKeyboardState(state));  // as they are: nothing is sent
    EXPECT_EQ(reader.events(), (std::vector<Event>{{EV_KEY, KEY_CAPSLOCK, 1},
                                                   SYN,
                                                   {EV_KEY, KEY_CAPSLOCK, 0},
                                                   SYN,
                                                   {EV_KEY, KEY_CAPSLOCK, 1},
                                                   SYN,
                                                   {EV_KEY, KEY_CAPSLOCK, 0},
                                                   SYN,
                                                   {EV_KEY, KEY_NUMLOCK, 1},
                                                   SYN,
                                                   {EV_KEY, KEY_NUMLOCK, 0},
                                                   SYN}));
}

TEST(UinputInput, HeldKeysAndButtonsAreLetGoWhenItGoes) {
    auto input = std::make_unique<UinputInput>(platform::usKeyLayout());
    Reader reader(platform::kUinputKeyboardName);
    input->keybdEvent(0xA0, 0x2A, 0);
    ASSERT_TRUE(reader.found());
    input->mouseEvent(platform::MOUSE_RIGHTDOWN, 0, 0);
    input.reset();
    EXPECT_EQ(reader.events(), (std::vector<Event>{{EV_KEY, KEY_LEFTSHIFT, 1},
                                                   SYN,
                                                   {EV_KEY, BTN_RIGHT, 1},
                                                   SYN,
                                                   {EV_KEY, KEY_LEFTSHIFT, 0},
                                                   SYN,
                                                   {EV_KEY, BTN_RIGHT, 0},
                                                   SYN}));
}

// Each virtual key the layout maps is a key the device has, and no two share
// one but the generic modifiers and their left keys, and the two Print keys.
TEST(UinputInput, EveryVirtualKeyOnAKeyOfItsOwn) {
    UinputInput input(platform::usKeyLayout());
    Reader reader(platform::kUinputKeyboardName);
    input.mouseEvent(platform::MOUSE_MOVE, 1, 0);
    ASSERT_TRUE(reader.found());
    const std::map<int, int> sameKey = {{0x10, 0xA0}, {0x11, 0xA2}, {0x12, 0xA4}, {0x2A, 0x2C}};  // Print, Print Screen
    std::map<unsigned, int> vkOf;
    int mapped = 0;
    for (int vk = 0; vk < 256; ++vk) {
        const unsigned code = platform::usKeyCodeOfVirtualKey(static_cast<uint8_t>(vk));
        if (!code) continue;
        ++mapped;
        EXPECT_TRUE(libevdev_has_event_code(reader.device(), EV_KEY, code)) << vk;
        auto [at, fresh] = vkOf.emplace(code, vk);
        if (!fresh) {
            EXPECT_EQ(sameKey.count(at->second) ? sameKey.at(at->second) : -1, vk)
                << vk << " shares a key with " << at->second;
        }
    }
    // Letters, digits, the keypad, F1 to F24, and the named and punctuation keys.
    EXPECT_GE(mapped, 120);
    for (unsigned button : {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE})
        EXPECT_TRUE(libevdev_has_event_code(reader.device(), EV_KEY, button));
    EXPECT_TRUE(libevdev_has_event_code(reader.device(), EV_REL, REL_X));
    EXPECT_TRUE(libevdev_has_event_code(reader.device(), EV_REL, REL_Y));
}

// A layout that puts Print Screen where a PC keyboard has it, on the kernel's
// SysRq key.
class SysRqLayout final : public platform::KeyLayout {
public:
    unsigned keyCode(uint8_t vk) const override { return vk == 0x2C ? KEY_SYSRQ : platform::usKeyCodeOfVirtualKey(vk); }
    uint16_t keyScan(char16_t) const override { return platform::NO_KEY; }
    uint32_t scanCode(uint32_t) const override { return 0; }
};

// Alt with SysRq and a letter is the kernel's own command (B reboots): Print
// Screen never goes as SysRq.
TEST(UinputInput, PrintScreenIsNeverTheKernelsSysRq) {
    UinputInput input(std::make_unique<SysRqLayout>());
    Reader reader(platform::kUinputKeyboardName);
    input.keybdEvent(0x12, 0x38, 0);
    input.keybdEvent(0x2C, 0x54, 0);
    input.keybdEvent('B', 0x30, 0);
    input.keybdEvent('B', 0x30, UP);
    input.keybdEvent(0x2C, 0x54, UP);
    input.keybdEvent(0x12, 0x38, UP);
    ASSERT_TRUE(reader.found());
    EXPECT_FALSE(libevdev_has_event_code(reader.device(), EV_KEY, KEY_SYSRQ));
    EXPECT_EQ(reader.events(), (std::vector<Event>{{EV_KEY, KEY_LEFTALT, 1},
                                                   SYN,
                                                   {EV_KEY, KEY_PRINT, 1},
                                                   SYN,
                                                   {EV_KEY, KEY_B, 1},
                                                   SYN,
                                                   {EV_KEY, KEY_B, 0},
                                                   SYN,
                                                   {EV_KEY, KEY_PRINT, 0},
                                                   SYN,
                                                   {EV_KEY, KEY_LEFTALT, 0},
                                                   SYN}));
}

TEST(UinputJoystick, HardwareIds) {
    const struct {
        const char16_t* id;
        bool valid;
        uint16_t vendor, product;
    } cases[] = {
        {u"vid_feed&pid_0016", true, 0xFEED, 0x0016}, {u"VID_1234&PID_ABcd", true, 0x1234, 0xABCD},
        {u"vid_feed&pid_016", false, 0, 0},           {u"vid_feed&pid_001g", false, 0, 0},
        {u"vid:feed&pid_0016", false, 0, 0},          {u"", false, 0, 0},
    };
    for (const auto& c : cases) {
        uint16_t vendor = 0, product = 0;
        EXPECT_EQ(platform::usbIdsOf(c.id, vendor, product), c.valid) << text::toUtf8(c.id);
        if (c.valid) {
            EXPECT_EQ(vendor, c.vendor);
            EXPECT_EQ(product, c.product);
        }
    }
}

TEST(UinputJoystick, ADeviceWithTheIdAmongTheInputDevices) {
    std::vector<WString> before;
    ASSERT_TRUE(platform::sysfsInputDevices().listPaths(before));
    auto client = platform::uinputJoystickClients().create(u"vid_beef&pid_00a1");
    ASSERT_EQ(client->connect(u"qorrasvr.exe"), 0);
    EXPECT_EQ(client->connect(u"qorrasvr.exe"), 0);  // connected already
    Reader reader(platform::kUinputJoystickName);
    ASSERT_TRUE(reader.found());
    EXPECT_EQ(libevdev_get_id_bustype(reader.device()), BUS_USB);
    EXPECT_EQ(libevdev_get_id_vendor(reader.device()), 0xBEEF);
    EXPECT_EQ(libevdev_get_id_product(reader.device()), 0x00A1);
    std::vector<WString> after;
    ASSERT_TRUE(platform::sysfsInputDevices().listPaths(after));
    ASSERT_EQ(after.size(), before.size() + 1);
    int withId = 0;
    for (const WString& path : after) {
        const std::string p = text::toUtf8(path);
        EXPECT_EQ(p.compare(0, 5, "/sys/"), 0) << p;
        withId += p.size() > 18 && p.compare(p.size() - 18, 18, "#vid_beef&pid_00a1") == 0;
    }
    EXPECT_EQ(withId, 1);

    // From the initial report: X full right, the view switch up and right,
    // buttons 1, 5 and 16; then only button 5 let go.
    const uint8_t first[8] = {0, 0xFE, 0x7F, 0x7F, 0x7F, 0x12, 0x01, 0x08};
    const uint8_t second[8] = {0, 0xFE, 0x7F, 0x7F, 0x7F, 0x12, 0x00, 0x08};
    EXPECT_EQ(client->writeInputReport(first, 8), 0);
    EXPECT_EQ(client->writeInputReport(first, 8), 0);  // nothing changed: no events
    EXPECT_EQ(client->writeInputReport(second, 8), 0);
    EXPECT_EQ(reader.events(), (std::vector<Event>{{EV_ABS, ABS_X, 254},
                                                   {EV_ABS, ABS_HAT0X, 1},
                                                   {EV_ABS, ABS_HAT0Y, -1},
                                                   {EV_KEY, BTN_TRIGGER, 1},
                                                   {EV_KEY, BTN_TRIGGER + 4, 1},
                                                   {EV_KEY, BTN_TRIGGER + 15, 1},
                                                   SYN,
                                                   {EV_KEY, BTN_TRIGGER + 4, 0},
                                                   SYN}));
    client->disconnect();
    client->disconnect();  // a second time does nothing
    EXPECT_EQ(client->writeInputReport(first, 8), -1);
}

}  // namespace
