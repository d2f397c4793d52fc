// The recording backend: every call that has an effect becomes one trace line,
// in call order, from any thread; queries are answered as a US-English
// keyboard layout on the NT family of Windows would answer them. Tests script
// its windows and may run it on a virtual clock that never waits.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/recording/virtual_clock.h"
#include "platform/us_layout.h"
#include "platform/xml_dom.h"

namespace platform {

// Where trace lines and the module's own lines go, one ordered stream.
class TraceSink {
public:
    using Writer = std::function<void(const std::string& line)>;
    explicit TraceSink(Writer writer = {}) : writer_(std::move(writer)) {}
    // Appends one line (without its line feed).
    void line(const std::string& text);
    // Lines collected so far when no writer was given.
    std::vector<std::string> lines() const;
    void clear();

private:
    mutable std::mutex mutex_;  // guards lines_ and the order of writer_ calls
    Writer writer_;
    std::vector<std::string> lines_;
};

class RecordingPlatform final : public Input,
                                public Windows,
                                public Sound,
                                public Clock,
                                public Console,
                                public HidDevices,
                                public JoystickClients,
                                public XmlReader {
public:
    enum class Time { Real, Virtual };
    struct Window {
        WString title;
        bool readable = true;  // false: GetWindowTextW fails for it
    };

    // libraries: the loader that plug-ins go through; without one none loads.
    explicit RecordingPlatform(TraceSink& sink, Time time = Time::Virtual, Libraries* libraries = nullptr);

    // The services to install with setServices().
    const Services& services() const { return services_; }
    // Traces every call and passes it on to another backend: the calls with an
    // effect go to it after their trace line, the queries, the windows, the
    // clock, the HID devices and the joystick client are its own. Null stops
    // passing on; joystick clients made before keep the backend they had.
    void passOnTo(const Services* next) { next_ = next; }

    // Scripting for tests.
    void setWindows(std::vector<Window> windows);
    // A window opened now: on top of the others, so the first one enumerated,
    // as on a real desktop. Handles are positions in the list.
    void openWindow(WString title);
    void setVersion(uint32_t version) { version_ = version; }
    // The keyboard layout that VkKeyScanW and MapVirtualKeyW (map type 0)
    // answer from: the US-English one unless a host shows what a text types
    // on another.
    struct Layout {
        uint16_t (*keyScan)(char16_t) = &usLayoutKeyScan;
        uint32_t (*scanCode)(uint32_t) = &usLayoutScanCode;
    };
    void setLayout(const Layout& layout) { layout_ = layout; }
    // The HID device paths; listing fails while hidAvailable is false.
    void setHidDevices(std::vector<WString> paths, bool hidAvailable = true);
    // What the joystick client's connect answers, and the device path that a
    // successful connect makes appear (none when empty), from the given
    // listing of the HID devices after the connect on (1: the first), until
    // the client disconnects.
    void setJoystickServer(int32_t connectResult, WString devicePath, uint32_t appearsOnListing = 1);
    // While false, no XML document can be created.
    void setXmlAvailable(bool available) { xmlAvailable_ = available; }
    // Virtual clock only: moves time forward, running the worker steps due on
    // the way at their exact ticks, and waits until the workers are idle.
    void advance(uint32_t milliseconds) { virtualClock_.advance(milliseconds); }
    void settle() { virtualClock_.settle(); }
    bool virtualTime() const { return time_ == Time::Virtual; }
    uint8_t keyStateOf(uint8_t vk) const;
    // What the injected input holds down now, as "key 0x20", "mouse left" or
    // "mouse right"; empty when nothing is down.
    std::vector<std::string> heldInputs() const;
    // Virtual clock: pauses of the host's thread move the clock by at most
    // totalMs in all, and by nothing after that, so that a fuzzed text cannot
    // make one run replay days of worker steps. Unlimited unless called.
    void limitHostPauses(uint32_t totalMs);

    // Input
    void keybdEvent(uint8_t vk, uint8_t scan, uint32_t flags) override;
    void sendKeyInputs(const KeyInput* inputs, size_t count) override;
    void sendMouseInputs(const MouseInput* inputs, size_t count) override;
    void mouseEvent(uint32_t flags, int32_t dx, int32_t dy) override;
    uint32_t mapVirtualKey(uint32_t code, uint32_t mapType) override;
    uint16_t vkKeyScan(char16_t c) override { return next_ ? next_->input->vkKeyScan(c) : layout_.keyScan(c); }
    int16_t getKeyState(int vk) override;
    bool getKeyboardState(uint8_t state[256]) override;
    bool setKeyboardState(const uint8_t state[256]) override;
    uint32_t getVersion() override { return next_ ? next_->input->getVersion() : version_; }

    // Windows
    Handle findWindow(const WString& title) override;
    void enumWindows(const std::function<bool(Handle)>& visit) override;
    int getWindowText(Handle window, char16_t* buffer, int size) override;
    intptr_t sendMessage(Handle window, uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
    bool showWindow(Handle window, int command) override;
    bool setForegroundWindow(Handle window) override;
    void setFocus(Handle window) override;
    void messageBox(const WString& text, const WString& caption) override;

    // Sound
    bool playSound(const WString& path, uint32_t flags) override;
    void beep(uint32_t frequency, uint32_t milliseconds) override;

    // Clock
    uint32_t tickCount() override;
    void sleep(uint32_t milliseconds) override;
    std::unique_ptr<Waiter> createWaiter() override;

    // Console: the module's lines join the trace, without their line feed.
    void write(const std::string& text) override;

    // HID devices
    bool listPaths(std::vector<WString>& paths) override;

    // Joystick clients
    std::unique_ptr<JoystickClient> create(const WString& hardwareId) override;

    // XML: the system's reader, unless a test takes it away.
    std::unique_ptr<XmlDocument> createDocument() override;

private:
    std::string quotedTitle(Handle window);
    void wait(uint32_t milliseconds);
    void noteKey(uint8_t vk, bool up);
    void noteMouseButtons(uint32_t flags);
    void joystickConnected();     // the scripted device will appear among the HID devices
    void joystickDisconnected();  // and goes again

    TraceSink& sink_;
    Time time_;
    Services services_;
    const Services* next_ = nullptr;
    VirtualClock virtualClock_;
    uint32_t version_ = 0x1DB10106;  // 6.1 build 7601: bit 31 clear, the NT family
    Layout layout_;
    mutable std::mutex stateMutex_;  // guards keyState_, mouseButtons_, hostPauseBudget_, windows_, pending_ and the HID and joystick script
    uint8_t keyState_[256] = {};
    uint32_t mouseButtons_ = 0;  // MOUSE_LEFTDOWN and MOUSE_RIGHTDOWN bits of the buttons held
    std::optional<uint32_t> hostPauseBudget_;  // ms the host's pauses may still move the clock; none: no limit
    std::vector<Window> windows_;
    std::string pending_;  // console text not yet ended by a line feed
    std::vector<WString> hidPaths_;
    bool hidAvailable_ = true;
    int32_t connectResult_ = -1;  // no joystick server unless a test provides one
    WString joystickPath_;
    uint32_t appearsOnListing_ = 1;
    uint32_t listingsUntilDevice_ = 0;  // after a connect: listings left before the device is in them
    std::atomic<bool> xmlAvailable_{true};

    friend class RecordingJoystickClient;
};

// A joystick client that traces its calls: to the scripted stand-in server,
// or to another backend's client, whose answers it traces.
class RecordingJoystickClient final : public JoystickClient {
public:
    explicit RecordingJoystickClient(RecordingPlatform& platform, std::unique_ptr<JoystickClient> next = nullptr)
        : platform_(platform), next_(std::move(next)) {}
    int32_t connect(const WString& serverName) override;
    int32_t writeInputReport(const uint8_t* report, int32_t length) override;
    void disconnect() override;

private:
    RecordingPlatform& platform_;
    std::unique_ptr<JoystickClient> next_;
    bool connected_ = false;
};

// Quotes a text for a trace line: "..." with \" and \\ escaped.
std::string quote(const WString& s);

}  // namespace platform
