/*
 * Loads recognition plug-ins, feeds them samples and turns their results into key presses. Loading
 * either fills the whole record or empties it through discard, so a non-null library is all that
 * fuzzyStep and fuzzyReset test before they call through its pointers. A sample goes to InputData,
 * then to Result when that answers ready, and the number is looked up in the calling view's own
 * map, so views sharing a plug-in can press different keys.
 */
#include "motion/fuzzy_module.h"

#include <string>

#include "keys/key_presser.h"
#include "platform/trace_context.h"

namespace {

template <class Fn>
bool bind(platform::Libraries::Handle library, const char* name, Fn& entry) {
    // Written even when the symbol is missing, so a failed bind leaves the entry null.
    entry = reinterpret_cast<Fn>(platform::libraries().symbol(library, name));
    return entry != nullptr;
}

// UnInit is not called, because no Init has succeeded when loadFuzzyModule gets here. Clearing
// library keeps the destructor from unloading it a second time.
int32_t discard(C_CfgFuzzyModule& module) {
    platform::libraries().unload(module.library);
    module.library = nullptr;
    module.Version = nullptr;
    module.Init = nullptr;
    module.UnInit = nullptr;
    module.InputData = nullptr;
    module.Result = nullptr;
    module.Reset = nullptr;
    return -1;
}

}  // namespace

C_CfgFuzzyModule::~C_CfgFuzzyModule() {
    if (!library) return;
    if (UnInit) UnInit();
    platform::libraries().unload(library);
}

WString fuzzyModulePath(const WString& dataDirectory, const WString& fileName) {
    // An empty directory must not turn the name into a path from the root.
    return (dataDirectory.empty() ? WString(u".") : dataDirectory) + u"/" + fileName;
}

int32_t loadFuzzyModule(C_CfgFuzzyModule& module, const WString& dataDirectory, const WString& fileName,
                        const WString& argument) {
    module.library = platform::libraries().load(fuzzyModulePath(dataDirectory, fileName));
    if (!module.library) return -1;
    // The version is judged before the other names are looked up, so a library of another version
    // is refused without being initialised.
    if (!bind(module.library, "Version", module.Version) || module.Version() != 1) return discard(module);
    if (!bind(module.library, "Init", module.Init) || !bind(module.library, "UnInit", module.UnInit) ||
        !bind(module.library, "InputData", module.InputData) || !bind(module.library, "Result", module.Result) ||
        !bind(module.library, "Reset", module.Reset))
        return discard(module);
    if (module.Init(dataDirectory.c_str(), argument.empty() ? nullptr : argument.c_str()) != 0) return discard(module);
    return 0;
}

void fuzzyStep(const C_CfgViewFuzzy& binding, C_KeyPresser& presser, double x, double y, double z) {
    const C_CfgFuzzyModule* module = binding.module;
    if (!module || !module->library) return;
    if (module->InputData(x, y, z) == 0) return;
    const int32_t result = module->Result(0, 0);
    platform::print("result=" + std::to_string(result) + "\n");
    auto entry = binding.actionKeys.find(result);
    if (entry == binding.actionKeys.end() || !entry->second) {
        platform::traceNote([&] { return "result " + std::to_string(result) + " has no ActionKey: nothing is pressed"; });
        return;
    }
    platform::TraceScope scope([&] { return "plug-in result " + std::to_string(result); });
    presser.pressKey(entry->second);  // vibration, sound, then the key's action
}

void fuzzyReset(const C_CfgViewFuzzy& binding) {
    if (binding.module && binding.module->library) binding.module->Reset();
}
