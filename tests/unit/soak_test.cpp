// An hour of a handset's calls on the virtual clock: buttons, drags across a
// direction pad and a two-way pad, taps on the mouse pad, tilt samples ten
// times a second and a view switch every minute. The heap and the threads
// stay flat: what one call takes, a later call or the end of a press gives
// back.
#include <algorithm>
#include <cmath>
#include <optional>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer runtime's own count of the heap (its allocator interface,
// whose header not every compiler installs).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#define INPUTMAP_SANITIZER_HEAP 1
#elif defined(__GLIBC__) || defined(__linux__)
#include <malloc.h>
#endif

#include "process_threads.h"
#include "recording_fixture.h"

namespace {

// Bytes of the heap in use, where the runtime tells.
std::optional<size_t> heapInUse() {
#if defined(INPUTMAP_SANITIZER_HEAP)
    return __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#else
    return std::nullopt;
#endif
}

const std::string kSettings = settingsWith(
    "<KeyList>"
    "<Key name=\"jump\"><Type>Button</Type><Content>DOWN:{SPE-DN},UP:{SPE-UP}</Content><Vibration>1</Vibration></Key>"
    "<Key name=\"up\"><Type>Button</Type><Content>DOWN:{UAR-DN},UP:{UAR-UP}</Content></Key>"
    "<Key name=\"down\"><Type>Button</Type><Content>DOWN:{DAR-DN},UP:{DAR-UP}</Content></Key>"
    "<Key name=\"left\"><Type>Button</Type><Content>DOWN:{LAR-DN},UP:{LAR-UP}</Content></Key>"
    "<Key name=\"right\"><Type>Button</Type><Content>DOWN:{RAR-DN},UP:{RAR-UP}</Content></Key>"
    "<Key name=\"hello\"><Type>String</Type><Content>Hi!</Content></Key>"
    "<Key name=\"lean\"><Type>String</Type><Content>t</Content></Key>"
    "<Key name=\"toMenu\"><Type>SwitchView</Type><View>menu</View><ViewIndex>1</ViewIndex></Key>"
    "<Key name=\"toMain\"><Type>SwitchView</Type><View>main</View><ViewIndex>0</ViewIndex></Key>"
    "</KeyList>"
    "<KeyRangeTrigger name=\"leaning\" mode=\"Normal\">"
    "<RangeSetting><Range key=\"lean\">20:90:100:0</Range></RangeSetting></KeyRangeTrigger>"
    "<AccSetting name=\"tilt\" rate=\"60\"><AccLowPassConst>1000</AccLowPassConst>"
    "<AccHighPassConst>1</AccHighPassConst><Action type=\"AxisRangeTrigger\"><Axis>X</Axis>"
    "<AddToAngle>-90</AddToAngle><KeyRangeTrigger>leaning</KeyRangeTrigger></Action></AccSetting>"
    "<ViewList><View name=\"main\"><KeySetting><Key index=\"1\">jump</Key><Key index=\"2\">hello</Key>"
    "<Key index=\"9\">toMenu</Key></KeySetting>"
    "<DirPad><Type>Circle</Type><SignalType>Digital</SignalType><Origin>100,100</Origin><InRadius>15</InRadius>"
    "<OutRadius>80</OutRadius><KeySetting><DirU>up</DirU><DirD>down</DirD><DirL>left</DirL><DirR>right</DirR>"
    "</KeySetting></DirPad>"
    "<MousePad><Origin>0,200</Origin><Width>360</Width><Height>200</Height></MousePad>"
    "<Acc>tilt</Acc></View>"
    "<View name=\"menu\"><KeySetting><Key index=\"1\">hello</Key><Key index=\"9\">toMain</Key></KeySetting></View>"
    "</ViewList>");

class SoakTest : public RecordingTest {
protected:
    void key(uint32_t code, bool down) { host.callbacks.keyMapCallback(code, down ? 1 : 0); }
    void touch(int32_t id, int16_t x, int16_t y, uint8_t phase, uint8_t taps = 1) {
        const double now = recorder.tickCount() / 1000.0;
        TouchRecord record{id, now, x, y, phase, taps};
        host.callbacks.touchCallback(1, &record);
    }
    void wait(uint32_t ms) {
        recorder.advance(ms);
        recorder.settle();
        at_ += ms;
    }

    // One second of play: samples every 100 ms, a button pressed and let
    // go, a drag across the direction pad, and every other second a tap on
    // the mouse pad.
    void second(uint32_t s) {
        const double lean = 0.6 * std::sin(s / 7.0);
        for (int tenth = 0; tenth < 10; ++tenth) {
            host.callbacks.acclermeterCallback(lean, 0, std::sqrt(1 - lean * lean));
            switch (tenth) {
                case 0: key(1, true); break;
                case 1: key(1, false); break;
                case 2: touch(int32_t(s), 130, 100, 0); break;
                case 3: touch(int32_t(s), 160, 100, 1); break;
                case 4: touch(int32_t(s), 100, 40, 1); break;
                case 5: touch(int32_t(s), 100, 40, 3); break;
                case 6: if (s % 2 == 0) touch(int32_t(s) + 100000, 180, 300, 0); break;
                case 7: if (s % 2 == 0) touch(int32_t(s) + 100000, 180, 300, 3); break;
                case 8: if (s % 5 == 0) key(2, true), key(2, false); break;
            }
            wait(100);
        }
    }
    // To the menu and back, as the handset confirms each switch.
    void switchViews() {
        for (int i = 0; i < 2; ++i) {
            key(9, true);
            key(9, false);
            wait(50);
            host.callbacks.eventCallback(3, 2);
            wait(50);
        }
    }

    uint64_t at_ = 0;
};

TEST_F(SoakTest, AnHourOfCallsLeavesTheHeapAndTheThreadsFlat) {
    startFirstThread();
    ASSERT_EQ(startModule(kSettings), 0);
    struct Sample {
        size_t threads;
        std::optional<size_t> heap;
    };
    std::vector<Sample> minutes;
    size_t errors = 0, keyLines = 0;
    for (uint32_t minute = 0; minute < 60; ++minute) {
        for (uint32_t s = 0; s < 59; ++s) second(minute * 60 + s);
        switchViews();
        wait(800);
        // The trace is let go each minute, so that only the module's own
        // memory is measured; what it held is counted first.
        for (const std::string& line : trace()) {
            errors += line.rfind("ERR:", 0) == 0;
            keyLines += line.rfind("keybd_event", 0) == 0;
        }
        clearTrace();
        minutes.push_back({processThreadCount(), heapInUse()});
    }
    EXPECT_EQ(errors, 0u);
    EXPECT_GT(keyLines, 60u * 60u * 4u) << "the calls typed too little to tell";
    EXPECT_EQ(at_, 3600u * 1000u);
    // The first minutes warm up caches and pools; from the fifth on nothing
    // grows.
    const Sample& settled = minutes[4];
    for (size_t m = 5; m < minutes.size(); ++m) {
        EXPECT_LE(minutes[m].threads, settled.threads) << "minute " << m;
        if (minutes[m].heap && settled.heap) {
            EXPECT_LE(*minutes[m].heap, *settled.heap + 64 * 1024) << "minute " << m << ": the heap grew from "
                                                                    << *settled.heap << " bytes";
        }
    }
    if (settled.heap)
        std::printf("soak: threads %zu, heap %zu bytes at minute 5, %zu at minute 60\n", settled.threads,
                    *settled.heap, *minutes.back().heap);
}

}  // namespace
