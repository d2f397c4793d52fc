// Keyboard and pointer output through one uinput device, "inputmap virtual
// keyboard and mouse": the virtual keys at the kernel's key positions (from
// the keyboard layout), the left, right and middle buttons and relative
// motion, each event ended by a synchronisation. A kernel device cannot be
// asked what is held or locked, so the keyboard state is what this device
// has sent: the keys and buttons it holds down, and Caps, Num and Scroll Lock
// toggled by each press of their keys from off at the start.
//
// The device is made when the first event is sent (a module that only loads
// its settings, as for a check, makes none), and that event waits until the
// desktop has had time to open it. Host threads and worker threads may call
// at the same time: one lock guards all.
#pragma once

#include <linux/input-event-codes.h>

#include <memory>
#include <mutex>

#include "platform/platform.h"
#include "platform/uinput/key_layout.h"

namespace platform {

class UinputDevice;

// The name a user finds it by among the input devices.
inline constexpr char kUinputKeyboardName[] = "inputmap virtual keyboard and mouse";

class UinputInput final : public Input {
public:
    explicit UinputInput(std::unique_ptr<KeyLayout> layout);
    // Releases the keys and buttons it holds down; the device goes away.
    ~UinputInput() override;
    UinputInput(const UinputInput&) = delete;
    UinputInput& operator=(const UinputInput&) = delete;

    void keybdEvent(uint8_t vk, uint8_t scan, uint32_t flags) override;
    void sendKeyInputs(const KeyInput* inputs, size_t count) override;
    void sendMouseInputs(const MouseInput* inputs, size_t count) override;
    void mouseEvent(uint32_t flags, int32_t dx, int32_t dy) override;
    uint32_t mapVirtualKey(uint32_t code, uint32_t mapType) override;
    uint16_t vkKeyScan(char16_t c) override;
    int16_t getKeyState(int vk) override;
    bool getKeyboardState(uint8_t state[256]) override;
    bool setKeyboardState(const uint8_t state[256]) override;
    uint32_t getVersion() override;

private:
    using Lock = std::lock_guard<std::mutex>;

    // The device, made on first use; null when none could be made.
    UinputDevice* openDevice();
    void sendKey(UinputDevice& device, unsigned code, bool down);
    void sendButtons(UinputDevice& device, uint32_t flags);
    void readState(uint8_t state[256]) const;

    std::unique_ptr<KeyLayout> layout_;
    std::mutex mutex_;                      // guards everything below and every write to the device
    std::unique_ptr<UinputDevice> device_;  // null until made, or when none could be
    bool made_ = false;                     // making the device was tried
    bool down_[KEY_CNT] = {};               // key and button codes held down by this device
    bool capsLock_ = false, numLock_ = false, scrollLock_ = false;
};

}  // namespace platform
