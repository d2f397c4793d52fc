// Touch input through the pads of a view.
#include <cmath>
#include <cstring>
#include <vector>

#include "bench/fixture.h"
#include "bench/harness.h"
#include "bench/rows.h"
#include "module/mod_host.h"

namespace bench {
namespace {

// Measures one touch call with two fingers on a view full of pads, next to a plain copy of the
// same two records. The settings text and the frames are generated with matching coordinates, so
// moving a pad means checking the finger paths too. Frames lie in one flat vector, two records
// each, and both timed loops step through it by frame number.
const char* const kPadsFile = "pads.xml";

std::string padKeys() {
    std::string keys;
    // Each name becomes a key of that name; UAR, for example, gets DOWN:{UAR-DN},UP:{UAR-UP}. The
    // names must match those in kPadKeys.
    for (const char* d : {"UAR", "DAR", "LAR", "RAR"})
        keys += std::string("    <Key name=\"") + d + "\"><Type>Button</Type><Content>DOWN:{" + d + "-DN},UP:{" + d +
                "-UP}</Content></Key>\n";
    return "  <KeyList>\n" + keys + "  </KeyList>\n";
}

const char* const kPadKeys =
    "<KeySetting><DirU>UAR</DirU><DirD>DAR</DirD><DirL>LAR</DirL><DirR>RAR</DirR></KeySetting>";

// Eight direction pads in two rows of four (circles, four-way circles and
// squares), a vertical and a horizontal two-way pad below them, and a mouse
// pad over the whole screen.
std::string padSettings() {
    std::string pads;
    for (int i = 0; i < 8; ++i) {
        // Centres lie 200 apart, so pad 5 is at 300,300. With an outer reach of 90, neighbours
        // keep a gap of 20.
        const int x = 100 + 200 * (i % 4), y = 100 + 200 * (i / 4);
        const char* type = i % 4 == 3 ? "Square" : i % 4 == 2 ? "FourWayCircle" : "Circle";
        pads += std::string("      <DirPad><Type>") + type + "</Type><SignalType>Digital</SignalType>";
        // A square's origin is its corner, a circle's its centre. Pad 3, centred on 700,100,
        // starts at 610,10, and three widths of 60 take it to 790.
        if (i % 4 == 3)
            pads += "<Origin>" + std::to_string(x - 90) + "," + std::to_string(y - 90) +
                    "</Origin><Width1>60</Width1><Width2>60</Width2><Width3>60</Width3>"
                    "<Height1>60</Height1><Height2>60</Height2><Height3>60</Height3>";
        else
            pads += "<Origin>" + std::to_string(x) + "," + std::to_string(y) +
                    "</Origin><InRadius>20</InRadius><OutRadius>90</OutRadius>";
        pads += std::string(kPadKeys) + "</DirPad>\n";
    }
    pads += std::string("      <TwoWayPad><Type>Vertical</Type><SignalType>Digital</SignalType><Origin>0,400</Origin>"
                        "<Width>150</Width><Height>300</Height><MidOffset>150</MidOffset><MidLength>20</MidLength>") +
            kPadKeys + "</TwoWayPad>\n";
    pads += std::string("      <TwoWayPad><Type>Horizontal</Type><SignalType>Digital</SignalType><Origin>200,400</Origin>"
                        "<Width>300</Width><Height>150</Height><MidOffset>150</MidOffset><MidLength>20</MidLength>") +
            kPadKeys + "</TwoWayPad>\n";
    pads += "      <MousePad><Origin>0,0</Origin><Width>800</Width><Height>800</Height></MousePad>\n";
    return settingsWith(padKeys() + "  <ViewList>\n    <View name=\"main\">\n" + pads + "    </View>\n  </ViewList>\n");
}

// Two fingers for a while: one circles the first direction pad through all
// its sectors, the other slides up and down the vertical two-way pad. Each
// frame is one touch call of two records.
std::vector<TouchRecord> touchFrames(size_t frames) {
    std::vector<TouchRecord> out;
    for (size_t f = 0; f < frames; ++f) {
        // One turn takes 48 frames, or 7.5 degrees a frame, so 4800 frames make 100 full turns.
        const double a = 2 * 3.14159265 * static_cast<double>(f) / 48.0;
        TouchRecord one{}, two{};
        one.id = 1;
        one.time = static_cast<double>(f) * 0.016;
        // The radius of 60 lies between the pad's InRadius of 20 and OutRadius of 90, so the
        // finger stays in the ring as it circles.
        one.x = static_cast<int16_t>(100 + 60 * std::cos(a));
        one.y = static_cast<int16_t>(100 + 60 * std::sin(a));
        two.id = 2;
        two.time = one.time;
        two.x = 75;
        // Moves 7 units a frame from 420 up to 679 at frame 37, then jumps back to 426. This stays
        // inside the vertical pad, which spans 400 to 700.
        two.y = static_cast<int16_t>(420 + (f * 7) % 260);
        // Only frame 0 carries phase 0, and no frame ends the touch.
        one.phase = two.phase = f == 0 ? 0 : 1;
        out.push_back(one);
        out.push_back(two);
    }
    return out;
}

}  // namespace

void addPadRows() {
    writeFile(kPadsFile, padSettings());
    const std::vector<TouchRecord> frames = touchFrames(4800);
    const size_t count = frames.size() / 2;
    TimedOptions us;
    // Turns the nanoseconds of the timing into the microseconds named in the row.
    us.scale = 1e-3;
    timedRow({"touch_pads", "µs",
              "a copy of the touch records; two fingers over 8 direction pads, 2 two-way pads and a mouse pad",
              valueAtMost(5)},
             [frames, count](benchmark::State& state) {
                 TouchRecord copy[2];
                 size_t f = 0;
                 for (auto _ : state) {
                     std::memcpy(copy, &frames[2 * f], sizeof copy);
                     benchmark::DoNotOptimize(copy);
                     // Skips frame 0 after the first pass, as the module's loop does, so both
                     // sides read the same sequence of records.
                     f = f + 1 == count ? 1 : f + 1;
                 }
             },
             [frames, count](benchmark::State& state) {
                 // Declared first so that it outlives the module.
                 Backend backend(platform::RecordingPlatform::Time::Real);
                 Module module(kPadsFile);
                 if (!module.started()) state.SkipWithError("the pad settings do not load");
                 size_t f = 0;
                 for (auto _ : state) {
                     Mod_OnTouch(2, &frames[2 * f]);
                     f = f + 1 == count ? 1 : f + 1;  // the first frame begins the touch
                 }
             },
             us);
}

}  // namespace bench
