// The eight exports and the module-wide state behind them.
#include <memory>

#include "store/cfg.h"
#include "joystick/joystick.h"
#include "module/controller.h"
#include "module/mod_host.h"
#include "module/settings_path.h"
#include "platform/platform.h"
#include "platform/trace_context.h"

namespace {

// One set per loaded module. The host calls the exports one at a time and
// never during Mod_Init or Mod_Exit, so no lock guards it.
struct ModuleState {
    C_ModHost* host = nullptr;
    WString dataDirectory;
    std::unique_ptr<C_Cfg> cfg;
    std::unique_ptr<C_Controller> controller;
};

// Never destroyed: tear-down happens in Mod_Exit. A destructor run at process
// exit or at the library's unload would join worker threads while the loader
// lock is held, and a host that unloads without Mod_Exit would hang.
ModuleState& state() {
    static ModuleState* s = new ModuleState;
    return *s;
}

void tearDown() {
    ModuleState& s = state();
    platform::TraceScope scope([] { return std::string("Mod_Exit"); });
    if (s.controller) {
        s.controller->resetView(s.controller->currentView());
        s.controller.reset();
    }
    s.cfg.reset();
    // Every thread has ended: what a macro text left down (a key-down without
    // its key-up, a mouse button) is let go now.
    platform::releaseHeldInput();
}

}  // namespace

MOD_EXPORT int32_t MOD_CALL Mod_Init(C_ModHost* host) {
    if (!host) return MOD_INIT_NO_HOST;
    ModuleState& s = state();
    // A second start without an exit first ends the running one.
    if (s.cfg || s.controller) tearDown();
    s.host = host;

    ModCallbackTable table;
    table.major = 2;
    table.minor = 0;
    table.acclermeterCallback = &Mod_OnAcclermeter;
    table.keyMapCallback = &Mod_OnKeyMap;
    table.touchCallback = &Mod_OnTouch;
    table.eventCallback = &Mod_OnEvent;
    host->registerCallbacks(&table);

    WString name = host->getSetting(u"ModuleSettingFile");
    if (name.empty()) return MOD_INIT_SETTINGS_NOT_LOADED;

    auto cfg = std::make_unique<C_Cfg>(s.dataDirectory);
    if (cfg->load(settingsPath(s.dataDirectory, name)) != 0) {
        cfg.reset();  // ends whatever the partial load started
        platform::print("Load setting error\n");
        return MOD_INIT_SETTINGS_NOT_LOADED;
    }
    platform::print("Load setting ok\n");
    // A configuration with joystick keys needs its joystick connected.
    if (JoyStick* joystick = cfg->joystick()) {
        if (joystick->Connect() != 0) {
            platform::print("Joystick::Connect Failed!\n");
            cfg.reset();
            return MOD_INIT_JOYSTICK_NOT_CONNECTED;
        }
        platform::print("Joystick::Connect OK!\n");
    }
    s.cfg = std::move(cfg);
    s.controller = std::make_unique<C_Controller>(host, s.cfg.get());
    return MOD_INIT_OK;
}

MOD_EXPORT void MOD_CALL Mod_Exit() {
    platform::print("Call Mod_Exit\n");
    tearDown();
}

MOD_EXPORT int32_t MOD_CALL Mod_GetVersion(uint16_t* version) {
    if (version) {
        version[0] = 2;
        version[1] = 0;
    }
    return 0;
}

MOD_EXPORT void MOD_CALL Mod_SetDataInfo(const char16_t* dataDirectory) {
    if (dataDirectory && dataDirectory[0]) state().dataDirectory = dataDirectory;
}

MOD_EXPORT int32_t MOD_CALL Mod_OnTouch(uint32_t count, const TouchRecord* records) {
    C_Controller* c = state().controller.get();
    return c ? c->dispatchTouch(static_cast<uint8_t>(count & 0xFF), records) : 1;
}

MOD_EXPORT int32_t MOD_CALL Mod_OnKeyMap(uint32_t code, uint32_t pressed) {
    C_Controller* c = state().controller.get();
    return c ? c->dispatchKeyMap(static_cast<uint16_t>(code & 0xFFFF), (pressed & 0xFFFF) != 0) : 1;
}

MOD_EXPORT int32_t MOD_CALL Mod_OnAcclermeter(double x, double y, double z) {
    C_Controller* c = state().controller.get();
    return c ? c->dispatchAcc(x, y, z) : 1;
}

MOD_EXPORT int32_t MOD_CALL Mod_OnEvent(uint32_t type, int32_t argument) {
    C_Controller* c = state().controller.get();
    return c ? c->dispatchEvent(static_cast<uint16_t>(type & 0xFFFF), argument) : 0;
}
