// inputmap-host: a small stand-in for the handset host. It loads the module
// the way the real host does, answers its settings, plays a session of host
// calls and prints the module's lines together with its own trace.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#else
#include <unistd.h>
#endif

#include "check.h"
#include "explain.h"
#include "keys/key_macro.h"
#include "macro_check.h"
#include "line_clock.h"
#include "observer.h"
#include "printable.h"
#include "module/mod_host_slots.h"
#include "module/settings_path.h"
#include "platform/native_libraries.h"
#include "platform/platform.h"
#include "platform/recording/recording_platform.h"
#if !defined(_WIN32)
#include "host_layout.h"
#endif
#include "install_paths.h"
#include "serve.h"
#include "session.h"

namespace {

// Printed whole by --help, with status 0; a wrong command line gets only its own message and a
// hint. The exit statuses listed at the end are returned by usageError, runMacro and run, so a
// change of status there has to be made in this text too.
const char kUsage[] =
    "usage: inputmap-host [--module LIB] [--data-dir DIR] [--setting NAME=VALUE]... [--time] [--virtual-time]\n"
    "                     [--observe] [--joystick accept|refuse|absent] [--output NAME [--trace]]\n"
    "                     [--explain] SETTINGS.xml [SESSION]\n"
    "       inputmap-host [--module LIB] [--data-dir DIR] [--setting NAME=VALUE]... [--time]\n"
    "                     --serve [ADDR:]PORT [--record FILE] SETTINGS.xml\n"
    "       inputmap-host --check [--strict] [--data-dir DIR] [--output NAME] SETTINGS.xml\n"
    "       inputmap-host [--time] [--output NAME] --macro TEXT\n"
    "\n"
    "Loads the input-mapping module, starts it on SETTINGS.xml, plays the host calls of\n"
    "SESSION and stops it. The module's lines and the host's trace go to standard output.\n"
    "\n"
    "  --module LIB          the module library (default: the one beside this program, or\n"
    "                        the installed one)\n"
    "  --data-dir DIR        the data directory handed to the module, where it finds\n"
    "                        sound files and plug-ins (default: the settings file's folder)\n"
    "  --setting NAME=VALUE  answer the host setting NAME with VALUE (default for\n"
    "                        ModuleSettingFile: the settings file's path from DIR)\n"
    "  --time                prefix every line with the milliseconds since start\n"
    "  --virtual-time        run the module on a virtual clock: waits of the session and\n"
    "                        of the module take no real time and every timed step runs at\n"
    "                        its exact millisecond (the module's recording build only)\n"
    "  --observe             (Windows) print every keyboard and mouse event the system\n"
    "                        receives as a trace line, and the window commands that the\n"
    "                        session's windows receive\n"
    "  --joystick MODE       the stand-in joystick server: accept (default: the device\n"
    "                        appears on the first search), refuse (the connect fails) or\n"
    "                        absent (the device never appears) (the recording build only)\n"
    "  --explain             follow every trace line with what it does and where it came\n"
    "                        from (view, button or pad, key, text, trigger), show view\n"
    "                        switches, pauses and dropped input on lines of their own,\n"
    "                        each session call before it is made, what Mod_Init's answer\n"
    "                        means, and for each accelerometer sample the filtered angles,\n"
    "                        the range the value falls in and the shake detector's state\n"
    "                        (the module's recording build)\n"
    "  --check               load and stop the module without playing anything, then name\n"
    "                        on standard error every problem of SETTINGS.xml with its\n"
    "                        line, as FILE:LINE: <Element>: message (the Linux build)\n"
    "  --strict              with --check: exit 3 when there is any problem\n"
    "  --output NAME         where the module's input goes: recording (the default: the\n"
    "                        trace on standard output), x11 (real key and pointer\n"
    "                        events on the X display of DISPLAY) or uinput (kernel\n"
    "                        input devices: keys, pointer and the joystick, on any\n"
    "                        desktop or console; needs write access to /dev/uinput)\n"
    "                        (the Linux module only)\n"
    "                        With --check and --macro, --output (or INPUTMAP_OUTPUT) names\n"
    "                        the keyboard layout that characters are checked against:\n"
    "                        x11 that of the display's keyboard map, uinput the one\n"
    "                        INPUTMAP_XKB_LAYOUT names (else the XKB defaults), recording\n"
    "                        the US one\n"
    "  --trace               with --output x11 or uinput, print the trace as well\n"
    "  --serve [ADDR:]PORT   serve the handset page on ADDR (default 127.0.0.1) and PORT\n"
    "                        (0: a free one) instead of playing a session: a phone's\n"
    "                        browser becomes the handset; Ctrl-C stops\n"
    "  --record FILE         with --serve: save the handset's calls as a session file\n"
    "  --macro TEXT          print the events a macro text sends, then exit; a warning on\n"
    "                        standard error for each brace token that matches nothing and\n"
    "                        each character the keyboard layout cannot type (nothing is sent)\n"
    "  --help                show this text\n"
    "\n"
    "Session lines (# starts a comment):\n"
    "  key CODE down|up\n"
    "  touch ID X Y PHASE [TAP [TIME]] [; ID X Y PHASE [TAP [TIME]]]...\n"
    "  acc X Y Z\n"
    "  event TYPE ARG\n"
    "  wait MS\n"
    "  window TITLE          opens a visible top-level window\n"
    "\n"
    "Exit status: 0 when Mod_Init returned 0, 1 when it failed, 2 for bad usage, a\n"
    "bad session line or a window that could not be opened; 3 with --strict --check\n"
    "when a problem was found and with --macro when it warned.\n";

// With --virtual-time --time, the host's own lines get the virtual time in
// front, as the module's lines do.
uint32_t (*virtualNow)() = nullptr;

// Puts the virtual time in front when virtualNow is set: at 250 ms the text "vibrate" goes out as
// "250 vibrate". Before the clock is hooked up, and after run takes the hook away, lines go out
// bare.
void out(const std::string& text) {
    // One write per line: with --observe the hooks' thread prints too.
    const std::string line = (virtualNow ? std::to_string(virtualNow()) + " " + text : text) + "\n";
    std::fputs(line.c_str(), stdout);
    // Flushing at once keeps the trace in step with messages on standard error, and a reader at
    // the other end of a pipe sees each line as it happens.
    std::fflush(stdout);
}

// A message on standard error; what it quotes of the input is shown, not
// acted on by the terminal.
void say(const std::string& message) { std::fprintf(stderr, "inputmap-host: %s\n", printable(message).c_str()); }

// Hands back status 2 so that a caller can write the message and leave in one return statement.
// The text passes through say, so arguments quoted in it are made printable first.
int usageError(const std::string& message) {
    say(message);
    std::fputs("(try --help)\n", stderr);
    return 2;
}

// Both halves are UTF-8 as taken from the command line; getSetting converts them when it compares
// and answers.
struct Setting {
    std::string name, value;
};

// The host's interface object: answers settings and traces every slot.
class TracingHost final : public C_ModHostSlots {
public:
    // The settings are the host's own copy: what setSetting changes later does not reach the list
    // that run built.
    explicit TracingHost(std::vector<Setting> settings) : settings_(std::move(settings)) {}
    virtual ~TracingHost() = default;

    // Copies the table instead of keeping the pointer, so the host does not depend on how long the
    // module keeps its own. A second registration, as after a reload, replaces the first. The
    // table must not be null, since its version is read for the trace line.
    void registerCallbacks(const ModCallbackTable* table) override {
        out("registerCallbacks major=" + std::to_string(table->major) + " minor=" + std::to_string(table->minor));
        callbacks = *table;
    }
    // Traced first, then passed on to the handset page; without --serve there is no page and the
    // trace line is all that happens.
    void vibrate() override {
        out("vibrate");
        if (handset) handset->vibrate();
    }
    // The first setting of that name answers, so the order of the list matters. An unknown name
    // gets an empty string, which the module cannot tell from a setting whose value is empty. A
    // null name is read as an empty one and matches nothing from the command line, where an empty
    // name is refused.
    WString getSetting(const char16_t* name) override {
        WString n(name ? name : u"");
        out("getSetting " + platform::quote(n));
        for (const Setting& s : settings_)
            if (text::fromUtf8(s.name) == n) return text::fromUtf8(s.value);
        return WString();
    }
    // Like vibrate, leaves a trace line in every mode and reaches a page only while one is
    // attached.
    void setHandsetView(int32_t viewIndex) override {
        out("setHandsetView " + std::to_string(viewIndex));
        if (handset) handset->setHandsetView(viewIndex);
    }

    // Answers name with value from now on.
    void setSetting(const std::string& name, const std::string& value) {
        // Changes the first entry of that name, the same one getSetting finds, so the new value is
        // what the module is told. A name not yet in the list is added at the end.
        for (Setting& s : settings_)
            if (s.name == name) {
                s.value = value;
                return;
            }
        settings_.push_back({name, value});
    }

    // Starts out zeroed: play tests each entry before calling it, so a module that failed before
    // registering can still be taken through a session without a call through a null pointer.
    ModCallbackTable callbacks{};
    // Not owned. run sets it before Mod_Init and clears it after Mod_Exit, before the server is
    // destroyed.
    HandsetLink* handset = nullptr;  // the handset page, with --serve

private:
    std::vector<Setting> settings_;
};

// The entry points looked up by name in the library; run goes no further unless all three are
// found. They are used in the order setDataInfo, init, exit, and the pointers are good only while
// the library is loaded.
struct Exports {
    int32_t(MOD_CALL* init)(C_ModHost*) = nullptr;
    void(MOD_CALL* exit)() = nullptr;
    void(MOD_CALL* setDataInfo)(const char16_t*) = nullptr;
};

// The recording build's virtual clock.
struct VirtualClock {
    void (*advance)(uint32_t) = nullptr;
    void (*settle)() = nullptr;
    uint32_t (*now)() = nullptr;
    // The clock counts only when all three functions are there. An empty one means real time: play
    // then sleeps for its waits and settles nothing.
    bool present() const { return advance && settle && now; }
};

// Has to be called before the library is loaded for settings that the module reads at load time.
void setEnvironment(const char* name, const char* value) {
#if defined(_WIN32)
    _putenv_s(name, value);
#else
    // The last argument makes the option win over a value already in the environment, as _putenv_s
    // does on Windows.
    setenv(name, value, 1);
#endif
}

// Accepts both kinds of slash on every system. "maps/a.xml" gives "maps", "a.xml" gives ".", and
// "/a.xml" gives "/", where cutting at the slash would leave an empty string.
std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return ".";
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// The part after the last slash of either kind; a path that ends in a slash gives an empty name.
std::string fileNameOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The settings file as the module finds it, data directory + "/" + this: its
// path from the data directory (its name, when the directory is its folder).
std::string settingFromDataDir(const std::string& settingsFile, const std::string& dataDir) {
    namespace fs = std::filesystem;
    // One error code for each call, since a successful second call would clear the error of the
    // first.
    std::error_code fromError, toError;
    // Works on the text of the paths alone: symbolic links are not followed and neither path has
    // to exist. Relative paths are completed from the current directory, so the two can be
    // compared.
    const fs::path from = fs::absolute(fs::u8path(dataDir), fromError).lexically_normal();
    const fs::path to = fs::absolute(fs::u8path(settingsFile), toError).lexically_normal();
    const fs::path relative = to.lexically_relative(from);
    // With the data directory /data, /data/maps/a.xml becomes "maps/a.xml" and /other/a.xml
    // becomes "../other/a.xml". Two Windows drives have no relative path between them; that, like
    // an error above, falls back to the bare file name. The result has forward slashes on every
    // system.
    return fromError || toError || relative.empty() ? fileNameOf(settingsFile) : relative.generic_u8string();
}

// A reload of the handset page's settings: the module stopped, then started
// on the file given, which the host names to it as the real host would.
class ModuleRestarter final : public ModuleRestart {
public:
    // Keeps references to the exports and the host, so both must outlive it; in run they are
    // locals declared before it.
    ModuleRestarter(const Exports& mod, TracingHost& host, std::string dataDir)
        : mod_(mod), host_(host), dataDir_(std::move(dataDir)) {}
    // Only stops the module. The library stays loaded, so the pointers in mod_ remain good for the
    // next start.
    void stopModule() override { mod_.exit(); }
    // The setting is changed before init, so that the start-up is already answered with the new
    // file. The data directory stays the one given at the first start, and the new path is worked
    // out from it. Only an answer of 0 counts as started.
    bool startModule(const std::string& settingsFile) override {
        host_.setSetting("ModuleSettingFile", settingFromDataDir(settingsFile, dataDir_));
        const int32_t result = mod_.init(&host_);
        out("Mod_Init -> " + std::to_string(result));
        return result == 0;
    }

private:
    const Exports& mod_;
    TracingHost& host_;
    std::string dataDir_;
};

// The folder of this program, where the module library is by default.
std::string programFolder(const std::string& argv0) {
#if defined(_WIN32)
    wchar_t path[MAX_PATH];
    // A path too long for the buffer is cut and reported with the buffer's full size, so a count
    // of MAX_PATH is treated as a failure and the fallback below is used.
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (n > 0 && n < MAX_PATH)
        return folderOf(text::toUtf8(std::u16string(reinterpret_cast<const char16_t*>(path), n)));
#else
    char path[4096];
    // readlink adds no terminating zero and cuts silently, so the length comes from its result,
    // and a completely filled buffer is taken as possibly cut.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    if (n > 0 && static_cast<size_t>(n) < sizeof path) return folderOf(std::string(path, static_cast<size_t>(n)));
#endif
    // The last resort is the name the program was started by. Without a slash in it, as when the
    // shell found it through PATH, this gives the current directory.
    return folderOf(argv0);
}

// Leaves content untouched when it answers false, so the caller has to look at the result.
bool readFile(const std::string& path, std::string& content) {
    // A folder opens as a stream that reads as empty: it is no session.
    std::error_code ec;
    // The overload with an error code does not throw; a missing path counts as no directory here
    // and then fails to open below.
    if (std::filesystem::is_directory(std::filesystem::u8path(path), ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    content = s.str();
    return true;
}

// Plays the session. On the virtual clock a wait moves the clock, and after
// every call the workers are let finish what became due.
// Answers false when a window could not be opened.
bool play(const std::vector<SessionStep>& steps, const ModCallbackTable& cb, const VirtualClock& clock,
          std::chrono::steady_clock::time_point t0, const std::function<bool(const std::string&)>& openWindow,
          bool explain) {
    // Touch times are in seconds, while the virtual clock counts milliseconds: 1500 becomes 1.5.
    // In real time they count from t0, which run takes before the module starts.
    auto seconds = [&] {
        if (clock.present()) return clock.now() / 1000.0;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    for (const SessionStep& step : steps) {
        // Printed before the call, so that the description stands above the lines the call brings
        // about.
        if (explain) out(describeStep(step));
        switch (step.kind) {
            case SessionStep::Key:
                // Here and below, a callback the module did not register is skipped and the
                // session goes on.
                if (cb.keyMapCallback) cb.keyMapCallback(step.code, step.pressed ? 1 : 0);
                break;
            case SessionStep::Event:
                if (cb.eventCallback) cb.eventCallback(step.code, step.argument);
                break;
            case SessionStep::Acc:
                if (cb.acclermeterCallback) cb.acclermeterCallback(step.acc[0], step.acc[1], step.acc[2]);
                break;
            case SessionStep::Wait:
                if (clock.present())
                    clock.advance(step.waitMs);
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(step.waitMs));
                break;
            case SessionStep::Touch: {
                // Read once per step, so that all touches of one line without a time of their own
                // carry the same time, as fingers reported together.
                const double now = seconds();
                std::vector<TouchRecord> records;
                for (const SessionTouch& t : step.touches)
                    records.push_back(TouchRecord{t.id, t.hasTime ? t.time : now, t.x, t.y, t.phase, t.tapCount});
                // The records live only until the end of this step; the module gets the count and
                // a pointer into the vector.
                if (cb.touchCallback) cb.touchCallback(static_cast<uint32_t>(records.size()), records.data());
                break;
            }
            case SessionStep::Window:
                // A window that will not open ends the session at this step. run still stops the
                // module in the usual way and then returns 2.
                if (!openWindow(step.title)) {
                    say("line " + std::to_string(step.line) + ": cannot open the window '" + step.title + "'");
                    return false;
                }
                break;
        }
        if (clock.present()) clock.settle();
    }
    return true;
}

// Runs one macro text on a fresh state and prints what it sends.
// With --time, the milliseconds of the macro's own virtual clock.
platform::RecordingPlatform* macroRecorder = nullptr;

// Needs no module library: the macro runs in this program against a recorder that prints each
// event through out. Its clock is virtual, so a long wait in the text does not hold up the answer.
int runMacro(const std::string& macroText, bool timed) {
    platform::TraceSink sink([](const std::string& line) { out(line); });
    // Lives on this function's stack, while macroRecorder, virtualNow and the platform services
    // all refer to it during the run; they are taken back below before it goes.
    platform::RecordingPlatform recorder(sink, platform::RecordingPlatform::Time::Virtual,
                                         &platform::nativeLibraries());
    macroRecorder = &recorder;
#if !defined(_WIN32)
    recorder.setLayout(hostLayout());
#endif
    // virtualNow is a plain function pointer, so the lambda cannot capture the recorder and
    // reaches it through the global.
    if (timed) virtualNow = [] { return macroRecorder->tickCount(); };
    // The steps that run are the ones the warnings were found in.
    std::vector<MacroWarning> found;
    // Compiled once: the same program is described and run, and its characters are checked against
    // the layout that run chose earlier.
    const C_MacroProgram program(text::fromUtf8(macroText), hostKeyScan(), found);
    const std::vector<std::string> warnings = describeMacroWarnings(program, found);
    platform::setServices(&recorder.services());
    C_KeyMacro macro;
    bool ok = macro.run(program);
    // The services belong to the recorder and must not stay installed once it is destroyed.
    platform::setServices(nullptr);
    virtualNow = nullptr;
    macroRecorder = nullptr;
    // Given after the events, so that the trace on standard output is complete before the warnings
    // appear.
    for (const std::string& w : warnings) say("--macro: " + w);
    // A text cut short at a long brace token is a text with a warning, which
    // the check has given.
    if (!ok && warnings.empty()) say("--macro: the macro stopped at a brace token longer than 299 characters");
    // Status 0 needs both a complete run and no warning: a text that sent every event but held one
    // unmatched token still gives 3.
    return ok && warnings.empty() ? 0 : 3;
}

// After the module's own lines: where its load stopped, when it did, and how
// many problems --check would list.
void sayWhatTheCheckFound(const std::string& file, const CheckReport& report, bool loaded) {
    // Silent when the check could not be made or the module reads no file.
    if (!report.available || file.empty()) return;
    // The module's lines are pushed out first, so that these messages follow them when both
    // streams go to one terminal.
    std::fflush(stdout);
    // A refusal with neither line nor element concerns the file as a whole. When it is also the
    // only finding, the closing count is left out, since a list would add nothing to it.
    const bool wholeFile = report.refusal && report.refusal->line == 0 && report.refusal->where.empty();
    if (!loaded && report.refusal) std::fprintf(stderr, "%s\n", formatFinding(file, *report.refusal).c_str());
    const size_t n = report.findings.size();
    // With three findings the line ends up reading "3 problems"; with none nothing more is
    // printed.
    if (n == 0 || (wholeFile && n == 1)) return;
    std::fprintf(stderr, "%s: %s (inputmap-host --check %s lists them)\n", file.c_str(),
                 n == 1 ? "1 problem" : (std::to_string(n) + " problems").c_str(), file.c_str());
    std::fflush(stderr);
}

// Works in a fixed order: read the options, read the session, check the settings file, set the
// environment, load the library, start the module, play or serve, stop it and unload. The early
// steps are the ones that can refuse cheaply, so a typing error in an option or session costs no
// module start.
int run(const std::vector<std::string>& args) {
    std::string module, dataDir, settingsFile, sessionFile, macroText, joystick, serveAddress, recordFile;
    bool haveDataDir = false, timed = false, macroMode = false, virtualTime = false, trace = false;
    bool checkMode = false, strict = false, explain = false;
    [[maybe_unused]] bool observe = false;  // Windows only
    std::string output;
    std::vector<Setting> settings;
    std::vector<std::string> positional;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument whatever it looks like, even one that starts with a dash, and
        // moves i past it so that the loop does not read it again as an option. False means the
        // command line ended.
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--macro") {
            if (!value(macroText)) return usageError("--macro needs a text");
            macroMode = true;
        } else if (a == "--module") {
            if (!value(module)) return usageError("--module needs a library");
        } else if (a == "--data-dir") {
            if (!value(dataDir)) return usageError("--data-dir needs a folder");
            haveDataDir = true;
        } else if (a == "--setting") {
            std::string s;
            if (!value(s)) return usageError("--setting needs NAME=VALUE");
            // Split at the first equals sign, so "A=b=c" sets A to "b=c". "A=" is accepted and
            // sets an empty value; "=b" has no name and is refused.
            size_t eq = s.find('=');
            if (eq == std::string::npos || eq == 0) return usageError("--setting needs NAME=VALUE, not '" + s + "'");
            settings.push_back({s.substr(0, eq), s.substr(eq + 1)});
        } else if (a == "--check") {
            checkMode = true;
        } else if (a == "--strict") {
            strict = true;
        } else if (a == "--explain") {
            explain = true;
        } else if (a == "--serve") {
            if (!value(serveAddress)) return usageError("--serve needs [ADDR:]PORT");
        } else if (a == "--record") {
            if (!value(recordFile)) return usageError("--record needs a file");
        } else if (a == "--time") {
            timed = true;
        } else if (a == "--virtual-time") {
            virtualTime = true;
        } else if (a == "--observe") {
#if defined(_WIN32)
            observe = true;
#else
            return usageError("--observe watches the input of Windows; this build has none");
#endif
        } else if (a == "--joystick") {
            if (!value(joystick)) return usageError("--joystick needs accept, refuse or absent");
            if (joystick != "accept" && joystick != "refuse" && joystick != "absent")
                return usageError("--joystick needs accept, refuse or absent, not '" + joystick + "'");
        } else if (a == "--output") {
            if (!value(output)) return usageError("--output needs a name (recording, x11 or uinput)");
        } else if (a == "--trace") {
            trace = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return usageError("unknown option '" + a + "'");
        } else {
            // A lone "-" ends up here too, as an ordinary file name.
            positional.push_back(a);
        }
    }
    // Looks at the option only; INPUTMAP_OUTPUT from the environment is consulted just below, and
    // there only for the keyboard layout.
    const bool recording = output.empty() || output == "recording";
    if (virtualTime && !recording) return usageError("--virtual-time needs the recording output");
    if (trace && recording) return usageError("--trace goes with another --output than recording");
    if (explain && !recording && !trace) return usageError("--explain explains the trace: add --trace to --output");
#if !defined(_WIN32)
    {
        // Characters are checked (by --check, and by the check of every run),
        // and a macro's events printed, as the output the module would send
        // them to types them.
        const char* fromEnvironment = std::getenv("INPUTMAP_OUTPUT");
        // The option goes before the environment. When the layout cannot be had the run goes on
        // after a message, since it matters only for checking characters and printing macros.
        const std::string typing = !output.empty() ? output : fromEnvironment ? fromEnvironment : "";
        std::string error;
        if (!chooseHostLayout(typing, error))
            std::fprintf(stderr,
                         "inputmap-host: the keyboard layout of the %s output: %s; characters are checked against "
                         "the US layout\n",
                         typing.c_str(), error.c_str());
    }
#endif
    // Decided after the layout is chosen, which the macro needs, and before anything about
    // settings files or the module.
    if (macroMode) {
        if (!positional.empty()) return usageError("--macro takes no settings file or session");
        if (trace || virtualTime) return usageError("--macro only prints the events");
        return runMacro(macroText, timed);
    }
    if (strict && !checkMode) return usageError("--strict goes with --check");
    if (checkMode && positional.size() != 1) return usageError("--check takes one SETTINGS.xml and no session");
    if (checkMode && !serveAddress.empty()) return usageError("--check plays nothing: it takes no --serve");
    if (positional.empty() || positional.size() > 2) return usageError("expected SETTINGS.xml and at most one SESSION");
    settingsFile = positional[0];
    if (positional.size() == 2) sessionFile = positional[1];
    if (!recordFile.empty() && serveAddress.empty()) return usageError("--record goes with --serve");
    // A served run gets its calls from the browser in real time, so neither a prepared session nor
    // a clock moved by its waits has a place in it.
    if (!serveAddress.empty() && (!sessionFile.empty() || virtualTime))
        return usageError("--serve plays the handset's calls: no SESSION, no --virtual-time");

    // Read and parsed before the module is loaded: a bad line gives status 2 with nothing started.
    std::vector<SessionStep> steps;
    if (!sessionFile.empty()) {
        std::string content, error;
        if (!readFile(sessionFile, content)) return usageError("cannot read session '" + sessionFile + "'");
        if (!parseSession(content, steps, error)) return usageError(sessionFile + ": " + error);
    }
    if (!haveDataDir) dataDir = folderOf(settingsFile);
    // Whether the user answered ModuleSettingFile with --setting; that answer is then kept and no
    // default is added.
    bool named = false;
    for (const Setting& s : settings) named = named || s.name == "ModuleSettingFile";
    // Without --data-dir the data directory is the file's own folder, so the bare name is enough.
    // With it, the path is worked out from the directory given.
    if (!named)
        settings.push_back(
            {"ModuleSettingFile", haveDataDir ? settingFromDataDir(settingsFile, dataDir) : fileNameOf(settingsFile)});
    // Every run checks the file, before the module reads it so that the two
    // loads never share a plug-in's state; a plain run names what it found
    // in one line after the module's own.
    std::string moduleReads = settingsFile;  // the file the module will read
    // With --setting ModuleSettingFile=other.xml the module reads other.xml, not the file on the
    // command line, and the check has to follow it. In the plain case moduleReads stays exactly as
    // typed, which the comparison before the server start relies on.
    for (const Setting& s : settings)
        if (s.name == "ModuleSettingFile" && (named || haveDataDir))
            moduleReads = s.value.empty()
                              ? std::string()  // the module reads no file at all
                              : text::toUtf8(settingsPath(text::fromUtf8(dataDir), text::fromUtf8(s.value)));
    CheckReport report;
    // --check is about the file named on the command line; any other run is about the file the
    // module will be told to read.
    if (checkMode)
        report = checkSettingsFile(settingsFile, dataDir);
    else if (!moduleReads.empty())
        report = checkSettingsFile(moduleReads, dataDir);
    // Leaves before the module is loaded, because without a report there would be nothing to list
    // afterwards.
    if (checkMode) {
        if (!report.available) {
            std::fprintf(stderr,
                         "inputmap-host: --check reads the settings file with libxml2 for its line numbers, and this "
                         "Windows build has none: run --check with the Linux build's inputmap-host\n");
            return 2;
        }
    }
    // Looked for from the program's own folder, so the result does not depend on the directory the
    // user is in.
    if (module.empty()) module = defaultModulePath(programFolder(args[0]));

    // Read by the module's recording backend when it loads.
    if (!joystick.empty()) setEnvironment("INPUTMAP_JOYSTICK", joystick.c_str());
    if (!recording) {
        // Read by the module's recording backend when it loads.
        setEnvironment("INPUTMAP_OUTPUT", output.c_str());
        if (trace) setEnvironment("INPUTMAP_TRACE", "1");
    }
    if (virtualTime) {
        setEnvironment("INPUTMAP_VIRTUAL_TIME", "1");
        // The module then prefixes its own lines, and virtualNow does the same for the host's,
        // both from one clock.
        if (timed) setEnvironment("INPUTMAP_TIME_PREFIX", "1");
    }
    platform::Libraries& loader = platform::nativeLibraries();
    platform::Libraries::Handle library = loader.load(text::fromUtf8(module));
    if (!library) {
        say("cannot load the module '" + module + "'");
        return 2;
    }
    Exports mod;
    mod.init = reinterpret_cast<decltype(mod.init)>(loader.symbol(library, "Mod_Init"));
    mod.exit = reinterpret_cast<decltype(mod.exit)>(loader.symbol(library, "Mod_Exit"));
    mod.setDataInfo = reinterpret_cast<decltype(mod.setDataInfo)>(loader.symbol(library, "Mod_SetDataInfo"));
    // All three are required before anything is called, so a wrong library is turned away without
    // having been started.
    if (!mod.init || !mod.exit || !mod.setDataInfo) {
        say("'" + module + "' lacks the module's exports");
        loader.unload(library);
        return 2;
    }

    VirtualClock virtualClock;
    // Looked up only on request. Otherwise the clock stays empty and present() is false, even for
    // a module that has one.
    if (virtualTime) {
        virtualClock.advance = reinterpret_cast<decltype(virtualClock.advance)>(loader.symbol(library, "inputmap_clock_advance"));
        virtualClock.settle = reinterpret_cast<decltype(virtualClock.settle)>(loader.symbol(library, "inputmap_clock_settle"));
        virtualClock.now = reinterpret_cast<decltype(virtualClock.now)>(loader.symbol(library, "inputmap_clock_now"));
        // Refused instead of falling back to real time, which would make the waits real and the
        // printed times inexact.
        if (!virtualClock.present()) {
            say("'" + module + "' has no virtual clock (only the recording build has one)");
            loader.unload(library);
            return 2;
        }
        // From here on out calls into the library for each line, so the pointer has to be cleared
        // before the unload.
        if (timed) virtualNow = virtualClock.now;
    }

    // Before the module starts its threads: the server blocks the stop signals.
    std::unique_ptr<HandsetServer> server;
    if (!serveAddress.empty()) {
        std::string error;
        // The check made above serves the server too, when it was of the file the page draws.
        std::optional<CheckReport> startCheck;
        // The report is handed over only when it was made for the very path the page shows;
        // otherwise the server gets none.
        if (moduleReads == settingsFile && report.available) startCheck = report;
        server = startHandsetServer({serveAddress, settingsFile, handsetPageFolder(programFolder(args[0])), recordFile,
                                     dataDir, startCheck},
                                    error);
        if (!server) {
            say(error);
            loader.unload(library);
            return 2;
        }
    }

    // The session's windows: the recording build scripts them; on Windows they
    // are real windows, owned by the thread that watches the input.
    auto scriptWindow = reinterpret_cast<void (*)(const char16_t*)>(loader.symbol(library, "inputmap_window_open"));
    // Found out before the module starts, so that a session needing windows nobody can open is
    // refused up front and not halfway through.
    bool windowLines = false;
    for (const SessionStep& step : steps) windowLines = windowLines || step.kind == SessionStep::Window;
#if defined(_WIN32)
    Observer observer;
    // The observer is started for --observe, or when the session opens windows and the module
    // cannot script them. In the second case it gets no output function and so prints no events.
    if ((observe || (windowLines && !scriptWindow)) && !observer.start(observe, observe ? out : nullptr)) {
        std::fprintf(stderr, "inputmap-host: cannot watch the input or open windows\n");
        loader.unload(library);
        return 2;
    }
#else
    if (windowLines && !scriptWindow) {
        say("'" + module + "' cannot be given windows (only the recording build can)");
        loader.unload(library);
        return 2;
    }
#endif
    // Scripted windows come first even on Windows, where real ones serve a module without that
    // function.
    auto openWindow = [&](const std::string& title) {
        if (scriptWindow) {
            scriptWindow(text::fromUtf8(title).c_str());
            return true;
        }
#if defined(_WIN32)
        return observer.openWindow(text::fromUtf8(title));
#else
        return false;
#endif
    };

    LineClock clock;
    // On the virtual clock the times are already put in front by virtualNow and by the module
    // itself; a line clock would add a second one.
    if (timed && !virtualTime && !clock.start()) {
        std::fprintf(stderr, "inputmap-host: cannot time the output\n");
        return 2;
    }
    // The zero point of touch times in real time, so the module's start-up is included in them.
    auto t0 = std::chrono::steady_clock::now();
    TracingHost host(settings);
    // Set before Mod_Init, so that a view change or vibration during the start-up already reaches
    // the page. Null without --serve.
    host.handset = server.get();
    auto explainTrace =
        reinterpret_cast<void (*)(void (*)(const char*, const char*, int))>(loader.symbol(library, "inputmap_explain"));
    // Without the trace hook only the module's lines go unexplained: the session steps and the
    // meaning of Mod_Init's answer are printed by the host itself.
    if (explain && explainTrace) {
        // Told how the lines look before the hook is installed, as the first trace line may come
        // as soon as the module starts.
        setExplainOutput({virtualTime && timed});
        explainTrace(&explainModuleLine);
    } else if (explain) {
        say("--explain: '" + module + "' has no trace to explain (only the recording build has one); the host's calls are explained");
    }
    // Called before Mod_Init, so that the start-up can already find the data directory. The
    // converted text exists only for the length of the call.
    mod.setDataInfo(text::fromUtf8(dataDir).c_str());
    int32_t result = mod.init(&host);
    // What the start-up made due runs after the call, as after every session line.
    if (virtualClock.present()) virtualClock.settle();
    // With --check the findings are listed in full at the end instead.
    if (!checkMode) sayWhatTheCheckFound(moduleReads, report, result == 0);
    out("Mod_Init -> " + std::to_string(result));
    if (explain) out("    = " + initResultMeaning(result));
    // Stays true when serving, where there are no session windows that could fail to open.
    bool played = true;
    if (server) {
        ModuleRestarter restarter(mod, host, dataDir);
        // A module that failed to start is not served. A session, in contrast, is played even
        // then, with whatever callbacks were registered.
        if (result == 0) server->run(host.callbacks, restarter);
    } else {
        played = play(steps, host.callbacks, virtualClock, t0, openWindow, explain);
    }
    // Made after a failed start too, and before the parts that the module may still call are taken
    // down.
    mod.exit();
#if defined(_WIN32)
    observer.stop();  // after the module's last key-ups
#endif
    // The module has stopped by now, so nothing more should go to the page; the pointer is cleared
    // before the server it points to is destroyed.
    host.handset = nullptr;
    server.reset();
    // This pointer and the explain hook tie the program to code in the library, so both are undone
    // while it is still loaded.
    virtualNow = nullptr;
    if (explainTrace) explainTrace(nullptr);
    std::fflush(stdout);
    clock.stop();
    loader.unload(library);
    // An unopened window gives 2 even when Mod_Init succeeded.
    if (!played) return 2;
    if (checkMode) {
        // Listed after the module has stopped, so its last lines do not mix with the findings. The
        // paths and messages are made printable, as they may quote the file.
        for (const CheckFinding& f : report.findings)
            std::fprintf(stderr, "%s\n", printable(formatFinding(settingsFile, f)).c_str());
        std::fprintf(stderr, "%s: %s\n", printable(settingsFile).c_str(),
                     report.findings.empty() ? "no problems found"
                     : report.findings.size() == 1 ? "1 problem"
                                                     : (std::to_string(report.findings.size()) + " problems").c_str());
        // A failed start outranks --strict: a file with two problems gives 1 if Mod_Init failed, 3
        // if it started under --strict, and 0 if it started without.
        if (result != 0) return 1;
        return strict && !report.findings.empty() ? 3 : 0;
    }
    return result == 0 ? 0 : 1;
}

}  // namespace

#if defined(_WIN32)
// Takes the arguments from the system as UTF-16 and turns them into UTF-8, which the rest of the
// program works in; the narrow argv would lose characters outside the code page.
int main() {
    int argc = 0;
    wchar_t** wargv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(text::toUtf8(reinterpret_cast<const char16_t*>(wargv[i])));
    // The array and its strings are one block, so it is freed only after every argument has been
    // copied.
    LocalFree(wargv);
    // The host prepares its thread for COM before the module reads XML.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int status = run(args);
    // Balances the call above once run has returned and the module's work on this thread is over.
    CoUninitialize();
    return status;
}
#else
// The arguments are passed on byte for byte and read as UTF-8 from there on.
int main(int argc, char** argv) { return run(std::vector<std::string>(argv, argv + argc)); }
#endif
