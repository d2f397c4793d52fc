// A recognition plug-in for the tests. A sample (x, y, z) answers ready with
// the value of x, whole and wider than the contract's byte, and the result it
// then reports is y. Built in variants: TEST_VERSION is what Version answers,
// TEST_INIT_RESULT what Init answers, and TEST_NO_RESET leaves out Reset.
// Every call is written through the function handed to TraceTo, when one is.
#include <cstdio>
#include <string>
#include <type_traits>

#include "motion/fuzzy_plugin.h"

#ifndef TEST_VERSION
#define TEST_VERSION 1
#endif
#ifndef TEST_INIT_RESULT
#define TEST_INIT_RESULT 0
#endif

namespace {

typedef void(FUZZY_CALL* TraceFn)(const char* line);
TraceFn trace = nullptr;
int32_t pending = 0;

void say(const std::string& line) {
    if (trace) trace(("plugin " + line).c_str());
}

std::string narrow(const char16_t* s) {
    std::string out;
    for (; *s; ++s) out += *s < 0x80 ? static_cast<char>(*s) : '?';
    return out;
}

std::string number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

}  // namespace

FUZZY_EXPORT void FUZZY_CALL TraceTo(TraceFn line) { trace = line; }

FUZZY_EXPORT int32_t FUZZY_CALL Version() {
    say("Version");
    return TEST_VERSION;
}

FUZZY_EXPORT int32_t FUZZY_CALL Init(const char16_t* dataDirectory, const char16_t* argument) {
    say("Init dir=" + narrow(dataDirectory) + " arg=" + (argument ? "\"" + narrow(argument) + "\"" : "null"));
    return TEST_INIT_RESULT;
}

FUZZY_EXPORT int32_t FUZZY_CALL UnInit() {
    say("UnInit");
    return 0;
}

// Deliberately returns a whole register: the module must read its low byte only.
FUZZY_EXPORT int32_t FUZZY_CALL InputData(double x, double y, double z) {
    say("InputData " + number(x) + " " + number(y) + " " + number(z));
    pending = static_cast<int32_t>(y);
    return static_cast<int32_t>(x);
}

FUZZY_EXPORT int32_t FUZZY_CALL Result(int32_t a, int32_t b) {
    say("Result " + std::to_string(a) + " " + std::to_string(b));
    return pending;
}

#ifndef TEST_NO_RESET
FUZZY_EXPORT int32_t FUZZY_CALL Reset() {
    say("Reset");
    pending = 0;
    return 0;
}
#endif

static_assert(std::is_same<decltype(&Version), C_FuzzyVersionFn>::value, "Version as the contract has it");
static_assert(std::is_same<decltype(&Init), C_FuzzyInitFn>::value, "Init as the contract has it");
static_assert(std::is_same<decltype(&Result), C_FuzzyResultFn>::value, "Result as the contract has it");
