/*
 * Checks a path's file type with POSIX stat.
 */
#include "platform/files.h"

#include <sys/stat.h>

namespace platform {

bool isRegularFile(const WString& path) {
    struct stat st;
    // Symbolic links are followed; st is read only after stat succeeds.
    return ::stat(text::toUtf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace platform
