// One device of the kernel's uinput, made from a libevdev description, and
// the one message that says why none can be made. Only this folder sees the
// libevdev types.
//
// A desktop takes a moment to see a new device and open it, and events sent
// before are lost: the first event waits until the device is that old. The
// events a reader has not taken when a device goes are lost too: a device
// stays a moment after its last event. And a reader keeps only so many
// events (64 for a keyboard) until it reads them: batches are paced a
// millisecond apart, so that a long text typed at once is not cut short for
// a reader that is a little slow.
#pragma once

#include <chrono>
#include <memory>

struct libevdev;
struct libevdev_uinput;

namespace platform {

class UinputDevice {
public:
    // The new device; null when /dev/uinput cannot be opened or the device
    // not made. The first failure in the process says on standard error why
    // and what fixes it; later ones are silent.
    static std::unique_ptr<UinputDevice> create(const libevdev* description);
    // The device goes away with it.
    ~UinputDevice();
    UinputDevice(const UinputDevice&) = delete;
    UinputDevice& operator=(const UinputDevice&) = delete;

    void write(unsigned type, unsigned code, int value);
    // Ends a batch of events: readers see them together.
    void sync();
    // True once an event has been written.
    bool used() const { return used_; }

private:
    UinputDevice(int fd, libevdev_uinput* device);

    int fd_;
    libevdev_uinput* device_;
    std::chrono::steady_clock::time_point madeAt_;
    std::chrono::steady_clock::time_point lastEvent_;
    bool used_ = false;
    bool inBatch_ = false;  // events written since the last sync
};

}  // namespace platform
