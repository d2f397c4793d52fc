#include "install_paths.h"

#include <filesystem>
#include <system_error>

namespace {

#if defined(_WIN32)
const char kModuleName[] = "inputmap.dll";
#else
const char kModuleName[] = "libinputmap.so";
#endif

// The install's folders as seen from its program folder, set by the build
// (cmake/install.cmake); a Windows install keeps everything in one folder.
#ifndef INPUTMAP_INSTALLED_MODULE_DIR
#define INPUTMAP_INSTALLED_MODULE_DIR "."
#endif
#ifndef INPUTMAP_INSTALLED_PAGE_DIR
#define INPUTMAP_INSTALLED_PAGE_DIR "handset-page"
#endif

bool exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::u8path(path), error);
}

// The first of the build's place and the install's that holds the file; the
// build's when neither does, so that the error names the place looked at first.
std::string firstPresent(const std::string& beside, const std::string& installed) {
    return exists(beside) || !exists(installed) ? beside : installed;
}

}  // namespace

std::string defaultModulePath(const std::string& programFolder) {
    return firstPresent(programFolder + "/" + kModuleName,
                        programFolder + "/" INPUTMAP_INSTALLED_MODULE_DIR "/" + kModuleName);
}

std::string handsetPageFolder(const std::string& programFolder) {
    return firstPresent(programFolder + "/handset-page", programFolder + "/" INPUTMAP_INSTALLED_PAGE_DIR);
}
