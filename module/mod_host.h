// Everything that crosses the module boundary: the host's interface object,
// the callback table handed to it, the host's touch record and the exports.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/text.h"

#if defined(_WIN32)
#define MOD_CALL __cdecl
#define MOD_EXPORT extern "C" __declspec(dllexport)
#else
#define MOD_CALL
#define MOD_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// The callbacks as the host calls them; the four exports themselves.
typedef int32_t(MOD_CALL* ModAcclermeterFn)(double x, double y, double z);
typedef int32_t(MOD_CALL* ModKeyMapFn)(uint32_t code, uint32_t pressed);
typedef int32_t(MOD_CALL* ModTouchFn)(uint32_t count, const struct TouchRecord* records);
typedef int32_t(MOD_CALL* ModEventFn)(uint32_t type, int32_t argument);

// Handed to the host's registerCallbacks; valid only during that call. Its
// natural layout has no gaps: 20 bytes in a 32-bit process.
struct ModCallbackTable {
    uint16_t major;
    uint16_t minor;
    ModAcclermeterFn acclermeterCallback;
    ModKeyMapFn keyMapCallback;
    ModTouchFn touchCallback;
    ModEventFn eventCallback;
};

#pragma pack(push, 1)
// One touch as the host passes it; arrays of them have a stride of 18 bytes.
struct TouchRecord {
    int32_t id;   // one finger, the same while it touches
    double time;  // seconds; only differences matter
    int16_t x;    // handset screen coordinates
    int16_t y;
    uint8_t phase;  // 0 begins, 1 moves, 3 ends, other: continues
    uint8_t tapCount;
};
#pragma pack(pop)

static_assert(sizeof(TouchRecord) == 18, "TouchRecord is 18 packed bytes");
static_assert(offsetof(TouchRecord, id) == 0 && offsetof(TouchRecord, time) == 4 && offsetof(TouchRecord, x) == 12 &&
                  offsetof(TouchRecord, y) == 14 && offsetof(TouchRecord, phase) == 16 &&
                  offsetof(TouchRecord, tapCount) == 17,
              "TouchRecord field offsets");
#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(ModCallbackTable) == 20, "ModCallbackTable is 20 bytes in a 32-bit process");
static_assert(offsetof(ModCallbackTable, minor) == 2 && offsetof(ModCallbackTable, acclermeterCallback) == 4 &&
                  offsetof(ModCallbackTable, keyMapCallback) == 8 && offsetof(ModCallbackTable, touchCallback) == 12 &&
                  offsetof(ModCallbackTable, eventCallback) == 16,
              "ModCallbackTable field offsets");
#endif

// The host's interface object: an abstract class whose table of virtual
// operations the module calls by slot. Only slots 1, 2, 9 and 10 are used; the
// others are placeholders that keep the slot numbers.
class C_ModHost {
public:
    virtual void slot0() = 0;
    // Slot 1: the host copies the four callbacks.
    virtual void registerCallbacks(const ModCallbackTable* table) = 0;
    // Slot 2: make the handset vibrate once; not waited for.
    virtual void vibrate() = 0;
    virtual void slot3() = 0;
    virtual void slot4() = 0;
    virtual void slot5() = 0;
    virtual void slot6() = 0;
    virtual void slot7() = 0;
    virtual void slot8() = 0;
    // Slot 9: a host setting by name; empty when there is none.
    virtual WString getSetting(const char16_t* name) = 0;
    // Slot 10: switch the handset's display; the host reports the end with event 3/2.
    virtual void setHandsetView(int32_t viewIndex) = 0;

protected:
    // The host owns the object; the module never deletes it. A protected,
    // non-virtual destructor keeps the table to the slots above.
    ~C_ModHost() = default;
};

// The eight exports. Narrow arguments arrive in 32-bit slots; only their low
// bits are read.
MOD_EXPORT int32_t MOD_CALL Mod_Init(C_ModHost* host);
MOD_EXPORT void MOD_CALL Mod_Exit();
MOD_EXPORT int32_t MOD_CALL Mod_GetVersion(uint16_t* version);
MOD_EXPORT void MOD_CALL Mod_SetDataInfo(const char16_t* dataDirectory);
MOD_EXPORT int32_t MOD_CALL Mod_OnTouch(uint32_t count, const TouchRecord* records);
MOD_EXPORT int32_t MOD_CALL Mod_OnKeyMap(uint32_t code, uint32_t pressed);
MOD_EXPORT int32_t MOD_CALL Mod_OnAcclermeter(double x, double y, double z);
MOD_EXPORT int32_t MOD_CALL Mod_OnEvent(uint32_t type, int32_t argument);

// Mod_Init's results.
enum ModInitResult : int32_t {
    MOD_INIT_OK = 0,
    MOD_INIT_NO_HOST = 3,
    MOD_INIT_SETTINGS_NOT_LOADED = 6,
    MOD_INIT_JOYSTICK_NOT_CONNECTED = 9,
};
