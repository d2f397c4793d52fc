// One view: a screen layout of the handset and what receives input while the
// handset shows it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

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
    std::unique_ptr<C_CfgViewFuzzy> fuzzy;        // the recognition plug-in binding; null without one
    // Direction pads, two-way pads and the mouse pad join the view as those
    // inputs are supported.
};
