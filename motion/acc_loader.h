// The AccSetting section, with the Action element of each setting.
#pragma once

#include <cstdint>

#include "xml/load_context.h"

class CXmlNodeWrapper;

// Reads the root's AccSetting elements into settings; 0, or -1 at the first
// that fails (reported).
// What an AccSetting element may hold.
extern const C_ElementSchema kAccSettingElement;

int32_t loadAccSetting(const CXmlNodeWrapper& root, const C_LoadContext& context, C_NameMap<C_CfgAccSetting>& settings);
// The two kinds of Action; each completes setting by attaching its action.
int32_t loadAccActionAxisRangeTrigger(const CXmlNodeWrapper& action, const C_LoadContext& context,
                                      C_CfgAccSetting& setting);
int32_t loadAccActionSimpleShake(const CXmlNodeWrapper& action, const C_LoadContext& context, C_CfgAccSetting& setting);
