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
    // Each hold takes one reference on the image (the DLL, or the program
    // itself when this code is linked into it) and each release gives it back.
    void holdOwnImage() override {
        HMODULE self = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&nativeLibraries), &self);
    }
    void releaseOwnImage() override {
        HMODULE self = nullptr;
        if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               reinterpret_cast<LPCWSTR>(&nativeLibraries), &self) &&
            self != GetModuleHandleW(nullptr))
            FreeLibrary(self);
    }
};

}  // namespace

Libraries& nativeLibraries() {
    static Win32Libraries libraries;
    return libraries;
}

}  // namespace platform
