/*
 * Loads plug-in modules and ties a view to one of them. Each module element gives a name, a
 * library file and an optional argument, and the library is loaded while the element is read. A
 * view's element then looks its module up by name and builds a table from result numbers to keys,
 * so the modules and keys must be in the context before it is read. The module's own load ends at
 * the first refusal, while a check reads on where it can and reports more, such as a library file
 * that is not there.
 */
#include "motion/fuzzy_loader.h"

#include <string>

#include "motion/fuzzy_module.h"
#include "platform/platform.h"
#include "xml/load_check.h"
#include "xml/xml_wrapper.h"

const C_ElementSchema kFuzzyModuleElement{{u"name", u"module"}, {{u"Argument"}}};
const C_ElementSchema kActionKeyElement{{u"result"}, {}};
const C_ElementSchema kViewFuzzyElement{{}, {{u"Module"}, {u"ActionKey", &kActionKeyElement, true}}};

namespace {

// For a check, a plug-in that did not load because its file is not where the
// module looks for it: in the data directory, with the system's extension.
void reportMissingLibrary(const C_LoadContext& context, const CXmlNodeWrapper& element, const WString& fileName) {
    C_LoadReport* report = context.checkReport();
    if (!report) return;
    const WString& directory = context.dataDirectory();
    const platform::Libraries::File file = platform::libraries().locate(fuzzyModulePath(directory, fileName));
    // A file that is present gets no report here: the load then failed for another reason, which
    // the caller's own refusal covers.
    if (!file.present)
        report->missingFile(element, "plug-in library", file.path, directory,
                            std::string(": Load module failed") + kFileFails);
}

int32_t loadModule(const CXmlNodeWrapper& element, const C_LoadContext& context, C_CfgFuzzyModule& module) {
    static const char* const kMethod = "C_Cfg::loadFuzzy";
    C_ReadOn reads(context);
    if (!readRequiredName(context, element, kMethod, reads, module.name)) return -1;
    const WString fileName = element.attribute(u"module");
    if (fileName.empty()) {
        reportMissingAttribute(context, element, u"module", kFileFails);
        // Ends the element in a check too, since without a file name there is nothing to look for
        // or load.
        return context.fail(element, kMethod, "No 'module'");
    }
    // A check of a nameless module only looks for its file: the record is dropped.
    if (reads.failed()) {
        // Gets here only in a check, as the module's own load has already returned for the missing
        // name. The library is not loaded.
        reportMissingLibrary(context, element, fileName);
        return -1;
    }
    const WString argument = element.child(u"Argument").text();  // empty when absent
    if (loadFuzzyModule(module, context.dataDirectory(), fileName, argument) != 0) {
        reportMissingLibrary(context, element, fileName);
        return context.fail(element, kMethod, "Load module failed");
    }
    return 0;
}

}  // namespace

int32_t loadFuzzy(const CXmlNodeWrapper& root, const C_LoadContext& context, C_NameMap<C_CfgFuzzyModule>& modules) {
    CXmlNodeListWrapper elements = root.children(u"FuzzyModule");
    bool failed = false;
    for (int32_t i = 0; i < elements.count(); ++i) {
        // Made before reading, so keep is handed a record even when the load failed; the result
        // tells it which case it has.
        auto module = std::make_unique<C_CfgFuzzyModule>();
        const int32_t result = loadModule(elements.item(i), context, *module);
        // A later module of a known name can never be reached: it is let go at once.
        if (!context.keep(elements.item(i), result, std::move(module), modules, failed)) return -1;
    }
    return failed ? -1 : 0;
}

int32_t loadViewFuzzy(const CXmlNodeWrapper& viewElement, const C_LoadContext& context,
                      std::unique_ptr<C_CfgViewFuzzy>& binding) {
    static const char* const kMethod = "C_Cfg::loadViewFuzzy";
    CXmlNodeWrapper element = viewElement.child(u"Fuzzy");
    // The element is optional: without it the view loads well and binding is left as it was.
    if (element.isNull()) return 0;
    C_LoadReport* report = context.checkReport();
    C_ReadOn reads(context);
    // A check reads the action keys of a binding it refuses too.
    auto fuzzy = std::make_unique<C_CfgViewFuzzy>();
    CXmlNodeWrapper moduleName = requireChild(context, element, u"Module", kMethod);
    if (moduleName.isNull()) {
        if (!reads.next(false)) return -1;
    } else {
        const WString name = readName(context, moduleName, {}, "FuzzyModule name");
        // Only a pointer is kept, so the module must outlive the view's binding.
        fuzzy->module = context.findFuzzyModule(name);
        if (!fuzzy->module) {
            if (report) report->unresolved(moduleName, "<Module>", name, u"FuzzyModule", "FuzzyModule", kFileFails);
            if (!reads.next(context.fail(moduleName, kMethod, "Not-Found 'Module'") == 0)) return -1;
        }
    }
    CXmlNodeListWrapper actionKeys = element.children(u"ActionKey");
    for (int32_t i = 0; i < actionKeys.count(); ++i) {
        CXmlNodeWrapper actionKey = actionKeys.item(i);
        const WString result = actionKey.attribute(u"result");
        if (result.empty()) {
            reportMissingAttribute(context, actionKey, u"result", kFileFails);
            if (!reads.next(context.fail(actionKey, kMethod, "No 'result' in 'ActionKey'") == 0)) return -1;
        } else if (report) {
            // Only a check looks at whether the text is a number; the module's own load goes
            // straight to the conversion below.
            report->number(actionKey, result, "result", true);
        }
        const WString keyName = readName(context, actionKey, {}, "key name");
        // An empty name is not looked up, and it gets a refusal text of its own below.
        C_CfgKey* key = keyName.empty() ? nullptr : context.findKey(keyName);
        if (!key) {
            if (report) report->unresolved(actionKey, "<ActionKey>", keyName, u"Key", "key", kFileFails);
            const char* refusal = keyName.empty() ? "Invalid 'ActionKey'" : "Not-Found 'ActionKey'";
            if (!reads.next(context.fail(actionKey, kMethod, refusal) == 0)) return -1;
            // Keeps a null key out of the table when a check reads on.
            continue;
        }
        // An empty result gets this far only in a check that has already refused it, and it must
        // not enter the table as a number.
        if (!result.empty()) fuzzy->actionKeys.emplace(text::wtoi(result), key);  // the first key of a result stays
    }
    if (reads.failed()) return -1;
    // Handed over only when everything was accepted, so after a -1 the caller's binding is
    // unchanged.
    binding = std::move(fuzzy);
    return 0;
}
