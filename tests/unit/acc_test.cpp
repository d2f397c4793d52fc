// Accelerometer settings and actions: the filter chain's values, the shake
// detector on chosen ticks, what a shake starts, and the AccSetting section.
#include <cmath>
#include <cstring>

#include "store/cfg.h"
#include "keys/cfg_key.h"
#include "keys/key_presser.h"
#include "views/cfg_view.h"
#include "motion/acc_setting.h"
#include "motion/range_trigger.h"
#include "recording_fixture.h"
#include "trace_lines.h"

namespace {

using Lines = std::vector<std::string>;

// Rounding in the filters' arithmetic stays below this. The reference values must be good to nine
// decimals, which is why the rows below write fractions such as 3.0 / 13 instead of rounded
// decimals.
constexpr double kTolerance = 1e-9;
// A plain 90 would miss the computed angle by about 1.03e-7, a hundred times the tolerance.
const double kRightAngle = 90.00000010283999;  // acos(0) in degrees by the divisor 3.14159265

// Records which keys were pressed, by name.
class NamingPresser final : public C_KeyPresser {
public:
    // Only the name is kept and the key's own action is not run, so a test sees which keys were
    // started and in what order, and a key without an action will do.
    void pressKey(C_CfgKey* key) override { pressed.push_back(text::toUtf8(key->name)); }
    void releaseKey(C_CfgKey* key) override { released.push_back(text::toUtf8(key->name)); }
    void requestVibration() override {}
    std::vector<std::string> pressed, released;
};

// Each component is checked on its own with EXPECT, so one failure still shows the other two. A
// NaN fails as well, since it is near nothing.
void expectNear(const AccVector& got, const AccVector& expected, const char* what) {
    EXPECT_NEAR(got.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(got.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(got.z, expected.z, kTolerance) << what;
}

// GoogleTest builds a new fixture for every test, so the presser's lists start empty. Within one
// test they keep growing, which is why loops over rows clear them before looking.
class AccTest : public RecordingTest {
protected:
    NamingPresser presser;
};

// With rate 60 and cut-off 5 the low-pass factor is 5 / (60 + 5) = 1/13. With cut-off 1 the
// high-pass factor is 60 / (60 + 1). The two run in opposite directions: a higher cut-off raises
// the first and lowers the second.
TEST_F(AccTest, FactorsComeFromTheRateAndTheCutOffFrequencies) {
    C_CfgAccSetting setting(60, 5, 1);
    EXPECT_NEAR(setting.filter.lowPassAlpha, 1.0 / 13, kTolerance);    // 0.0769231
    EXPECT_NEAR(setting.filter.highPassAlpha, 60.0 / 61, kTolerance);  // 0.9836066
    // The low-pass factor is the share of each new sample that enters the output, so a cut-off of
    // 0 gives a filter that takes in nothing.
    EXPECT_EQ(C_CfgAccSetting(60, 0, 1).filter.lowPassAlpha, 0);
}

// Each row feeds its samples to a new setting and looks at the state after the last one, so a row
// with two samples also shows how the first output carries into the second.
TEST_F(AccTest, RotationsLowPassAndAngles) {
    const struct {
        const char* what;
        double lowPassConst, rotateX, rotateZ;
        std::vector<AccVector> samples;
        // raw is the last sample after the rotations and before filtering, lowPass the filter's
        // output, and angle the degrees between that output and each axis. Rows that rotate about
        // X leave the last two empty, as they are not compared.
        AccVector raw, lowPass, angle;
    } rows[] = {
        // The 6.283 factor turns 90 degrees by 1.57075 radians.
        {"X by 90", 5, 90, 0, {{0, 1, 0}}, {0, 4.632679487995776e-05, 0.999999998926914}, {}, {}},
        {"X, then Z",
         5,
         90,
         90,
         {{0, 1, 0}},
         {-4.632679483024512e-05, 2.14617192384968e-09, 0.999999998926914},
         {},
         {}},
        // A zero output is replaced by (0, 0, 1), from which the next sample
        // decays: the direction, and so the angles, stay.
        {"zero samples from the start", 5, 0, 0, {{0, 0, 0}}, {0, 0, 0}, {0, 0, 1}, {kRightAngle, kRightAngle, 0}},
        {"zero samples decay from (0, 0, 1)",
         5,
         0,
         0,
         {{0, 0, 0}, {0, 0, 0}},
         {0, 0, 0},
         {0, 0, 12.0 / 13},
         {kRightAngle, kRightAngle, 0}},
        {"AccLowPassConst 0 never moves",
         0,
         0,
         0,
         {{3, -2, 5}, {1, 1, 1}},
         {1, 1, 1},
         {0, 0, 1},
         {kRightAngle, kRightAngle, 0}},
        {"the first low-pass sample",
         5,
         0,
         0,
         {{3, 0, 4}},
         {3, 0, 4},
         {3.0 / 13, 0, 4.0 / 13},
         {53.13010241486597, kRightAngle, 36.86989768797401}},
    };
    for (const auto& r : rows) {
        C_CfgAccSetting setting(60, r.lowPassConst, 1);
        setting.rotateX = r.rotateX;
        setting.rotateZ = r.rotateZ;
        // The kind of action decides which filter runs. A range trigger works on angles, so it is
        // the one that brings the low pass and the angles into play.
        setting.action = std::make_unique<C_CfgAccActionAxisRangeTrigger>();
        for (const AccVector& s : r.samples) setting.processSample(presser, s.x, s.y, s.z);
        // In the row with both rotations X comes first: (0, 1, 0) turns to nearly (0, 0, 1), which
        // Z leaves almost alone. With Z first, x would end near -1 instead of -4.6e-05.
        expectNear(setting.filter.raw, r.raw, r.what);
        if (r.rotateX != 0) continue;
        // Each step moves the output by the factor times its distance to the sample. From 0 the
        // sample (3, 0, 4) gives (3/13, 0, 4/13); from (0, 0, 1) a zero sample gives z = 1 - 1/13
        // = 12/13.
        expectNear(setting.filter.lowPass, r.lowPass, r.what);
        // Angles depend on direction alone, as the output is divided by its length: (3/13, 0,
        // 4/13) has length 5/13, so x is acos(3/5) = 53.13 degrees and z is acos(4/5) = 36.87. A
        // zero vector has no direction, hence the (0, 0, 1) put in its place.
        expectNear(setting.filter.angle, r.angle, r.what);
    }
}

// The high pass multiplies its last output plus the change in the sample by the factor. Output and
// sample both start at 0, so the first sample counts as a change from rest: 3 becomes 3 * 60/61.
// The magnitude is the length of the output, here 5 * 60/61.
TEST_F(AccTest, TheFirstHighPassSampleIsTheSampleTimesItsFactor) {
    C_CfgAccSetting setting(60, 5, 1);
    setting.action = std::make_unique<C_CfgAccActionSimpleShake>();
    setting.processSample(presser, 3, 0, -4);
    const double alpha = 60.0 / 61;
    expectNear(setting.filter.highPass, {3 * alpha, 0, -4 * alpha}, "high pass");
    EXPECT_NEAR(setting.filter.highPassMagnitude, 5 * alpha, kTolerance);
    expectNear(setting.filter.lowPass, {}, "a shake runs no low pass");
}

// Even raw keeps its initial zeros: the sample is turned away before the rotations, not just
// before the filters.
TEST_F(AccTest, WithoutAnActionNothingIsUpdated) {
    C_CfgAccSetting setting(60, 5, 1);
    setting.processSample(presser, 1, 2, 3);
    expectNear(setting.filter.raw, {}, "raw");
}

// A sample that is not finite would stay in the filters for good, since each
// output feeds the next step; it is dropped, and the settings go on as if it
// had never come: the same state, and a shake on the next jolt.
TEST_F(AccTest, SamplesThatAreNotFiniteAreDropped) {
    // Rows cover both a bad input and a bad result. In the last one every input is finite, but
    // turning by 45 degrees adds them to about 1.7e308 * 1.414 = 2.4e308, past the largest double
    // of about 1.8e308. A check on the input alone would let that through.
    const double nan = std::nan(""), inf = HUGE_VAL;
    const struct {
        const char* what;
        AccVector sample;
        double rotateZ;
    } rows[] = {
        {"NaN in x", {nan, 0, 1}, 0},
        {"infinity in x", {inf, 0, 1}, 0},
        {"minus infinity in y", {0, -inf, 1}, 0},
        {"NaN in z", {0, 0, nan}, 0},
        {"infinity through a rotation", {inf, 0, 1}, 30},
        {"beyond the double range once rotated", {1.7e308, 1.7e308, 0}, 45},
    };
    C_CfgKey jump;
    jump.name = u"jump";
    // Builds a new setting for each call, so that two made with the same arguments start out
    // equal. The action keeps a plain pointer to jump, which therefore has to outlive the
    // settings.
    auto setting = [&jump](bool shake, double rotateZ) {
        auto s = std::make_unique<C_CfgAccSetting>(60, 5, 1);
        s->rotateZ = rotateZ;
        if (shake) {
            auto action = std::make_unique<C_CfgAccActionSimpleShake>();
            action->detector.triggerThreshold = 2;  // no window, no cool-down
            action->key = &jump;
            s->action = std::move(action);
        } else {
            s->action = std::make_unique<C_CfgAccActionAxisRangeTrigger>();
        }
        return s;
    };
    // memcmp also tells 0 from -0 and finds equal NaNs equal, which == does not. It relies on the
    // struct having no padding: a smaller member added to AccFilterState could bring in bytes with
    // arbitrary values.
    auto sameState = [](const AccFilterState& a, const AccFilterState& b) {
        return std::memcmp(&a, &b, sizeof a) == 0;  // doubles only, compared to the bit
    };
    for (const auto& r : rows) {
        for (bool shake : {false, true}) {
            // The twins get the same good samples and only one gets the bad sample, so any
            // difference between them comes from that sample.
            auto dropping = setting(shake, r.rotateZ), untouched = setting(shake, r.rotateZ);
            // A first good sample gives the filters a state other than zero, so a bad sample that
            // reset them would be noticed. Its high-pass magnitude is about 0.98, below the
            // threshold of 2, so no shake starts yet.
            dropping->processSample(presser, 0.5, 0, 0.866);
            untouched->processSample(presser, 0.5, 0, 0.866);
            presser.pressed.clear();
            dropping->processSample(presser, r.sample.x, r.sample.y, r.sample.z);
            // An infinite magnitude would be above any threshold, so a sample that slipped through
            // could show up here as a press.
            EXPECT_TRUE(presser.pressed.empty()) << r.what;
            EXPECT_TRUE(sameState(dropping->filter, untouched->filter)) << r.what << (shake ? ", shake" : ", tilt");
            // The jolt from about 0.866 to 4 in z gives a high-pass magnitude of about 3.9, which
            // is above 2. A detector upset by the dropped sample would miss it, although the
            // filter states agree.
            dropping->processSample(presser, 0, 0, 4);
            untouched->processSample(presser, 0, 0, 4);
            EXPECT_TRUE(sameState(dropping->filter, untouched->filter)) << r.what << (shake ? ", shake" : ", tilt");
            EXPECT_EQ(presser.pressed, (shake ? Lines{"jump", "jump"} : Lines{})) << r.what;  // one shake each
        }
    }
}

// A thousand samples through the rotations and both filters, compared to the
// last bit: rounding that differs anywhere in the chain (extended-precision
// intermediates, say) would show, and it adds up over the samples.
TEST_F(AccTest, TheChainGivesTheSameBitsOnEveryBuild) {
    // A setting runs the filter its action needs, so the two filters take two runs. The seed
    // starts afresh in each, which gives both the same samples.
    auto run = [this](std::unique_ptr<C_CfgAccAction> action) {
        C_CfgAccSetting setting(60, 5, 1);
        setting.rotateX = 30;
        setting.rotateY = 45.5;
        setting.rotateZ = -20;
        setting.action = std::move(action);
        uint32_t seed = 12345;
        auto next = [&seed] {  // -1 to 1 in steps of 0.001
            // The unsigned product wraps at 32 bits by definition, so the sequence is the same on
            // every platform. A library distribution would not promise that.
            seed = seed * 1103515245u + 12345u;
            return static_cast<double>((seed >> 8) % 2001) / 1000.0 - 1.0;
        };
        for (int i = 0; i < 1000; ++i) {
            // The three calls stand in separate declarators, which are evaluated from left to
            // right. As arguments of one call their order would be left to the compiler, and x, y
            // and z could swap values between builds.
            const double x = next(), y = next(), z = next();
            setting.processSample(presser, x, y, z);
        }
        return setting.filter;
    };
    const AccFilterState tilt = run(std::make_unique<C_CfgAccActionAxisRangeTrigger>());
    const AccFilterState shake = run(std::make_unique<C_CfgAccActionSimpleShake>());
    const struct {
        const char* what;
        // Expected values are written as hexadecimal floating-point literals, which name a double
        // exactly, with no decimal rounding.
        double got, expected;
    } rows[] = {
        {"raw x", tilt.raw.x, -0x1.b62ad06e1c9efp-3},
        {"raw y", tilt.raw.y, -0x1.d43ec14320fb4p-2},
        {"raw z", tilt.raw.z, -0x1.a598f9574bcbep-1},
        {"low pass x", tilt.lowPass.x, 0x1.52a7e5ef6dba1p-4},
        {"low pass y", tilt.lowPass.y, 0x1.a0cd5d40a89d8p-7},
        {"low pass z", tilt.lowPass.z, 0x1.5564e1bb7f86cp-6},
        {"angle x", tilt.angle.x, 0x1.0733d4608ea25p+4},
        {"angle y", tilt.angle.y, 0x1.460f9254f7553p+6},
        {"angle z", tilt.angle.z, 0x1.300d195ec4efep+6},
        {"high pass x", shake.highPass.x, -0x1.3582731f9f738p-2},
        {"high pass y", shake.highPass.y, -0x1.d8860d2ba5896p-2},
        {"high pass z", shake.highPass.z, -0x1.b26b903fcb93cp-1},
        {"high pass magnitude", shake.highPassMagnitude, 0x1.03147434abb8p+0},
    };
    // EXPECT_EQ on doubles allows no tolerance, unlike EXPECT_NEAR. A failure prints the value in
    // the table's own notation, so it can be compared digit by digit.
    for (const auto& r : rows) EXPECT_EQ(r.got, r.expected) << r.what << ": " << std::hexfloat << r.got;
}

// In the first row the crossing at 0 opens a window of 100. The sample at 120 closes it and fires
// with the peak 3.0. The 5 at 200 is ignored, being less than 300 after the crossing, while the 5
// at 300 opens the next window. Counted from the firing at 120, the cool-down would have lasted
// until 420.
TEST_F(AccTest, ShakeDetectorFiresAfterItsWindowAndCoolsDownFromTheCrossing) {
    struct Sample {
        uint32_t at;
        double magnitude;
    };
    struct Fire {
        uint32_t at;
        double peak;
        bool operator==(const Fire& o) const { return at == o.at && peak == o.peak; }
    };
    // The wrap row needs elapsed time taken as an unsigned difference: 0x50 - 0xFFFFFFF0 is 96,
    // still inside the window of 100, and 0x60 - 0xFFFFFFF0 is 112, which ends it. Comparing tick
    // values directly would go wrong at the wrap.
    const struct {
        const char* what;
        double threshold;
        uint32_t detect, between;
        std::vector<Sample> samples;
        std::vector<Fire> fires;
    } rows[] = {
        {"the worked shake",
         2,
         100,
         300,
         {{0, 2.5}, {50, 3.0}, {120, 1.0}, {200, 5}, {300, 5}, {400, 1}},
         {{120, 3.0}, {400, 5}}},
        {"the threshold itself starts a shake; no window fires at once",
         2,
         0,
         50,
         {{0, 2.0}, {10, 9}, {50, 4}},
         {{0, 2.0}, {50, 4}}},
        {"a cool-down within the window ends with the next sample",
         2,
         100,
         50,
         {{0, 3}, {100, 1}, {101, 4}, {201, 0}},
         {{100, 3}, {201, 4}}},
        {"the tick count wraps", 2, 100, 300, {{0xFFFFFFF0u, 3}, {0x50, 1}, {0x60, 1}}, {{0x60, 3}}},
    };
    for (const auto& r : rows) {
        ShakeDetector d;
        d.triggerThreshold = r.threshold;
        d.additionalDetectTime = r.detect;
        d.timeBetweenActions = r.between;
        std::vector<Fire> fires;
        for (const Sample& s : r.samples) {
            // No magnitude is negative, so a fire that left the peak unset would show up as -1.
            double peak = -1;
            if (d.feed(s.magnitude, s.at, peak)) fires.push_back({s.at, peak});
        }
        // Peaks are compared exactly, which works because the detector hands back one of the
        // magnitudes it was fed.
        EXPECT_TRUE(fires == r.fires) << r.what;
    }
}

TEST_F(AccTest, AShakeStartsItsKeyThenEveryConditionHoldingThePeak) {
    // Action and conditions hold plain pointers to these keys, so the keys are declared before the
    // setting and destroyed after it.
    C_CfgKey own, a, b, c;
    own.name = u"own", a.name = u"A", b.name = u"B", c.name = u"C";
    C_CfgAccSetting setting(60, 5, 1);
    auto shake = std::make_unique<C_CfgAccActionSimpleShake>();
    shake->detector.triggerThreshold = 1;  // no window, no cool-down: every sample from 1 up fires
    shake->key = &own;
    // Both ends of a range belong to it: 5 starts A (0 to 5) as well as C (5 to 6), and 10 still
    // starts B. The reversed range 7 to 2 holds no peak; if its ends were swapped, 4 and 5 would
    // press A twice.
    shake->conditions = {{0, 5, &a}, {3, 10, &b}, {5, 6, &c}, {7, 2, &a}};
    // Moving the unique_ptr passes on ownership but leaves the object where it is, so this
    // reference stays valid for as long as the setting keeps the action.
    C_CfgAccActionSimpleShake& action = *shake;
    setting.action = std::move(shake);
    const struct {
        double peak;
        std::vector<std::string> pressed;
    } rows[] = {{4, {"own", "A", "B"}}, {5, {"own", "A", "B", "C"}}, {10, {"own", "B"}}, {0.5, {}}};
    for (const auto& r : rows) {
        presser.pressed.clear();
        // The magnitude is set by hand and apply called directly, so the peaks are exact values
        // that no filter has scaled. At 0.5, A's range would match, but without a shake no
        // condition is looked at.
        setting.filter.highPassMagnitude = r.peak;
        C_SampleTime time;
        action.apply(setting, presser, time);
        EXPECT_EQ(presser.pressed, r.pressed) << r.peak;
    }
    action.key = nullptr;
    action.conditions.clear();
    presser.pressed.clear();
    setting.filter.highPassMagnitude = 4;
    C_SampleTime time;
    action.apply(setting, presser, time);  // a shake with nothing to start
    EXPECT_TRUE(presser.pressed.empty());
}

TEST_F(AccTest, ResetsLetGoOfWhatTheActionsHold) {
    // The shake's own key is let go when it is down; a range trigger is deselected.
    C_CfgKey key;
    // Different texts for down and up make the release visible: only letting go of the key types
    // b.
    key.action = C_KeyButton::fromContent(u"DOWN:a,UP:b");
    C_CfgAccActionSimpleShake shake;
    shake.key = &key;
    shake.reset();
    EXPECT_TRUE(trace().empty()) << joinLines(trace());
    key.action->press();
    // Drops what the press wrote, so that the next check sees the release alone.
    clearTrace();
    shake.reset();
    EXPECT_EQ(trace(), (Lines{kd(0x42, 0x30, 0), kd(0x42, 0x30, 3), kd(0x42, 0x30, 2)}));  // b typed

    C_CfgKeyRangeTrigger trigger{u"r", std::make_unique<C_RangeTriggerWorker>(40, 10, false)};
    // The worker gets a plain pointer to the action, which key goes on owning; key is declared
    // first and so outlives the trigger.
    trigger.worker->addRange(key.action.get(), 100, 50, 10, 30);
    C_CfgAccActionAxisRangeTrigger axis;
    axis.rangeTrigger = &trigger;
    axis.addToAngle = -70;
    C_CfgAccSetting setting(60, 5, 1);
    setting.filter.angle = {95, 30, 0};
    axis.apply(setting);
    // The range has to be selected before the reset, or the nullptr checked afterwards would prove
    // nothing.
    EXPECT_EQ(trigger.worker->current(), trigger.worker->entries()[0].get());
    axis.reset();
    EXPECT_EQ(trigger.worker->current(), nullptr);
}

class AccLoadTest : public RecordingTest {
protected:
    // Starts the module with the shared records plus the given sections and returns what it traced
    // after its first two lines. A start has to write at least those two lines for the iterators
    // to be valid.
    Lines loadLines(const std::string& sections) {
        clearTrace();
        startModule(settingsWith(kRecords + sections));
        Lines t = trace();
        return Lines(t.begin() + 2, t.end());
    }
    // Gives the sections a key k and a range trigger r to refer to. Lookups tell upper from lower
    // case, so the refusal rows use K and R as names that do not exist.
    const std::string kRecords =
        "<KeyList><Key name=\"k\"><Type>String</Type><Content>k</Content></Key></KeyList>"
        "<KeyRangeTrigger name=\"r\" mode=\"Normal\"><RangeSetting><Range key=\"k\">0:1:1:1</Range></RangeSetting>"
        "</KeyRangeTrigger>";
};

TEST_F(AccLoadTest, RefusalsPrintTheirLineAndEndTheLoad) {
    expectErrors();
    // The pieces nest: setting leaves AccSetting open, axis and shake also leave Action open, and
    // end closes both. Each row can then stop right after the part it is about.
    const std::string consts = "<AccLowPassConst>5</AccLowPassConst><AccHighPassConst>1</AccHighPassConst>";
    const std::string setting = "<AccSetting name=\"s\" rate=\"60\">" + consts;
    const std::string axis = setting + "<Action type=\"AxisRangeTrigger\">";
    const std::string shake = setting + "<Action type=\"SimpleShake\">";
    const std::string times =
        "<TriggerThreshold>2</TriggerThreshold><TimeBetween2Action>300</TimeBetween2Action>"
        "<AdditionalDetectTime>100</AdditionalDetectTime>";
    const std::string end = "</Action></AccSetting>";
    // Rows follow the loader's order of checks, each supplying what the earlier checks ask for so
    // that the next one is reached. An empty element counts as present: with an empty
    // AccLowPassConst the complaint moves on to AccHighPassConst.
    const struct {
        std::string xml;
        const char* line;
    } rows[] = {
        {"<AccSetting rate=\"60\">" + consts + "</AccSetting>", "ERR:C_Cfg::loadAccSetting:No 'name'"},
        {"<AccSetting name=\"s\">" + consts + "</AccSetting>", "ERR:C_Cfg::loadAccSetting:No 'rate'"},
        {"<AccSetting name=\"s\" rate=\"60\"/>", "ERR:C_Cfg::loadAccSetting:No 'AccLowPassConst'"},
        {"<AccSetting name=\"s\" rate=\"60\"><AccLowPassConst/></AccSetting>",
         "ERR:C_Cfg::loadAccSetting:No 'AccHighPassConst'"},
        {setting + "<RotateAxis>90</RotateAxis></AccSetting>", "ERR:C_Cfg::loadAccSetting:No 'axis' in 'RotateAxis'"},
        {setting + "<RotateAxis axis=\"x\">90</RotateAxis></AccSetting>",
         "ERR:C_Cfg::loadAccSetting:Unknown 'axis' in 'RotateAxis'"},
        {setting + "</AccSetting>", "ERR:C_Cfg::loadAccSetting:No 'Action'"},
        {setting + "<Action/></AccSetting>", "ERR:C_Cfg::loadAccSetting:No 'type' in 'Action'"},
        {setting + "<Action type=\"Tilt\"/></AccSetting>", "ERR:C_Cfg::loadAccSetting:Un-Support 'type'"},
        {axis + end, "ERR:C_Cfg::loadAccActionAxisRangeTrigger:No 'Axis'"},
        {axis + "<Axis>y</Axis>" + end, "ERR:C_Cfg::loadAccActionAxisRangeTrigger:Un-Support 'Axis'"},
        {axis + "<Axis>Y</Axis>" + end, "ERR:C_Cfg::loadAccActionAxisRangeTrigger:Not 'KeyRangeTrigger'"},
        {axis + "<Axis>Y</Axis><KeyRangeTrigger>R</KeyRangeTrigger>" + end,
         "ERR:C_Cfg::loadAccActionAxisRangeTrigger:Not-Found 'KeyRangeTrigger'"},
        {shake + end, "ERR:C_Cfg::loadAccActionSimpleShake:No 'TriggerThreshold'"},
        {shake + "<TriggerThreshold>2</TriggerThreshold>" + end,
         "ERR:C_Cfg::loadAccActionSimpleShake:No 'TimeBetween2Action'"},
        {shake + "<TriggerThreshold>2</TriggerThreshold><TimeBetween2Action>3</TimeBetween2Action>" + end,
         "ERR:C_Cfg::loadAccActionSimpleShake:No 'AdditionalDetectTime'"},
        {shake + times + "<Key>K</Key>" + end, "ERR:C_Cfg::loadAccActionSimpleShake:Not-Found 'Key'"},
        {shake + times + "<Condition to=\"1\" key=\"k\"/>" + end,
         "ERR:C_Cfg::loadAccActionSimpleShake:No 'from' in 'Condition'"},
        {shake + times + "<Condition from=\"0\" key=\"k\"/>" + end,
         "ERR:C_Cfg::loadAccActionSimpleShake:No 'to' in 'Condition'"},
        {shake + times + "<Condition from=\"0\" to=\"1\"/>" + end,
         "ERR:C_Cfg::loadAccActionSimpleShake:No 'key' in 'Condition'"},
        {shake + times + "<Condition from=\"0\" to=\"1\" key=\"K\"/>" + end,
         "ERR:C_Cfg::loadAccActionSimpleShake:Not-Found 'key' in 'Condition'"},
    };
    // The whole list is compared, so a refusal must give exactly three lines: the precise reason,
    // the load step that failed and the module's final message. A loader that went on after the
    // first error would add more.
    for (const auto& r : rows)
        EXPECT_EQ(loadLines(r.xml), (Lines{r.line, "ERR:C_Cfg::load:loadAccSetting error.", "Load setting error"}))
            << r.xml;
}

TEST_F(AccLoadTest, SettingsLoadWithTheirActionsAndViewsBindThem) {
    // The second tilt setting differs in rate and action type, so the checks can tell which of the
    // two was kept. Its empty numbers must not fail the load either.
    writeFile(
        "s.xml",
        settingsWith(kRecords + "<AccSetting name=\"tilt\" rate=\"60\"><AccLowPassConst>5</AccLowPassConst>"
                                "<AccHighPassConst>1</AccHighPassConst><RotateAxis axis=\"Z\">10</RotateAxis>"
                                "<RotateAxis axis=\"Z\">-45.5</RotateAxis><RotateAxis axis=\"Y\">x</RotateAxis>"
                                "<Action type=\"AxisRangeTrigger\"><Axis>Z</Axis><KeyRangeTrigger>r</KeyRangeTrigger>"
                                "</Action></AccSetting>"
                                "<AccSetting name=\"tilt\" rate=\"1\"><AccLowPassConst/><AccHighPassConst/>"
                                "<Action type=\"SimpleShake\"><TriggerThreshold/><TimeBetween2Action/>"
                                "<AdditionalDetectTime/></Action></AccSetting>"
                                "<AccSetting name=\"shake\" rate=\"60\"><AccLowPassConst>5</AccLowPassConst>"
                                "<AccHighPassConst>1</AccHighPassConst><Action type=\"SimpleShake\">"
                                "<TriggerThreshold>2.5</TriggerThreshold><TimeBetween2Action>300</TimeBetween2Action>"
                                "<AdditionalDetectTime>100</AdditionalDetectTime><Key>k</Key>"
                                "<Condition from=\"1\" to=\"0.5\" key=\"k\"/></Action></AccSetting>"
                                "<ViewList><View name=\"main\"><Acc>shake</Acc><Acc>tilt</Acc><Acc>shake</Acc></View>"
                                "</ViewList>"));
    C_Cfg cfg(folder());
    ASSERT_EQ(cfg.load(folder() + u"/s.xml"), 0);
    C_CfgAccSetting* tilt = cfg.findAccSetting(u"tilt");
    C_CfgAccSetting* shake = cfg.findAccSetting(u"shake");
    // Stops the test here if a setting was not found, since both pointers are followed below.
    ASSERT_TRUE(tilt && shake);
    // The first setting of a name stays; a later RotateAxis of an axis overrides.
    EXPECT_EQ(tilt->rate, 60);
    EXPECT_EQ(tilt->rotateZ, -45.5);
    // The text x is not a number; it reads as 0 and does not refuse the file.
    EXPECT_EQ(tilt->rotateY, 0);
    // The kind has to be asserted before the static_cast, which checks nothing itself: with
    // another kind the members read below would not exist.
    ASSERT_EQ(tilt->action->kind, ACC_ACTION_AXIS_RANGE_TRIGGER);
    const auto& axis = static_cast<const C_CfgAccActionAxisRangeTrigger&>(*tilt->action);
    EXPECT_EQ(axis.axis, 'Z');
    EXPECT_EQ(axis.addToAngle, 0);
    EXPECT_EQ(axis.rangeTrigger, cfg.findRangeTrigger(u"r"));
    ASSERT_EQ(shake->action->kind, ACC_ACTION_SIMPLE_SHAKE);
    const auto& s = static_cast<const C_CfgAccActionSimpleShake&>(*shake->action);
    EXPECT_EQ(s.detector.triggerThreshold, 2.5);
    EXPECT_EQ(s.detector.timeBetweenActions, 300u);
    EXPECT_EQ(s.detector.additionalDetectTime, 100u);
    EXPECT_EQ(s.key, cfg.findKey(u"k"));
    ASSERT_EQ(s.conditions.size(), 1u);
    // A range whose from is above its to is loaded as written, neither refused nor swapped.
    EXPECT_EQ(s.conditions[0].from, 1);
    EXPECT_EQ(s.conditions[0].to, 0.5);
    // The view keeps the order of its Acc entries and their repeats, and points to the settings
    // the configuration owns, not to copies.
    EXPECT_EQ(cfg.findView(u"main")->accSettings, (std::vector<C_CfgAccSetting*>{shake, tilt, shake}));
}

}  // namespace
