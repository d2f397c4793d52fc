/*
 * Lists the kernel's input devices by walking the sysfs class directory, resolving each entry to
 * its device path and adding the ids read from the files below it. Entries are collected and
 * sorted before the ids are read, so the result does not depend on the order readdir() returns.
 */
#include "platform/uinput/sysfs_input_devices.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {
namespace {

constexpr char kInputClass[] = "/sys/class/input";

// The four hexadecimal digits of an id file; empty when it cannot be read.
std::string idOf(const std::string& device, const char* name) {
    std::FILE* f = std::fopen((device + "/id/" + name).c_str(), "r");
    if (!f) return {};
    // Room for four digits, the newline and the terminator.
    char text[8] = {};
    const bool read = std::fgets(text, sizeof text, f) != nullptr;
    std::fclose(f);
    std::string id = read ? text : "";
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    return id;
}

class SysfsInputDevices final : public HidDevices {
public:
    // The input devices (input7, not their event7 or js0 nodes) in the order
    // the kernel numbered them.
    bool listPaths(std::vector<WString>& paths) override {
        DIR* dir = opendir(kInputClass);
        if (!dir) return false;
        std::vector<std::pair<long, std::string>> devices;
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.compare(0, 5, "input") != 0 || name.size() == 5) continue;
            char* end = nullptr;
            const long number = std::strtol(name.c_str() + 5, &end, 10);
            // Something other than digits after "input" means another kind of entry.
            if (*end) continue;
            char resolved[PATH_MAX];
            const std::string link = std::string(kInputClass) + "/" + name;
            // Entries whose link cannot be resolved stay in the list under their class path.
            devices.emplace_back(number, realpath(link.c_str(), resolved) ? resolved : link);
        }
        closedir(dir);
        // Sorts by number first, so input10 comes after input2, which sorting by name would
        // reverse.
        std::sort(devices.begin(), devices.end());
        // Cleared only now: when the directory cannot be opened, the caller's list stays as it
        // was.
        paths.clear();
        for (const auto& d : devices)
            paths.push_back(
                text::fromUtf8(d.second + "#vid_" + idOf(d.second, "vendor") + "&pid_" + idOf(d.second, "product")));
        return true;
    }
};

}  // namespace

HidDevices& sysfsInputDevices() {
    static SysfsInputDevices devices;
    return devices;
}

}  // namespace platform
