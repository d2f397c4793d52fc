// How fast macro texts turn into events, and a trigger step, with output
// going to a sink that drops it.
#include <benchmark/benchmark.h>

#include "keys/key.h"
#include "keys/key_macro.h"
#include "keys/trigger_worker.h"
#include "platform/recording/recording_platform.h"

namespace {

// Times macro texts run by C_KeyMacro and a single planTriggerStep on a fixed job. The macro rows
// share runText, which holds a Silent object for its whole length: that object installs a
// recording platform on construction and clears the services again on destruction.
struct Silent {
    platform::TraceSink sink{[](const std::string&) {}};
    platform::RecordingPlatform recorder{sink};
    Silent() { platform::setServices(&recorder.services()); }
    ~Silent() { platform::setServices(nullptr); }
};

void runText(benchmark::State& state, const char16_t* text) {
    // Declared before the macro, so the services are still set when the macro is destroyed.
    Silent silent;
    C_KeyMacro macro;
    for (auto _ : state) benchmark::DoNotOptimize(macro.run(text));
}

void BM_PlainWord(benchmark::State& state) { runText(state, u"hello world"); }
void BM_ModifiersAndNames(benchmark::State& state) { runText(state, u"+(aBc)^c%{F4}{ENTER 3}{LEFT}"); }
void BM_KeyStateWords(benchmark::State& state) { runText(state, u"{SLH-DN}{SLH-UP}{KF12-DN}{KF12-UP}"); }

void BM_TriggerStep(benchmark::State& state) {
    // The job is set up outside the loop, so parsing the key content is not timed.
    C_TriggerJob job;
    job.key = C_KeyButton::fromContent(u"DOWN:a,UP:b");
    job.firstTime = 500;
    job.repeatTime = 30;
    job.state = 1;
    job.remaining = 1u << 30;
    for (auto _ : state) benchmark::DoNotOptimize(planTriggerStep(job, 10));
}

}  // namespace

BENCHMARK(BM_PlainWord);
BENCHMARK(BM_ModifiersAndNames);
BENCHMARK(BM_KeyStateWords);
BENCHMARK(BM_TriggerStep);
BENCHMARK_MAIN();
