// The KeyList section: one C_CfgKey per Key element.
#include "config/cfg.h"
#include "config/xml_wrapper.h"
#include "keys/cfg_key.h"
#include "keys/mouse_stepper.h"
#include "keys/trigger_worker.h"

namespace {

const char* const kLoadKey = "C_Cfg::loadKey";

int32_t fail(const char* message) {
    C_Cfg::reportError(kLoadKey, message);
    return -1;
}

// Kinds as the Type element names them, compared exactly.
bool kindFromType(const WString& type, int32_t& kind) {
    static const struct {
        const char16_t* name;
        int32_t kind;
    } kKinds[] = {
        {u"Button", KEY_KIND_BUTTON},          {u"Click", KEY_KIND_CLICK},
        {u"String", KEY_KIND_STRING},          {u"VJ", KEY_KIND_VJ},
        {u"SwitchView", KEY_KIND_SWITCH_VIEW}, {u"JUXMouse", KEY_KIND_JUX_MOUSE},
    };
    for (const auto& k : kKinds) {
        if (type == k.name) {
            kind = k.kind;
            return true;
        }
    }
    return false;
}

std::unique_ptr<C_Key> buildAction(int32_t kind, const WString& content) {
    switch (kind) {
        case KEY_KIND_BUTTON: return C_KeyButton::fromContent(content);
        case KEY_KIND_CLICK: return C_KeyClick::fromContent(content);
        case KEY_KIND_STRING: return C_KeyString::fromContent(content);
        default: return nullptr;
    }
}

bool directionFromText(const WString& dir, int32_t& direction) {
    static const char16_t* const kDirections[] = {u"Down", u"Up", u"Right", u"Left"};
    for (int32_t i = 0; i < 4; ++i) {
        if (dir == kDirections[i]) {
            direction = i;
            return true;
        }
    }
    return false;
}

}  // namespace

int32_t C_Cfg::loadKeyList(const CXmlNodeWrapper& root) {
    CXmlNodeWrapper list = root.child(u"KeyList");
    if (list.isNull()) return 0;
    CXmlNodeListWrapper keys = list.children(u"Key");
    for (int32_t i = 0; i < keys.count(); ++i)
        if (loadKey(keys.item(i)) != 0) return -1;
    return 0;
}

int32_t C_Cfg::loadKey(const CXmlNodeWrapper& element) {
    auto key = std::make_unique<C_CfgKey>();
    key->name = element.attribute(u"name");
    if (key->name.empty()) return fail("No 'name'");
    CXmlNodeWrapper type = element.child(u"Type");
    if (type.isNull()) return fail("No 'type'");
    if (!kindFromType(type.text(), key->kind)) return fail("Un-Support 'type'");

    switch (key->kind) {
        case KEY_KIND_VJ:
            // Joystick keys need the virtual joystick, which this build lacks.
            return fail("Un-Support 'VJ'");
        case KEY_KIND_BUTTON:
        case KEY_KIND_CLICK:
        case KEY_KIND_STRING: {
            CXmlNodeWrapper content = element.child(u"Content");
            if (content.isNull()) return fail("No 'Content'");
            key->action = buildAction(key->kind, content.text());
            if (!key->action || key->action->isEmpty()) return fail("Create Key failed.");
            CXmlNodeWrapper trigger = element.child(u"KeyTrigger");
            if (!trigger.isNull()) {
                key->triggerSetting = findTriggerSetting(trigger.attribute(u"setting"));
                if (!key->triggerSetting) return fail("Not-Found 'KeyTriggerSetting'");
                key->triggerObject = findTriggerObject(trigger.text());
                if (!key->triggerObject) return fail("Not-Found 'KeyTrigger'");
            }
            break;
        }
        case KEY_KIND_SWITCH_VIEW: {
            CXmlNodeWrapper view = element.child(u"View");
            if (view.isNull()) return fail("No 'View'");
            key->switchView = std::make_unique<C_CfgSwitchView>();
            key->switchView->viewName = view.text();
            CXmlNodeWrapper index = element.child(u"ViewIndex");
            if (!index.isNull()) key->switchView->viewIndex = text::wtoi(index.text());
            break;
        }
        case KEY_KIND_JUX_MOUSE: {
            // The stepper and its thread exist from the first such key on.
            key->mouseStepper = &ensureMouseStepper();
            CXmlNodeWrapper dir = element.child(u"Dir");
            if (dir.isNull()) return fail("No 'Dir'");
            if (!directionFromText(dir.text(), key->direction)) return fail("Unknown 'Dir'");
            break;
        }
        default: break;
    }

    CXmlNodeWrapper vibration = element.child(u"Vibration");
    if (!vibration.isNull()) key->vibration = text::wtoi(vibration.text());
    CXmlNodeWrapper voice = element.child(u"PlayVoice");
    if (!voice.isNull()) key->voicePath = dataDirectory_ + u"/" + voice.text();

    // The first key of a name stays; a later one is dropped without a word.
    WString name = key->name;
    keys_.emplace(std::move(name), std::move(key));
    return 0;
}
