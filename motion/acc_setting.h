// Accelerometer settings: each turns the host's samples into the tilt angles
// of a smoothed gravity vector and the strength of the quick (shake) part of
// the motion, and hands them to its one action.
#pragma once

#include <memory>

#include "motion/acc_action.h"
#include "platform/text.h"

class C_KeyPresser;

struct AccVector {
    double x = 0;
    double y = 0;
    double z = 0;
};

// The filters' state; it is never cleared, so it carries over view switches.
struct AccFilterState {
    AccVector highPass;
    AccVector lowPass;
    AccVector angle;  // degrees between the low-pass vector and each axis
    double highPassMagnitude = 0;
    AccVector raw;                     // the latest sample after rotation
    AccVector prevRaw;                 // the rotated sample of the previous high-pass step
    AccVector lastLowPass{0, 0, 1.0};  // the last low-pass output that was not (0, 0, 0)
    double lowPassAlpha = 0.0588;
    double highPassAlpha = 0.94;
};

// Used on the host's sample thread only, one call at a time.
struct C_CfgAccSetting {
    // rate: samples per second; the two constants are cut-off frequencies in Hz.
    C_CfgAccSetting(double rate, double lowPassConst, double highPassConst);

    // Rotates a copy of the sample, runs the filter steps the action asks for,
    // then the action; presser presses the keys a shake starts, time is the
    // sample's. A sample that is not finite is dropped: nothing is updated and
    // the action does not run.
    void processSample(C_KeyPresser& presser, double x, double y, double z, C_SampleTime& time);
    // A sample that no other setting shares.
    void processSample(C_KeyPresser& presser, double x, double y, double z) {
        C_SampleTime time;
        processSample(presser, x, y, z, time);
    }

    WString name;
    double rate;
    double lowPassConst;
    double highPassConst;
    double rotateX = 0;  // degrees, applied X, then Y, then Z
    double rotateY = 0;
    double rotateZ = 0;
    AccFilterState filter;
    std::unique_ptr<C_CfgAccAction> action;  // set by the action's loader

private:
    // An axis's turn as last worked out: the sine and cosine of its angle,
    // which only change when the angle does.
    struct Turn {
        double degrees = 0;
        double cos = 1;
        double sin = 0;
    };
    static const Turn& turn(Turn& last, double degrees);
    Turn turnX_, turnY_, turnZ_;
};
