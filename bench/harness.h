// The bench suite: every figure is measured beside its floor in the same run.
// A row's floor and subject run in turn, repetition after repetition, so that
// a drift of the machine touches both; the row shows the medians, their
// spread, and the median of the paired ratios, against the row's target.
//
// A row is one call in one of the add*Rows functions (rows.h):
//   timedRow({"name", "ns", "what the floor is", ratioAtMost(1.5)}, floorBody, subjectBody);
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <optional>
#include <string>

namespace bench {

// What a row must stay at or below: its ratio to the floor, or its value.
struct Target {
    enum class On { Ratio, Value } on = On::Ratio;
    double limit = 0;
};
inline Target ratioAtMost(double limit) { return {Target::On::Ratio, limit}; }
inline Target valueAtMost(double limit) { return {Target::On::Value, limit}; }

struct RowInfo {
    std::string name;
    std::string unit;       // of value and floor
    std::string floorText;  // what the floor is, for the table's legend
    std::optional<Target> target;
};

// A Google Benchmark body: runs the measured code once per iteration.
using Body = std::function<void(benchmark::State&)>;

struct TimedOptions {
    double scale = 1;        // value in the row's unit = ns per iteration * scale
    double minTime = 0.05;   // seconds of each run
    int repetitions = 0;     // 0: the suite's default
};

// Floor and subject timed by Google Benchmark, alternating.
void timedRow(RowInfo info, Body floor, Body subject, TimedOptions options = {});

// Floor and subject measured by functions that answer one sample each, in the
// row's unit; alternating.
void measuredRow(RowInfo info, std::function<double()> floor, std::function<double()> subject, int repetitions);

// One measurement that answers the value and the floor itself (a fixed
// reference such as a step period, or none).
struct Measurement {
    double value = 0;
    std::optional<double> floor;
    double spread = 0;  // relative, 0 when the measurement has none
    std::string note;
};
void measuredRow(RowInfo info, std::function<Measurement()> measure);

// A row computed from other rows once they have run; named rows are looked
// up by name. Answers nothing when they did not run.
struct RowResult {
    double value = 0;
    std::optional<double> floor;
};
using Lookup = std::function<std::optional<RowResult>(const std::string& name)>;
void derivedRow(RowInfo info, std::function<std::optional<Measurement>(const Lookup&)> derive);

// A row whose subsystem is not part of the module yet: shown as such, so that
// the subsystem's merge only has to replace this call with a measured row.
void pendingRow(RowInfo info, std::string note = "not built yet");

// Suite-wide settings, from the command line.
int defaultRepetitions();
bool quick();  // fewer repetitions and shorter holds, for a smoke run

}  // namespace bench
