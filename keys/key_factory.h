// The key types a KeyList may name, as a table of {type name, factory}. The
// configuration store assembles the table, so that types of other subsystems
// (joystick keys) join it without this folder knowing them.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "keys/key.h"
#include "platform/text.h"

class CXmlNodeWrapper;
class C_LoadContext;

// Builds a key's action from its Content text; null when it cannot.
using C_KeyFactory = std::function<std::unique_ptr<C_Key>(const WString& content)>;
// For a load that checks the file: reports what the Content text (of the
// element content) will not do as its writer may think, reading it as the
// factory does; answers a Click key's WAIT, -1 for the other types.
using C_KeyContentCheck = int32_t (*)(const C_LoadContext& context, const CXmlNodeWrapper& content,
                                      const WString& text);

struct C_KeyTypeEntry {
    WString name;          // the Type text, compared exactly
    int32_t type;          // C_KeyType
    C_KeyFactory create;   // action types; empty for SwitchView and JUXMouse
    C_KeyContentCheck check = nullptr;  // with create
};

using C_KeyTypeTable = std::vector<C_KeyTypeEntry>;

// Button, Click, String, SwitchView and JUXMouse.
C_KeyTypeTable standardKeyTypes();
