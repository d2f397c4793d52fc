// The KeyTriggerObject and KeyTriggerSetting sections.
#pragma once

#include <cstdint>

#include "xml/load_context.h"

class CXmlNodeWrapper;

// Each KeyTriggerObject starts a worker; this section cannot fail.
int32_t loadKeyTriggerObject(const CXmlNodeWrapper& root, C_NameMap<C_CfgKeyTriggerObject>& objects);
// 0, or -1 at the first setting without a known Mode.
int32_t loadKeyTriggerSetting(const CXmlNodeWrapper& root, C_NameMap<C_CfgKeyTriggerSetting>& settings);
