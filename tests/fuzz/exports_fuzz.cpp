// Fuzzes the module through its exports, in-process over the recording
// backend on a virtual clock. The input is a settings file, then, after a NUL
// byte, session lines of host calls (key, touch, acc, event, wait, and window,
// which opens a scripted window; a bad line is passed over). The module
// starts on the file, plays the calls, settling its workers after each, and
// stops. Afterwards no thread of the module may be left, no plug-in loaded,
// and no key or mouse button may be down.
//
// Input sources of other subsystems join through the same exports: their
// calls are already here, and their settings come with the seeds and the
// dictionary.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "module/mod_host_slots.h"
#include "platform/native_libraries.h"
#include "platform/recording/recording_platform.h"
#include "process_threads.h"
#include "tools/inputmap-host/session.h"

namespace {

// Bounds that keep one run short: the calls, the virtual time the session's
// waits move the clock by, and the virtual time of the host thread's pauses.
constexpr size_t kMaxCalls = 300;
constexpr uint32_t kMaxWait = 5000;
constexpr uint32_t kMaxSessionTime = 20000;
constexpr uint32_t kMaxHostPauses = 20000;

class FuzzHost final : public C_ModHostSlots {
public:
    virtual ~FuzzHost() = default;
    void registerCallbacks(const ModCallbackTable*) override {}
    void vibrate() override {}
    WString getSetting(const char16_t* name) override {
        return WString(name) == u"ModuleSettingFile" ? WString(u"settings.xml") : WString();
    }
    void setHandsetView(int32_t) override {}
};

// A settings file decides which library a plug-in loads: here only the
// build's own plug-ins load, found by file name in the build's plug-in folder.
// Counts the libraries loaded and not yet unloaded.
class BuildPlugins final : public platform::Libraries {
public:
    Handle load(const WString& path) override {
        const WString plugin = buildPlugin(path);
        Handle library = plugin.empty() ? nullptr : platform::nativeLibraries().load(plugin);
        if (library) ++loaded;
        return library;
    }
    File locate(const WString& path) override {
        const WString plugin = buildPlugin(path);
        return plugin.empty() ? File{path, false} : platform::nativeLibraries().locate(plugin);
    }
    void* symbol(Handle library, const char* name) override { return platform::nativeLibraries().symbol(library, name); }
    void unload(Handle library) override {
        --loaded;
        platform::nativeLibraries().unload(library);
    }

    int loaded = 0;

private:
    // The build's plug-in of the file name path ends in; empty for any other.
    static WString buildPlugin(const WString& path) {
        const WString name = path.substr(path.find_last_of(u"/\\") + 1);
        for (const char* plugin : {"fuzzy_test", "gesture"}) {
            const WString file = text::fromUtf8(plugin);
            if (name == file || name == file + text::fromUtf8(INPUTMAP_PLUGIN_SUFFIX))
                return text::fromUtf8(INPUTMAP_PLUGIN_DIR "/") + file;
        }
        return WString();
    }
};

std::vector<SessionStep> calls(const std::string& text) {
    std::vector<SessionStep> steps;
    size_t start = 0;
    while (start < text.size() && steps.size() < kMaxCalls) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::vector<SessionStep> line;
        std::string error;
        if (parseSession(text.substr(start, end - start), line, error))
            steps.insert(steps.end(), line.begin(), line.end());
        start = end + 1;
    }
    return steps;
}

void play(const std::vector<SessionStep>& steps, platform::RecordingPlatform& recorder) {
    uint32_t sessionTime = 0;
    for (const SessionStep& step : steps) {
        switch (step.kind) {
            case SessionStep::Key: Mod_OnKeyMap(step.code, step.pressed ? 1 : 0); break;
            case SessionStep::Event: Mod_OnEvent(step.code, step.argument); break;
            case SessionStep::Acc: Mod_OnAcclermeter(step.acc[0], step.acc[1], step.acc[2]); break;
            case SessionStep::Wait: {
                uint32_t ms = step.waitMs < kMaxWait ? step.waitMs : kMaxWait;
                if (ms > kMaxSessionTime - sessionTime) ms = kMaxSessionTime - sessionTime;
                sessionTime += ms;
                recorder.advance(ms);
                break;
            }
            case SessionStep::Window: recorder.openWindow(text::fromUtf8(step.title)); break;
            case SessionStep::Touch: {
                std::vector<TouchRecord> records;
                for (const SessionTouch& t : step.touches)
                    records.push_back(TouchRecord{t.id, t.hasTime ? t.time : recorder.tickCount() / 1000.0, t.x, t.y,
                                                  t.phase, t.tapCount});
                Mod_OnTouch(static_cast<uint32_t>(records.size()), records.data());
                break;
            }
        }
        recorder.settle();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::TraceSink sink([](const std::string&) {});
    static BuildPlugins plugins;
    static platform::RecordingPlatform recorder(sink, platform::RecordingPlatform::Time::Virtual, &plugins);
    static FuzzHost host;
    static const struct Folder {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("inputmap-exports-fuzz-" + std::to_string(::getpid()));
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } dataFolder;
    const std::filesystem::path& folder = dataFolder.path;
    platform::setServices(&recorder.services());
    recorder.limitHostPauses(kMaxHostPauses);
    recorder.setWindows({});
    recorder.setHidDevices({});
    // A joystick server that accepts, so that joystick keys play.
    recorder.setJoystickServer(0, WString(u"\\\\?\\hid#") + platform::kJoystickHardwareId + u"#1&0&0000");

    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "settings.xml", std::ios::binary) << input.substr(0, split);
    const std::vector<SessionStep> steps = split == std::string::npos ? std::vector<SessionStep>() : calls(input.substr(split + 1));

    startFirstThread();
    const size_t threads = processThreadCount();
    Mod_SetDataInfo(folder.u16string().c_str());
    Mod_Init(&host);
    play(steps, recorder);
    Mod_Exit();
    fuzzCheck(threadCountSettledTo(threads) == threads, "a thread of the module is left after Mod_Exit");
    fuzzCheck(recorder.heldInputs().empty(), "left down after Mod_Exit", recorder.heldInputs());
    fuzzCheck(plugins.loaded == 0, "a plug-in is still loaded after Mod_Exit");
    return 0;
}
