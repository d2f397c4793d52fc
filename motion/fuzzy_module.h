// Recognition plug-ins: libraries named by the settings that consume the raw
// accelerometer samples and now and then report a result number, which the
// view that binds the plug-in maps to a key.
#pragma once

#include <cstdint>
#include <map>

#include "motion/fuzzy_plugin.h"
#include "platform/platform.h"
#include "platform/text.h"

class C_CfgKey;
class C_KeyPresser;

// One loaded plug-in, owned by the store. A record that holds a library has
// all six entry points and has been initialised; destroying it calls UnInit
// and unloads the library.
struct C_CfgFuzzyModule {
    WString name;
    platform::Libraries::Handle library = nullptr;  // none when loading failed
    C_FuzzyVersionFn Version = nullptr;
    C_FuzzyInitFn Init = nullptr;
    C_FuzzyUnInitFn UnInit = nullptr;
    C_FuzzyInputDataFn InputData = nullptr;
    C_FuzzyResultFn Result = nullptr;
    C_FuzzyResetFn Reset = nullptr;

    C_CfgFuzzyModule() = default;
    ~C_CfgFuzzyModule();
    C_CfgFuzzyModule(const C_CfgFuzzyModule&) = delete;
    C_CfgFuzzyModule& operator=(const C_CfgFuzzyModule&) = delete;
};

// Result number to key; the keys belong to the configuration.
using C_FuzzyActionKeys = std::map<int32_t, C_CfgKey*>;

// A view's binding to one plug-in, owned by the view.
struct C_CfgViewFuzzy {
    C_CfgFuzzyModule* module = nullptr;  // not owned; several views may bind one
    C_FuzzyActionKeys actionKeys;
};

// Where a plug-in's file is: the data directory, "/", the file name. With no
// data directory the current folder, as for the settings file.
WString fuzzyModulePath(const WString& dataDirectory, const WString& fileName);

// Loads the library, checks its version, binds the other five entry points
// and initialises it with the data directory and the argument (null when
// empty). 0 when the record is ready; -1 with the library unloaded again and
// every entry point cleared.
int32_t loadFuzzyModule(C_CfgFuzzyModule& module, const WString& dataDirectory, const WString& fileName,
                        const WString& argument);

// The plug-in step after the view's accelerometer settings: the raw sample to
// InputData, and a ready result printed and, when it has a key, pressed
// through presser. Nothing releases that key later.
void fuzzyStep(const C_CfgViewFuzzy& binding, C_KeyPresser& presser, double x, double y, double z);
// On the reset of the view: the plug-in's Reset.
void fuzzyReset(const C_CfgViewFuzzy& binding);
