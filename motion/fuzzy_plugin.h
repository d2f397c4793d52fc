// The contract of a recognition plug-in: a dynamic library that exports these
// six functions by name, each with the C calling convention (the caller removes
// the arguments). Wide strings are UTF-16 and NUL-terminated. A plug-in may
// include this header to declare its exports; it needs nothing else.
//
// Order of calls: Version, then Init, at load; per sample InputData, and
// Result right after an InputData that answered ready; Reset when a view that
// binds the plug-in is reset; UnInit once before the library is unloaded.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#define FUZZY_CALL __cdecl
#define FUZZY_EXPORT extern "C" __declspec(dllexport)
#else
#define FUZZY_CALL
#define FUZZY_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Must answer 1; any other version is refused.
typedef int32_t(FUZZY_CALL* C_FuzzyVersionFn)();
// The host's data directory and the settings' argument (null when there is
// none); 0 accepts, anything else refuses the library.
typedef int32_t(FUZZY_CALL* C_FuzzyInitFn)(const char16_t* dataDirectory, const char16_t* argument);
// Once, before the library is unloaded; the result is ignored.
typedef int32_t(FUZZY_CALL* C_FuzzyUnInitFn)();
// One accelerometer sample as the host delivered it; non-zero when a result is
// ready. The result is one byte: only the low 8 bits of the return register
// are read.
typedef uint8_t(FUZZY_CALL* C_FuzzyInputDataFn)(double x, double y, double z);
// The result that is ready; both arguments are always 0.
typedef int32_t(FUZZY_CALL* C_FuzzyResultFn)(int32_t, int32_t);
// A view that binds the plug-in was reset; the result is ignored.
typedef int32_t(FUZZY_CALL* C_FuzzyResetFn)();
