// The kinds of key: four with an action of their own, and two that the
// dispatcher and the mouse stepper act on.
#pragma once

#include <cstdint>

enum C_KeyType : int32_t {
    KEY_TYPE_BUTTON = 0,
    KEY_TYPE_CLICK = 1,
    KEY_TYPE_STRING = 2,
    KEY_TYPE_VJ = 3,
    KEY_TYPE_SWITCH_VIEW = -99,
    KEY_TYPE_JUX_MOUSE = -100,
};

// True for the four types whose keys carry a C_Key action.
inline bool isActionType(int32_t type) { return type >= KEY_TYPE_BUTTON && type <= KEY_TYPE_VJ; }
