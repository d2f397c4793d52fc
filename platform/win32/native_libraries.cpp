#include <windows.h>

#include "platform/native_libraries.h"

namespace platform {
namespace {

class Win32Libraries final : public Libraries {
public:
    Handle load(const WString& path) override { return LoadLibraryW(reinterpret_cast<const wchar_t*>(path.c_str())); }
    void* symbol(Handle library, const char* name) override {
        return library ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name)) : nullptr;
    }
    void unload(Handle library) override {
        if (library) FreeLibrary(static_cast<HMODULE>(library));
    }
};

}  // namespace

Libraries& nativeLibraries() {
    static Win32Libraries libraries;
    return libraries;
}

}  // namespace platform
