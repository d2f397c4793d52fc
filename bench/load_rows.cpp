// Loading a settings file through Mod_Init, against libxml2's bare parse of
// the same file into its own tree, with the options the module's reader
// parses with: time at four sizes, how it grows, and peak memory. The reader
// builds a tree of its own from the same parse; the floor is what the parse
// costs a program that takes libxml2's tree as it comes.
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "bench/fixture.h"
#include "bench/harness.h"
#include "bench/rows.h"
#include "module/mod_host.h"
#include "platform/posix/libxml2_parser.h"

namespace bench {
namespace {

std::string fileOfKeys(size_t n) { return "keys" + std::to_string(n) + ".xml"; }

// libxml2's tree of the file, parsed as the module's reader parses it.
platform::XmlDocPtr parseTree(const std::string& path) {
    platform::XmlParserPtr parser = platform::newSettingsParser();
    if (!parser) return nullptr;
    const int options = platform::kSettingsParseOptions | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT;
    return platform::XmlDocPtr(xmlCtxtReadFile(parser.get(), path.c_str(), nullptr, options));
}

// The parse alone; freeing the tree is not counted.
void bareParse(benchmark::State& state, const std::string& file) {
    Backend backend(platform::RecordingPlatform::Time::Real);
    const std::string path = folder() + "/" + file;
    for (auto _ : state) {
        platform::XmlDocPtr doc = parseTree(path);
        if (!doc) state.SkipWithError("the settings file does not parse");
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
}

// The parse and the release of the tree.
void parseAndRelease(benchmark::State& state, const std::string& file) {
    Backend backend(platform::RecordingPlatform::Time::Real);
    const std::string path = folder() + "/" + file;
    for (auto _ : state) {
        platform::XmlDocPtr doc = parseTree(path);
        if (!doc) state.SkipWithError("the settings file does not parse");
    }
}

// Mod_Init as the host calls it; Mod_Exit is not counted.
void moduleInit(benchmark::State& state, const std::string& file) {
    Backend backend(platform::RecordingPlatform::Time::Real);
    Host host(file);
    const WString data = text::fromUtf8(folder());
    for (auto _ : state) {
        Mod_SetDataInfo(data.c_str());
        if (Mod_Init(&host) != MOD_INIT_OK) state.SkipWithError("Mod_Init failed");
        state.PauseTiming();
        Mod_Exit();
        state.ResumeTiming();
    }
}

// The process's resident and peak resident memory, in bytes.
long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
    return -1;
}

// Peak memory of one load in a fresh process: the bench binary runs itself
// with --memory-probe, so that no memory freed by earlier rows is reused.
double probeMiB(const char* kind, const std::string& file) {
    int out[2];
    if (pipe(out) != 0) return NAN;
    pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::string flag = std::string("--memory-probe=") + kind;
        const std::string path = folder() + "/" + file;
        execl("/proc/self/exe", "inputmap_bench", flag.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string answer;
    char buf[64];
    ssize_t got;
    while ((got = read(out[0], buf, sizeof buf)) > 0) answer.append(buf, static_cast<size_t>(got));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || answer.empty()) return NAN;
    return std::atof(answer.c_str()) / (1024.0 * 1024.0);
}

}  // namespace

bool runProbe(int argc, char** argv, int& status) {
    if (argc != 3 || std::strncmp(argv[1], "--memory-probe=", 15) != 0) return false;
    status = 1;
    const std::string kind = argv[1] + 15;
    const std::string path = argv[2];  // the settings file, in the data directory
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return true;
    Backend backend(platform::RecordingPlatform::Time::Real);
    // The high-water mark starts again from the resident memory of now.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long base = statusKb("VmRSS:");
    long peak = -1;
    if (kind == "floor") {
        platform::XmlDocPtr doc = parseTree(path);
        if (!doc) return true;
        peak = statusKb("VmHWM:");
    } else if (kind == "subject") {
        Host host(path.substr(slash + 1));
        Mod_SetDataInfo(text::fromUtf8(path.substr(0, slash)).c_str());
        if (Mod_Init(&host) != MOD_INIT_OK) return true;
        peak = statusKb("VmHWM:");
        Mod_Exit();
    } else {
        return true;
    }
    if (base < 0 || peak < 0) return true;
    std::printf("%ld\n", (peak - base) * 1024);
    status = 0;
    return true;
}

void addLoadRows() {
    const size_t sizes[] = {100, 1000, 10000, 100000};
    for (size_t n : sizes) {
        const std::string file = fileOfKeys(n);
        writeFile(file, settingsOfKeys(n));
        TimedOptions options;
        options.scale = 1e-6;  // ms
        if (n >= 100000) options.repetitions = quick() ? 1 : 5;
        timedRow({"load_" + std::to_string(n), "ms",
                  "libxml2's parse of the same file into its tree (" + std::to_string(n) + " keys and a view)",
                  ratioAtMost(1.5)},
                 [file](benchmark::State& s) { bareParse(s, file); },
                 [file](benchmark::State& s) { moduleInit(s, file); }, options);
    }
    // Time per key at 100,000 keys against time per key at 100.
    derivedRow({"load_linearity", "x", "the same growth of the parse alone", ratioAtMost(1.5)},
               [](const Lookup& row) -> std::optional<Measurement> {
                   auto small = row("load_100"), large = row("load_100000");
                   if (!small || !large || !small->floor || !large->floor) return std::nullopt;
                   Measurement m;
                   m.value = (large->value / 1000) / small->value;
                   m.floor = (*large->floor / 1000) / *small->floor;
                   m.note = "per-key time, 100,000 keys over 100";
                   return m;
               });

    const std::string file = fileOfKeys(10000);
    // For comparison, without a target: Mod_Init also releases its document,
    // which the parse alone does not pay for.
    timedRow({"load_10000_dom", "ms", "libxml2's parse of the same file into its tree and the release of the tree",
              std::nullopt},
             [file](benchmark::State& s) { parseAndRelease(s, file); },
             [file](benchmark::State& s) { moduleInit(s, file); }, {1e-6});
    measuredRow({"memory_10000", "MiB", "peak memory of libxml2's parse of the same file into its tree",
                 ratioAtMost(1.3)},
                [file] { return probeMiB("floor", file); }, [file] { return probeMiB("subject", file); },
                quick() ? 2 : 5);
}

}  // namespace bench
