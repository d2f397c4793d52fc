// One view: a screen layout of the handset and what receives input while the
// handset shows it.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "views/mouse_pad.h"
#include "pads/cfg_pad.h"
#include "motion/fuzzy_module.h"
#include "platform/text.h"

class C_CfgKey;
struct C_CfgAccSetting;

// Handset key code to key, in ascending code order; the keys belong to the
// configuration. One sorted block, which building costs no allocation per
// entry; a lookup of the small codes handsets send is one index into a
// table beside it, of other codes a binary search.
class C_KeySettingMap {
public:
    using Entry = std::pair<int32_t, C_CfgKey*>;
    using iterator = std::vector<Entry>::const_iterator;

    // The entries in the order read; of the entries of one code the first stays.
    explicit C_KeySettingMap(std::vector<Entry> entries);

    iterator find(int32_t code) const;
    iterator begin() const { return entries_.begin(); }
    iterator end() const { return entries_.end(); }
    size_t size() const { return entries_.size(); }

private:
    // Codes below this have a place in byCode_: the handset's buttons are numbered from 0.
    static constexpr int32_t kDirectCodes = 256;
    std::vector<Entry> entries_;
    // For each code below kDirectCodes, its entry's place in entries_ plus 1; 0: none.
    uint32_t byCode_[kDirectCodes] = {};
};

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
