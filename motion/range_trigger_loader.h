// The KeyRangeTrigger section.
#pragma once

#include <cstdint>

#include "xml/load_context.h"

class CXmlNodeWrapper;
class C_CfgKey;

// What a KeyRangeTrigger element may hold.
extern const C_ElementSchema kKeyRangeTriggerElement;

// Reads the root's KeyRangeTrigger elements into triggers, starting a worker
// for each; 0, or -1 at the first that fails (reported).
int32_t loadKeyRangeTrigger(const CXmlNodeWrapper& root, const C_LoadContext& context,
                            C_NameMap<C_CfgKeyRangeTrigger>& triggers);
// One Range of a Normal trigger: its own key, "low:high:onTime:offTime".
int32_t loadKeyRangeTriggerNormal(const C_LoadContext& context, const CXmlNodeWrapper& range,
                                  C_CfgKeyRangeTrigger& trigger);
// One Range of a Symmetric trigger: key1 over [a, b], key2 over [-a, -b]. A
// check passes null for a key it refused: the text is read, nothing added.
int32_t loadKeyRangeTriggerSymmetric(const C_LoadContext& context, const C_CfgKey* key1, const C_CfgKey* key2,
                                     const CXmlNodeWrapper& range, C_CfgKeyRangeTrigger& trigger);
