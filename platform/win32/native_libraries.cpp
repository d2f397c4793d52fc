#include <windows.h>

#include <vector>

#include "platform/files.h"
#include "platform/native_libraries.h"

namespace platform {
namespace {

// A relative path would make LoadLibraryW search the program's folder and the
// system's folders first; the full path names just the one file.
std::wstring fullPath(const WString& path) {
    const auto* p = reinterpret_cast<const wchar_t*>(path.c_str());
    DWORD size = GetFullPathNameW(p, 0, nullptr, nullptr);
    if (size == 0) return p;
    std::vector<wchar_t> buffer(size);
    DWORD n = GetFullPathNameW(p, size, buffer.data(), nullptr);
    return n > 0 && n < size ? std::wstring(buffer.data(), n) : std::wstring(p);
}

// LoadLibraryW's own rule: a file name without an extension gets ".dll".
WString withExtension(WString path) {
    const size_t separator = path.find_last_of(u"/\\");
    const size_t dot = path.rfind(u'.');
    if (dot == WString::npos || (separator != WString::npos && dot < separator)) path += u".dll";
    return path;
}

class Win32Libraries final : public Libraries {
public:
    Handle load(const WString& path) override {
        // A file that is not a usable library fails quietly, without a dialog
        // in the host's process.
        DWORD previous = 0;
        const bool modeSet = SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous);
        HMODULE library = LoadLibraryW(fullPath(path).c_str());
        if (modeSet) SetThreadErrorMode(previous, nullptr);
        return library;
    }
    File locate(const WString& path) override {
        const WString file = withExtension(path);
        const std::wstring full = fullPath(file);
        return {file, isRegularFile(WString(full.begin(), full.end()))};
    }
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
