// The FuzzyModule section and a view's Fuzzy element.
#pragma once

#include <cstdint>
#include <memory>

#include "xml/load_context.h"

class CXmlNodeWrapper;
struct C_CfgViewFuzzy;

// What a FuzzyModule element and a view's Fuzzy element may hold.
extern const C_ElementSchema kFuzzyModuleElement;
extern const C_ElementSchema kViewFuzzyElement;

// Loads every FuzzyModule of the root into modules; 0, or -1 at the first
// one that fails (its library unloaded again).
int32_t loadFuzzy(const CXmlNodeWrapper& root, const C_LoadContext& context, C_NameMap<C_CfgFuzzyModule>& modules);
// A View's Fuzzy element: binding stays null without one; 0 or -1.
int32_t loadViewFuzzy(const CXmlNodeWrapper& viewElement, const C_LoadContext& context,
                      std::unique_ptr<C_CfgViewFuzzy>& binding);
