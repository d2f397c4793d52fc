// Builds without the web server's libraries (the Windows cross build) have
// no handset page.
#include "serve.h"

std::unique_ptr<HandsetServer> startHandsetServer(const ServeOptions&, std::string& error) {
    error = "--serve is not in this build: the handset page's server is built only for Linux";
    return nullptr;
}
