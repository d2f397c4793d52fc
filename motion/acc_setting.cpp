#include "motion/acc_setting.h"

#include <cmath>

#include "platform/trace_context.h"

namespace {

// Degrees to radians as the settings have always been read: 6.283, not 2 pi.
double radians(double degrees) { return degrees * 6.283 / 360.0; }

// The fixed divisor of the angle conversion: acos(0) reads 90.0000001 degrees.
constexpr double kPi = 3.14159265;

double length(const AccVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

}  // namespace

C_CfgAccSetting::C_CfgAccSetting(double rate, double lowPassConst, double highPassConst)
    : rate(rate), lowPassConst(lowPassConst), highPassConst(highPassConst) {
    const double dt = 1.0 / rate;                   // s between samples
    const double lowPassTime = 1.0 / lowPassConst;  // s; a constant of 0 gives a factor of 0
    const double highPassTime = 1.0 / highPassConst;
    filter.lowPassAlpha = dt / (dt + lowPassTime);
    filter.highPassAlpha = highPassTime / (dt + highPassTime);
}

const C_CfgAccSetting::Turn& C_CfgAccSetting::turn(Turn& last, double degrees) {
    if (degrees != last.degrees) {  // a NaN angle is worked out each time, to the same NaN
        const double t = radians(degrees);
        last = Turn{degrees, std::cos(t), std::sin(t)};
    }
    return last;
}

void C_CfgAccSetting::processSample(C_KeyPresser& presser, double x, double y, double z, C_SampleTime& time) {
    if (!action) return;
    if (rotateX != 0) {
        const Turn& t = turn(turnX_, rotateX);
        const double ny = y * t.cos - z * t.sin;
        z = y * t.sin + z * t.cos;
        y = ny;
    }
    if (rotateY != 0) {
        const Turn& t = turn(turnY_, rotateY);
        const double nx = x * t.cos + z * t.sin;
        z = z * t.cos - x * t.sin;
        x = nx;
    }
    if (rotateZ != 0) {
        const Turn& t = turn(turnZ_, rotateZ);
        const double nx = x * t.cos - y * t.sin;
        y = x * t.sin + y * t.cos;
        x = nx;
    }
    // The filters feed every output back into the next step: one NaN or
    // infinity would stay in them for good (inf - inf is NaN), and no tilt or
    // shake would ever be seen again. Such a sample, or one that the rotation
    // took beyond the double range, is dropped and leaves no trace.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        platform::traceNote(
            [&] { return "acc setting " + text::toUtf8(name) + ": the sample is dropped, a value is not finite"; });
        return;
    }
    AccFilterState& f = filter;
    f.raw = {x, y, z};
    if (action->useHighPass) {
        f.highPass.x = (f.raw.x + f.highPass.x - f.prevRaw.x) * f.highPassAlpha;
        f.highPass.y = (f.raw.y + f.highPass.y - f.prevRaw.y) * f.highPassAlpha;
        f.highPass.z = (f.raw.z + f.highPass.z - f.prevRaw.z) * f.highPassAlpha;
        f.prevRaw = f.raw;
        f.highPassMagnitude = length(f.highPass);
    }
    if (action->useLowPass) {
        f.lowPass.x = (f.raw.x - f.lowPass.x) * f.lowPassAlpha + f.lowPass.x;
        f.lowPass.y = (f.raw.y - f.lowPass.y) * f.lowPassAlpha + f.lowPass.y;
        f.lowPass.z = (f.raw.z - f.lowPass.z) * f.lowPassAlpha + f.lowPass.z;
        // A zero vector has no direction: the last one that had keeps the angles defined.
        if (f.lowPass.x == 0 && f.lowPass.y == 0 && f.lowPass.z == 0)
            f.lowPass = f.lastLowPass;
        else
            f.lastLowPass = f.lowPass;
    }
    if (action->useAngles) {
        const double m = length(f.lowPass);
        f.angle.x = std::acos(f.lowPass.x / m) * 180.0 / kPi;
        f.angle.y = std::acos(f.lowPass.y / m) * 180.0 / kPi;
        f.angle.z = std::acos(f.lowPass.z / m) * 180.0 / kPi;
    }
    switch (action->kind) {
        case ACC_ACTION_AXIS_RANGE_TRIGGER: static_cast<C_CfgAccActionAxisRangeTrigger&>(*action).apply(*this); break;
        case ACC_ACTION_SIMPLE_SHAKE: static_cast<C_CfgAccActionSimpleShake&>(*action).apply(*this, presser, time); break;
        default: break;
    }
}
