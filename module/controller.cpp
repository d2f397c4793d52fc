/*
 * Turns the host's touch, button, accelerometer and event calls into work for the pads, keys and
 * motion settings of the current view. Touches, buttons and samples first pass gateClosed() and
 * are dropped while there is no view or input is paused; events bypass it, since one of them ends
 * the pause. A SwitchView key resets the old view, selects the new one and may start the pause.
 * Digital pads and motion settings receive this object and press their keys back through it.
 */
#include "module/controller.h"

#include <vector>

#include "store/cfg.h"
#include "keys/cfg_key.h"
#include "motion/acc_setting.h"
#include "views/cfg_view.h"
#include "module/mod_host.h"
#include "motion/fuzzy_module.h"
#include "platform/platform.h"
#include "platform/trace_context.h"

// When no view has the start name, the gate stays closed for the controller's whole life: the only
// other assignment to currentView_ is in dispatchKeyMap, behind that same gate.
C_Controller::C_Controller(C_ModHost* host, C_Cfg* cfg)
    : host_(host), cfg_(cfg), currentView_(cfg->findView(cfg->startViewName())) {}

namespace {

std::string viewName(const C_CfgView* view) { return view ? "view " + text::toUtf8(view->name) : "no view"; }

}  // namespace

// Why input is dropped, for a host that explains the trace.
void C_Controller::noteDropped(const std::string& what) const {
    platform::traceNote([&] {
        if (!currentView_)
            return what + " dropped: there is no current view (no view is named " +
                   text::toUtf8(cfg_->startViewName()).insert(0, "\"") + "\" or switched to)";
        return what + " dropped: input is paused until the handset reports that it shows the new view (event 3 2)";
    });
}

int32_t C_Controller::dispatchTouch(uint8_t count, const TouchRecord* records) {
    if (gateClosed()) noteDropped("touch");
    // Turning away a count of 0 here is what makes points[0] valid for the mouse pad below.
    if (gateClosed() || count == 0 || !records) return 1;
    platform::TraceScope scope([&] { return "touch in " + viewName(currentView_); });
    std::vector<TouchPoint> points(count);
    for (uint8_t i = 0; i < count; ++i) {
        const TouchRecord& r = records[i];
        points[i] = TouchPoint{r.phase, r.tapCount, r.time, r.x, r.y, r.id};
    }
    // Every pad sees all points; a Digital pad whose direction changed
    // releases and presses its keys.
    int number = 0;
    for (const auto& pad : currentView_->dirPads) {
        platform::TraceScope padScope([&] { return "DirPad " + std::to_string(++number); });
        // onTouch stands before the signalType test so that pads of other signal types also
        // process the touch; only the key update is kept for Digital ones whose onTouch answers
        // true.
        if (pad->ctrl && pad->ctrl->onTouch(count, points.data()) && pad->ctrl->signalType == PAD_SIGNAL_DIGITAL)
            updatePadKeys(pad->ctrl->dir, pad->ctrl->prevDir, *pad, *this);
    }
    number = 0;
    for (const auto& pad : currentView_->twoWayPads) {
        platform::TraceScope padScope([&] { return "TwoWayPad " + std::to_string(++number); });
        if (pad->ctrl->onTouch(count, points.data()) && pad->ctrl->signalType == PAD_SIGNAL_DIGITAL)
            updatePadKeys(pad->ctrl->dir, pad->ctrl->prevDir, *pad, *this);
    }
    // The mouse pad sees the first point only.
    platform::TraceScope mouseScope([] { return std::string("mouse pad"); });
    if (currentView_->mousePad) currentView_->mousePad->touch(points[0]);
    return 1;
}

int32_t C_Controller::dispatchKeyMap(uint16_t code, bool pressed) {
    const auto button = [&] { return "button " + std::to_string(code) + (pressed ? " down" : " up"); };
    if (gateClosed()) noteDropped(button());
    if (gateClosed()) return 1;
    platform::TraceScope scope([&] { return button() + " in " + viewName(currentView_); });
    // Without a key map the iterator is only a placeholder: the test below checks keySetting first
    // and so never compares it.
    auto entry = currentView_->keySetting ? currentView_->keySetting->find(code) : C_KeySettingMap::iterator();
    if (!currentView_->keySetting || entry == currentView_->keySetting->end()) {
        platform::traceNote([&] { return button() + ": " + viewName(currentView_) + " maps no key to it"; });
        return 1;
    }
    C_CfgKey* key = entry->second;
    if (!key->switchView) {
        if (pressed)
            pressKey(key);
        else
            releaseKey(key);
        return 1;
    }
    // Only the press switches views; the release of a SwitchView key does nothing here.
    if (!pressed) return 1;
    const C_CfgView* left = currentView_;
    platform::traceNote([&] {
        return button() + ", key " + text::toUtf8(key->name) + " (SwitchView): leaving " + viewName(left) +
               ", which lets go of what it holds";
    });
    // The old view must let go before currentView_ changes: later button releases are looked up in
    // the new view, or dropped during a pause, so a key still held here would stay down.
    resetView(currentView_);
    if (key->vibration != 0) requestVibration();
    if (!key->voicePath.empty()) playVoice(key->voicePath);
    currentView_ = cfg_->findView(key->switchView->viewName);
    platform::traceNote([&] {
        if (!currentView_)
            return "no view is named \"" + text::toUtf8(key->switchView->viewName) +
                   "\": from now on every input is dropped";
        return "now in " + viewName(currentView_) +
               (key->switchView->viewIndex != -1
                    ? ", input paused until the handset reports that it shows its view " +
                          std::to_string(key->switchView->viewIndex) + " (event 3 2)"
                    : std::string(", without a pause (no ViewIndex)"));
    });
    // A viewIndex of -1 leaves the handset's display as it is, so there is nothing to wait for.
    // Otherwise the pause is set before the host is called: if the host reported the switch from
    // inside setHandsetView, a later assignment would undo that report and input would stay
    // blocked.
    if (key->switchView->viewIndex != -1) {
        // Input waits until the host reports that the handset has switched.
        paused_ = true;
        host_->setHandsetView(key->switchView->viewIndex);
    }
    return 1;
}

int32_t C_Controller::dispatchAcc(double x, double y, double z) {
    // Samples are dropped without a trace note, unlike touches and buttons.
    if (gateClosed()) return 1;
    platform::TraceScope scope([&] { return "accelerometer sample in " + viewName(currentView_); });
    C_SampleTime time;
    for (C_CfgAccSetting* setting : currentView_->accSettings) {
        platform::TraceScope settingScope([&] { return "AccSetting " + text::toUtf8(setting->name); });
        setting->processSample(*this, x, y, z, time);
    }
    // The recognition plug-in gets the sample as the host passed it.
    if (currentView_->fuzzy) {
        platform::TraceScope fuzzyScope([&] {
            const C_CfgFuzzyModule* module = currentView_->fuzzy->module;
            return "FuzzyModule " + (module ? text::toUtf8(module->name) : std::string("(none)"));
        });
        fuzzyStep(*currentView_->fuzzy, *this, x, y, z);
    }
    return 1;
}

int32_t C_Controller::dispatchEvent(uint16_t type, int32_t argument) {
    constexpr uint16_t kDisconnected = 2, kDisplay = 3;
    constexpr int32_t kDisplaySwitched = 2;
    platform::TraceScope scope([&] {
        return "event " + std::to_string(type) + " " + std::to_string(argument) +
               (type == kDisconnected ? " (the handset disconnected)" : "");
    });
    // A disconnect lets go of held input but keeps the current view and the paused flag.
    if (type == kDisconnected) {
        platform::print("MODULE: DISCONNECT\n");
        if (currentView_) resetView(currentView_);
    } else if (type == kDisplay) {
        // Argument 2 only lifts the pause, smaller values such as 1 or 0 reset the view, and
        // values above 2, such as 3, have no effect.
        if (argument == kDisplaySwitched) {
            if (paused_) platform::traceNote([] { return std::string("the handset shows the new view: input flows again"); });
            paused_ = false;
        }
        else if (argument < kDisplaySwitched && currentView_)
            resetView(currentView_);
    }
    return 0;
}

void C_Controller::resetView(C_CfgView* view) {
    // The tear-down in Mod_Exit passes currentView(), which is null when no view was found.
    if (!view) return;
    platform::TraceScope scope([&] { return "reset of " + viewName(view); });
    for (const auto& pad : view->dirPads) resetPad(*pad);
    for (const auto& pad : view->twoWayPads) resetPad(*pad);
    if (view->mousePad) view->mousePad->release();
    for (C_CfgAccSetting* setting : view->accSettings)
        if (setting->action) setting->action->reset();
    if (view->fuzzy) fuzzyReset(*view->fuzzy);
    if (!view->keySetting) return;
    // Only what is held is let go: a key that was never pressed sends nothing.
    for (auto& entry : *view->keySetting)  // ascending code order
        if (!entry.second->switchView) letGo(entry.second);
}

void C_Controller::pressKey(C_CfgKey* key) { keyDown(*this, key); }
void C_Controller::releaseKey(C_CfgKey* key) { keyUp(key); }
void C_Controller::requestVibration() { host_->vibrate(); }
