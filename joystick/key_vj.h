// Joystick keys: two short scripts read from the key's content, one run on
// press and one on release, that press and release buttons, deflect and
// centre axes, set the view switch and wait, on the configuration's joystick.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "keys/key.h"
#include "platform/text.h"

class JoyStick;

// One script step. code 1 to 16: a button, value VJ_BUTTON_PRESS or
// VJ_BUTTON_RELEASE; VJ_AXIS_X to VJ_AXIS_ZR: an axis, value a SetAxis mode;
// VJ_VIEW_CENTRE and VJ_VIEW_FIRST to +7: the view switch, value 0; VJ_WAIT:
// write the report, then sleep value ms.
struct VJStep {
    int32_t code = 0;
    int32_t value = 0;
    bool operator==(const VJStep& o) const { return code == o.code && value == o.value; }
    bool operator!=(const VJStep& o) const { return !(*this == o); }
};

using VJScript = std::vector<VJStep>;

// The Type text of a joystick key in a KeyList.
inline constexpr char16_t kJoystickKeyTypeName[] = u"VJ";

constexpr int32_t VJ_WAIT = 3819;
constexpr int32_t VJ_VIEW_CENTRE = 32910;
// 32911 to 32918: up, down, left, right, up-left, up-right, down-left, down-right.
constexpr int32_t VJ_VIEW_FIRST = 32911;

// Appends the steps of the {TOKEN} texts of a script; text between tokens
// and tokens that match nothing are passed over.
void parseVJScript(const WString& script, VJScript& steps);

class CXmlNodeWrapper;
class C_LoadContext;

// For a load that checks the file: what the key's DOWN:script,UP:script
// content (of the element content) will not do as its writer may think,
// read as the key reads it; answers -1 (the key has no click wait).
int32_t checkVJContent(const C_LoadContext& context, const CXmlNodeWrapper& content, const WString& text);

class C_KeyVJ final : public C_Key {
public:
    // Reads the DOWN:script,UP:script content; joystick is not owned.
    C_KeyVJ(JoyStick* joystick, const WString& content);

    // The DOWN script with amount 127.
    void press() override;
    // The UP script with amount 0, so that every axis step centres.
    void release() override;
    int32_t type() const override { return KEY_TYPE_VJ; }
    bool isEmpty() const override { return !joystick || (pressScript.empty() && releaseScript.empty()); }
    // The other is a joystick key with equal scripts; the joystick is not compared.
    bool isSame(const C_Key& other) const override;
    std::unique_ptr<C_Key> clone() const override;
    bool isDown() const override { return down; }
    // From a press that ran the DOWN script to the next release.
    bool isHeld() const override { return held_; }

    JoyStick* joystick = nullptr;
    bool down = false;  // nothing sets it
    VJScript pressScript;
    VJScript releaseScript;

private:
    C_KeyVJ() = default;
    // Runs a script's steps, writing the report at each wait and at the end.
    void run(const VJScript& script, uint8_t amount);

    bool held_ = false;
};
