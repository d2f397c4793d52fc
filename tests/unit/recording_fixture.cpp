/*
 * Runs the module inside controlled surroundings and gathers what it does in one trace. The host,
 * the library loader and the recording platform share a single TraceSink, so their lines stand in
 * a common order. Building a RecordingTest installs the recorder's services; startModule then
 * writes the settings, names the file to the host, sets the data folder and calls Mod_Init. The
 * destructor stops the module first, and only then takes the services away and deletes the folder.
 */
#include "recording_fixture.h"

#include <atomic>
#include <filesystem>
#include <fstream>

#include "motion/fuzzy_plugin.h"
#include "platform/native_libraries.h"

void RecordingHost::registerCallbacks(const ModCallbackTable* table) {
    sink_.line("registerCallbacks major=" + std::to_string(table->major) + " minor=" + std::to_string(table->minor));
    callbacks = *table;
}

WString RecordingHost::getSetting(const char16_t* name) {
    WString n(name);
    sink_.line("getSetting " + platform::quote(n));
    return n == u"ModuleSettingFile" ? settingFile : WString();
}

// The counter keeps fixtures of one process apart: with seed 5 the first two folders end in 5-0
// and 5-1.
static std::string newFolder() {
    static std::atomic<int> counter{0};
    auto base = std::filesystem::temp_directory_path() / "inputmap-tests";
    auto dir =
        base / (std::to_string(testing::UnitTest::GetInstance()->random_seed()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
    return dir.string();
}

namespace {
// The plug-in's callback receives only the text, so it has to reach the sink through this pointer.
// There is one for the process: destroying any TracingLibraries silences the callback.
platform::TraceSink* pluginTrace = nullptr;
void FUZZY_CALL tracePluginLine(const char* line) {
    if (pluginTrace) pluginTrace->line(line);
}
}  // namespace

TracingLibraries::TracingLibraries(platform::TraceSink& sink) : sink_(sink) { pluginTrace = &sink; }
TracingLibraries::~TracingLibraries() { pluginTrace = nullptr; }

platform::Libraries::Handle TracingLibraries::load(const WString& path) {
    Handle library = platform::nativeLibraries().load(path);
    sink_.line("LoadLibrary " + platform::quote(path) + (library ? "" : " failed"));
    // A failed load is traced but not added to loaded_, so it needs no unload to bring the count
    // back to zero.
    if (!library) return nullptr;
    loaded_.emplace_back(library, path);
    using TraceTo = void(FUZZY_CALL*)(void(FUZZY_CALL*)(const char*));
    if (auto traceTo = reinterpret_cast<TraceTo>(platform::nativeLibraries().symbol(library, "TraceTo")))
        traceTo(&tracePluginLine);
    return library;
}

platform::Libraries::File TracingLibraries::locate(const WString& path) {
    return platform::nativeLibraries().locate(path);
}

void* TracingLibraries::symbol(Handle library, const char* name) {
    return platform::nativeLibraries().symbol(library, name);
}

void TracingLibraries::unload(Handle library) {
    // Drops one entry per call, so a handle loaded twice stays counted until its second unload.
    for (auto it = loaded_.begin(); it != loaded_.end(); ++it) {
        if (it->first != library) continue;
        sink_.line("FreeLibrary " + platform::quote(it->second));
        loaded_.erase(it);
        break;
    }
    platform::nativeLibraries().unload(library);
}

RecordingTest::RecordingTest()
    : recorder(sink, platform::RecordingPlatform::Time::Virtual, &libraries), host(sink), folder_(newFolder()) {
    platform::setServices(&recorder.services());
}

RecordingTest::~RecordingTest() {
    Mod_Exit();  // never leave a started module to the next test
    EXPECT_EQ(libraries.loaded(), 0u) << "a library stayed loaded after Mod_Exit";
    platform::setServices(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

// Runs before the destructor, so lines written by the Mod_Exit there are not looked at. rfind from
// position 0 gives 0 only for a line that begins with the prefix.
void RecordingTest::TearDown() {
    if (errorsExpected_) return;
    for (const std::string& line : sink.lines())
        EXPECT_NE(line.rfind("ERR:", 0), 0u) << "unexpected error line: " << line;
}

std::string RecordingTest::writeFile(const std::string& name, const std::string& content) {
    std::string path = (std::filesystem::path(folder_) / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

WString RecordingTest::folder() const { return std::filesystem::path(folder_).u16string(); }

int32_t RecordingTest::startModule(const std::string& settingsXml) {
    writeFile("settings.xml", settingsXml);
    host.settingFile = u"settings.xml";
    Mod_SetDataInfo(folder().c_str());
    return Mod_Init(&host);
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += "  " + l + "\n";
    return out;
}

std::string settingsWith(const std::string& sections, const std::string& startView) {
    return "<?xml version=\"1.0\"?>\n<Settings>\n<StartView>" + startView + "</StartView>\n" + sections +
           "\n</Settings>\n";
}
