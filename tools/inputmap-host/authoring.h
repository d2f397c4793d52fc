// Layouts made on the phone: the settings file reloaded when it changes on
// disk, the handset page editor's saves written into it, and macro texts
// previewed as --macro plays them. All of it runs on the thread that makes
// the module's calls, so that a reload never meets a call halfway.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "check.h"

// What a reload asks of the host: the module stopped (everything held let
// go) and started again on a settings file.
class ModuleRestart {
public:
    virtual void stopModule() = 0;
    // True when the module runs on the file.
    virtual bool startModule(const std::string& settingsFile) = 0;

protected:
    ~ModuleRestart() = default;
};

class SettingsAuthoring {
public:
    SettingsAuthoring(std::string settingsFile, std::string dataDirectory);

    // Notes the running settings and their problems: a reload that brings no
    // others is applied, one that does falls back to them. atStart: the
    // check of the file made before the module started; null: none was.
    void started(const CheckReport* atStart);

    struct Reload {
        bool applied = false;
        std::vector<std::string> problems;  // FILE:LINE: <Element>: message, causes first
    };
    // The file changed: stops the module and checks the file (the module's
    // plug-ins are never loaded twice), then starts the module on it when it
    // loads with no problem the running settings do not already have, on
    // the running settings otherwise.
    Reload reload(ModuleRestart& module);

    // An editor's save, {"type": "save", "edits": [...]}: the edits written
    // into the file (the old one kept as FILE.bak, the new one put in place
    // in one rename). False with error set when nothing was written.
    bool save(const std::string& message, std::string& error);

    // The lines --macro prints for a text, its warnings after them.
    std::vector<std::string> preview(const std::string& text) const;

private:
    struct Checked {
        bool loads = false;
        std::vector<std::string> lines;  // as --check prints them
        std::set<std::string> problems;  // those of its own elements, without their line numbers
    };
    Checked check(const std::string& file) const;
    Checked checked(const CheckReport& report) const;

    std::string settingsFile_;
    std::string dataDirectory_;
    std::string runningText_;        // the running settings, for a fall-back
    std::set<std::string> running_;  // their problems
};
