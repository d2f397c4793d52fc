/*
 * Sends a loader's refusal to the report when the load checks the file and to a printed ERR line
 * otherwise, so that fail never does both.
 */
#include "xml/load_context.h"

#include <string>

#include "platform/platform.h"

// A null method or message prints as empty: null and "x" give "ERR::x".
void C_LoadContext::reportError(const char* method, const char* message) {
    platform::print(std::string("ERR:") + (method ? method : "") + ":" + (message ? message : "") + "\n");
}

int32_t C_LoadContext::fail(const CXmlNodeWrapper& element, const char* method, const char* message) const {
    if (C_LoadReport* report = checkReport())
        report->refused(element, method, message ? message : "");
    else
        reportError(method, message);
    return -1;
}

int32_t C_LoadContext::failUnsaid(const CXmlNodeWrapper& element, const char* message) const {
    if (C_LoadReport* report = checkReport()) report->refused(element, nullptr, message ? message : "");
    return -1;
}

void C_LoadContext::passUp(const char* method, const char* message) const {
    if (!checkReport()) reportError(method, message);
}
