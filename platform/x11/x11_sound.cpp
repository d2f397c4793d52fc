// Beeps on the X bell with the asked pitch and length; sound files through
// the desktop's event sounds (libcanberra), which reach whatever sound server
// or device the desktop has.
#include <X11/Xlib.h>
#include <canberra.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>

#include "platform/x11/x11_backend.h"

namespace platform {
namespace {

constexpr uint32_t SND_ASYNC_FLAG = 0x1;
constexpr uint32_t kSoundId = 1;  // one sound at a time, as sndPlaySound plays them

struct Finished {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
};

void onFinished(ca_context*, uint32_t, int, void* data) {
    auto* f = static_cast<Finished*>(data);
    {
        std::lock_guard<std::mutex> lock(f->mutex);
        f->finished = true;
    }
    f->done.notify_all();
}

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

ca_context* X11Backend::soundContext() {
    if (soundTried_) return sound_;
    soundTried_ = true;
    ca_context* c = nullptr;
    int result = ca_context_create(&c);
    if (result == CA_SUCCESS) result = ca_context_change_props(c, CA_PROP_APPLICATION_NAME, "inputmap", nullptr);
    if (result == CA_SUCCESS) result = ca_context_open(c);
    if (result != CA_SUCCESS) {
        std::fprintf(stderr, "inputmap: no sound output (%s); sound files are not played\n", ca_strerror(result));
        if (c) ca_context_destroy(c);
        c = nullptr;
    }
    sound_ = c;
    return sound_;
}

void X11Backend::closeSound() {
    if (sound_) ca_context_destroy(sound_);
    sound_ = nullptr;
}

// A new sound ends the one playing; an empty path only ends it. Without
// SND_ASYNC the call returns when the sound has ended.
bool X11Backend::playSound(const WString& path, uint32_t flags) {
    std::lock_guard<std::mutex> lock(soundMutex_);
    ca_context* c = soundContext();
    if (!c) return false;
    ca_context_cancel(c, kSoundId);
    if (path.empty()) return true;
    ca_proplist* properties = nullptr;
    if (ca_proplist_create(&properties) != CA_SUCCESS) return false;
    ca_proplist_sets(properties, CA_PROP_MEDIA_FILENAME, text::toUtf8(path).c_str());
    ca_proplist_sets(properties, CA_PROP_CANBERRA_CACHE_CONTROL, "never");
    Finished finished;
    const bool wait = !(flags & SND_ASYNC_FLAG);
    const int result = ca_context_play_full(c, kSoundId, properties, wait ? onFinished : nullptr, &finished);
    ca_proplist_destroy(properties);
    if (result != CA_SUCCESS) return false;
    if (wait) {
        std::unique_lock<std::mutex> done(finished.mutex);
        finished.done.wait(done, [&] { return finished.finished; });
    }
    return true;
}

}  // namespace platform
