/*
 * Turns platform calls into trace lines and keeps a small model of keys, mouse buttons, windows
 * and devices. Input calls write their line and update the model, then go on to the backend in
 * next_ if there is one; queries go to that backend or are answered from the model. Pauses end up
 * in wait(), which picks the worker's waiter, the virtual clock or a real sleep. stateMutex_
 * guards the model and is released before the sink, the clock or a visitor is called.
 */
#include "platform/recording/recording_platform.h"

#include "platform/real_time_waiter.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace platform {

// The writer runs with the mutex held, which keeps lines from different threads apart. It must not
// write to the same sink, since the mutex is not recursive.
void TraceSink::line(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (writer_)
        writer_(text);
    else
        lines_.push_back(text);
}

std::vector<std::string> TraceSink::lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

void TraceSink::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
}

std::string quote(const WString& s) {
    std::string out = "\"";
    // Escaping byte by byte works on UTF-8, because no byte of a multi-byte character equals a
    // quote or a backslash.
    for (char c : text::toUtf8(s)) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

static std::string dec(int64_t v) { return std::to_string(v); }
using text::hex;

namespace {
// Without a real loader no library is found.
class NoLibraries final : public Libraries {
public:
    Handle load(const WString&) override { return nullptr; }
    File locate(const WString& path) override { return {path, false}; }
    void* symbol(Handle, const char*) override { return nullptr; }
    void unload(Handle) override {}
};
}  // namespace

// The sink and the given loader are only referred to, so both must outlive the platform.
RecordingPlatform::RecordingPlatform(TraceSink& sink, Time time, Libraries* libraries) : sink_(sink), time_(time) {
    static NoLibraries noLibraries;
    services_.input = this;
    services_.windows = this;
    services_.sound = this;
    services_.clock = this;
    services_.console = this;
    services_.libraries = libraries ? libraries : &noLibraries;
    services_.hid = this;
    services_.joystick = this;
    services_.xml = this;
}

std::unique_ptr<XmlDocument> RecordingPlatform::createDocument() {
    return xmlAvailable_ ? systemXmlReader().createDocument() : nullptr;
}

void RecordingPlatform::setHidDevices(std::vector<WString> paths, bool hidAvailable) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    hidPaths_ = std::move(paths);
    hidAvailable_ = hidAvailable;
}

void RecordingPlatform::setJoystickServer(int32_t connectResult, WString devicePath, uint32_t appearsOnListing) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    connectResult_ = connectResult;
    joystickPath_ = std::move(devicePath);
    appearsOnListing_ = appearsOnListing;
}

bool RecordingPlatform::listPaths(std::vector<WString>& paths) {
    if (next_) return next_->hid->listPaths(paths);
    std::lock_guard<std::mutex> lock(stateMutex_);
    // Counts down to the listing that shows the device: from 3, two listings leave 2 and 1, and
    // the third reaches 0 and adds the path. At 0 the first test fails, so one connect adds it
    // once. Listings that fail below count too.
    if (listingsUntilDevice_ > 0 && --listingsUntilDevice_ == 0) hidPaths_.push_back(joystickPath_);
    if (!hidAvailable_) return false;
    paths = hidPaths_;
    return true;
}

std::unique_ptr<JoystickClient> RecordingPlatform::create(const WString& hardwareId) {
    return std::make_unique<RecordingJoystickClient>(*this, next_ ? next_->joystick->create(hardwareId) : nullptr);
}

void RecordingPlatform::joystickConnected() {
    std::lock_guard<std::mutex> lock(stateMutex_);
    // A setting of 0 is raised to 1, because a countdown of 0 means that no device is due.
    if (!joystickPath_.empty()) listingsUntilDevice_ = appearsOnListing_ > 0 ? appearsOnListing_ : 1;
}

void RecordingPlatform::joystickDisconnected() {
    std::lock_guard<std::mutex> lock(stateMutex_);
    // Clearing the countdown stops a device that has not appeared yet from turning up after the
    // disconnect. The path may also be missing from the list, hence the check before erasing.
    listingsUntilDevice_ = 0;
    auto it = std::find(hidPaths_.begin(), hidPaths_.end(), joystickPath_);
    if (it != hidPaths_.end()) hidPaths_.erase(it);
}

int32_t RecordingJoystickClient::connect(const WString& serverName) {
    if (next_) {
        // The line shows the result, so the backend is called before tracing, unlike for reports
        // and disconnects.
        const int32_t result = next_->connect(serverName);
        platform_.sink_.line("QORRACLN::Connect " + quote(serverName) + " -> " + std::to_string(result));
        return result;
    }
    int32_t result;
    {
        std::lock_guard<std::mutex> lock(platform_.stateMutex_);
        result = platform_.connectResult_;
    }
    platform_.sink_.line("QORRACLN::Connect " + quote(serverName) + " -> " + std::to_string(result));
    // Each attempt is traced, but connected_ keeps a repeated connect from restarting the
    // countdown and adding the device twice.
    if (result == 0 && !connected_) {
        connected_ = true;
        platform_.joystickConnected();
    }
    return result;
}

int32_t RecordingJoystickClient::writeInputReport(const uint8_t* report, int32_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string bytes;
    // Each byte becomes a space and two digits, high half first: 0x1f gives " 1f". A length of 0
    // leaves just the call's name.
    for (int32_t i = 0; i < length; ++i) {
        bytes += ' ';
        bytes += digits[report[i] >> 4];
        bytes += digits[report[i] & 0xF];
    }
    platform_.sink_.line("QORRACLN::WriteInputReport" + bytes);
    return next_ ? next_->writeInputReport(report, length) : 0;
}

void RecordingJoystickClient::disconnect() {
    platform_.sink_.line("QORRACLN::Disconnect");
    if (next_) {
        next_->disconnect();
        return;
    }
    if (connected_) {
        connected_ = false;
        platform_.joystickDisconnected();
    }
}

void RecordingPlatform::setWindows(std::vector<Window> windows) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    windows_ = std::move(windows);
}

void RecordingPlatform::openWindow(WString title) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    // Moves every existing window up by one handle: what was 1 is now 2. Handles have to be looked
    // up again after this.
    windows_.insert(windows_.begin(), Window{std::move(title)});
}

uint8_t RecordingPlatform::keyStateOf(uint8_t vk) const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return keyState_[vk];
}

// Bit 0x80 means held, bit 0x01 is the toggle. From 0x00 a press gives 0x81, a repeat keeps 0x81,
// the release leaves 0x01 and the next press gives 0x80.
void RecordingPlatform::noteKey(uint8_t vk, bool up) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (up) {
        keyState_[vk] &= static_cast<uint8_t>(~0x80);
    } else {
        if (!(keyState_[vk] & 0x80)) keyState_[vk] ^= 0x01;  // a fresh press toggles
        keyState_[vk] |= 0x80;
    }
}

// One value can carry several changes. Down and up of the same button together end as released,
// because up is tested second.
void RecordingPlatform::noteMouseButtons(uint32_t flags) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (flags & MOUSE_LEFTDOWN) mouseButtons_ |= MOUSE_LEFTDOWN;
    if (flags & MOUSE_LEFTUP) mouseButtons_ &= ~MOUSE_LEFTDOWN;
    if (flags & MOUSE_RIGHTDOWN) mouseButtons_ |= MOUSE_RIGHTDOWN;
    if (flags & MOUSE_RIGHTUP) mouseButtons_ &= ~MOUSE_RIGHTDOWN;
}

std::vector<std::string> RecordingPlatform::heldInputs() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    std::vector<std::string> held;
    for (int vk = 0; vk < 256; ++vk)
        if (keyState_[vk] & 0x80) held.push_back("key " + hex(static_cast<uint32_t>(vk)));
    if (mouseButtons_ & MOUSE_LEFTDOWN) held.push_back("mouse left");
    if (mouseButtons_ & MOUSE_RIGHTDOWN) held.push_back("mouse right");
    return held;
}

void RecordingPlatform::limitHostPauses(uint32_t totalMs) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    hostPauseBudget_ = totalMs;
}

void RecordingPlatform::keybdEvent(uint8_t vk, uint8_t scan, uint32_t flags) {
    sink_.line("keybd_event vk=" + hex(vk) + " scan=" + hex(scan) + " flags=" + hex(flags));
    noteKey(vk, (flags & KEYEVENTF_KEYUP_FLAG) != 0);
    if (next_) next_->input->keybdEvent(vk, scan, flags);
}

void RecordingPlatform::sendKeyInputs(const KeyInput* inputs, size_t count) {
    std::string line = "SendInput";
    for (size_t i = 0; i < count; ++i) {
        const KeyInput& k = inputs[i];
        line += (i ? " | key vk=" : " key vk=") + hex(k.vk) + " scan=" + hex(k.scan) + " flags=" + hex(k.flags) +
                " time=" + dec(k.time);
    }
    sink_.line(line);
    // Applied in order, so a press and release of one key in the same batch leave it up. The cast
    // keeps the index within the 256 entries.
    for (size_t i = 0; i < count; ++i) noteKey(static_cast<uint8_t>(inputs[i].vk), (inputs[i].flags & KEYEVENTF_KEYUP_FLAG) != 0);
    if (next_) next_->input->sendKeyInputs(inputs, count);
}

void RecordingPlatform::sendMouseInputs(const MouseInput* inputs, size_t count) {
    std::string line = "SendInput";
    for (size_t i = 0; i < count; ++i)
        line += (i ? " | mouse flags=" : " mouse flags=") + hex(inputs[i].flags) + " time=" + dec(inputs[i].time);
    sink_.line(line);
    for (size_t i = 0; i < count; ++i) noteMouseButtons(inputs[i].flags);
    if (next_) next_->input->sendMouseInputs(inputs, count);
}

void RecordingPlatform::mouseEvent(uint32_t flags, int32_t dx, int32_t dy) {
    sink_.line("mouse_event flags=" + hex(flags) + " dx=" + dec(dx) + " dy=" + dec(dy));
    noteMouseButtons(flags);
    if (next_) next_->input->mouseEvent(flags, dx, dy);
}

uint32_t RecordingPlatform::mapVirtualKey(uint32_t code, uint32_t mapType) {
    if (next_) return next_->input->mapVirtualKey(code, mapType);
    if (mapType != 0) return 0;  // only virtual key to scan code is needed
    return layout_.scanCode(code);
}

int16_t RecordingPlatform::getKeyState(int vk) {
    if (next_) return next_->input->getKeyState(vk);
    std::lock_guard<std::mutex> lock(stateMutex_);
    uint8_t s = keyState_[vk & 0xFF];
    // A held key sets the high byte too, which makes the result negative, as callers of
    // GetKeyState expect: state 0x81 gives 0xFF81, that is -127.
    return static_cast<int16_t>(((s & 0x80) ? 0xFF80 : 0) | (s & 0x01));
}

bool RecordingPlatform::getKeyboardState(uint8_t state[256]) {
    if (next_) return next_->input->getKeyboardState(state);
    std::lock_guard<std::mutex> lock(stateMutex_);
    std::memcpy(state, keyState_, 256);
    return true;
}

bool RecordingPlatform::setKeyboardState(const uint8_t state[256]) {
    std::string changes;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        // Compares before the copy below overwrites the old state, so the line names just the keys
        // that change. substr(2) drops the 0x from the key's number.
        for (int vk = 0; vk < 256; ++vk) {
            if (state[vk] != keyState_[vk]) {
                std::string hv = hex(static_cast<uint32_t>(vk)).substr(2);
                changes += " vk" + hv + "=" + hex(state[vk]);
            }
        }
        std::memcpy(keyState_, state, 256);
    }
    sink_.line("SetKeyboardState" + changes);
    return next_ ? next_->input->setKeyboardState(state) : true;
}

Windows::Handle RecordingPlatform::findWindow(const WString& title) {
    sink_.line("FindWindowW " + quote(title));
    if (next_) return next_->windows->findWindow(title);
    std::lock_guard<std::mutex> lock(stateMutex_);
    // Titles compare as the system compares them: without regard to case.
    auto fold = [](char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; };
    // The topmost match wins, whether or not its title is readable. Handles are the index plus
    // one, which leaves 0 for "not found".
    for (size_t i = 0; i < windows_.size(); ++i) {
        const WString& t = windows_[i].title;
        if (t.size() != title.size()) continue;
        bool same = true;
        for (size_t k = 0; k < t.size() && same; ++k) same = fold(t[k]) == fold(title[k]);
        if (same) return i + 1;
    }
    return 0;
}

void RecordingPlatform::enumWindows(const std::function<bool(Handle)>& visit) {
    if (next_) return next_->windows->enumWindows(visit);
    // The count is taken once and the lock dropped, so visit may call getWindowText() and the
    // like, which take the same mutex.
    size_t count;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        count = windows_.size();
    }
    for (size_t i = 0; i < count; ++i)
        if (!visit(i + 1)) break;
}

int RecordingPlatform::getWindowText(Handle window, char16_t* buffer, int size) {
    if (next_) return next_->windows->getWindowText(window, buffer, size);
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (window == 0 || window > windows_.size() || size <= 0) return 0;
    const Window& w = windows_[window - 1];
    if (!w.readable) return 0;
    int n = static_cast<int>(w.title.size());
    // size includes the terminating zero: a title of 10 characters in a buffer of 8 is cut to 7,
    // and 7 is returned.
    if (n > size - 1) n = size - 1;
    std::memcpy(buffer, w.title.data(), static_cast<size_t>(n) * sizeof(char16_t));
    buffer[n] = 0;
    return n;
}

// Takes stateMutex_ itself, so callers must not hold it. The scripted list is read directly, which
// names even a window whose title getWindowText() refuses.
std::string RecordingPlatform::quotedTitle(Handle window) {
    if (next_) {
        if (window == 0) return "(none)";
        char16_t title[600] = {};
        next_->windows->getWindowText(window, title, 600);
        return quote(title);
    }
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (window == 0 || window > windows_.size()) return "(none)";
    return quote(windows_[window - 1].title);
}

intptr_t RecordingPlatform::sendMessage(Handle window, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    // The target's own handle is written as a word, which keeps its value out of the trace; other
    // values show their low 32 bits.
    std::string target = static_cast<Handle>(lParam) == window ? "window" : hex(static_cast<uint32_t>(lParam));
    sink_.line("SendMessageW " + quotedTitle(window) + " msg=" + hex(msg) +
               " wparam=" + hex(static_cast<uint32_t>(wParam)) + " lparam=" + target);
    return next_ ? next_->windows->sendMessage(window, msg, wParam, lParam) : 0;
}

bool RecordingPlatform::showWindow(Handle window, int command) {
    sink_.line("ShowWindow " + quotedTitle(window) + " cmd=" + dec(command));
    return next_ ? next_->windows->showWindow(window, command) : true;
}

bool RecordingPlatform::setForegroundWindow(Handle window) {
    sink_.line("SetForegroundWindow " + quotedTitle(window));
    return next_ ? next_->windows->setForegroundWindow(window) : true;
}

void RecordingPlatform::setFocus(Handle window) {
    sink_.line("SetFocus " + quotedTitle(window));
    if (next_) next_->windows->setFocus(window);
}

void RecordingPlatform::messageBox(const WString& text, const WString& caption) {
    sink_.line("MessageBoxW text=" + quote(text) + " caption=" + quote(caption));
    if (next_) next_->windows->messageBox(text, caption);
}

bool RecordingPlatform::playSound(const WString& path, uint32_t flags) {
    sink_.line("sndPlaySoundW path=" + quote(path) + " flags=" + hex(flags));
    return next_ ? next_->sound->playSound(path, flags) : true;
}

void RecordingPlatform::beep(uint32_t frequency, uint32_t milliseconds) {
    sink_.line("Beep freq=" + dec(frequency) + " ms=" + dec(milliseconds));
    // The tone's length is spent in wait() and not in sleep(), which would add a Sleep line to the
    // trace.
    if (next_)
        next_->sound->beep(frequency, milliseconds);
    else
        wait(milliseconds);
}

uint32_t RecordingPlatform::tickCount() {
    if (next_) return next_->clock->tickCount();
    if (time_ == Time::Virtual) return virtualClock_.now();
    using namespace std::chrono;
    // Must stay whole milliseconds of the steady clock: the waiters from createWaiter() are told
    // so and compute their wake-up times from that clock directly.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void RecordingPlatform::sleep(uint32_t milliseconds) {
    sink_.line("Sleep ms=" + dec(milliseconds));
    if (next_)
        next_->clock->sleep(milliseconds);
    else
        wait(milliseconds);
}

// A worker's pause goes through its waiter; a pause of the host's thread
// moves the virtual clock, running what falls due meanwhile.
void RecordingPlatform::wait(uint32_t milliseconds) {
    if (Waiter* waiter = currentWaiter()) {
        waiter->sleep(milliseconds);
    } else if (time_ == Time::Virtual) {
        {
            std::lock_guard<std::mutex> lock(stateMutex_);
            // With 100 ms left, two pauses of 60 move the clock by 60 and then 40, and later ones
            // by 0. Workers' pauses never reach this budget.
            if (hostPauseBudget_) {
                if (milliseconds > *hostPauseBudget_) milliseconds = *hostPauseBudget_;
                *hostPauseBudget_ -= milliseconds;
            }
        }
        // Called without stateMutex_, because the worker steps that run meanwhile may call methods
        // here that lock it.
        virtualClock_.advance(milliseconds);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

std::unique_ptr<Waiter> RecordingPlatform::createWaiter() {
    if (next_) return next_->clock->createWaiter();
    if (time_ == Time::Virtual) return virtualClock_.createWaiter();
    return std::make_unique<RealTimeWaiter>(*this, RealTimeWaiter::Ticks::SteadyMilliseconds);
}

// Text may come in pieces: "ab" and then "c\nd" trace the line abc and keep d in pending_ until
// its line feed arrives. An empty line is traced as well.
void RecordingPlatform::write(const std::string& text) {
    std::vector<std::string> complete;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        pending_ += text;
        size_t start = 0, end;
        while ((end = pending_.find('\n', start)) != std::string::npos) {
            complete.push_back(pending_.substr(start, end - start));
            start = end + 1;
        }
        pending_.erase(0, start);
    }
    for (const std::string& line : complete) sink_.line(line);
}

}  // namespace platform
