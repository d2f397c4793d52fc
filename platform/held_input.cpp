#include <mutex>

#include "platform/platform.h"

namespace platform {
namespace {

// Forwards every call to the input backend in force and notes which keys and
// mouse buttons its events hold down. Each event is sent and noted under one
// lock, so that the notes follow the order in which the events reached the
// system even when several threads send. A leaf lock: nothing runs under it
// but the backend's own call, which never calls back into the module.
class TrackedInput final : public Input {
public:
    void keybdEvent(uint8_t vk, uint8_t scan, uint32_t flags) override {
        std::lock_guard<std::mutex> lock(mutex_);
        Input& in = backend();
        in.keybdEvent(vk, scan, flags);
        noteKey(vk, scan, flags);
    }
    void keybdEvents(const KeyEvent* events, size_t count) {
        std::lock_guard<std::mutex> lock(mutex_);
        Input& in = backend();
        for (size_t i = 0; i < count; ++i) {
            in.keybdEvent(events[i].vk, events[i].scan, events[i].flags);
            noteKey(events[i].vk, events[i].scan, events[i].flags);
        }
    }
    void sendKeyInputs(const KeyInput* inputs, size_t count) override {
        std::lock_guard<std::mutex> lock(mutex_);
        Input& in = backend();
        in.sendKeyInputs(inputs, count);
        for (size_t i = 0; i < count; ++i)
            noteKey(static_cast<uint8_t>(inputs[i].vk), static_cast<uint8_t>(inputs[i].scan), inputs[i].flags);
    }
    void sendMouseInputs(const MouseInput* inputs, size_t count) override {
        std::lock_guard<std::mutex> lock(mutex_);
        Input& in = backend();
        in.sendMouseInputs(inputs, count);
        for (size_t i = 0; i < count; ++i) noteButtons(inputs[i].flags);
    }
    void mouseEvent(uint32_t flags, int32_t dx, int32_t dy) override {
        std::lock_guard<std::mutex> lock(mutex_);
        Input& in = backend();
        in.mouseEvent(flags, dx, dy);
        noteButtons(flags);
    }
    uint32_t mapVirtualKey(uint32_t code, uint32_t mapType) override { return raw().mapVirtualKey(code, mapType); }
    uint16_t vkKeyScan(char16_t c) override { return raw().vkKeyScan(c); }
    int16_t getKeyState(int vk) override { return raw().getKeyState(vk); }
    bool getKeyboardState(uint8_t state[256]) override { return raw().getKeyboardState(state); }
    bool setKeyboardState(const uint8_t state[256]) override { return raw().setKeyboardState(state); }
    uint32_t getVersion() override { return raw().getVersion(); }

    void releaseHeld() {
        std::lock_guard<std::mutex> lock(mutex_);
        Input& in = backend();
        for (int vk = 0; vk < 256; ++vk) {
            Key& key = keys_[vk];
            if (!key.down) continue;
            // The key-up names the key as its key-down did.
            in.keybdEvent(static_cast<uint8_t>(vk), key.scan, KEYEVENTF_KEYUP_FLAG | key.extended);
            key.down = false;
        }
        for (uint32_t up : {MOUSE_LEFTUP, MOUSE_RIGHTUP}) {
            const uint32_t down = up == MOUSE_LEFTUP ? MOUSE_LEFTDOWN : MOUSE_RIGHTDOWN;
            if (!(buttons_ & down)) continue;
            MouseInput release;
            release.flags = up;
            in.sendMouseInputs(&release, 1);
            buttons_ &= ~down;
        }
    }

private:
    struct Key {
        bool down = false;
        uint8_t scan = 0;
        uint32_t extended = 0;
    };

    static Input& raw() { return *services().input; }

    // Lock held. What is held belongs to one backend: when another one comes
    // into force (a test installs its own), nothing is held on it yet.
    Input& backend() {
        Input& in = raw();
        if (&in != current_) {
            current_ = &in;
            for (Key& key : keys_) key = Key{};
            buttons_ = 0;
        }
        return in;
    }
    // The scan code and flag only matter while the key is down, so they are
    // written on every event rather than tested for.
    void noteKey(uint8_t vk, uint8_t scan, uint32_t flags) {
        keys_[vk] = Key{(flags & KEYEVENTF_KEYUP_FLAG) == 0, scan, flags & KEYEVENTF_EXTENDEDKEY_FLAG};
    }
    void noteButtons(uint32_t flags) {
        if (flags & MOUSE_LEFTDOWN) buttons_ |= MOUSE_LEFTDOWN;
        if (flags & MOUSE_LEFTUP) buttons_ &= ~MOUSE_LEFTDOWN;
        if (flags & MOUSE_RIGHTDOWN) buttons_ |= MOUSE_RIGHTDOWN;
        if (flags & MOUSE_RIGHTUP) buttons_ &= ~MOUSE_RIGHTDOWN;
    }

    std::mutex mutex_;  // guards everything below, and orders the events with their notes
    Input* current_ = nullptr;
    Key keys_[256];
    uint32_t buttons_ = 0;  // MOUSE_LEFTDOWN and MOUSE_RIGHTDOWN bits
};

// Never destroyed, like the module's state: a worker may still send while the
// process exits.
TrackedInput& tracked() {
    static TrackedInput* input = new TrackedInput;
    return *input;
}

}  // namespace

Input& input() { return tracked(); }

void sendKeyEvents(const KeyEvent* events, size_t count) { tracked().keybdEvents(events, count); }

void releaseHeldInput() { tracked().releaseHeld(); }

}  // namespace platform
