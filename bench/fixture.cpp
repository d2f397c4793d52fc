/*
 * Surrounds a benchmark with what the module needs to run: recording platform services, a folder
 * for its files, a host and settings text. A benchmark writes its settings with writeFile, creates
 * a Backend, then a Module, whose host answers with the file's name. Locals are destroyed in
 * reverse, so that order also stops the module while the recording services are still installed.
 */
#include "bench/fixture.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "module/mod_host.h"

namespace bench {

// sink_ is declared ahead of recorder_, so it exists when the recorder is built on it. An empty
// listener is replaced by one that drops its lines.
Backend::Backend(platform::RecordingPlatform::Time time, platform::TraceSink::Writer listener,
                 platform::Libraries* libraries)
    : sink_(listener ? std::move(listener) : [](const std::string&) {}), recorder_(sink_, time, libraries) {
    platform::setServices(&recorder_.services());
}

// The pointer is cleared before recorder_ is destroyed. No earlier Backend is reinstated, so two
// must not overlap.
Backend::~Backend() { platform::setServices(nullptr); }

WString Host::getSetting(const char16_t* name) {
    return WString(name) == u"ModuleSettingFile" ? text::fromUtf8(settingFile_) : WString();
}

namespace {
struct Folder {
    std::string path;
    Folder() {
        path = (std::filesystem::temp_directory_path() / ("inputmap-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(path);
    }
    ~Folder() {
        // With the error_code overload a failed removal is not thrown out of the destructor, which
        // would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};
}  // namespace

const std::string& folder() {
    static Folder f;
    return f.path;
}

std::string writeFile(const std::string& name, const std::string& content) {
    std::string path = folder() + "/" + name;
    // The temporary stream closes at the end of this statement, so the content is flushed before
    // the caller gets the path.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

Module::Module(const std::string& settingFile) : host_(settingFile) {
    // The data folder is set before Mod_Init, and settingFile is a bare name inside it, not a full
    // path.
    Mod_SetDataInfo(text::fromUtf8(folder()).c_str());
    result_ = Mod_Init(&host_);
}

Module::~Module() { Mod_Exit(); }

std::string settingsWith(const std::string& sections) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Settings>\n  <StartView>main</StartView>\n" + sections +
           "</Settings>\n";
}

std::string settingsOfKeys(size_t n) {
    std::string keys, map;
    keys.reserve(n * 200);
    map.reserve(n * 48);
    char name[32];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(name, sizeof name, "key%06zu", i);
        const std::string id = std::to_string(i);
        std::string body;
        // Key 10 has 10 % 8 = 2, so key000010 is a String with the content word10{ENTER}, mapped
        // from code 10. With n below 8 some kinds are absent.
        switch (i % 8) {
            case 0: body = "<Type>Button</Type>\n      <Content>DOWN:{SPE-DN},UP:{SPE-UP}</Content>"; break;
            case 1:
                body = "<Type>Button</Type>\n      <Content>DOWN:+a,UP:b</Content>\n      <PlayVoice>click.wav</PlayVoice>";
                break;
            case 2: body = "<Type>String</Type>\n      <Content>word" + id + "{ENTER}</Content>"; break;
            case 3: body = "<Type>Click</Type>\n      <Content>DOWN:{MOUSEDOWN},UP:{MOUSEUP},WAIT:30</Content>"; break;
            case 4:
                body = "<Type>Button</Type>\n      <Content>DOWN:{LAR-DN},UP:{LAR-UP}</Content>\n"
                       "      <KeyTrigger setting=\"fast\">rapid</KeyTrigger>";
                break;
            case 5:
                body = "<Type>String</Type>\n      <Content>^c{DELAY=20}^v</Content>\n      <Vibration>1</Vibration>";
                break;
            case 6: body = "<Type>SwitchView</Type>\n      <View>main</View>\n      <ViewIndex>1</ViewIndex>"; break;
            default:
                body = "<Type>Click</Type>\n      <Content>DOWN:{F5},UP:{ESC}</Content>\n"
                       "      <KeyTrigger setting=\"slow\">steady</KeyTrigger>";
                break;
        }
        keys += "    <Key name=\"" + std::string(name) + "\">\n      " + body + "\n    </Key>\n";
        map += "        <Key index=\"" + id + "\">" + name + "</Key>\n";
    }
    // Cases 4 and 7 refer by name to the trigger objects and settings defined here, so both places
    // must change together.
    return settingsWith(
        "  <KeyTriggerObject name=\"rapid\"/>\n  <KeyTriggerObject name=\"steady\"/>\n"
        "  <KeyTriggerSetting name=\"fast\">\n    <Mode>Normal</Mode>\n    <FirstTime>300</FirstTime>\n"
        "    <RepeatTime>20</RepeatTime>\n  </KeyTriggerSetting>\n"
        "  <KeyTriggerSetting name=\"slow\">\n    <Mode>Click</Mode>\n    <ClickTime>40</ClickTime>\n"
        "  </KeyTriggerSetting>\n"
        "  <KeyList>\n" +
        keys + "  </KeyList>\n  <ViewList>\n    <View name=\"main\">\n      <KeySetting>\n" + map +
        "      </KeySetting>\n    </View>\n  </ViewList>\n");
}

}  // namespace bench
