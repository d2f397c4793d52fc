// One view: a screen layout of the handset and what receives input while the
// handset shows it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "module/views/mouse_pad.h"
#include "pads/cfg_pad.h"
#include "motion/fuzzy_module.h"
#include "platform/text.h"

class C_CfgKey;
struct C_CfgAccSetting;

// Handset key code to key; the keys belong to the configuration.
using C_KeySettingMap = std::map<int32_t, C_CfgKey*>;

class C_CfgView {
public:
    WString name;
    std::unique_ptr<C_KeySettingMap> keySetting;  // null without a KeySetting element
    std::vector<C_CfgAccSetting*> accSettings;    // bound accelerometer settings; not owned
    // The pads in file order, and the mouse pad (null without a MousePad element).
    std::vector<std::unique_ptr<C_CfgDirPad>> dirPads;
    std::vector<std::unique_ptr<C_CfgTwoWayPad>> twoWayPads;
    std::unique_ptr<C_CfgMousePad> mousePad;
    std::unique_ptr<C_CfgViewFuzzy> fuzzy;  // the recognition plug-in binding; null without one
};
