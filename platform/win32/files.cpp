/*
 * Tells from a path's attributes whether it names an existing file and not a directory or device.
 */
#include "platform/files.h"

#include <windows.h>

namespace platform {

bool isRegularFile(const WString& path) {
    const DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t*>(path.c_str()));
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

}  // namespace platform
