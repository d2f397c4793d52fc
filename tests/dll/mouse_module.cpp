// A stand-in module for checking the host tool's --observe: every touch point
// becomes one mouse_event call, the point's phase giving the flags and its x
// and y the distances, so a session can inject any mouse input it likes.
#include <windows.h>

#include "module/mod_host.h"

namespace {

int32_t MOD_CALL onTouch(uint32_t count, const TouchRecord* records) {
    for (uint32_t i = 0; i < count; ++i)
        mouse_event(records[i].phase, static_cast<DWORD>(records[i].x), static_cast<DWORD>(records[i].y), 0, 0);
    return 0;
}

int32_t MOD_CALL ignoreKey(uint32_t, uint32_t) { return 0; }
int32_t MOD_CALL ignoreSample(double, double, double) { return 0; }
int32_t MOD_CALL ignoreEvent(uint32_t, int32_t) { return 0; }

}  // namespace

MOD_EXPORT int32_t MOD_CALL Mod_Init(C_ModHost* host) {
    ModCallbackTable table{2, 0, &ignoreSample, &ignoreKey, &onTouch, &ignoreEvent};
    host->registerCallbacks(&table);
    return 0;
}
MOD_EXPORT void MOD_CALL Mod_Exit() {}
MOD_EXPORT void MOD_CALL Mod_SetDataInfo(const char16_t*) {}
