// The joystick's report, its writes, and the connect's device search on a
// virtual clock, so that twenty half-second searches cost no time.
#include <algorithm>
#include <functional>

#include "joystick/joystick.h"
#include "recording_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// A JoyStick built without a hardware id accepts the first path because it holds
// vid_feed&pid_0016. The second has the same shape with other ids, so a search must pass over it
// without even a trace line.
const WString kDevice = u"\\\\?\\hid#vid_feed&pid_0016#1&2d595ca7&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
const WString kOther = u"\\\\?\\hid#vid_045e&pid_0040#7&1a2b3c&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";

// Two lower-case digits for each of the eight bytes with a blank between them, 23 characters in
// all. This is the form in which the trace shows a written report, so both can be compared with
// the same constants.
std::string hexBytes(const JoyStickReport& r) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 8; ++i) {
        if (i) s += ' ';
        // The high half comes first: 0x7f gives 7 and then f.
        s += digits[r.bytes()[i] >> 4];
        s += digits[r.bytes()[i] & 0xF];
    }
    return s;
}

std::string written(const std::string& bytes) { return "QORRACLN::WriteInputReport " + bytes; }
// The report at rest: four axes at their middle value 0x7f in bytes 1 to 4, with no view and no
// button set. Destruction returns to it before it disconnects.
const std::string kInitial = "00 7f 7f 7f 7f 00 00 00";

class JoyStickTest : public RecordingTest {};

TEST_F(JoyStickTest, ReportChangesByTheTable) {
    using Ops = std::function<void(JoyStick&)>;
    // Button n sits at bit n + 3, counted from the lowest bit of byte 5, since the view takes the
    // low half of that byte. Button 1 is therefore 0x10 in byte 5, button 12 is bit 15 or 0x80 in
    // byte 6, and button 16 is bit 19 or 0x08 in byte 7. An axis is 0x7f plus or minus the amount,
    // cut to 8 bits: 127 + 200 = 327, less 256 is 71, or 0x47.
    const struct {
        const char* name;
        Ops ops;
        std::string report;
        // Tells whether a call altered a byte since the joystick was made, not whether the report
        // differs from the one at rest: a press followed by its release ends at kInitial and still
        // counts as changed.
        bool changed;
    } rows[] = {
        {"fresh", [](JoyStick&) {}, kInitial, false},
        {"button 1", [](JoyStick& j) { j.SetButton(1, VJ_BUTTON_PRESS); }, "00 7f 7f 7f 7f 10 00 00", true},
        {"button 4", [](JoyStick& j) { j.SetButton(4, VJ_BUTTON_PRESS); }, "00 7f 7f 7f 7f 80 00 00", true},
        {"button 5", [](JoyStick& j) { j.SetButton(5, VJ_BUTTON_PRESS); }, "00 7f 7f 7f 7f 00 01 00", true},
        {"button 12", [](JoyStick& j) { j.SetButton(12, VJ_BUTTON_PRESS); }, "00 7f 7f 7f 7f 00 80 00", true},
        {"button 13", [](JoyStick& j) { j.SetButton(13, VJ_BUTTON_PRESS); }, "00 7f 7f 7f 7f 00 00 01", true},
        {"button 16", [](JoyStick& j) { j.SetButton(16, VJ_BUTTON_PRESS); }, "00 7f 7f 7f 7f 00 00 08", true},
        {"any value but 100 presses", [](JoyStick& j) { j.SetButton(2, 7); }, "00 7f 7f 7f 7f 20 00 00", true},
        {"release of a button not pressed", [](JoyStick& j) { j.SetButton(1, VJ_BUTTON_RELEASE); }, kInitial, false},
        {"press and release", [](JoyStick& j) { j.SetButton(3, VJ_BUTTON_PRESS), j.SetButton(3, VJ_BUTTON_RELEASE); },
         kInitial, true},
        {"buttons outside 1 to 16",
         [](JoyStick& j) {
             // 0 and 17 are the nearest numbers outside the range. By the bit layout, a button 0
             // let through would land on bit 3 of byte 5 and read as view 8.
             for (int n : {0, 17, -1, 100}) j.SetButton(n, VJ_BUTTON_PRESS);
         },
         kInitial, false},
        {"X positive 127", [](JoyStick& j) { j.SetAxis(127, VJ_AXIS_X, VJ_MODE_POSITIVE); }, "00 fe 7f 7f 7f 00 00 00",
         true},
        {"X negative 127", [](JoyStick& j) { j.SetAxis(127, VJ_AXIS_X, VJ_MODE_NEGATIVE); }, "00 00 7f 7f 7f 00 00 00",
         true},
        {"X centre 127", [](JoyStick& j) { j.SetAxis(127, VJ_AXIS_X, VJ_MODE_CENTRE); }, kInitial, false},
        {"amount 0 in all three modes",
         [](JoyStick& j) {
             // Each mode gives 0x7f again for an amount of 0, and storing the value that is
             // already there must not raise the changed flag.
             for (int32_t mode : {VJ_MODE_POSITIVE, VJ_MODE_NEGATIVE, VJ_MODE_CENTRE}) j.SetAxis(0, VJ_AXIS_Y, mode);
         },
         kInitial, false},
        {"Y is byte 2", [](JoyStick& j) { j.SetAxis(127, VJ_AXIS_Y, VJ_MODE_POSITIVE); }, "00 7f fe 7f 7f 00 00 00",
         true},
        {"ZR is byte 3", [](JoyStick& j) { j.SetAxis(127, VJ_AXIS_ZR, VJ_MODE_POSITIVE); }, "00 7f 7f fe 7f 00 00 00",
         true},
        {"Z is byte 4", [](JoyStick& j) { j.SetAxis(127, VJ_AXIS_Z, VJ_MODE_NEGATIVE); }, "00 7f 7f 7f 00 00 00 00",
         true},
        {"deflected then centred", [](JoyStick& j) { j.SetAxis(5, VJ_AXIS_X, 300), j.SetAxis(9, VJ_AXIS_X, 302); },
         kInitial, true},
        {"computed in 8 bits", [](JoyStick& j) { j.SetAxis(200, VJ_AXIS_X, VJ_MODE_POSITIVE); },
         "00 47 7f 7f 7f 00 00 00", true},
        {"unknown axis or mode",
         [](JoyStick& j) { j.SetAxis(127, 204, 300), j.SetAxis(127, 199, 300), j.SetAxis(127, 200, 303); }, kInitial,
         false},
        {"view 3 beside button 1", [](JoyStick& j) { j.SetButton(1, VJ_BUTTON_PRESS), j.SetView(3); },
         "00 7f 7f 7f 7f 13 00 00", true},
        {"then view 5", [](JoyStick& j) { j.SetButton(1, VJ_BUTTON_PRESS), j.SetView(3), j.SetView(5); },
         "00 7f 7f 7f 7f 15 00 00", true},
        {"then view 0", [](JoyStick& j) { j.SetButton(1, VJ_BUTTON_PRESS), j.SetView(3), j.SetView(0); },
         "00 7f 7f 7f 7f 10 00 00", true},
        {"view 8", [](JoyStick& j) { j.SetView(8); }, "00 7f 7f 7f 7f 08 00 00", true},
        {"view centred already, or out of range", [](JoyStick& j) { j.SetView(0), j.SetView(9), j.SetView(-1); },
         kInitial, false},
    };
    for (const auto& r : rows) {
        // A new joystick for each row, because both the report and the changed flag carry over
        // from call to call.
        JoyStick joystick;
        r.ops(joystick);
        EXPECT_EQ(hexBytes(joystick.report()), r.report) << r.name;
        EXPECT_EQ(joystick.changed(), r.changed) << r.name;
    }
}

TEST_F(JoyStickTest, SendReportWritesOnlyWhatChanged) {
    {
        // The inner block ends the joystick's life before the trace is compared, so the lines of
        // its destruction are part of the expectation.
        JoyStick joystick;
        // A fresh joystick has nothing to send, so this call leaves no line.
        joystick.SendReport();
        joystick.SetButton(1, VJ_BUTTON_RELEASE);  // not pressed: no change
        joystick.SendReport();
        joystick.SetButton(1, VJ_BUTTON_PRESS);
        joystick.SetAxis(127, VJ_AXIS_X, VJ_MODE_POSITIVE);
        // The button and the axis go out together in one write. The call after it finds the
        // changed flag cleared and writes nothing.
        joystick.SendReport();
        joystick.SendReport();
        EXPECT_FALSE(joystick.changed());
        joystick.SetButton(1, VJ_BUTTON_RELEASE);
        joystick.SetAxis(0, VJ_AXIS_X, VJ_MODE_CENTRE);
        // This puts the report at rest again, so destruction has nothing left to centre and adds
        // just the disconnect. Without it the second expected write would come from the destructor
        // instead.
        joystick.SendReport();
    }
    EXPECT_EQ(trace(), (Lines{written("00 fe 7f 7f 7f 10 00 00"), written(kInitial), "QORRACLN::Disconnect"}));
}

TEST_F(JoyStickTest, DestructionCentresWhatIsStillHeldThenDisconnects) {
    {
        // Button 16 is never released here. The destructor has to write the report at rest while
        // the client is still connected, or the button would stay pressed for the system; hence
        // the write ahead of the disconnect.
        JoyStick joystick;
        joystick.SetButton(16, VJ_BUTTON_PRESS);
        joystick.SendReport();
    }
    EXPECT_EQ(trace(), (Lines{written("00 7f 7f 7f 7f 00 00 08"), written(kInitial), "QORRACLN::Disconnect"}));
}

TEST_F(JoyStickTest, HardwareIdForm) {
    // Four hexadecimal digits follow each prefix, and prefixes and digits may be in either case.
    for (const char16_t* id : {u"vid_feed&pid_0016", u"VID_0A1B&PID_ffFF", u"Vid_1234&Pid_5678"})
        EXPECT_TRUE(isJoyStickHardwareId(id)) << text::toUtf8(id);
    // The whole text must fit the form. Refused are the empty text, a digit too few, a digit too
    // many, a letter that is no hexadecimal digit, a blank in place of the ampersand, the prefixes
    // swapped, and a leading blank.
    for (const char16_t* id : {u"", u"vid_feed&pid_001", u"vid_feed&pid_00166", u"vid_fexd&pid_0016",
                               u"vid_feed pid_0016", u"pid_feed&vid_0016", u" vid_feed&pid_0016"})
        EXPECT_FALSE(isJoyStickHardwareId(id)) << text::toUtf8(id);
}

// Lines of one search that finds the listed matching paths, the last of them new.
Lines foundLines(const std::vector<WString>& listed) {
    Lines lines;
    // The number counts matching paths from 0. A device with another id gets neither a line nor a
    // number.
    for (size_t i = 0; i < listed.size(); ++i) lines.push_back(std::to_string(i) + " : " + text::toUtf8(listed[i]));
    lines.push_back("[JoyStick::ChkUsbDevList] ");
    // The list must not be empty, as back() needs an element. Its last path is the one reported as
    // found.
    lines.push_back("**** " + text::toUtf8(listed.back()) + " ****");
    lines.push_back("[JoyStick:Connect] Search QOPA JoyStick OK...");
    return lines;
}

// Matching paths that were present before the connect are traced again by each search, so they
// precede the fail line of every attempt. Attempts count from 1.
Lines failedSearch(int attempt, const std::vector<WString>& listed = {}) {
    Lines lines;
    for (size_t i = 0; i < listed.size(); ++i) lines.push_back(std::to_string(i) + " : " + text::toUtf8(listed[i]));
    lines.push_back("[JoyStick:Connect] Search QOPA JoyStick fail Sleep " + std::to_string(attempt) + "...");
    lines.push_back("Sleep ms=500");
    return lines;
}

// The left side is taken by value, so appending leaves the caller's lines as they were. It must be
// written as Lines{...}, since a bare braced list cannot be an operand.
Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::string kConnected = "QORRACLN::Connect \"qorrasvr.exe\" -> 0";

// The lines of a connect that gives up, where before holds what was traced ahead of the first
// search. The closing disconnect is made by Connect itself, not by the destructor.
Lines timedOut(const Lines& before, const std::vector<WString>& listed = {}) {
    Lines lines = before;
    // The twentieth failure sleeps as well before the time-out is reported, which makes 20 times
    // 500 ms, the 10000 virtual ms in the rows below.
    for (int attempt = 1; attempt <= 20; ++attempt) lines = lines + failedSearch(attempt, listed);
    return lines + Lines{"[JoyStick:Connect] Search QOPA JoyStick Time Out", "QORRACLN::Disconnect"};
}

TEST_F(JoyStickTest, ConnectSearchesUntilANewDeviceAppears) {
    // Both spell the same path in different case. If a search compared them exactly, lowerOld
    // would pass for a new device and the last row would succeed instead of timing out.
    const WString upperOld = u"\\\\?\\HID#VID_FEED&PID_0016#OLD";
    const WString lowerOld = u"\\\\?\\hid#vid_feed&pid_0016#old";
    const struct {
        const char* name;
        std::vector<WString> present;  // HID devices before the connect
        // False makes the listing itself fail. Connect treats that like a search without a match
        // and tries again until it times out.
        bool listable;
        int32_t server;  // what the client's connect answers
        WString device;  // what a connect makes appear
        // The number of the search that first lists the device. With 3, searches 1 and 2 fail and
        // sleep 500 ms each, hence 1000 ms elapsed.
        uint32_t appearsOn;
        int32_t result;
        // The whole trace from construction to the end of Connect. Matching devices already
        // present are listed ahead of the client's connect, which is how a later path can be told
        // to be new.
        Lines lines;
        uint32_t elapsed;  // virtual ms
    } rows[] = {
        {"found at once", {kOther}, true, 0, kDevice, 1, 0, Lines{kConnected} + foundLines({kDevice}), 0},
        {"found on the third search",
         {},
         true,
         0,
         kDevice,
         3,
         0,
         Lines{kConnected} + failedSearch(1) + failedSearch(2) + foundLines({kDevice}),
         1000},
        {"never found", {kOther}, true, 0, WString(), 1, -1, timedOut({kConnected}), 10000},
        {"the device set cannot be opened", {}, false, 0, kDevice, 1, -1, timedOut({kConnected}), 10000},
        {"client refuses", {}, true, -1, kDevice, 1, -1, Lines{"QORRACLN::Connect \"qorrasvr.exe\" -> -1"}, 0},
        {"one present already: only a path without it is new",
         {upperOld},
         true,
         0,
         kDevice,
         1,
         0,
         Lines{"0 : " + text::toUtf8(upperOld), kConnected} + foundLines({upperOld, kDevice}),
         0},
        {"one present already, in other case, and nothing new",
         {upperOld, kOther},
         true,
         0,
         lowerOld,
         1,
         -1,
         timedOut({"0 : " + text::toUtf8(upperOld), kConnected}, {upperOld, lowerOld}),
         10000},
    };
    for (const auto& r : rows) {
        clearTrace();
        recorder.setHidDevices(r.present, r.listable);
        recorder.setJoystickServer(r.server, r.device, r.appearsOn);
        // Held by pointer so that the destruction can be placed between clearing the trace and
        // checking it.
        auto joystick = std::make_unique<JoyStick>();
        // The rows share one recorder and its clock, so the time is measured as a difference
        // rather than from zero.
        const uint32_t start = recorder.tickCount();
        EXPECT_EQ(joystick->Connect(), r.result) << r.name;
        EXPECT_EQ(recorder.tickCount() - start, r.elapsed) << r.name;
        EXPECT_EQ(trace(), r.lines) << r.name << "\n" << joinLines(trace());
        // A connect writes no report; destruction disconnects, also a second time.
        clearTrace();
        joystick.reset();
        EXPECT_EQ(trace(), Lines{"QORRACLN::Disconnect"}) << r.name;
    }
}

TEST_F(JoyStickTest, HardwareIdOtherThanTheDefault) {
    // The path is in lower case and the id given to the joystick in upper case, so the match has
    // to ignore case.
    const WString device = u"\\\\?\\hid#vid_abcd&pid_00ef#x";
    recorder.setJoystickServer(0, device);
    JoyStick joystick(u"VID_ABCD&PID_00EF");
    EXPECT_EQ(joystick.Connect(), 0);
    EXPECT_EQ(trace(), Lines{kConnected} + foundLines({device}));
}

// A backend's own joystick client and device list, as the recording
// backend passes them on to it (the uinput output with --trace).
class BackendJoystick final : public platform::HidDevices, public platform::JoystickClients {
public:
    struct Client final : platform::JoystickClient {
        // Keeps a reference, so the backend must outlive each client it creates. The calls are
        // logged in the backend, where they can still be read once the client is gone.
        Client(BackendJoystick& b) : backend(b) {}
        int32_t connect(const WString& server) override {
            backend.calls.push_back("connect " + text::toUtf8(server));
            // A refused connect leaves the device unlisted, as on a system where no device was
            // made.
            backend.connected = backend.connectResult == 0;
            return backend.connectResult;
        }
        int32_t writeInputReport(const uint8_t* report, int32_t length) override {
            // Byte 5 stands in for the report: button 1 is 0x10 there and shows as 16, and the
            // report at rest shows as 0. Reading it needs a length of at least 6.
            backend.calls.push_back("write " + std::to_string(length) + " byte 5 " + std::to_string(report[5]));
            return 0;
        }
        void disconnect() override {
            backend.calls.push_back("disconnect");
            backend.connected = false;
        }
        BackendJoystick& backend;
    };
    bool listPaths(std::vector<WString>& paths) override {
        // This device is listed at all times under another id. The one that matches is therefore
        // number 0 in the trace although it is second in the list.
        paths = {u"/sys/devices/virtual/input/input3#vid_0000&pid_0000"};
        if (connected) paths.push_back(u"/sys/devices/virtual/input/input9#vid_abcd&pid_00ef");
        return true;
    }
    std::unique_ptr<platform::JoystickClient> create(const WString& hardwareId) override {
        calls.push_back("create " + text::toUtf8(hardwareId));
        return std::make_unique<Client>(*this);
    }
    int32_t connectResult = 0;
    bool connected = false;  // the device is listed while the client is connected
    Lines calls;
};

TEST_F(JoyStickTest, TracedCallsGoToTheChosenBackend) {
    // The backend's own result has to come back through the recorder, so both a success and a
    // refusal are run.
    for (int32_t connectResult : {0, -1}) {
        SCOPED_TRACE(connectResult);
        BackendJoystick backend;
        backend.connectResult = connectResult;
        platform::Services next;
        next.hid = &backend;
        next.joystick = &backend;
        // Must come before the joystick is built, since its client is created through these
        // services.
        recorder.passOnTo(&next);
        clearTrace();
        {
            JoyStick joystick(u"VID_ABCD&PID_00EF");
            EXPECT_EQ(joystick.Connect(), connectResult);
            joystick.SetButton(1, VJ_BUTTON_PRESS);
            joystick.SendReport();
        }
        // Comes after the joystick's block, so its last write and disconnect still reach the
        // backend, and before backend and next go out of scope, so the recorder is not left with
        // pointers to dead locals.
        recorder.passOnTo(nullptr);
        const std::string device = "/sys/devices/virtual/input/input9#vid_abcd&pid_00ef";
        if (connectResult == 0) {
            EXPECT_EQ(trace(),
                      (Lines{"QORRACLN::Connect \"qorrasvr.exe\" -> 0", "0 : " + device, "[JoyStick::ChkUsbDevList] ",
                             "**** " + device + " ****", "[JoyStick:Connect] Search QOPA JoyStick OK...",
                             written("00 7f 7f 7f 7f 10 00 00"), written(kInitial), "QORRACLN::Disconnect"}));
            // The creation shows up in the backend's list but has no line in the trace.
            EXPECT_EQ(backend.calls, (Lines{"create VID_ABCD&PID_00EF", "connect qorrasvr.exe", "write 8 byte 5 16",
                                            "write 8 byte 5 0", "disconnect"}));
        } else {
            // Nothing is searched; the report is still let go of at the end.
            EXPECT_EQ(trace(), (Lines{"QORRACLN::Connect \"qorrasvr.exe\" -> -1", written("00 7f 7f 7f 7f 10 00 00"),
                                      written(kInitial), "QORRACLN::Disconnect"}));
            // Writes and the disconnect are passed on even after a refused connect; the list
            // differs in nothing from the successful case.
            EXPECT_EQ(backend.calls, (Lines{"create VID_ABCD&PID_00EF", "connect qorrasvr.exe", "write 8 byte 5 16",
                                            "write 8 byte 5 0", "disconnect"}));
        }
    }
}

// Mod_Init connects the joystick that the first joystick key created.
class JoyStickModuleTest : public RecordingTest {
protected:
    // Both joystick keys share one joystick, as the single connect in the trace shows. Only j is
    // bound, to key index 1; extra is placed ahead of the key list.
    std::string settings(const std::string& extra = "") {
        return settingsWith(extra +
                            "<KeyList><Key name=\"j\"><Type>VJ</Type><Content>DOWN:{BT1-DN},UP:{BT1-UP}</Content></Key>"
                            "<Key name=\"k\"><Type>VJ</Type><Content>DOWN:{BT2-DN}</Content></Key></KeyList>"
                            "<ViewList><View name=\"main\"><KeySetting><Key index=\"1\">j</Key></KeySetting></View>"
                            "</ViewList>");
    }
    static Lines tail(const Lines& t, size_t n) {
        // The smaller of the two counts keeps the start from falling before begin() when the trace
        // is shorter than n; the comparison then fails instead of reading out of range.
        return Lines(t.end() - static_cast<long>(std::min(n, t.size())), t.end());
    }
};

TEST_F(JoyStickModuleTest, ConnectedJoystickRunsAndIsDisconnectedAtExit) {
    recorder.setJoystickServer(0, kDevice);
    ASSERT_EQ(startModule(settings()), 0);
    // Two lines, then the four of a search that lists one path, then the module's own line make
    // seven.
    EXPECT_EQ(tail(trace(), 7),
              (Lines{"Load setting ok", kConnected} + foundLines({kDevice}) + Lines{"Joystick::Connect OK!"}));
    clearTrace();
    Mod_OnKeyMap(1, 1);
    // The release puts the report at rest, so Mod_Exit has no write to make and its own line is
    // followed directly by the disconnect.
    Mod_OnKeyMap(1, 0);
    Mod_Exit();
    EXPECT_EQ(trace(),
              (Lines{written("00 7f 7f 7f 7f 10 00 00"), written(kInitial), "Call Mod_Exit", "QORRACLN::Disconnect"}));
}

TEST_F(JoyStickModuleTest, JoystickNotConnectedGivesNine) {
    const struct {
        const char* name;
        int32_t server;
        WString device;
        // A refusal is followed by one disconnect, from destruction. A time-out shows two, because
        // Connect has already disconnected before the module drops the joystick.
        Lines tail;
    } rows[] = {
        {"refused",
         -1,
         kDevice,
         {"Load setting ok", "QORRACLN::Connect \"qorrasvr.exe\" -> -1", "Joystick::Connect Failed!",
          "QORRACLN::Disconnect"}},
        {"device never appears",
         0,
         WString(),
         {"[JoyStick:Connect] Search QOPA JoyStick Time Out", "QORRACLN::Disconnect", "Joystick::Connect Failed!",
          "QORRACLN::Disconnect"}},
    };
    for (const auto& r : rows) {
        clearTrace();
        recorder.setJoystickServer(r.server, r.device);
        // 9 sets a joystick that could not be connected apart from faulty settings, which give 6.
        EXPECT_EQ(startModule(settings()), 9) << r.name;
        EXPECT_EQ(tail(trace(), r.tail.size()), r.tail) << r.name << "\n" << joinLines(trace());
        // No configuration is left: input does nothing.
        clearTrace();
        Mod_OnKeyMap(1, 1);
        EXPECT_TRUE(trace().empty()) << r.name;
    }
}

TEST_F(JoyStickModuleTest, WithoutJoystickKeysNothingIsSearched) {
    recorder.setJoystickServer(0, kDevice);
    ASSERT_EQ(
        startModule(settingsWith("<KeyList><Key name=\"s\"><Type>String</Type><Content>a</Content></Key></KeyList>")),
        0);
    // Called before the trace is searched, so that the lines of the exit are covered too.
    Mod_Exit();
    for (const std::string& line : trace()) EXPECT_EQ(line.find("JoyStick"), std::string::npos) << line;
    for (const std::string& line : trace()) EXPECT_EQ(line.find("QORRACLN"), std::string::npos) << line;
}

TEST_F(JoyStickModuleTest, HardwareIdFromTheSettings) {
    const WString device = u"\\\\?\\hid#vid_abcd&pid_00ef#x";
    recorder.setJoystickServer(0, device);
    // The ampersand must be written as an entity in XML; the loaded id is VID_ABCD&pid_00ef, whose
    // mixed case still matches the lower-case path.
    EXPECT_EQ(startModule(settings("<JoyStickHardwareId>VID_ABCD&amp;pid_00ef</JoyStickHardwareId>")), 0);
    EXPECT_EQ(tail(trace(), 3), (Lines{"**** " + text::toUtf8(device) + " ****",
                                       "[JoyStick:Connect] Search QOPA JoyStick OK...", "Joystick::Connect OK!"}));
    Mod_Exit();

    expectErrors();
    clearTrace();
    // An id of the wrong form already fails while the key list loads, so the result is 6 and no
    // connect is tried.
    EXPECT_EQ(startModule(settings("<JoyStickHardwareId>feed:0016</JoyStickHardwareId>")), 6);
    EXPECT_EQ(tail(trace(), 3), (Lines{"ERR:C_Cfg::loadKeyList:Invalid 'JoyStickHardwareId'",
                                       "ERR:C_Cfg::load:loadKeyList error.", "Load setting error"}));
}

TEST_F(JoyStickModuleTest, RefusedJoystickKeyStillDisconnectsItsJoystick) {
    expectErrors();
    const struct {
        // Without a Content element the key is refused before a joystick exists, so no disconnect
        // appears. With an unusable text the joystick has been created first and must be let go of
        // before the load reports its error. The last row shows that command names need their
        // exact spelling: lower case and a blank after the brace are not accepted.
        const char* content;  // null: no Content element
        Lines tail;
    } rows[] = {
        {nullptr, {"ERR:C_Cfg::loadKey:No 'Content'", "ERR:C_Cfg::load:loadKeyList error.", "Load setting error"}},
        {"B1",
         {"ERR:C_Cfg::loadKey:Create Key failed.", "ERR:C_Cfg::load:loadKeyList error.", "QORRACLN::Disconnect",
          "Load setting error"}},
        {"DOWN:{bt1-dn},UP:{ BT1-UP}",
         {"ERR:C_Cfg::loadKey:Create Key failed.", "ERR:C_Cfg::load:loadKeyList error.", "QORRACLN::Disconnect",
          "Load setting error"}},
    };
    for (const auto& r : rows) {
        clearTrace();
        // A null pointer leaves the element out altogether, which is a different case from an
        // element with empty text.
        const std::string content = r.content ? std::string("<Content>") + r.content + "</Content>" : "";
        EXPECT_EQ(startModule(settingsWith("<KeyList><Key name=\"j\"><Type>VJ</Type>" + content + "</Key></KeyList>")),
                  6);
        EXPECT_EQ(tail(trace(), r.tail.size()), r.tail) << joinLines(trace());
    }
}

}  // namespace
