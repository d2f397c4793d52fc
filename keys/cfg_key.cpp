#include "keys/cfg_key.h"

#include "keys/key_presser.h"
#include "keys/mouse_stepper.h"
#include "keys/trigger_worker.h"
#include "platform/platform.h"

namespace {
constexpr uint32_t SND_ASYNC_FLAG = 0x1;

// A key with a trigger object but no setting repeats like this.
const C_CfgKeyTriggerSetting kDefaultTrigger{u"", TRIGGER_MODE_NORMAL, 500, 40, 20};

// The parts of a release shared by keyUp and letGo; answers false when the
// key's own action is left to the caller.
bool endTimedParts(C_CfgKey* key) {
    if (key->mouseStepper) {
        key->mouseStepper->setDirection(key->direction, false);
        return true;
    }
    if (!key->action) return true;
    if (key->triggerObject) {
        key->triggerObject->worker->stop(key->action.get());
        return true;
    }
    return false;
}
}  // namespace

void playVoice(const WString& path) { platform::sound().playSound(path, SND_ASYNC_FLAG); }

void keyDown(C_KeyPresser& presser, C_CfgKey* key) {
    if (!key) return;
    if (key->vibration != 0) presser.requestVibration();
    if (!key->voicePath.empty()) playVoice(key->voicePath);
    startAction(key);
}

void keyUp(C_CfgKey* key) {
    if (!key || key->switchView) return;
    if (!endTimedParts(key)) key->action->release();
}

void letGo(C_CfgKey* key) {
    if (!key || key->switchView) return;
    if (!endTimedParts(key) && key->action->isHeld()) key->action->release();
}

void startAction(C_CfgKey* key) {
    if (!key || key->switchView) return;
    if (key->mouseStepper) {
        key->mouseStepper->setDirection(key->direction, true);
        return;
    }
    if (!key->action) return;
    if (!key->triggerObject) {
        key->action->press();
        return;
    }
    const C_CfgKeyTriggerSetting& s = key->triggerSetting ? *key->triggerSetting : kDefaultTrigger;
    key->triggerObject->worker->submit(key->action.get(), s.mode, s.firstTime, s.repeatTime, s.clickTime);
}
