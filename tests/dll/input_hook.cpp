// Watches what the product DLL really injects: low-level keyboard and mouse
// hooks record every event while the module types the keys of a settings
// file. The module runs on this thread, so each hook call happens inside the
// injecting call itself.
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <string>
#include <vector>

#include "module/mod_host_slots.h"

namespace {

std::vector<std::string> events;

std::string hex(unsigned v) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%x", v);
    return buffer;
}

LRESULT CALLBACK keyboardHook(int code, WPARAM, LPARAM lParam) {
    if (code == HC_ACTION) {
        auto* k = reinterpret_cast<KBDLLHOOKSTRUCT*>(lParam);
        // Only the flags the module decides: extended and up.
        events.push_back("key vk=" + hex(k->vkCode) + " scan=" + hex(k->scanCode) +
                         " flags=" + hex(k->flags & (LLKHF_EXTENDED | LLKHF_UP)));
    }
    return CallNextHookEx(nullptr, code, 0, lParam);
}

LRESULT CALLBACK mouseHook(int code, WPARAM message, LPARAM lParam) {
    if (code == HC_ACTION) {
        const char* name = message == WM_LBUTTONDOWN   ? "left-down"
                           : message == WM_LBUTTONUP   ? "left-up"
                           : message == WM_RBUTTONDOWN ? "right-down"
                           : message == WM_RBUTTONUP   ? "right-up"
                           : message == WM_MOUSEMOVE   ? "move"
                                                       : "other";
        events.push_back(std::string("mouse ") + name);
    }
    return CallNextHookEx(nullptr, code, message, lParam);
}

class Host final : public C_ModHostSlots {
public:
    virtual ~Host() = default;
    void registerCallbacks(const ModCallbackTable* table) override { callbacks = *table; }
    void vibrate() override {}
    WString getSetting(const char16_t* name) override {
        return WString(name) == u"ModuleSettingFile" ? WString(u"input_hook.xml") : WString();
    }
    void setHandsetView(int32_t) override {}
    ModCallbackTable callbacks{};
};

}  // namespace

// input_hook DLL DATA-DIR: presses handset codes 1 to 4, touches the mouse pad
// and prints the events.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: input_hook DLL DATA-DIR\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    HMODULE dll = LoadLibraryA(argv[1]);
    if (!dll) {
        std::fprintf(stderr, "cannot load %s (error %lu)\n", argv[1], GetLastError());
        return 2;
    }
    auto init = reinterpret_cast<int32_t(MOD_CALL*)(C_ModHost*)>(GetProcAddress(dll, "Mod_Init"));
    auto exitModule = reinterpret_cast<void(MOD_CALL*)()>(GetProcAddress(dll, "Mod_Exit"));
    auto setData = reinterpret_cast<void(MOD_CALL*)(const char16_t*)>(GetProcAddress(dll, "Mod_SetDataInfo"));
    if (!init || !exitModule || !setData) return 2;

    HHOOK keys = SetWindowsHookExW(WH_KEYBOARD_LL, keyboardHook, GetModuleHandleW(nullptr), 0);
    HHOOK mouse = SetWindowsHookExW(WH_MOUSE_LL, mouseHook, GetModuleHandleW(nullptr), 0);
    if (!keys || !mouse) {
        std::fprintf(stderr, "cannot install the hooks\n");
        return 2;
    }
    std::wstring dir;
    for (const char* p = argv[2]; *p; ++p) dir += static_cast<wchar_t>(*p);
    setData(reinterpret_cast<const char16_t*>(dir.c_str()));
    Host host;
    int32_t result = init(&host);
    std::printf("Mod_Init -> %d\n", result);
    for (uint32_t code = 1; code <= 4; ++code) {
        host.callbacks.keyMapCallback(code, 1);
        host.callbacks.keyMapCallback(code, 0);
    }
    // On the mouse pad: a slide, then a tap that clicks.
    const TouchRecord touches[] = {
        {1, 0.0, 100, 100, 0, 1}, {1, 0.01, 130, 120, 1, 1}, {1, 0.02, 130, 120, 3, 1},
        {2, 1.0, 200, 200, 0, 1}, {2, 1.05, 200, 200, 3, 1},
    };
    for (const TouchRecord& t : touches) host.callbacks.touchCallback(1, &t);
    exitModule();
    UnhookWindowsHookEx(keys);
    UnhookWindowsHookEx(mouse);
    for (const std::string& e : events) std::printf("%s\n", e.c_str());
    FreeLibrary(dll);
    CoUninitialize();
    return result == 0 ? 0 : 1;
}
