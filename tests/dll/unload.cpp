// A host that unloads the module without calling Mod_Exit must not hang: the
// module never joins its worker threads from a static destructor or the
// library's unload, where the loader lock is held.
#include <windows.h>
#include <objbase.h>

#include <cstdio>

#include "tests/dll/silent_host.h"

// unload.exe DLL DATA-DIR
int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // the host prepares its thread for the XML reader
    HMODULE dll = LoadLibraryW(argv[1]);
    if (!dll) return 2;
    auto setData = exportOf<void(__cdecl*)(const char16_t*)>(dll, "Mod_SetDataInfo");
    auto init = exportOf<int32_t(__cdecl*)(C_ModHost*)>(dll, "Mod_Init");
    if (!setData || !init) return 2;
    setData(reinterpret_cast<const char16_t*>(argv[2]));
    static SilentHost host(u"unload.xml");
    std::printf("Mod_Init -> %d\n", static_cast<int>(init(&host)));
    std::fflush(stdout);
    FreeLibrary(dll);
    std::printf("unloaded\n");
    return 0;
}
