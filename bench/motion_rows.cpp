// Accelerometer samples through the settings and the recognition plug-in of
// a view.
#include <cmath>
#include <filesystem>
#include <vector>

#include "bench/fixture.h"
#include "bench/harness.h"
#include "bench/rows.h"
#include "module/mod_host.h"
#include "motion/fuzzy_plugin.h"
#include "platform/native_libraries.h"

namespace bench {
namespace {

// Compares one accelerometer sample sent through the loaded module with the same filter arithmetic
// written out by hand plus direct plug-in calls. The plug-in copy and the settings file are made
// first, because the timed lambdas load them when they run. Both lambdas then walk equal copies of
// one sample list, the baseline through four BareFilter objects and a Plugin, the other through
// Mod_OnAcclermeter.
const char* const kAccFile = "acc.xml";
// Both the settings text and the baseline's coefficients are built from these, so changing a value
// here keeps the two sides comparable.
constexpr double kRate = 50, kLowPass = 5, kHighPass = 1;

// The example flick recogniser, copied into the run's folder from the build.
const char* const kPlugin = "gesture";
// Used in the settings file and in the direct Init call, so the plug-in is configured alike on
// both sides.
const char* const kPluginArgument = "threshold=0.8 calm=3";

bool copyPlugin() {
    // With an error_code, copy_file reports a failure here instead of throwing, and the row can
    // then be skipped with a message.
    std::error_code failed;
    const std::string file = std::string(kPlugin) + INPUTMAP_PLUGIN_SUFFIX;
    // Without overwrite_existing, a copy already in the folder would make this fail.
    std::filesystem::copy_file(std::string(INPUTMAP_PLUGIN_DIR) + "/" + file, folder() + "/" + file,
                               std::filesystem::copy_options::overwrite_existing, failed);
    return !failed;
}

// Two tilt settings driving range triggers and two shake detectors, one of
// each with a rotation of the axes, all four bound to the view, and the
// plug-in, whose flicks press a key.
std::string accSettings() {
    const std::string filters = "<AccLowPassConst>" + std::to_string(kLowPass) +
                                "</AccLowPassConst><AccHighPassConst>" + std::to_string(kHighPass) +
                                "</AccHighPassConst>";
    // The cast gives rate="50"; to_string on the double would give 50.000000. The text also closes
    // the AccSetting tag, so it has to be the last attribute.
    const std::string rate = " rate=\"" + std::to_string(static_cast<int>(kRate)) + "\">";
    return settingsWith(
        "  <KeyList>\n"
        "    <Key name=\"left\"><Type>Button</Type><Content>DOWN:{LAR-DN},UP:{LAR-UP}</Content></Key>\n"
        "    <Key name=\"right\"><Type>Button</Type><Content>DOWN:{RAR-DN},UP:{RAR-UP}</Content></Key>\n"
        "    <Key name=\"jump\"><Type>String</Type><Content>j</Content></Key>\n"
        "  </KeyList>\n"
        "  <KeyRangeTrigger name=\"steer\" mode=\"Symmetric\"><Key1>right</Key1><Key2>left</Key2>"
        "<RangeSetting><Range>10:90:100:50</Range></RangeSetting></KeyRangeTrigger>\n"
        "  <KeyRangeTrigger name=\"pitch\" mode=\"Normal\"><RangeSetting><Range key=\"jump\">100:180:100:0</Range>"
        "</RangeSetting></KeyRangeTrigger>\n"
        "  <AccSetting name=\"tilt\"" + rate + filters +
        "<Action type=\"AxisRangeTrigger\"><Axis>X</Axis><AddToAngle>-90</AddToAngle>"
        "<KeyRangeTrigger>steer</KeyRangeTrigger></Action></AccSetting>\n"
        "  <AccSetting name=\"tilt2\"" + rate + filters + "<RotateAxis axis=\"Z\">30</RotateAxis>"
        "<Action type=\"AxisRangeTrigger\"><Axis>Y</Axis><KeyRangeTrigger>pitch</KeyRangeTrigger></Action></AccSetting>\n"
        "  <AccSetting name=\"shake\"" + rate + filters +
        "<Action type=\"SimpleShake\"><TriggerThreshold>2</TriggerThreshold><TimeBetween2Action>300</TimeBetween2Action>"
        "<AdditionalDetectTime>50</AdditionalDetectTime><Key>jump</Key></Action></AccSetting>\n"
        "  <AccSetting name=\"shake2\"" + rate + filters + "<RotateAxis axis=\"X\">45</RotateAxis>"
        "<Action type=\"SimpleShake\"><TriggerThreshold>3</TriggerThreshold><TimeBetween2Action>300</TimeBetween2Action>"
        "<AdditionalDetectTime>50</AdditionalDetectTime><Condition from=\"3\" to=\"100\" key=\"jump\"/></Action>"
        "</AccSetting>\n"
        "  <FuzzyModule name=\"flick\" module=\"" + std::string(kPlugin) + "\"><Argument>" + kPluginArgument +
        "</Argument></FuzzyModule>\n"
        "  <ViewList><View name=\"main\"><Acc>tilt</Acc><Acc>tilt2</Acc><Acc>shake</Acc><Acc>shake2</Acc>"
        "<Fuzzy><Module>flick</Module><ActionKey result=\"1\">jump</ActionKey><ActionKey result=\"2\">jump</ActionKey>"
        "</Fuzzy></View></ViewList>\n");
}

struct Sample {
    double x, y, z;
};

// A slow tilt from side to side with a short shake now and then.
std::vector<Sample> samples(size_t n) {
    std::vector<Sample> out;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // At 50 samples a second, every 4 seconds begins with five samples of shake that alternate
        // -3, 3, -3, 3, -3; the other 195 have none.
        const double shake = i % 200 < 5 ? 3.0 * ((i % 2) ? 1 : -1) : 0;
        // Sample 0 has t = 0 and shake = -3, which gives x = -3, y = 0.2 and z = -0.7 - 1.5 =
        // -2.2.
        out.push_back({std::sin(t) * 0.7 + shake, std::cos(t * 0.3) * 0.2, -0.7 + shake * 0.5});
    }
    return out;
}

// The filters of the four settings written out: rotation, the low-pass and
// angle steps of a tilt, the high-pass step and its magnitude for a shake.
struct BareFilter {
    double rotate;  // radians, about one axis (0: none)
    // Only 'X' is tested for; any other letter rotates about Z.
    char axis;
    bool tilt;
    // A tilt reads only lowAlpha and a shake only highAlpha, though both are filled in.
    double lowAlpha, highAlpha;
    // Filter state carried from one sample to the next: l* is the low-pass value, h* the high-pass
    // value, p* the previous input after rotation. All start at zero, so the first samples include
    // a settling phase.
    double lx = 0, ly = 0, lz = 0, hx = 0, hy = 0, hz = 0, px = 0, py = 0, pz = 0, out = 0;

    void feed(double x, double y, double z) {
        if (rotate != 0) {
            const double c = std::cos(rotate), s = std::sin(rotate);
            if (axis == 'X') {
                // Kept in a temporary because the line for z still needs the old y; nx below does
                // the same for x.
                const double ny = y * c - z * s;
                z = y * s + z * c;
                y = ny;
            } else {
                const double nx = x * c - y * s;
                y = x * s + y * c;
                x = nx;
            }
        }
        if (tilt) {
            // Moves the stored value by a fraction of its distance to the input: with lowAlpha
            // 0.0909, a step from 0 to 1 gives 0.0909 first, then 0.1736.
            lx += (x - lx) * lowAlpha;
            ly += (y - ly) * lowAlpha;
            lz += (z - lz) * lowAlpha;
            // Dividing by the length gives the cosine of the angle to each axis, and acos turns it
            // into radians. The sum makes the one result depend on all three angles.
            const double m = std::sqrt(lx * lx + ly * ly + lz * lz);
            out = std::acos(lx / m) + std::acos(ly / m) + std::acos(lz / m);
        } else {
            // Passes changes and lets a steady input fade: with highAlpha 0.980, a step from 0 to
            // 1 gives 0.980, then 0.961 if the input stays at 1.
            hx = (x + hx - px) * highAlpha;
            hy = (y + hy - py) * highAlpha;
            hz = (z + hz - pz) * highAlpha;
            // Must follow the three lines above, which still read the previous input.
            px = x, py = y, pz = z;
            out = std::sqrt(hx * hx + hy * hy + hz * hz);
        }
    }
};

// The plug-in's own calls, straight through its exports.
class Plugin {
public:
    Plugin() {
        platform::Libraries& libraries = platform::nativeLibraries();
        library_ = libraries.load(text::fromUtf8(folder() + "/" + kPlugin));
        // Leaves input_ null, so ready() answers false and the destructor has nothing to undo.
        if (!library_) return;
        auto init = reinterpret_cast<C_FuzzyInitFn>(libraries.symbol(library_, "Init"));
        input_ = reinterpret_cast<C_FuzzyInputDataFn>(libraries.symbol(library_, "InputData"));
        result_ = reinterpret_cast<C_FuzzyResultFn>(libraries.symbol(library_, "Result"));
        uninit_ = reinterpret_cast<C_FuzzyUnInitFn>(libraries.symbol(library_, "UnInit"));
        const WString data = text::fromUtf8(folder()), argument = text::fromUtf8(kPluginArgument);
        // The tests run left to right, so init is called only once all four exports are found. A
        // null input_ then marks the plug-in as unusable, which also keeps the destructor from
        // calling UnInit after a failed Init.
        if (!init || !input_ || !result_ || !uninit_ || init(data.c_str(), argument.c_str()) != 0) input_ = nullptr;
    }
    ~Plugin() {
        // Has to come before the unload, since uninit_ points into the library.
        if (input_) uninit_();
        if (library_) platform::nativeLibraries().unload(library_);
    }
    // A copy would call UnInit and unload the same library a second time.
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;
    bool ready() const { return input_ != nullptr; }
    // Asks for a result only when InputData answers nonzero, otherwise it returns 0. Call it only
    // when ready() is true, because input_ is not checked here.
    int32_t feed(double x, double y, double z) { return input_(x, y, z) ? result_(0, 0) : 0; }

private:
    platform::Libraries::Handle library_ = nullptr;
    C_FuzzyInputDataFn input_ = nullptr;
    C_FuzzyResultFn result_ = nullptr;
    C_FuzzyUnInitFn uninit_ = nullptr;
};

}  // namespace

void addMotionRows() {
    const bool plugin = copyPlugin();
    writeFile(kAccFile, accSettings());
    const std::vector<Sample> feed = samples(5000);
    const double dt = 1 / kRate;
    // With dt = 0.02 s, lowAlpha is 0.02 / (0.02 + 0.2) = 0.0909 and highAlpha is 1 / (0.02 + 1) =
    // 0.980.
    const double lowAlpha = dt / (dt + 1 / kLowPass), highAlpha = (1 / kHighPass) / (dt + 1 / kHighPass);
    timedRow({"acc_settings", "ns",
              "the bare filter arithmetic of the same 4 settings and the plug-in's own calls", ratioAtMost(3)},
             [feed, lowAlpha, highAlpha, plugin](benchmark::State& state) {
                 if (!plugin) state.SkipWithError("the example plug-in was not built");
                 Plugin flick;
                 // An error set before the loop gives it zero iterations, so feed is not reached
                 // through a null pointer.
                 if (!flick.ready()) state.SkipWithError("the example plug-in does not load");
                 // Same order as in accSettings: tilt, tilt2, shake, shake2. The angles become
                 // radians, 30 degrees about 0.524 and 45 degrees about 0.785.
                 BareFilter f[4] = {{0, 'Z', true, lowAlpha, highAlpha},
                                    {30 * 6.283 / 360, 'Z', true, lowAlpha, highAlpha},
                                    {0, 'Z', false, lowAlpha, highAlpha},
                                    {45 * 6.283 / 360, 'X', false, lowAlpha, highAlpha}};
                 size_t i = 0;
                 for (auto _ : state) {
                     const Sample& s = feed[i];
                     for (BareFilter& one : f) {
                         one.feed(s.x, s.y, s.z);
                         benchmark::DoNotOptimize(one.out);
                     }
                     benchmark::DoNotOptimize(flick.feed(s.x, s.y, s.z));
                     // Wraps by comparison, from sample 4999 back to 0, which avoids a division in
                     // the timed loop.
                     i = i + 1 == feed.size() ? 0 : i + 1;
                 }
             },
             [feed](benchmark::State& state) {
                 // Declared before the module so that it is destroyed after it.
                 Backend backend(platform::RecordingPlatform::Time::Real, {}, &platform::nativeLibraries());
                 Module module(kAccFile);
                 if (!module.started()) state.SkipWithError("the accelerometer settings do not load");
                 size_t i = 0;
                 for (auto _ : state) {
                     const Sample& s = feed[i];
                     Mod_OnAcclermeter(s.x, s.y, s.z);
                     i = i + 1 == feed.size() ? 0 : i + 1;
                 }
             });
}

}  // namespace bench
