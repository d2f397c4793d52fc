// Key records read from the KeyList, and the operations through which every
// input source presses and releases them.
#pragma once

#include <cstdint>
#include <memory>

#include "keys/key.h"
#include "keys/key_type.h"
#include "platform/text.h"

class C_KeyPresser;
class C_MouseStepper;
struct C_CfgKeyTriggerObject;
struct C_CfgKeyTriggerSetting;

// Where a view-switch key leads.
struct C_CfgSwitchView {
    WString viewName;
    int32_t viewIndex = -1;  // the handset's view index; -1 when none
};

class C_CfgKey {
public:
    WString name;
    int32_t kind = KEY_TYPE_BUTTON;                    // descriptive; behaviour follows the pointers below
    std::unique_ptr<C_Key> action;                     // Button, Click, String and VJ keys
    C_CfgKeyTriggerObject* triggerObject = nullptr;    // not owned
    C_CfgKeyTriggerSetting* triggerSetting = nullptr;  // not owned
    std::unique_ptr<C_CfgSwitchView> switchView;       // view-switch keys only
    C_MouseStepper* mouseStepper = nullptr;            // mouse-step keys only; not owned
    int32_t direction = 2;                             // index into the stepper's flags: 0 Down, 1 Up, 2 Right, 3 Left
    int32_t vibration = 0;                             // non-zero: vibrate the handset on press
    WString voicePath;                                 // sound played on press; empty for none
    // What the handset page shows on the key's buttons; null without a label,
    // so that a key without one pays for no string. The module shows none.
    std::unique_ptr<WString> label;
};

// Press: vibration (asked of presser), sound, then the action. A null key does nothing.
void keyDown(C_KeyPresser& presser, C_CfgKey* key);
// Release: ends the key's trigger job or runs its release.
void keyUp(C_CfgKey* key);
// Lets go of what the key holds, for the reset of a view: ends its trigger
// job, its mouse direction, and runs its release only when it is held.
void letGo(C_CfgKey* key);
// Runs the key's action at once, or hands it to its trigger worker.
void startAction(C_CfgKey* key);
// Starts a sound file without waiting for it.
void playVoice(const WString& path);
