// How every input source (the key map, pads, motion actions, plug-ins)
// presses and releases keys: through this interface, which the run-time
// controller implements, so that no input source needs the controller itself.
#pragma once

class C_CfgKey;

class C_KeyPresser {
public:
    // Press of a key: vibration request, sound, then its action.
    virtual void pressKey(C_CfgKey* key) = 0;
    // Release of a key pressed through pressKey.
    virtual void releaseKey(C_CfgKey* key) = 0;
    // Asks the handset to vibrate once; not waited for.
    virtual void requestVibration() = 0;

protected:
    ~C_KeyPresser() = default;
};
