// One view: a screen layout of the handset and what receives input while the
// handset shows it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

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
    // Direction pads, two-way pads, the mouse pad and the recognition binding
    // join the view as those inputs are supported.
};
