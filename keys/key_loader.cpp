#include "keys/key_loader.h"

#include <string>

#include "xml/xml_wrapper.h"
#include "keys/cfg_key.h"
#include "keys/key_keywords.h"
#include "keys/mouse_stepper.h"
#include "keys/trigger_worker.h"

namespace {

const char* const kLoadKey = "C_Cfg::loadKey";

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

}  // namespace

const C_ElementSchema kKeyTriggerElement{{u"setting"}, {}};

// The children of a Key element that the loader reads, found in one walk, in this order.
enum KeyChild { TYPE, CONTENT, KEY_TRIGGER, VIEW, VIEW_INDEX, DIR, VIBRATION, PLAY_VOICE, LABEL, KEY_CHILDREN };
const C_ElementSchema kKeyElement{{u"name"},
                                  {{u"Type"},
                                   {u"Content"},
                                   {u"KeyTrigger", &kKeyTriggerElement},
                                   {u"View"},
                                   {u"ViewIndex"},
                                   {u"Dir"},
                                   {u"Vibration"},
                                   {u"PlayVoice"},
                                   // The handset page's text for the key; the module shows no label.
                                   {u"Label"}}};
const C_ElementSchema kKeyListElement{{}, {{u"Key", &kKeyElement, true}}};

// Texts read from one key after the other, kept so that their storage serves again.
struct C_KeyLoadScratch {
    WString text;
    WString attribute;
};

namespace {

int32_t loadAction(const CXmlNodeWrapper& element, const CXmlNodeWrapper (&children)[KEY_CHILDREN],
                   const C_KeyTypeEntry& type, const C_LoadContext& context, C_KeyLoadScratch& scratch, C_CfgKey& key) {
    // A type the build knows by name but cannot play.
    if (!type.create) return context.fail(children[TYPE], kLoadKey, "Un-Support '" + text::toUtf8(type.name) + "'");
    const CXmlNodeWrapper& content = children[CONTENT];
    if (content.isNull()) return context.fail(element, kLoadKey, "No 'Content'");
    content.textInto(scratch.text);
    key.action = type.create(scratch.text);
    if (!key.action || key.action->isEmpty()) return context.fail(content, kLoadKey, "Create Key failed.");
    const CXmlNodeWrapper& trigger = children[KEY_TRIGGER];
    if (!trigger.isNull()) {
        trigger.attributeInto(u"setting", scratch.attribute);
        key.triggerSetting = context.findTriggerSetting(scratch.attribute);
        if (!key.triggerSetting) return context.fail(trigger, kLoadKey, "Not-Found 'KeyTriggerSetting'");
        trigger.textInto(scratch.text);
        key.triggerObject = context.findTriggerObject(scratch.text);
        if (!key.triggerObject) return context.fail(trigger, kLoadKey, "Not-Found 'KeyTrigger'");
    }
    return 0;
}

int32_t loadKeyWith(const CXmlNodeWrapper& element, const C_KeyListLoad& load, C_KeyLoadScratch& scratch,
                    C_CfgKey& key) {
    const C_LoadContext& context = load.context;
    key.name = element.attribute(u"name");
    if (key.name.empty()) return context.fail(element, kLoadKey, "No 'name'");
    CXmlNodeWrapper children[KEY_CHILDREN];
    firstChildren(element, kKeyElement, children);
    const CXmlNodeWrapper& typeElement = children[TYPE];
    if (typeElement.isNull()) return context.fail(element, kLoadKey, "No 'type'");
    typeElement.textInto(scratch.text);
    const C_KeyTypeEntry* type = findType(load.types, scratch.text);
    if (!type) return context.fail(typeElement, kLoadKey, "Un-Support 'type'");
    key.kind = type->type;

    if (isActionType(type->type)) {
        if (loadAction(element, children, *type, context, scratch, key) != 0) return -1;
    } else if (type->type == KEY_TYPE_SWITCH_VIEW) {
        const CXmlNodeWrapper& view = children[VIEW];
        if (view.isNull()) return context.fail(element, kLoadKey, "No 'View'");
        key.switchView = std::make_unique<C_CfgSwitchView>();
        key.switchView->viewName = view.text();
        const CXmlNodeWrapper& index = children[VIEW_INDEX];
        if (!index.isNull()) {
            index.textInto(scratch.text);
            key.switchView->viewIndex = text::wtoi(scratch.text);
        }
    } else if (type->type == KEY_TYPE_JUX_MOUSE) {
        // The stepper and its thread exist from the first such key on.
        key.mouseStepper = &load.mouseStepper();
        const CXmlNodeWrapper& dir = children[DIR];
        if (dir.isNull()) return context.fail(element, kLoadKey, "No 'Dir'");
        dir.textInto(scratch.text);
        if (!directionFromText(scratch.text, key.direction)) return context.fail(dir, kLoadKey, "Unknown 'Dir'");
    }

    const CXmlNodeWrapper& vibration = children[VIBRATION];
    if (!vibration.isNull()) {
        vibration.textInto(scratch.text);
        key.vibration = text::wtoi(scratch.text);
    }
    const CXmlNodeWrapper& voice = children[PLAY_VOICE];
    if (!voice.isNull()) {
        voice.textInto(scratch.text);
        const WString& directory = context.dataDirectory();
        key.voicePath.reserve(directory.size() + 1 + scratch.text.size());
        key.voicePath.append(directory).append(1, u'/').append(scratch.text);
    }
    const CXmlNodeWrapper& label = children[LABEL];
    if (!label.isNull()) {
        label.textInto(scratch.text);
        if (!scratch.text.empty()) key.label = std::make_unique<WString>(scratch.text);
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
    C_KeyLoadScratch scratch;
    bool failed = false;
    for (int32_t i = 0; i < elements.count(); ++i) {
        auto key = std::make_unique<C_CfgKey>();
        const int32_t result = loadKeyWith(elements.item(i), load, scratch, *key);
        // The first key of a name stays; a later one is dropped silently.
        if (!load.context.keep(elements.item(i), result, std::move(key), keys, failed)) return -1;
    }
    return failed ? -1 : 0;
}

int32_t loadKey(const CXmlNodeWrapper& element, const C_KeyListLoad& load, std::unique_ptr<C_CfgKey>& out) {
    C_KeyLoadScratch scratch;
    auto key = std::make_unique<C_CfgKey>();
    if (loadKeyWith(element, load, scratch, *key) != 0) return -1;
    out = std::move(key);
    return 0;
}
