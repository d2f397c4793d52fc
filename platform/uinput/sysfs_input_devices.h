// The input devices of the kernel, for the joystick's device search: each
// device under /sys/class/input as its sysfs path with the USB ids it
// carries, "/sys/devices/virtual/input/input7#vid_feed&pid_0016", so that the
// hardware id is found in the path as in a HID device path on Windows.
#pragma once

#include "platform/platform.h"

namespace platform {

HidDevices& sysfsInputDevices();

}  // namespace platform
