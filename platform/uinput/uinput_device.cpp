#include "platform/uinput/uinput_device.h"

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

namespace platform {
namespace {

constexpr char kUinputPath[] = "/dev/uinput";
// How old a device must be before its first event: the time a desktop takes
// to see it (udev) and open it.
constexpr auto kSettleTime = std::chrono::milliseconds(500);
// How long a device stays after its last event, for its readers to take it.
constexpr auto kLingerTime = std::chrono::milliseconds(100);
// The least time between the ends of two batches.
constexpr auto kBatchGap = std::chrono::milliseconds(1);

// Once per process: the keyboard and the joystick fail for the same reason.
void sayWhy(int error, const char* what) {
    static std::atomic<bool> said{false};
    if (said.exchange(true)) return;
    if (error == ENOENT || error == ENODEV || error == ENXIO)
        std::fprintf(stderr,
                     "inputmap: there is no %s: load the kernel's uinput module (sudo modprobe uinput; to load it at "
                     "every start, put uinput in /etc/modules-load.d/uinput.conf); the uinput output sends no keys, "
                     "pointer or joystick events\n",
                     kUinputPath);
    else if (error == EACCES || error == EPERM)
        std::fprintf(stderr,
                     "inputmap: no permission to write %s: a udev rule gives it to the desktop's user or to a group "
                     "(KERNEL==\"uinput\", SUBSYSTEM==\"misc\", TAG+=\"uaccess\" or GROUP=\"input\", MODE=\"0660\"; "
                     "see the README), with the user in that group; the uinput output sends no keys, pointer or "
                     "joystick events\n",
                     kUinputPath);
    else
        std::fprintf(stderr, "inputmap: cannot %s: %s; the uinput output sends no keys, pointer or joystick events\n",
                     what, std::strerror(error));
}

}  // namespace

std::unique_ptr<UinputDevice> UinputDevice::create(const libevdev* description) {
    // Opened here rather than by libevdev, so that the message can tell a
    // missing device from a missing permission.
    const int fd = open(kUinputPath, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        sayWhy(errno, "open /dev/uinput");
        return nullptr;
    }
    libevdev_uinput* device = nullptr;
    const int result = libevdev_uinput_create_from_device(description, fd, &device);
    if (result != 0) {
        close(fd);
        sayWhy(-result, "make a uinput device");
        return nullptr;
    }
    return std::unique_ptr<UinputDevice>(new UinputDevice(fd, device));
}

UinputDevice::UinputDevice(int fd, libevdev_uinput* device)
    : fd_(fd), device_(device), madeAt_(std::chrono::steady_clock::now()) {}

UinputDevice::~UinputDevice() {
    if (used_) std::this_thread::sleep_until(lastEvent_ + kLingerTime);
    libevdev_uinput_destroy(device_);
    close(fd_);
}

void UinputDevice::write(unsigned type, unsigned code, int value) {
    if (!used_) {
        std::this_thread::sleep_until(madeAt_ + kSettleTime);
        used_ = true;
    } else if (!inBatch_) {
        std::this_thread::sleep_until(lastEvent_ + kBatchGap);
    }
    inBatch_ = true;
    libevdev_uinput_write_event(device_, type, code, value);
    lastEvent_ = std::chrono::steady_clock::now();
}

void UinputDevice::sync() {
    write(EV_SYN, SYN_REPORT, 0);
    inBatch_ = false;
}

}  // namespace platform
