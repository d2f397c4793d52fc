#include "keys/key_loader.h"

#include <string>

#include "config/xml/xml_wrapper.h"
#include "keys/cfg_key.h"
#include "keys/key_keywords.h"
#include "keys/mouse_stepper.h"
#include "keys/trigger_worker.h"

namespace {

const char* const kLoadKey = "C_Cfg::loadKey";

int32_t fail(const char* message) {
    C_LoadContext::reportError(kLoadKey, message);
    return -1;
}

const C_KeyTypeEntry* findType(const C_KeyTypeTable& types, const WString& name) {
    for (const C_KeyTypeEntry& entry : types)
        if (entry.name == name) return &entry;
    return nullptr;
}

bool directionFromText(const WString& dir, int32_t& direction) {
    const C_Keyword* keyword = kMouseDirections.find(dir);
    if (keyword) direction = keyword->value;
    return keyword != nullptr;
}

int32_t loadAction(const CXmlNodeWrapper& element, const C_KeyTypeEntry& type, const C_LoadContext& context,
                   C_CfgKey& key) {
    // A type the build knows by name but cannot play.
    if (!type.create) return fail(("Un-Support '" + text::toUtf8(type.name) + "'").c_str());
    CXmlNodeWrapper content = element.child(u"Content");
    if (content.isNull()) return fail("No 'Content'");
    key.action = type.create(content.text());
    if (!key.action || key.action->isEmpty()) return fail("Create Key failed.");
    CXmlNodeWrapper trigger = element.child(u"KeyTrigger");
    if (!trigger.isNull()) {
        key.triggerSetting = context.findTriggerSetting(trigger.attribute(u"setting"));
        if (!key.triggerSetting) return fail("Not-Found 'KeyTriggerSetting'");
        key.triggerObject = context.findTriggerObject(trigger.text());
        if (!key.triggerObject) return fail("Not-Found 'KeyTrigger'");
    }
    return 0;
}

}  // namespace

C_KeyTypeTable standardKeyTypes() {
    return {
        {u"Button", KEY_TYPE_BUTTON, [](const WString& c) { return std::unique_ptr<C_Key>(C_KeyButton::fromContent(c)); }},
        {u"Click", KEY_TYPE_CLICK, [](const WString& c) { return std::unique_ptr<C_Key>(C_KeyClick::fromContent(c)); }},
        {u"String", KEY_TYPE_STRING, [](const WString& c) { return std::unique_ptr<C_Key>(C_KeyString::fromContent(c)); }},
        {u"SwitchView", KEY_TYPE_SWITCH_VIEW, nullptr},
        {u"JUXMouse", KEY_TYPE_JUX_MOUSE, nullptr},
    };
}

int32_t loadKeyList(const CXmlNodeWrapper& root, const C_KeyListLoad& load, C_NameIndex<C_CfgKey>& keys) {
    CXmlNodeWrapper list = root.child(u"KeyList");
    if (list.isNull()) return 0;
    CXmlNodeListWrapper elements = list.children(u"Key");
    keys.reserve(keys.size() + static_cast<size_t>(elements.count()));
    for (int32_t i = 0; i < elements.count(); ++i) {
        std::unique_ptr<C_CfgKey> key;
        if (loadKey(elements.item(i), load, key) != 0) return -1;
        addByName(keys, std::move(key));  // the first key of a name stays; a later one is dropped silently
    }
    return 0;
}

int32_t loadKey(const CXmlNodeWrapper& element, const C_KeyListLoad& load, std::unique_ptr<C_CfgKey>& out) {
    auto key = std::make_unique<C_CfgKey>();
    key->name = element.attribute(u"name");
    if (key->name.empty()) return fail("No 'name'");
    CXmlNodeWrapper typeElement = element.child(u"Type");
    if (typeElement.isNull()) return fail("No 'type'");
    const C_KeyTypeEntry* type = findType(load.types, typeElement.text());
    if (!type) return fail("Un-Support 'type'");
    key->kind = type->type;

    if (isActionType(type->type)) {
        if (loadAction(element, *type, load.context, *key) != 0) return -1;
    } else if (type->type == KEY_TYPE_SWITCH_VIEW) {
        CXmlNodeWrapper view = element.child(u"View");
        if (view.isNull()) return fail("No 'View'");
        key->switchView = std::make_unique<C_CfgSwitchView>();
        key->switchView->viewName = view.text();
        CXmlNodeWrapper index = element.child(u"ViewIndex");
        if (!index.isNull()) key->switchView->viewIndex = text::wtoi(index.text());
    } else if (type->type == KEY_TYPE_JUX_MOUSE) {
        // The stepper and its thread exist from the first such key on.
        key->mouseStepper = &load.mouseStepper();
        CXmlNodeWrapper dir = element.child(u"Dir");
        if (dir.isNull()) return fail("No 'Dir'");
        if (!directionFromText(dir.text(), key->direction)) return fail("Unknown 'Dir'");
    }

    CXmlNodeWrapper vibration = element.child(u"Vibration");
    if (!vibration.isNull()) key->vibration = text::wtoi(vibration.text());
    CXmlNodeWrapper voice = element.child(u"PlayVoice");
    if (!voice.isNull()) key->voicePath = load.context.dataDirectory() + u"/" + voice.text();
    out = std::move(key);
    return 0;
}
