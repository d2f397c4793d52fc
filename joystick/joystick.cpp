/*
 * Keeps one joystick report in memory and passes it to the driver's client in whole writes. The
 * setters alter bytes of report_ under lock_ and raise changed_ only when a byte really differs;
 * SendReport then writes the report once and lowers the flag, so several changes can share one
 * write. Connect attaches the client and finds the device by comparing the HID paths listed before
 * with those listed after. lock_ does not cover snapshot_ and current_, so calls to Connect must
 * not overlap.
 */
#include "joystick/joystick.h"

#include <cstring>
#include <string>

namespace {

// The driver's server process, as its client connects to it.
const char16_t kServerName[] = u"qorrasvr.exe";
// 20 searches with a 500 ms pause after each failed one: Connect gives up after at least 10
// seconds.
constexpr int kSearches = 20;
constexpr uint32_t kSearchPause = 500;  // ms
constexpr int32_t kReportLength = static_cast<int32_t>(sizeof(JoyStickReport));

char16_t fold(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// Case-insensitive substring test over the ASCII letters, as device paths
// are written.
bool containsIgnoringCase(const WString& text, const WString& part) {
    if (part.size() > text.size()) return false;
    for (size_t at = 0; at + part.size() <= text.size(); ++at) {
        size_t i = 0;
        while (i < part.size() && fold(text[at + i]) == fold(part[i])) ++i;
        if (i == part.size()) return true;
    }
    return false;
}

bool isHexDigit(char16_t c) {
    c = fold(c);
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

// The byte and bit of a button, or false for a number outside 1 to 16.
bool buttonBit(JoyStickReport& report, int32_t number, uint8_t*& byte, uint8_t& mask) {
    if (number >= 1 && number <= 4) {
        byte = &report.viewAndButtons1to4;
        // Buttons 1 to 4 use the high half of the byte they share with the view position: button 3
        // gives 0x10 << 2 = 0x40.
        mask = static_cast<uint8_t>(0x10 << (number - 1));
    } else if (number >= 5 && number <= 12) {
        byte = &report.buttons5to12;
        mask = static_cast<uint8_t>(1 << (number - 5));
    } else if (number >= 13 && number <= 16) {
        byte = &report.buttons13to16;
        mask = static_cast<uint8_t>(1 << (number - 13));
    } else {
        return false;
    }
    return true;
}

uint8_t* axisByte(JoyStickReport& report, int32_t axis) {
    switch (axis) {
        case VJ_AXIS_X: return &report.x;
        case VJ_AXIS_Y: return &report.y;
        case VJ_AXIS_Z: return &report.z;
        case VJ_AXIS_ZR: return &report.zr;
        default: return nullptr;
    }
}

}  // namespace

bool JoyStickReport::operator==(const JoyStickReport& o) const { return std::memcmp(bytes(), o.bytes(), 8) == 0; }

void UsbDevList::clear() {
    paths.clear();
    found.clear();
}

bool isJoyStickHardwareId(const WString& id) {
    static const char16_t kForm[] = u"vid_####&pid_####";  // # a hexadecimal digit
    if (id.size() != text::length(kForm)) return false;
    for (size_t i = 0; i < id.size(); ++i) {
        // The form is written in lower case, so only the id's character needs folding.
        if (kForm[i] == u'#' ? !isHexDigit(id[i]) : fold(id[i]) != kForm[i]) return false;
    }
    return true;
}

// Members are initialised in declaration order, so client_ must be declared before hardwareId_:
// create reads the parameter that the second initialiser moves from.
JoyStick::JoyStick(WString hardwareId)
    : client_(platform::joystick().create(hardwareId)), hardwareId_(std::move(hardwareId)) {}

JoyStick::~JoyStick() {
    // No button may stay pressed nor axis deflected on the PC once the module
    // is gone: a report that still differs from the initial one is written
    // centred before the client lets go.
    {
        std::lock_guard<std::mutex> guard(lock_);
        // changed_ cannot decide this: once a press has been sent the flag is false, yet the
        // button is still down on the PC.
        if (report_ != JoyStickReport()) {
            report_ = JoyStickReport();
            client_->writeInputReport(report_.bytes(), kReportLength);
        }
        changed_ = false;
    }
    client_->disconnect();
}

// Appends to the list without emptying it, so the caller clears it first.
bool JoyStick::GetUsbDevList(UsbDevList& list) {
    std::vector<WString> present;
    if (!platform::hid().listPaths(present)) return false;
    for (WString& path : present) {
        if (!containsIgnoringCase(path, hardwareId_)) continue;
        platform::print(std::to_string(list.paths.size()) + " : " + text::toUtf8(path) + "\n");
        list.paths.push_back(std::move(path));
    }
    return true;
}

// A path is known when it contains a snapshot path, ignoring case; the first unknown one becomes
// found. The caller must have cleared found, since a value left there would count as a success.
bool JoyStick::ChkUsbDevList(UsbDevList& current, const UsbDevList& snapshot) {
    for (const WString& path : current.paths) {
        bool known = false;
        for (const WString& old : snapshot.paths) known = known || containsIgnoringCase(path, old);
        if (!known) {
            current.found = path;
            break;
        }
    }
    if (current.found.empty()) return false;
    platform::print("[JoyStick::ChkUsbDevList] \n**** " + text::toUtf8(current.found) + " ****\n");
    return true;
}

int32_t JoyStick::Connect() {
    snapshot_.clear();
    // Taken before the client connects, because a device already listed here is treated as known
    // and would never be reported as the new one.
    GetUsbDevList(snapshot_);
    if (client_->connect(kServerName) != 0) return -1;
    for (int attempt = 1; attempt <= kSearches; ++attempt) {
        current_.clear();
        GetUsbDevList(current_);
        if (ChkUsbDevList(current_, snapshot_)) {
            platform::print("[JoyStick:Connect] Search QOPA JoyStick OK...\n");
            std::lock_guard<std::mutex> guard(lock_);
            // Drops the pending mark but keeps the report's bytes, so SendReport writes nothing
            // until a setter alters one.
            changed_ = false;
            return 0;
        }
        platform::print("[JoyStick:Connect] Search QOPA JoyStick fail Sleep " + std::to_string(attempt) + "...\n");
        platform::clock().sleep(kSearchPause);
    }
    platform::print("[JoyStick:Connect] Search QOPA JoyStick Time Out\n");
    client_->disconnect();
    return -1;
}

void JoyStick::SetButton(int32_t number, int32_t value) {
    std::lock_guard<std::mutex> guard(lock_);
    uint8_t* byte;
    uint8_t mask;
    if (!buttonBit(report_, number, byte, mask)) return;
    // Any value other than VJ_BUTTON_RELEASE presses the button; the other bits of the byte are
    // kept.
    const uint8_t next = value == VJ_BUTTON_RELEASE ? (*byte & ~mask) : (*byte | mask);
    if (next == *byte) return;
    *byte = next;
    changed_ = true;
}

void JoyStick::SetAxis(uint8_t amount, int32_t axis, int32_t mode) {
    std::lock_guard<std::mutex> guard(lock_);
    uint8_t* byte = axisByte(report_, axis);
    if (!byte) return;
    uint8_t next;
    switch (mode) {
        // The result is cut to eight bits, so amount must not exceed the distance from the centre
        // to the end of the byte's range.
        case VJ_MODE_POSITIVE: next = static_cast<uint8_t>(VJ_AXIS_CENTRE + amount); break;
        case VJ_MODE_NEGATIVE: next = static_cast<uint8_t>(VJ_AXIS_CENTRE - amount); break;
        case VJ_MODE_CENTRE: next = VJ_AXIS_CENTRE; break;
        default: return;
    }
    if (next == *byte) return;
    *byte = next;
    changed_ = true;
}

void JoyStick::SetView(int32_t position) {
    if (position < 0 || position > 8) return;
    std::lock_guard<std::mutex> guard(lock_);
    uint8_t& byte = report_.viewAndButtons1to4;
    // Keeps the high four bits, where buttons 1 to 4 live: with button 2 down and position 3 the
    // byte is 0x23, and position 5 makes it 0x25.
    const uint8_t next = static_cast<uint8_t>((byte & 0xF0) | position);
    if (next == byte) return;
    byte = next;
    changed_ = true;
}

void JoyStick::SendReport() {
    std::lock_guard<std::mutex> guard(lock_);
    if (!changed_) return;
    // Written with the lock held, so no setter can alter the bytes midway or have its change mark
    // wiped by the next line.
    client_->writeInputReport(report_.bytes(), kReportLength);  // an error still counts as sent
    changed_ = false;
}

JoyStickReport JoyStick::report() const {
    std::lock_guard<std::mutex> guard(lock_);
    return report_;
}

bool JoyStick::changed() const {
    std::lock_guard<std::mutex> guard(lock_);
    return changed_;
}
