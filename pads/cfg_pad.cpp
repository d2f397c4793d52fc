#include "pads/cfg_pad.h"

#include "keys/cfg_key.h"
#include "keys/key_presser.h"

namespace {

struct DirectionKey {
    int32_t bit;
    C_CfgKey* C_PadKeys::*key;
};
const DirectionKey kDirectionKeys[] = {
    {DIR_UP, &C_PadKeys::dirU},
    {DIR_DOWN, &C_PadKeys::dirD},
    {DIR_LEFT, &C_PadKeys::dirL},
    {DIR_RIGHT, &C_PadKeys::dirR},
};

void letGoKeys(const C_PadKeys& keys) {
    for (const DirectionKey& d : kDirectionKeys) letGo(keys.*d.key);
}

}  // namespace

void updatePadKeys(int32_t newDir, int32_t oldDir, const C_PadKeys& keys, C_KeyPresser& presser) {
    for (const DirectionKey& d : kDirectionKeys) {
        C_CfgKey* key = keys.*d.key;
        if ((oldDir & d.bit) && !(newDir & d.bit) && key) presser.releaseKey(key);
    }
    for (const DirectionKey& d : kDirectionKeys) {
        C_CfgKey* key = keys.*d.key;
        if (!(oldDir & d.bit) && (newDir & d.bit) && key) presser.pressKey(key);
    }
}

void resetPad(C_CfgDirPad& pad) {
    if (!pad.ctrl) return;
    pad.ctrl->reset();
    letGoKeys(pad);
}

void resetPad(C_CfgTwoWayPad& pad) {
    if (pad.ctrl) pad.ctrl->reset();
    letGoKeys(pad);
}
