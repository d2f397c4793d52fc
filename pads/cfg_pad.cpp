/*
 * Turns a change of direction code into key releases and presses, and lets the keys go when a view
 * resets. One table ties a direction bit to its key member, so both passes and the reset walk the
 * directions in the same order.
 */
#include "pads/cfg_pad.h"

#include "keys/cfg_key.h"
#include "keys/key_presser.h"
#include "platform/trace_context.h"

namespace {

struct DirectionKey {
    int32_t bit;
    C_CfgKey* C_PadKeys::*key;
    const char* name;
};
const DirectionKey kDirectionKeys[] = {
    {DIR_UP, &C_PadKeys::dirU, "up"},
    {DIR_DOWN, &C_PadKeys::dirD, "down"},
    {DIR_LEFT, &C_PadKeys::dirL, "left"},
    {DIR_RIGHT, &C_PadKeys::dirR, "right"},
};

void letGoKeys(const C_PadKeys& keys) {
    for (const DirectionKey& d : kDirectionKeys) letGo(keys.*d.key);
}

}  // namespace

void updatePadKeys(int32_t newDir, int32_t oldDir, const C_PadKeys& keys, C_KeyPresser& presser) {
    for (const DirectionKey& d : kDirectionKeys) {
        C_CfgKey* key = keys.*d.key;
        // From DIR_UP (0x10) to DIR_UP | DIR_RIGHT (0x50) nothing is released, as the up bit stays
        // set; the second pass then presses dirR alone. DIR_CENTER has none of the four bits and
        // so acts like DIR_NONE.
        if (!((oldDir & d.bit) && !(newDir & d.bit) && key)) continue;
        platform::TraceScope scope([&] { return "finger off direction " + std::string(d.name); });
        presser.releaseKey(key);
    }
    for (const DirectionKey& d : kDirectionKeys) {
        C_CfgKey* key = keys.*d.key;
        if (!(!(oldDir & d.bit) && (newDir & d.bit) && key)) continue;
        platform::TraceScope scope([&] { return "finger onto direction " + std::string(d.name); });
        presser.pressKey(key);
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
