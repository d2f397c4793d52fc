#include "authoring.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "check.h"
#include "settings_edit.h"

extern char** environ;

namespace {

bool readFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    if (!in || !(s << in.rdbuf())) return false;
    text = s.str();
    return true;
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    return out.write(text.data(), static_cast<std::streamsize>(text.size())) && out.flush();
}

// A finding without its line: the same problem moved by an edit above it.
std::string withoutLine(const CheckFinding& f) { return f.where + ": " + f.message; }

// A private copy of a text that the module can read while the file itself
// holds something else; removed when it goes.
class KeptCopy {
public:
    explicit KeptCopy(const std::string& text) {
        const char* tmp = std::getenv("TMPDIR");
        path_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/inputmap-running-XXXXXX";
        const int fd = mkstemp(path_.data());
        if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) path_.clear();
        if (fd >= 0) close(fd);
    }
    ~KeptCopy() {
        if (!path_.empty()) unlink(path_.c_str());
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

SettingsAuthoring::SettingsAuthoring(std::string settingsFile, std::string dataDirectory)
    : settingsFile_(std::move(settingsFile)), dataDirectory_(std::move(dataDirectory)) {}

SettingsAuthoring::Checked SettingsAuthoring::check(const std::string& file) const {
    return checked(checkSettingsFile(file, dataDirectory_));
}

SettingsAuthoring::Checked SettingsAuthoring::checked(const CheckReport& report) const {
    Checked checked;
    checked.loads = report.loads;
    for (const CheckFinding& f : report.findings) {
        checked.lines.push_back(formatFinding(settingsFile_, f));
        // What only follows from the rest (a key no longer used) is shown,
        // and keeps no file from being applied.
        if (!f.consequence) checked.problems.insert(withoutLine(f));
    }
    // Where the load stopped comes first, unless a finding says it already.
    if (report.refusal && !report.loads) {
        const std::string refusal = formatFinding(settingsFile_, *report.refusal);
        if (std::find(checked.lines.begin(), checked.lines.end(), refusal) == checked.lines.end())
            checked.lines.insert(checked.lines.begin(), refusal);
    }
    return checked;
}

void SettingsAuthoring::started(const CheckReport* atStart) {
    readFile(settingsFile_, runningText_);
    running_ = (atStart ? checked(*atStart) : check(settingsFile_)).problems;
}

SettingsAuthoring::Reload SettingsAuthoring::reload(ModuleRestart& module) {
    Reload result;
    std::string text;
    if (!readFile(settingsFile_, text)) {
        result.problems.push_back(settingsFile_ + ": cannot read the settings file; the running settings stay");
        return result;
    }
    module.stopModule();
    const Checked checked = check(settingsFile_);
    result.problems = checked.lines;
    bool better = checked.loads;
    for (const std::string& p : checked.problems)
        if (!running_.count(p)) better = false;
    if (better && module.startModule(settingsFile_)) {
        result.applied = true;
        runningText_ = text;
        running_ = checked.problems;
        return result;
    }
    // The settings that ran before, from their copy: the file keeps what was written.
    const KeptCopy copy(runningText_);
    if (copy.path().empty() || !module.startModule(copy.path()))
        result.problems.push_back(settingsFile_ + ": the running settings could not be started again");
    return result;
}

bool SettingsAuthoring::save(const std::string& message, std::string& error) {
    std::vector<SettingsEdit> edits;
    if (!parseSettingsEdits(message, edits, error)) return false;
    std::string original, edited;
    if (!readFile(settingsFile_, original)) {
        error = "cannot read '" + settingsFile_ + "'";
        return false;
    }
    if (!applySettingsEdits(original, edits, edited, error)) return false;
    // The old file kept beside it; the new one put in place in one rename, so
    // that the reload never reads half of it.
    const std::string backup = settingsFile_ + ".bak", next = settingsFile_ + ".new";
    if (!writeFile(backup, original) || !writeFile(next, edited) || std::rename(next.c_str(), settingsFile_.c_str()) != 0) {
        std::remove(next.c_str());
        error = "cannot write '" + settingsFile_ + "'";
        return false;
    }
    return true;
}

std::vector<std::string> SettingsAuthoring::preview(const std::string& text) const {
    // The tool itself plays the text, as --macro does, in a process of its
    // own: a text that sends for minutes is cut short there, not here.
    std::vector<std::string> lines;
    int pipes[2];
    if (pipe2(pipes, O_CLOEXEC) != 0) return {"cannot preview: no pipe"};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipes[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipes[1], STDERR_FILENO);
    std::string self = "/proc/self/exe", flag = "--macro", macro = text;
    char* argv[] = {self.data(), flag.data(), macro.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipes[1]);
    if (spawned != 0) {
        close(pipes[0]);
        return {"cannot preview: the tool did not start"};
    }
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd fd{pipes[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
            kill(child, SIGKILL);
            output += "\n(the preview was cut short)";
            break;
        }
        char buffer[4096];
        const ssize_t got = read(pipes[0], buffer, sizeof buffer);
        if (got <= 0) break;
        output.append(buffer, static_cast<size_t>(got));
        if (output.size() > 64 * 1024) {
            kill(child, SIGKILL);
            output += "\n(the preview was cut short)";
            break;
        }
    }
    close(pipes[0]);
    waitpid(child, nullptr, 0);
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}
