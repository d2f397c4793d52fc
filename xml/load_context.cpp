#include "xml/load_context.h"

#include <string>

#include "platform/platform.h"

void C_LoadContext::reportError(const char* method, const char* message) {
    platform::print(std::string("ERR:") + (method ? method : "") + ":" + (message ? message : "") + "\n");
}
