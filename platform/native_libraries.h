// The operating system's own loader of dynamic libraries; both backends use it,
// because plug-ins are real code either way.
#pragma once

#include "platform/platform.h"

namespace platform {
Libraries& nativeLibraries();
}
