// Win32 services shared by the product backend's parts.
#pragma once

#include "platform/platform.h"

namespace platform {
HidDevices& win32HidDevices();
JoystickClients& win32JoystickClients();
}  // namespace platform
