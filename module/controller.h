// The run-time hub: holds the current view and the paused flag and routes
// every call of the host to the parts of the current view. Runs on the host's
// threads, one call at a time, without locks.
#pragma once

#include <cstdint>
#include <string>

#include "keys/key_presser.h"
#include "pads/touch_point.h"

class C_Cfg;
class C_CfgView;
class C_ModHost;
struct TouchRecord;

class C_Controller final : public C_KeyPresser {
public:
    // Selects the start view by name; none when no view has that name.
    C_Controller(C_ModHost* host, C_Cfg* cfg);

    int32_t dispatchTouch(uint8_t count, const TouchRecord* records);
    int32_t dispatchKeyMap(uint16_t code, bool pressed);
    int32_t dispatchAcc(double x, double y, double z);
    int32_t dispatchEvent(uint16_t type, int32_t argument);
    // Lets go of everything the view holds.
    void resetView(C_CfgView* view);

    // How input sources press and release keys.
    void pressKey(C_CfgKey* key) override;
    void releaseKey(C_CfgKey* key) override;
    void requestVibration() override;

    bool paused() const { return paused_; }
    C_CfgView* currentView() const { return currentView_; }

private:
    bool gateClosed() const { return !currentView_ || paused_; }
    void noteDropped(const std::string& what) const;

    C_ModHost* host_;
    C_Cfg* cfg_;
    bool paused_ = false;
    C_CfgView* currentView_ = nullptr;
};
