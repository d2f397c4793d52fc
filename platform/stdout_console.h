// The module's own lines on the process's standard output, whole lines at a
// time whichever thread writes them. The real backends print through it.
#pragma once

#include "platform/platform.h"

namespace platform {

Console& stdoutConsole();

}  // namespace platform
