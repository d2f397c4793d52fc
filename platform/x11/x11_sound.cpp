// Beeps on the X bell with the asked pitch and length; sound files through
// the desktop's event sounds (libcanberra), which reach whatever sound server
// or device the desktop has.
#include <X11/Xlib.h>
#include <canberra.h>

#include <algorithm>
#include <cstdio>

#include "platform/x11/x11_backend.h"

namespace platform {
namespace {

constexpr uint32_t kSoundId = 1;  // one sound at a time, as sndPlaySound plays them

}  // namespace

// The bell's pitch and length are set for this one ring, then put back.
void X11Backend::beep(uint32_t frequency, uint32_t milliseconds) {
    {
        Lock lock(mutex_);
        if (Display* d = display(lock)) {
            XKeyboardState before;
            XGetKeyboardControl(d, &before);
            XKeyboardControl bell;
            bell.bell_pitch = static_cast<int>(std::min<uint32_t>(frequency, 32767));
            bell.bell_duration = static_cast<int>(std::min<uint32_t>(milliseconds, 32767));
            XChangeKeyboardControl(d, KBBellPitch | KBBellDuration, &bell);
            XBell(d, 0);
            bell.bell_pitch = before.bell_pitch;
            bell.bell_duration = before.bell_duration;
            XChangeKeyboardControl(d, KBBellPitch | KBBellDuration, &bell);
            XFlush(d);
        }
    }
    clock_.sleep(milliseconds);  // Beep returns when the tone has ended
}

// One context for the process, never destroyed: the library's player threads
// run on for a moment after a sound ends, inside its driver, which destroying
// the context would unload under them.
ca_context* X11Backend::soundContext() {
    static ca_context* const context = [] {
        ca_context* c = nullptr;
        int result = ca_context_create(&c);
        if (result == CA_SUCCESS) result = ca_context_change_props(c, CA_PROP_APPLICATION_NAME, "inputmap", nullptr);
        if (result == CA_SUCCESS) result = ca_context_open(c);
        if (result == CA_SUCCESS) return c;
        std::fprintf(stderr, "inputmap: no sound output (%s); sound files are not played\n", ca_strerror(result));
        if (c) ca_context_destroy(c);
        return static_cast<ca_context*>(nullptr);
    }();
    return context;
}

// A new sound ends the one playing; an empty path only ends it. Sounds play
// asynchronously whatever the flags say: the module asks for nothing else.
bool X11Backend::playSound(const WString& path, uint32_t) {
    static std::mutex playing;  // the context is the process's
    std::lock_guard<std::mutex> lock(playing);
    ca_context* c = soundContext();
    if (!c) return false;
    ca_context_cancel(c, kSoundId);
    if (path.empty()) return true;
    return ca_context_play(c, kSoundId, CA_PROP_MEDIA_FILENAME, text::toUtf8(path).c_str(),
                           CA_PROP_CANBERRA_CACHE_CONTROL, "never", nullptr) == CA_SUCCESS;
}

}  // namespace platform
