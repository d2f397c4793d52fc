// inputmap-host --serve: an HTTP and WebSocket server that makes a phone's
// browser the handset. It serves the handset page, pairs one handset at a
// time by a random token, and turns the page's messages into the module's
// calls on one thread; the module's vibrate and setHandsetView go back to
// the page.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "authoring.h"
#include "check.h"
#include "module/mod_host.h"

struct ServeOptions {
    std::string listen;        // [ADDR:]PORT as given; ADDR is 127.0.0.1 unless given
    std::string settingsFile;  // the layout the page draws
    std::string pageFolder;    // the page's own files
    std::string recordFile;    // when set, the calls are saved there as a session
    std::string dataDirectory; // the module's, for the checks of a reload
    // The check of settingsFile made before the module started, when there
    // was one: a second check with the module running would load its
    // plug-ins into the same process a second time.
    std::optional<CheckReport> startCheck;
};

// The host calls that reach the page. Any thread may call them.
class HandsetLink {
public:
    virtual void vibrate() = 0;
    virtual void setHandsetView(int32_t viewIndex) = 0;

protected:
    ~HandsetLink() = default;
};

class HandsetServer : public HandsetLink {
public:
    virtual ~HandsetServer() = default;
    // Makes the page's calls into the module on this thread until SIGINT or
    // SIGTERM; then closes the handset's connection (a disconnect event), ends
    // the server's threads and makes the calls still queued. The caller then
    // stops the module. Meanwhile a change of the settings file on disk, or a
    // save from the page's editor, restarts the module through restart when
    // the new file loads; the page draws it at once.
    virtual void run(const ModCallbackTable& module, ModuleRestart& restart) = 0;
};

// Call before the module starts: SIGINT and SIGTERM are blocked from here on
// (in every thread started later) and waited for by the server. Reads the page
// and the layout, listens, and prints the page's address with the pairing
// token on standard error. Null with error set when it cannot.
std::unique_ptr<HandsetServer> startHandsetServer(const ServeOptions& options, std::string& error);
