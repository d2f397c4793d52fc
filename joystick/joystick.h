// The virtual joystick: four axes, sixteen buttons and an eight-way view
// switch, held as the device's 8-byte input report. It connects the driver's
// client, waits until the device shows up among the HID devices, changes the
// report under a lock and writes it when it has changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/platform.h"
#include "platform/text.h"

// SetButton values.
constexpr int32_t VJ_BUTTON_RELEASE = 100;
constexpr int32_t VJ_BUTTON_PRESS = 101;
// SetAxis axis codes.
constexpr int32_t VJ_AXIS_X = 200;
constexpr int32_t VJ_AXIS_Y = 201;
constexpr int32_t VJ_AXIS_Z = 202;
constexpr int32_t VJ_AXIS_ZR = 203;
// SetAxis modes: 127 + amount, 127 - amount, 127.
constexpr int32_t VJ_MODE_POSITIVE = 300;
constexpr int32_t VJ_MODE_NEGATIVE = 301;
constexpr int32_t VJ_MODE_CENTRE = 302;

constexpr uint8_t VJ_AXIS_CENTRE = 127;

// The input report as the device takes it: 8 bytes, no padding.
struct JoyStickReport {
    uint8_t zero = 0;            // always 0
    uint8_t x = VJ_AXIS_CENTRE;  // 0 full negative, 127 centred, 254 full positive
    uint8_t y = VJ_AXIS_CENTRE;
    uint8_t zr = VJ_AXIS_CENTRE;
    uint8_t z = VJ_AXIS_CENTRE;
    // Bits 0-3 the view switch: 0 centred, 1 up, then clockwise to 8 up-left;
    // bit 4 button 1 .. bit 7 button 4.
    uint8_t viewAndButtons1to4 = 0;
    uint8_t buttons5to12 = 0;   // bit 0 button 5 .. bit 7 button 12
    uint8_t buttons13to16 = 0;  // bit 0 button 13 .. bit 3 button 16; bits 4-7 always 0

    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(this); }
    bool operator==(const JoyStickReport& o) const;
    bool operator!=(const JoyStickReport& o) const { return !(*this == o); }
};
static_assert(sizeof(JoyStickReport) == 8 && alignof(JoyStickReport) == 1, "the report is 8 bytes, unpadded");
static_assert(offsetof(JoyStickReport, x) == 1 && offsetof(JoyStickReport, y) == 2 &&
                  offsetof(JoyStickReport, zr) == 3 && offsetof(JoyStickReport, z) == 4 &&
                  offsetof(JoyStickReport, viewAndButtons1to4) == 5 && offsetof(JoyStickReport, buttons5to12) == 6 &&
                  offsetof(JoyStickReport, buttons13to16) == 7,
              "the report's bytes are in the device's order");

// Device paths that contain the hardware id.
struct UsbDevList {
    std::vector<WString> paths;  // in the system's enumeration order
    WString found;               // the path ChkUsbDevList found to be new, or empty

    void clear();
};

// True for a hardware id of the form vid_XXXX&pid_XXXX (hexadecimal digits,
// letters in either case).
bool isJoyStickHardwareId(const WString& id);

// One per configuration, shared by every joystick key and thread. lock_
// guards report_, changed_ and the client's report writes; the lists, the
// connect and the disconnect belong to the thread that loads and tears down
// the configuration, while no key runs.
class JoyStick {
public:
    // hardwareId: the substring that the device's path contains (case ignored).
    explicit JoyStick(WString hardwareId = platform::kJoystickHardwareId);
    // Lets go of whatever the report still holds, then disconnects.
    ~JoyStick();
    JoyStick(const JoyStick&) = delete;
    JoyStick& operator=(const JoyStick&) = delete;

    // Connects the client and waits, up to 20 searches 500 ms apart, for a
    // new device with the hardware id: 0 connected, -1 failed.
    int32_t Connect();
    // number 1 to 16; value VJ_BUTTON_RELEASE releases, any other presses.
    void SetButton(int32_t number, int32_t value);
    void SetAxis(uint8_t amount, int32_t axis, int32_t mode);
    // position 0 centres, 1 to 8 from up clockwise.
    void SetView(int32_t position);
    // Writes the report when it changed since the last write.
    void SendReport();

    // Appends the present HID device paths that contain the hardware id;
    // false when the device set cannot be listed.
    bool GetUsbDevList(UsbDevList& list);
    // True when current holds a path that contains none of snapshot's paths
    // (case ignored); the first such path goes to current.found.
    bool ChkUsbDevList(UsbDevList& current, const UsbDevList& snapshot);

    JoyStickReport report() const;
    bool changed() const;

private:
    mutable std::mutex lock_;  // guards report_ and changed_
    JoyStickReport report_;
    bool changed_ = false;
    std::unique_ptr<platform::JoystickClient> client_;
    UsbDevList snapshot_;
    UsbDevList current_;
    WString hardwareId_;
};
