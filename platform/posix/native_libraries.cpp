#include <dlfcn.h>
#include <sys/stat.h>

#include <mutex>
#include <vector>

#include "platform/native_libraries.h"

namespace platform {
namespace {

// As LoadLibraryW adds ".dll", a file name without an extension gets ".so",
// so that one settings file names a plug-in on either system.
std::string withExtension(std::string path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) path += ".so";
    return path;
}

class PosixLibraries final : public Libraries {
public:
    // The path always names a file (it holds a '/' or gets "./"): dlopen then
    // searches no library folders.
    Handle load(const WString& path) override {
        std::string file = withExtension(text::toUtf8(path));
        if (file.find('/') == std::string::npos) file = "./" + file;
        // Only a regular file is a library: dlopen would wait for ever on a
        // FIFO's writer and read a device.
        struct stat st;
        if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
        return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    void* symbol(Handle library, const char* name) override { return library ? dlsym(library, name) : nullptr; }
    void unload(Handle library) override {
        if (library) dlclose(library);
    }
    // Each hold opens this image once more and each release closes it again.
    void holdOwnImage() override {
        Dl_info info;
        if (!dladdr(reinterpret_cast<void*>(&nativeLibraries), &info) || !info.dli_fname) return;
        std::lock_guard<std::mutex> lock(mutex_);
        if (void* self = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD)) held_.push_back(self);
    }
    void releaseOwnImage() override {
        void* self = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (held_.empty()) return;
            self = held_.back();
            held_.pop_back();
        }
        dlclose(self);
    }

private:
    std::mutex mutex_;  // guards held_
    std::vector<void*> held_;
};

}  // namespace

Libraries& nativeLibraries() {
    static PosixLibraries libraries;
    return libraries;
}

}  // namespace platform
