// How long Mod_Exit takes on real threads and the wall clock while a worker is
// inside a ten-minute pause: a trigger worker in a macro wait, in a held
// press and in a beep, and a range worker in a macro wait. Only the Mod_Exit
// call is timed; the start and the press that sends the worker into its pause
// are not.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "module/mod_host_slots.h"
#include "platform/recording/recording_platform.h"

namespace {

class BenchHost final : public C_ModHostSlots {
public:
    virtual ~BenchHost() = default;
    void registerCallbacks(const ModCallbackTable*) override {}
    void vibrate() override {}
    WString getSetting(const char16_t* name) override {
        return WString(name) == u"ModuleSettingFile" ? WString(u"settings.xml") : WString();
    }
    void setHandsetView(int32_t) override {}
};

// The module on the recording backend in real time; paused is set once the
// trace shows the line of the pause.
struct Module {
    std::atomic<bool> paused{false};
    std::string pauseLine;
    platform::TraceSink sink{[this](const std::string& line) {
        if (line.find(pauseLine) != std::string::npos) paused = true;
    }};
    platform::RecordingPlatform recorder{sink, platform::RecordingPlatform::Time::Real};
    BenchHost host;
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("inputmap-teardown-bench-" + std::to_string(::getpid()));

    Module(const std::string& sections, std::string line) : pauseLine(std::move(line)) {
        platform::setServices(&recorder.services());
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "settings.xml", std::ios::binary)
            << "<?xml version=\"1.0\"?><Settings><StartView>main</StartView>" << sections << "</Settings>";
        Mod_SetDataInfo(folder.u16string().c_str());
    }
    ~Module() {
        platform::setServices(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// A view whose code 1 presses key k, played by trigger object t.
std::string triggered(const std::string& type, const std::string& content) {
    return "<KeyTriggerObject name=\"t\"/><KeyTriggerSetting name=\"n\"><Mode>Normal</Mode></KeyTriggerSetting>"
           "<KeyList><Key name=\"k\"><Type>" + type + "</Type><Content>" + content +
           "</Content><KeyTrigger setting=\"n\">t</KeyTrigger></Key></KeyList>"
           "<ViewList><View name=\"main\"><KeySetting><Key index=\"1\">k</Key></KeySetting></View></ViewList>";
}

// A range trigger that presses key k for any tilt.
std::string ranged(const std::string& content) {
    return "<KeyList><Key name=\"k\"><Type>String</Type><Content>" + content + "</Content></Key></KeyList>"
           "<KeyRangeTrigger name=\"r\" mode=\"Normal\"><RangeSetting><Range key=\"k\">-1000:1000:100:50</Range>"
           "</RangeSetting></KeyRangeTrigger>"
           "<AccSetting name=\"a\" rate=\"10\"><AccLowPassConst>1000</AccLowPassConst><AccHighPassConst>1"
           "</AccHighPassConst><Action type=\"AxisRangeTrigger\"><Axis>X</Axis><KeyRangeTrigger>r"
           "</KeyRangeTrigger></Action></AccSetting>"
           "<ViewList><View name=\"main\"><Acc>a</Acc></View></ViewList>";
}

void exitDuringPause(benchmark::State& state, const std::string& sections, const std::string& pauseLine) {
    Module module(sections, pauseLine);
    for (auto _ : state) {
        module.paused = false;
        if (Mod_Init(&module.host) != 0) {
            state.SkipWithError("the settings did not load");
            break;
        }
        Mod_OnKeyMap(1, 1);
        for (int i = 0; i < 5; ++i) Mod_OnAcclermeter(0.5, 0.0, 0.8);
        while (!module.paused) std::this_thread::sleep_for(std::chrono::microseconds(100));
        const auto t0 = std::chrono::steady_clock::now();
        Mod_Exit();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}

void BM_ExitDuringMacroWait(benchmark::State& state) {
    exitDuringPause(state, triggered("Button", "DOWN:{SPE-DN}{WAIT 600000},UP:{SPE-UP}"), "Sleep ms=600000");
}
void BM_ExitDuringHeldPress(benchmark::State& state) {
    exitDuringPause(state, triggered("String", "{KEYDOWNDELAY=600000}q"), "Sleep ms=600000");
}
void BM_ExitDuringBeep(benchmark::State& state) {
    exitDuringPause(state, triggered("String", "{BEEP 440 600000}z"), "Beep freq=440 ms=600000");
}
void BM_ExitDuringRangeWorkerWait(benchmark::State& state) {
    exitDuringPause(state, ranged("{SPE-DN}{WAIT 600000}{SPE-UP}"), "Sleep ms=600000");
}

}  // namespace

BENCHMARK(BM_ExitDuringMacroWait)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExitDuringHeldPress)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExitDuringBeep)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExitDuringRangeWorkerWait)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
