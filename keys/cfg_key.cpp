/*
 * Carries out presses and releases of key records by the pointers they hold. keyDown adds
 * vibration and sound and then calls startAction, which turns a mouse direction on, hands the
 * action to a trigger worker or runs it at once. keyUp and letGo undo this through endTimedParts,
 * which tests the pointers in the same order, so what was started as a job is also ended as one.
 */
#include "keys/cfg_key.h"

#include "keys/key_presser.h"
#include "keys/mouse_stepper.h"
#include "keys/trigger_worker.h"
#include "platform/platform.h"
#include "platform/trace_context.h"

namespace {
constexpr uint32_t SND_ASYNC_FLAG = 0x1;

// A key with a trigger object but no setting repeats like this.
const C_CfgKeyTriggerSetting kDefaultTrigger{u"", TRIGGER_MODE_NORMAL, 500, 40, 20};

// The parts of a release shared by keyUp and letGo; answers false when the
// key's own action is left to the caller.
bool endTimedParts(C_CfgKey* key) {
    // Comes before the action and the trigger, which a mouse-step key does not use even if they
    // are set.
    if (key->mouseStepper) {
        key->mouseStepper->setDirection(key->direction, false);
        return true;
    }
    // Answers true although nothing was ended: the callers use action unchecked after a false.
    if (!key->action) return true;
    if (key->triggerObject) {
        key->triggerObject->worker->stop(key->action.get());
        return true;
    }
    return false;
}
// "key jump (Button) pressed", for a host that explains the trace.
std::string describe(const C_CfgKey& key, const char* what) {
    // Indexed by kind, so isActionType must refuse every kind outside 0 to 3.
    static const char* const kTypes[] = {"Button", "Click", "String", "VJ"};
    const char* type = key.switchView       ? "SwitchView"
                       : key.mouseStepper   ? "JUXMouse"
                       : isActionType(key.kind) ? kTypes[key.kind]
                                                : "?";
    return "key " + text::toUtf8(key.name) + " (" + type + ") " + what;
}
}  // namespace

void playVoice(const WString& path) { platform::sound().playSound(path, SND_ASYNC_FLAG); }

void keyDown(C_KeyPresser& presser, C_CfgKey* key) {
    if (!key) return;
    platform::TraceScope scope([&] { return describe(*key, "pressed"); });
    // Vibration and sound also happen for a view-switch key, for which startAction does nothing.
    if (key->vibration != 0) presser.requestVibration();
    if (!key->voicePath.empty()) playVoice(key->voicePath);
    startAction(key);
}

void keyUp(C_CfgKey* key) {
    if (!key || key->switchView) return;
    platform::TraceScope scope([&] { return describe(*key, "released"); });
    // Runs the release whether or not the action is held, unlike letGo.
    if (!endTimedParts(key)) key->action->release();
}

void letGo(C_CfgKey* key) {
    if (!key || key->switchView) return;
    platform::TraceScope scope([&] { return describe(*key, "let go"); });
    // Without the isHeld test, resetting a view would play the UP script of joystick keys that
    // nobody had pressed.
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
    platform::TraceScope scope([&] {
        static const char* const kModes[] = {"Normal", "Click", "Once"};
        // The mode is a plain number, so it is tested before it indexes the names.
        const char* mode = s.mode >= 0 && s.mode <= 2 ? kModes[s.mode] : "?";
        return "played by trigger worker " + text::toUtf8(key->triggerObject->name) + " (" + mode + ")";
    });
    // The worker gets a bare pointer while the key goes on owning the action, so the key must
    // outlive the job. endTimedParts stops the job by the same pointer.
    key->triggerObject->worker->submit(key->action.get(), s.mode, s.firstTime, s.repeatTime, s.clickTime);
}
