#include "module/controller.h"

#include <vector>

#include "config/cfg.h"
#include "keys/cfg_key.h"
#include "motion/acc_setting.h"
#include "module/views/cfg_view.h"
#include "module/mod_host.h"
#include "motion/fuzzy_module.h"
#include "platform/platform.h"

C_Controller::C_Controller(C_ModHost* host, C_Cfg* cfg)
    : host_(host), cfg_(cfg), currentView_(cfg->findView(cfg->startViewName())) {}

int32_t C_Controller::dispatchTouch(uint8_t count, const TouchRecord* records) {
    if (gateClosed() || count == 0 || !records) return 1;
    std::vector<TouchPoint> points(count);
    for (uint8_t i = 0; i < count; ++i) {
        const TouchRecord& r = records[i];
        points[i] = TouchPoint{r.phase, r.tapCount, r.time, r.x, r.y, r.id};
    }
    // Every pad sees all points; a Digital pad whose direction changed
    // releases and presses its keys.
    for (const auto& pad : currentView_->dirPads) {
        if (pad->ctrl && pad->ctrl->onTouch(count, points.data()) && pad->ctrl->signalType == PAD_SIGNAL_DIGITAL)
            updatePadKeys(pad->ctrl->dir, pad->ctrl->prevDir, *pad, *this);
    }
    for (const auto& pad : currentView_->twoWayPads) {
        if (pad->ctrl->onTouch(count, points.data()) && pad->ctrl->signalType == PAD_SIGNAL_DIGITAL)
            updatePadKeys(pad->ctrl->dir, pad->ctrl->prevDir, *pad, *this);
    }
    // The mouse pad sees the first point only.
    if (currentView_->mousePad) currentView_->mousePad->touch(points[0]);
    return 1;
}

int32_t C_Controller::dispatchKeyMap(uint16_t code, bool pressed) {
    if (gateClosed() || !currentView_->keySetting) return 1;
    auto entry = currentView_->keySetting->find(code);
    if (entry == currentView_->keySetting->end()) return 1;
    C_CfgKey* key = entry->second;
    if (!key->switchView) {
        if (pressed)
            pressKey(key);
        else
            releaseKey(key);
        return 1;
    }
    if (!pressed) return 1;
    resetView(currentView_);
    if (key->vibration != 0) requestVibration();
    if (!key->voicePath.empty()) playVoice(key->voicePath);
    currentView_ = cfg_->findView(key->switchView->viewName);
    if (key->switchView->viewIndex != -1) {
        // Input waits until the host reports that the handset has switched.
        paused_ = true;
        host_->setHandsetView(key->switchView->viewIndex);
    }
    return 1;
}

int32_t C_Controller::dispatchAcc(double x, double y, double z) {
    if (gateClosed()) return 1;
    for (C_CfgAccSetting* setting : currentView_->accSettings) setting->processSample(*this, x, y, z);
    // The recognition plug-in gets the sample as the host passed it.
    if (currentView_->fuzzy) fuzzyStep(*currentView_->fuzzy, *this, x, y, z);
    return 1;
}

int32_t C_Controller::dispatchEvent(uint16_t type, int32_t argument) {
    constexpr uint16_t kDisconnected = 2, kDisplay = 3;
    constexpr int32_t kDisplaySwitched = 2;
    if (type == kDisconnected) {
        platform::print("MODULE: DISCONNECT\n");
        if (currentView_) resetView(currentView_);
    } else if (type == kDisplay) {
        if (argument == kDisplaySwitched)
            paused_ = false;
        else if (argument < kDisplaySwitched && currentView_)
            resetView(currentView_);
    }
    return 0;
}

void C_Controller::resetView(C_CfgView* view) {
    if (!view) return;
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
