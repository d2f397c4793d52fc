// The KeyList section: one C_CfgKey per Key element.
#pragma once

#include <cstdint>
#include <functional>

#include "xml/load_context.h"
#include "keys/key_factory.h"

class CXmlNodeWrapper;
class C_CfgKey;
class C_MouseStepper;

// What the key loader needs of the store beyond its lookups.
struct C_KeyListLoad {
    const C_LoadContext& context;
    const C_KeyTypeTable& types;
    // The one stepper of all mouse-step keys, created with the first of them.
    std::function<C_MouseStepper&()> mouseStepper;
};

// What a KeyList element may hold.
extern const C_ElementSchema kKeyListElement;

// Reads the root's KeyList into keys; 0, or -1 at the first key that fails.
int32_t loadKeyList(const CXmlNodeWrapper& root, const C_KeyListLoad& load, C_NameIndex<C_CfgKey>& keys);
// One Key element; on success key holds the record.
int32_t loadKey(const CXmlNodeWrapper& element, const C_KeyListLoad& load, std::unique_ptr<C_CfgKey>& key);
