// A window that stops answering holds up no thread of the module: a trigger
// worker activates a window whose thread never reads its messages again, and
// Mod_Exit still returns at once.
#include <windows.h>
#include <objbase.h>

#include <cstdio>

#include "tests/dll/silent_host.h"

namespace {

HANDLE created;

// Makes the window, then never reads a message again.
DWORD WINAPI hungWindowThread(void*) {
    HWND window = CreateWindowExW(0, L"STATIC", L"inputmap hung window", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                  nullptr, nullptr, nullptr);
    SetEvent(created);
    if (!window) return 1;
    Sleep(INFINITE);
    return 0;
}

}  // namespace

// hung_window.exe DLL DATA-DIR
int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // the host prepares its thread for the XML reader
    created = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    CloseHandle(CreateThread(nullptr, 0, hungWindowThread, nullptr, 0, nullptr));
    WaitForSingleObject(created, INFINITE);
    if (!FindWindowW(nullptr, L"inputmap hung window")) return 2;

    HMODULE dll = LoadLibraryW(argv[1]);
    if (!dll) return 2;
    auto setData = exportOf<void(__cdecl*)(const char16_t*)>(dll, "Mod_SetDataInfo");
    auto init = exportOf<int32_t(__cdecl*)(C_ModHost*)>(dll, "Mod_Init");
    auto keyMap = exportOf<int32_t(__cdecl*)(uint32_t, uint32_t)>(dll, "Mod_OnKeyMap");
    auto exitModule = exportOf<void(__cdecl*)()>(dll, "Mod_Exit");
    if (!setData || !init || !keyMap || !exitModule) return 2;
    setData(reinterpret_cast<const char16_t*>(argv[2]));
    static SilentHost host(u"hung_window.xml");
    std::printf("Mod_Init -> %d\n", static_cast<int>(init(&host)));
    std::fflush(stdout);
    keyMap(1, 1);
    Sleep(300);  // the worker is at the window by now
    const DWORD start = GetTickCount();
    exitModule();
    const DWORD took = GetTickCount() - start;
    std::printf("Mod_Exit returned %s\n", took < 2000 ? "at once" : "late");
    std::fflush(stdout);
    FreeLibrary(dll);
    // The window's thread never ends by itself.
    ExitProcess(took < 2000 ? 0 : 1);
}
