// The virtual joystick as a kernel input device, "inputmap virtual
// joystick", made when the client connects and removed when it disconnects:
// the axes X, Y, Z and RZ from 0 to 254 (127 centred), the view switch as
// the hat HAT0X/HAT0Y, and the 16 buttons as BTN_TRIGGER to BTN_DEAD, the
// codes Linux gives the buttons of a HID joystick. Its USB vendor and product
// are the hardware id's, so that the module's search for that id among the
// input devices finds it (sysfs_input_devices.h).
//
// Each report written becomes the events of what changed since the last
// one, then a synchronisation. The joystick writes under its own lock; the
// connect and the disconnect come from the thread that loads the settings.
#pragma once

#include "platform/platform.h"

namespace platform {

inline constexpr char kUinputJoystickName[] = "inputmap virtual joystick";

JoystickClients& uinputJoystickClients();

// The USB vendor and product of a hardware id of the form vid_XXXX&pid_XXXX;
// false for any other text.
bool usbIdsOf(const WString& hardwareId, uint16_t& vendor, uint16_t& product);

}  // namespace platform
