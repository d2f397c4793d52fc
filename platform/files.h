// What the module asks of the file system beyond reading the settings: only
// whether a file is there, for a check of the files a settings file names.
#pragma once

#include "platform/text.h"

namespace platform {

// True when path names a regular file (not a folder, a device or nothing).
bool isRegularFile(const WString& path);

}  // namespace platform
