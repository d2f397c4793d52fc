#include <dlfcn.h>

#include <mutex>
#include <vector>

#include "platform/files.h"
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

// The path always names a file (it holds a '/' or gets "./"): dlopen then
// searches no library folders.
std::string fileToOpen(const WString& path) {
    std::string file = withExtension(text::toUtf8(path));
    if (file.find('/') == std::string::npos) file = "./" + file;
    return file;
}

// Only a regular file is a library: dlopen would wait for ever on a FIFO's
// writer and read a device.
bool isRegularFile(const std::string& file) { return platform::isRegularFile(text::fromUtf8(file)); }

class PosixLibraries final : public Libraries {
public:
    Handle load(const WString& path) override {
        const std::string file = fileToOpen(path);
        return isRegularFile(file) ? dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
    }
    File locate(const WString& path) override {
        const std::string file = fileToOpen(path);
        return {text::fromUtf8(file), isRegularFile(file)};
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
