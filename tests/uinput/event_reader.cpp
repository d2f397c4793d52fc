// Reads back what the module's uinput devices send: every input device whose
// name begins with "inputmap" is opened as soon as it appears, and its events
// are printed one line each, flushed, until SIGTERM or SIGINT.
//
//   ready                                   the reader watches for devices
//   device "NAME" 0003:feed:0016            a device opened: bus, vendor, product
//   joystick axes ABS_X 0..254=127 ... hat ABS_HAT0X ABS_HAT0Y buttons 16
//                                           what a joystick device offers
//   press KEY_A "a" / release KEY_A         a key (what compare.py reads), with the
//                                           character it types on the layout that
//                                           INPUTMAP_XKB_LAYOUT names (the XKB
//                                           defaults without it), if it types one
//   button press 1 / button release 3       left 1, middle 2, right 3, as X numbers them
//   move DX DY                              one frame's relative motion
//   report 00 fe 7f 7f 7f 10 00 00          a joystick's state after each sent frame, as its
//                                           8-byte report: X, Y, RZ, Z, the hat as the
//                                           view switch with buttons 1-4, 5-12, 13-16
//   gone "NAME"                             the device went away
#include <dirent.h>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <poll.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

volatile std::sig_atomic_t stopping = 0;
void stop(int) { stopping = 1; }

// What the keys type: the keymap of the layout the module was told to type
// for, and the state of its modifiers.
class Typing {
public:
    Typing() {
        context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        std::string layout = std::getenv("INPUTMAP_XKB_LAYOUT") ? std::getenv("INPUTMAP_XKB_LAYOUT") : "";
        std::string variant;
        const size_t open = layout.find('(');
        if (open != std::string::npos && layout.back() == ')') {
            variant = layout.substr(open + 1, layout.size() - open - 2);
            layout.resize(open);
        }
        xkb_rule_names names{};
        names.layout = layout.empty() ? nullptr : layout.c_str();
        names.variant = variant.empty() ? nullptr : variant.c_str();
        if (context_) keymap_ = xkb_keymap_new_from_names(context_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (keymap_) state_ = xkb_state_new(keymap_);
    }
    ~Typing() {
        xkb_state_unref(state_);
        xkb_keymap_unref(keymap_);
        xkb_context_unref(context_);
    }
    // The printable text a key's press types, quoted; empty for none.
    std::string key(unsigned code, bool down) {
        if (!state_) return {};
        const xkb_keycode_t key = code + 8;  // XKB numbers the kernel's keys from 8
        std::string text;
        if (down) {
            char utf8[16] = {};
            xkb_state_key_get_utf8(state_, key, utf8, sizeof utf8);
            const unsigned char first = static_cast<unsigned char>(utf8[0]);
            if (first >= 0x20 && first != 0x7F) text = std::string(" \"") + utf8 + "\"";
        }
        xkb_state_update_key(state_, key, down ? XKB_KEY_DOWN : XKB_KEY_UP);
        return text;
    }

private:
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
};

struct Device {
    std::string node;
    libevdev* evdev = nullptr;
    bool joystick = false;
    int dx = 0, dy = 0;  // the frame's motion so far
};

void line(const std::string& text) {
    std::fputs((text + "\n").c_str(), stdout);
    std::fflush(stdout);
}

const unsigned kAxes[] = {ABS_X, ABS_Y, ABS_RZ, ABS_Z};  // report bytes 1 to 4

// The view switch position of a hat: 0 centred, 1 up, clockwise to 8.
int viewOf(int x, int y) {
    static const int positions[3][3] = {{8, 7, 6}, {1, 0, 5}, {2, 3, 4}};  // [x + 1][y + 1]
    if (x < -1 || x > 1 || y < -1 || y > 1) return 15;
    return positions[x + 1][y + 1];
}

std::string report(libevdev* d) {
    unsigned char bytes[8] = {0};
    for (int i = 0; i < 4; ++i)
        bytes[1 + i] = static_cast<unsigned char>(libevdev_get_event_value(d, EV_ABS, kAxes[i]));
    bytes[5] = static_cast<unsigned char>(
        viewOf(libevdev_get_event_value(d, EV_ABS, ABS_HAT0X), libevdev_get_event_value(d, EV_ABS, ABS_HAT0Y)));
    for (int number = 1; number <= 16; ++number)
        if (libevdev_get_event_value(d, EV_KEY, BTN_TRIGGER + number - 1))
            bytes[5 + (number + 3) / 8] |= static_cast<unsigned char>(1 << ((number + 3) % 8));
    char text[64];
    std::snprintf(text, sizeof text, "report %02x %02x %02x %02x %02x %02x %02x %02x", bytes[0], bytes[1], bytes[2],
                  bytes[3], bytes[4], bytes[5], bytes[6], bytes[7]);
    return text;
}

std::string describeJoystick(libevdev* d) {
    std::string text = "joystick axes";
    for (unsigned axis : {ABS_X, ABS_Y, ABS_Z, ABS_RZ}) {
        const input_absinfo* info = libevdev_get_abs_info(d, axis);
        if (!info) continue;
        text += " " + std::string(libevdev_event_code_get_name(EV_ABS, axis)) + " " + std::to_string(info->minimum) +
                ".." + std::to_string(info->maximum) + "=" + std::to_string(info->value);
    }
    text += " hat";
    for (unsigned axis : {ABS_HAT0X, ABS_HAT0Y})
        if (libevdev_has_event_code(d, EV_ABS, axis))
            text += " " + std::string(libevdev_event_code_get_name(EV_ABS, axis));
    int buttons = 0;
    for (unsigned code = BTN_JOYSTICK; code < BTN_JOYSTICK + 16; ++code)
        buttons += libevdev_has_event_code(d, EV_KEY, code);
    return text + " buttons " + std::to_string(buttons);
}

void handle(Device& device, Typing& typing, const input_event& e) {
    if (e.type == EV_KEY && !device.joystick) {
        const char* state = e.value ? "press" : "release";
        if (e.code == BTN_LEFT || e.code == BTN_MIDDLE || e.code == BTN_RIGHT) {
            const int number = e.code == BTN_LEFT ? 1 : e.code == BTN_MIDDLE ? 2 : 3;
            line(std::string("button ") + state + " " + std::to_string(number));
        } else if (e.value != 2) {  // autorepeat is the desktop's business
            line(std::string(state) + " " + libevdev_event_code_get_name(EV_KEY, e.code) + typing.key(e.code, e.value));
        }
    } else if (e.type == EV_REL) {
        (e.code == REL_X ? device.dx : device.dy) += e.value;
    } else if (e.type == EV_SYN && e.code == SYN_REPORT) {
        // The kernel ends a frame too long for its buffer early, with a
        // synchronisation of value 1: the sender's frame goes on.
        if (device.joystick && e.value == 0) line(report(device.evdev));
        if (device.dx || device.dy) line("move " + std::to_string(device.dx) + " " + std::to_string(device.dy));
        device.dx = device.dy = 0;
    }
}

// Opens the event nodes not seen before whose device is one of ours.
void scan(std::map<int, Device>& open, std::set<std::string>& seen) {
    DIR* dir = opendir("/dev/input");
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, 5, "event") != 0) continue;
        const std::string node = "/dev/input/" + name;
        if (seen.count(node)) continue;
        const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;  // not ready yet: tried again on the next scan
        seen.insert(node);     // until its device goes: the kernel gives the name to the next one
        libevdev* evdev = nullptr;
        if (libevdev_new_from_fd(fd, &evdev) != 0 || std::strncmp(libevdev_get_name(evdev), "inputmap", 8) != 0) {
            if (evdev) libevdev_free(evdev);
            close(fd);
            continue;
        }
        Device device;
        device.node = node;
        device.evdev = evdev;
        device.joystick = libevdev_has_event_code(evdev, EV_ABS, ABS_X);
        char ids[32];
        std::snprintf(ids, sizeof ids, "%04x:%04x:%04x", libevdev_get_id_bustype(evdev), libevdev_get_id_vendor(evdev),
                      libevdev_get_id_product(evdev));
        line("device \"" + std::string(libevdev_get_name(evdev)) + "\" " + ids);
        if (device.joystick) line(describeJoystick(evdev));
        open[fd] = device;
    }
    closedir(dir);
}

}  // namespace

int main() {
    std::signal(SIGTERM, stop);
    std::signal(SIGINT, stop);
    std::map<int, Device> open;
    std::set<std::string> seen;
    Typing typing;
    scan(open, seen);  // devices there before are read too, from now on
    line("ready");
    while (!stopping) {
        std::vector<pollfd> fds;
        for (const auto& d : open) fds.push_back({d.first, POLLIN, 0});
        // New devices are looked for every few milliseconds.
        if (poll(fds.data(), fds.size(), 5) < 0) continue;
        for (const pollfd& p : fds) {
            if (!(p.revents & (POLLIN | POLLERR | POLLHUP))) continue;
            Device& device = open[p.fd];
            input_event e;
            int rc;
            while ((rc = libevdev_next_event(device.evdev, LIBEVDEV_READ_FLAG_NORMAL, &e)) >= 0) {
                if (rc == LIBEVDEV_READ_STATUS_SYNC) line("dropped events");
                handle(device, typing, e);
            }
            if (rc != -EAGAIN) {
                line("gone \"" + std::string(libevdev_get_name(device.evdev)) + "\"");
                seen.erase(device.node);
                libevdev_free(device.evdev);
                close(p.fd);
                open.erase(p.fd);
            }
        }
        scan(open, seen);
    }
    for (auto& d : open) {
        libevdev_free(d.second.evdev);
        close(d.first);
    }
    return 0;
}
