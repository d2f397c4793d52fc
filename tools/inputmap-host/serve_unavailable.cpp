// Builds without the civetweb library (the Windows cross build) have no
// handset page.
#include "serve.h"

std::unique_ptr<HandsetServer> startHandsetServer(const ServeOptions&, std::string& error) {
    error = "--serve is not in this build: the handset page needs the civetweb library, which only the Linux "
            "build has";
    return nullptr;
}
