#include "motion/fuzzy_loader.h"

#include "xml/xml_wrapper.h"
#include "motion/fuzzy_module.h"

int32_t loadFuzzy(const CXmlNodeWrapper& root, const C_LoadContext& context, C_NameMap<C_CfgFuzzyModule>& modules) {
    static const char* const kMethod = "C_Cfg::loadFuzzy";
    CXmlNodeListWrapper elements = root.children(u"FuzzyModule");
    for (int32_t i = 0; i < elements.count(); ++i) {
        CXmlNodeWrapper element = elements.item(i);
        auto module = std::make_unique<C_CfgFuzzyModule>();
        module->name = element.attribute(u"name");
        if (module->name.empty()) return C_LoadContext::fail(kMethod, "No 'name'");
        const WString fileName = element.attribute(u"module");
        if (fileName.empty()) return C_LoadContext::fail(kMethod, "No 'module'");
        const WString argument = element.child(u"Argument").text();  // empty when absent
        if (loadFuzzyModule(*module, context.dataDirectory(), fileName, argument) != 0)
            return C_LoadContext::fail(kMethod, "Load module failed");
        // A later module of a known name can never be reached: it is let go at once.
        addByName(modules, std::move(module));
    }
    return 0;
}

int32_t loadViewFuzzy(const CXmlNodeWrapper& viewElement, const C_LoadContext& context,
                      std::unique_ptr<C_CfgViewFuzzy>& binding) {
    static const char* const kMethod = "C_Cfg::loadViewFuzzy";
    CXmlNodeWrapper element = viewElement.child(u"Fuzzy");
    if (element.isNull()) return 0;
    CXmlNodeWrapper moduleName = element.child(u"Module");
    if (moduleName.isNull()) return C_LoadContext::fail(kMethod, "No 'Module'");
    C_CfgFuzzyModule* module = context.findFuzzyModule(moduleName.text());
    if (!module) return C_LoadContext::fail(kMethod, "Not-Found 'Module'");
    binding = std::make_unique<C_CfgViewFuzzy>();
    binding->module = module;
    CXmlNodeListWrapper actionKeys = element.children(u"ActionKey");
    for (int32_t i = 0; i < actionKeys.count(); ++i) {
        CXmlNodeWrapper actionKey = actionKeys.item(i);
        const WString result = actionKey.attribute(u"result");
        if (result.empty()) return C_LoadContext::fail(kMethod, "No 'result' in 'ActionKey'");
        const WString keyName = actionKey.text();
        if (keyName.empty()) return C_LoadContext::fail(kMethod, "Invalid 'ActionKey'");
        C_CfgKey* key = context.findKey(keyName);
        if (!key) return C_LoadContext::fail(kMethod, "Not-Found 'ActionKey'");
        binding->actionKeys.emplace(text::wtoi(result), key);  // the first key of a result stays
    }
    return 0;
}
