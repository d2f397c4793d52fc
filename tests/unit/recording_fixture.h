// A test fixture over the recording backend on a virtual clock: the trace is
// collected, a small host records its slots in the same trace, and settings
// files are written to a folder of the test's own. A test fails when an
// "ERR:" line appears that it did not expect.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "module/mod_host_slots.h"
#include "platform/recording/recording_platform.h"

class RecordingHost final : public C_ModHostSlots {
public:
    explicit RecordingHost(platform::TraceSink& sink) : sink_(sink) {}
    virtual ~RecordingHost() = default;
    void registerCallbacks(const ModCallbackTable* table) override;
    void vibrate() override { sink_.line("vibrate"); }
    WString getSetting(const char16_t* name) override;
    void setHandsetView(int32_t viewIndex) override { sink_.line("setHandsetView " + std::to_string(viewIndex)); }

    WString settingFile;  // the answer for ModuleSettingFile
    ModCallbackTable callbacks{};

private:
    platform::TraceSink& sink_;
};

// The system's library loader with its calls in the trace: "LoadLibrary PATH"
// (" failed" added when nothing loaded) and "FreeLibrary PATH". A loaded
// test plug-in that exports TraceTo writes its own calls into the trace too.
class TracingLibraries final : public platform::Libraries {
public:
    explicit TracingLibraries(platform::TraceSink& sink);
    ~TracingLibraries() override;
    Handle load(const WString& path) override;
    File locate(const WString& path) override;
    void* symbol(Handle library, const char* name) override;
    void unload(Handle library) override;
    // Loads not yet matched by an unload.
    size_t loaded() const { return loaded_.size(); }

private:
    platform::TraceSink& sink_;
    std::vector<std::pair<Handle, WString>> loaded_;
};

class RecordingTest : public testing::Test {
protected:
    RecordingTest();
    ~RecordingTest() override;
    void TearDown() override;

    // The trace so far, once the module's workers have finished what is due.
    std::vector<std::string> trace() {
        recorder.settle();
        return sink.lines();
    }
    void clearTrace() { sink.clear(); }
    // Lets the test see "ERR:" lines without failing.
    void expectErrors() { errorsExpected_ = true; }

    // Writes a file into the test's folder and answers its full path.
    std::string writeFile(const std::string& name, const std::string& content);
    // The folder as the module's data directory.
    WString folder() const;

    // Starts the module on a settings text; answers Mod_Init's result.
    int32_t startModule(const std::string& settingsXml);

    platform::TraceSink sink;
    TracingLibraries libraries{sink};
    platform::RecordingPlatform recorder;
    RecordingHost host;

private:
    std::string folder_;
    bool errorsExpected_ = false;
};

// The lines of a trace, for readable failure messages.
std::string joinLines(const std::vector<std::string>& lines);

// A settings file with StartView "main" and the given sections inside the root.
std::string settingsWith(const std::string& sections, const std::string& startView = "main");
