// The KeyTriggerObject and KeyTriggerSetting sections.
#pragma once

#include <cstdint>

#include "xml/load_context.h"

class CXmlNodeWrapper;

// What a KeyTriggerObject and a KeyTriggerSetting element may hold.
extern const C_ElementSchema kKeyTriggerObjectElement;
extern const C_ElementSchema kKeyTriggerSettingElement;

// Each KeyTriggerObject starts a worker; this section cannot fail.
int32_t loadKeyTriggerObject(const CXmlNodeWrapper& root, const C_LoadContext& context,
                             C_NameMap<C_CfgKeyTriggerObject>& objects);
// 0, or -1 at the first setting without a known Mode (reported through
// context; a load that checks goes on with the next setting).
int32_t loadKeyTriggerSetting(const CXmlNodeWrapper& root, const C_LoadContext& context,
                              C_NameMap<C_CfgKeyTriggerSetting>& settings);
