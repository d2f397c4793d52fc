/*
 * Turns eight-byte joystick reports into uinput events by comparing each report with the last one
 * sent. connect must succeed first: it parses the hardware id, describes the axes, hat and buttons
 * to libevdev and sets the remembered report to the state the new device starts in.
 * writeInputReport then decodes the new and the remembered report with the same helpers, writes
 * the differences as one batch and remembers the new report. disconnect drops the device, after
 * which reports are refused until the next connect.
 */
#include "platform/uinput/uinput_joystick.h"

#include <libevdev/libevdev.h>

#include <cstring>

#include "platform/uinput/uinput_device.h"

namespace platform {
namespace {

// An even maximum gives the range 0 to 254 an exact middle: 127 steps lie on either side of the
// centre.
constexpr int kAxisMaximum = 254;
constexpr int kAxisCentre = 127;
constexpr int32_t kReportLength = 8;
// The report's initial state: centred, nothing pressed.
constexpr uint8_t kInitialReport[kReportLength] = {0, kAxisCentre, kAxisCentre, kAxisCentre, kAxisCentre, 0, 0, 0};

// The report's axis bytes and the kernel's axes.
const struct {
    // Index into the report. Byte 0 holds no axis and is not read here; bytes 3 and 4 go to RZ and
    // Z in that order, not the reverse.
    int byte;
    unsigned axis;
} kAxes[] = {{1, ABS_X}, {2, ABS_Y}, {3, ABS_RZ}, {4, ABS_Z}};

// The hat's x and y for the view switch's positions: 0 centred, 1 up, then
// clockwise to 8 up and left. Other values centre it.
const int kHat[9][2] = {{0, 0}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};

void hatOf(const uint8_t* report, int& x, int& y) {
    // The low four bits of byte 5 can hold 0 to 15, but kHat has nine rows, so 9 to 15 must be
    // caught before indexing. The high four bits belong to buttons 1 to 4.
    const int position = report[5] & 0x0F;
    x = position <= 8 ? kHat[position][0] : 0;
    y = position <= 8 ? kHat[position][1] : 0;
}

// Button 1 to 16: bits 4 to 7 of byte 5, then bytes 6 and 7.
bool buttonOf(const uint8_t* report, int number) {
    // Button 1 gives bit 4, which is byte 5, bit 4; button 5 gives bit 8, which is byte 6, bit 0;
    // button 16 gives bit 19, which is byte 7, bit 3.
    const int bit = number + 3;  // from bit 4 of byte 5 on
    return (report[5 + bit / 8] >> (bit % 8)) & 1;
}

int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Reads four hex digits, the highest first: "12ab" grows through 0x1, 0x12 and 0x12A to 0x12AB.
// The caller must make sure that four characters are there. On failure value holds only the digits
// read so far.
bool hexAt(const WString& text, size_t at, uint16_t& value) {
    value = 0;
    for (size_t i = at; i < at + 4; ++i) {
        const int d = hexDigit(text[i]);
        if (d < 0) return false;
        value = static_cast<uint16_t>(value << 4 | d);
    }
    return true;
}

// True when the text holds word (lower case) at, ignoring case.
// True when the text holds the lower-case word at the place, case ignored.
bool wordAt(const WString& text, size_t at, const char* word) {
    for (size_t i = 0; word[i]; ++i) {
        const char16_t c = text[at + i];
        // Only the text is folded to lower case, so a capital in word could not match.
        if ((c >= u'A' && c <= u'Z' ? c + 32 : c) != word[i]) return false;
    }
    return true;
}

class UinputJoystickClient final : public JoystickClient {
public:
    explicit UinputJoystickClient(const WString& hardwareId) : hardwareId_(hardwareId) {}
    ~UinputJoystickClient() override = default;

    // The driver's server is the kernel's: the name is not needed.
    int32_t connect(const WString&) override {
        // A second connect keeps the device and the remembered report as they are.
        if (device_) return 0;
        uint16_t vendor, product;
        // The id is checked here and not when the client is created, so a malformed one shows up
        // as a failed connect.
        if (!usbIdsOf(hardwareId_, vendor, product)) return -1;
        libevdev* description = libevdev_new();
        libevdev_set_name(description, kUinputJoystickName);
        libevdev_set_id_bustype(description, BUS_USB);
        libevdev_set_id_vendor(description, vendor);
        libevdev_set_id_product(description, product);
        libevdev_set_id_version(description, 1);
        libevdev_enable_event_type(description, EV_ABS);
        input_absinfo axis{};
        axis.minimum = 0;
        axis.maximum = kAxisMaximum;
        // The starting value must agree with kInitialReport: a first report with centred axes
        // sends no axis events, so the device has to be centred already.
        axis.value = kAxisCentre;
        for (const auto& a : kAxes) libevdev_enable_event_code(description, EV_ABS, a.axis, &axis);
        input_absinfo hat{};
        hat.minimum = -1;
        hat.maximum = 1;
        libevdev_enable_event_code(description, EV_ABS, ABS_HAT0X, &hat);
        libevdev_enable_event_code(description, EV_ABS, ABS_HAT0Y, &hat);
        libevdev_enable_event_type(description, EV_KEY);
        for (int number = 1; number <= 16; ++number)
            libevdev_enable_event_code(description, EV_KEY, BTN_TRIGGER + number - 1, nullptr);
        device_ = UinputDevice::create(description);
        libevdev_free(description);
        if (!device_) return -1;
        // After a reconnect sent_ still holds the previous device's last report. Without this
        // reset, a button held then and now would count as unchanged and the new device would not
        // get its press.
        std::memcpy(sent_, kInitialReport, kReportLength);
        return 0;
    }

    int32_t writeInputReport(const uint8_t* report, int32_t length) override {
        if (!device_ || length < kReportLength) return -1;
        bool any = false;
        for (const auto& a : kAxes)
            if (report[a.byte] != sent_[a.byte]) {
                device_->write(EV_ABS, a.axis, report[a.byte]);
                any = true;
            }
        int x, y, wasX, wasY;
        hatOf(report, x, y);
        // The hat is compared as x and y, not as a position: going from 2 (1, -1) to 3 (1, 0)
        // writes only y.
        hatOf(sent_, wasX, wasY);
        if (x != wasX) device_->write(EV_ABS, ABS_HAT0X, x);
        if (y != wasY) device_->write(EV_ABS, ABS_HAT0Y, y);
        any = any || x != wasX || y != wasY;
        for (int number = 1; number <= 16; ++number)
            if (buttonOf(report, number) != buttonOf(sent_, number)) {
                device_->write(EV_KEY, BTN_TRIGGER + number - 1, buttonOf(report, number) ? 1 : 0);
                any = true;
            }
        // A report that changes nothing writes no events and must not end an empty batch either.
        if (any) device_->sync();
        // Comes last, since the comparisons above need the old state. Bytes beyond the eighth are
        // ignored.
        std::memcpy(sent_, report, kReportLength);
        return 0;
    }

    void disconnect() override { device_.reset(); }

private:
    WString hardwareId_;
    std::unique_ptr<UinputDevice> device_;  // while connected
    uint8_t sent_[kReportLength] = {};      // the state the device has
};

class UinputJoystickClients final : public JoystickClients {
public:
    std::unique_ptr<JoystickClient> create(const WString& hardwareId) override {
        return std::make_unique<UinputJoystickClient>(hardwareId);
    }
};

}  // namespace

// The length is tested first, which keeps the fixed places below inside the text: "vid_" at 0,
// digits at 4 to 7, "&pid_" at 8 to 12, digits at 13 to 16, 17 characters in all. vendor may
// already be written when the result is false.
bool usbIdsOf(const WString& hardwareId, uint16_t& vendor, uint16_t& product) {
    return hardwareId.size() == 17 && wordAt(hardwareId, 0, "vid_") && hexAt(hardwareId, 4, vendor) &&
           wordAt(hardwareId, 8, "&pid_") && hexAt(hardwareId, 13, product);
}

JoystickClients& uinputJoystickClients() {
    // Made on the first call and shared by all callers; it holds no state of its own, as each
    // client owns its device.
    static UinputJoystickClients clients;
    return clients;
}

}  // namespace platform
