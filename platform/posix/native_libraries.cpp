#include <dlfcn.h>

#include "platform/native_libraries.h"

namespace platform {
namespace {

class PosixLibraries final : public Libraries {
public:
    Handle load(const WString& path) override { return dlopen(text::toUtf8(path).c_str(), RTLD_NOW | RTLD_LOCAL); }
    void* symbol(Handle library, const char* name) override { return library ? dlsym(library, name) : nullptr; }
    void unload(Handle library) override {
        if (library) dlclose(library);
    }
};

}  // namespace

Libraries& nativeLibraries() {
    static PosixLibraries libraries;
    return libraries;
}

}  // namespace platform
