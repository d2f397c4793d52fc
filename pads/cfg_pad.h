// The pad entries of a view and how they press and release their keys.
#pragma once

#include <cstdint>
#include <memory>

#include "pads/pad_dir_ctrl.h"
#include "pads/pad_two_way_ctrl.h"

class C_CfgKey;
class C_KeyPresser;

// The key of each direction; the keys belong to the configuration, and any
// of them may be missing.
struct C_PadKeys {
    C_CfgKey* dirU = nullptr;
    C_CfgKey* dirD = nullptr;
    C_CfgKey* dirL = nullptr;
    C_CfgKey* dirR = nullptr;
};

// One DirPad of a view. Without ctrl (a Type no shape has) it takes no part
// in touch handling or resets.
struct C_CfgDirPad : C_PadKeys {
    std::unique_ptr<C_PadDirCtrl> ctrl;
};

// One TwoWayPad of a view; ctrl is always set. A Vertical pad uses only dirU
// and dirD, a Horizontal pad only dirL and dirR.
struct C_CfgTwoWayPad : C_PadKeys {
    std::unique_ptr<C_PadTwoWayCtrl> ctrl;
};

// After a change of direction from oldDir to newDir: releases the keys of
// the directions left, then presses those of the directions entered, each
// in the order up, down, left, right.
void updatePadKeys(int32_t newDir, int32_t oldDir, const C_PadKeys& keys, C_KeyPresser& presser);

// For the reset of a view: the pad becomes idle and lets go of whatever its
// four keys hold.
void resetPad(C_CfgDirPad& pad);
void resetPad(C_CfgTwoWayPad& pad);
