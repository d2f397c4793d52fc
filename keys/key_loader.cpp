/*
 * Builds key records from the Key elements of a KeyList. loadKeyWith reads the name and type,
 * branches to the loader for that kind of key, then reads the optional vibration, voice and label.
 * A plain load leaves a key at its first failure; with a check report in the context it reads on
 * where it still can, and a result of -1, once set, is kept to the end. One scratch buffer serves
 * all texts, so each text must be used up before the next is read.
 */
#include "keys/key_loader.h"

#include <string>

#include "xml/load_check.h"
#include "xml/xml_wrapper.h"
#include "keys/cfg_key.h"
#include "keys/key_content_check.h"
#include "keys/key_keywords.h"
#include "keys/mouse_stepper.h"
#include "keys/trigger_worker.h"
#include "platform/files.h"

namespace {

const char* const kLoadKey = "C_Cfg::loadKey";

// Answers a pointer into the table, so the table must stay unchanged while the entry is in use. If
// two entries share a name, the first wins.
const C_KeyTypeEntry* findType(const C_KeyTypeTable& types, const WString& name) {
    for (const C_KeyTypeEntry& entry : types)
        if (entry.name == name) return &entry;
    return nullptr;
}

// The Type texts of the table, for a check's message.
std::vector<WString> typeNames(const C_KeyTypeTable& types) {
    std::vector<WString> names;
    for (const C_KeyTypeEntry& entry : types) names.push_back(entry.name);
    return names;
}

}  // namespace

const C_ElementSchema kKeyTriggerElement{{u"setting"}, {}};

// The children of a Key element that the loader reads, found in one walk, in this order.
enum KeyChild { TYPE, CONTENT, KEY_TRIGGER, VIEW, VIEW_INDEX, DIR, VIBRATION, PLAY_VOICE, LABEL, KEY_CHILDREN };
// Entry n here fills slot n of the children array, from Type at 0 to Label at 8. A new child must
// go into the enum and this list at the same place, or children[...] would answer a different
// element.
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

// The module refuses a key at its first failure; a check reads on to the
// key's other problems but refuses the key only once.
class KeyRefusal {
public:
    explicit KeyRefusal(const C_LoadContext& context) : context_(context) {}
    int32_t operator()(const CXmlNodeWrapper& element, const std::string& message) {
        // Later failures of the same key still answer -1 but do not reach the context again, so
        // callers can pass on the result without knowing whether the key was refused before.
        if (refused_) return -1;
        refused_ = true;
        return context_.fail(element, kLoadKey, message);
    }

private:
    const C_LoadContext& context_;
    bool refused_ = false;
};

// What a Click key's WAIT means for the trigger setting it is handed to: a
// click that takes longer than the pause between clicks.
void checkClickWait(const C_LoadContext& context, const CXmlNodeWrapper& trigger, int32_t clickWait,
                    const C_CfgKeyTriggerSetting& setting) {
    // A negative wait means there is nothing to compare: the key is no Click key, no check is
    // running, or the WAIT was written negative and counts as 0. Other modes are not held against
    // the repeat time.
    if (clickWait < 0 || (setting.mode != TRIGGER_MODE_NORMAL && setting.mode != TRIGGER_MODE_CLICK)) return;
    // A wait equal to the pause still fits: 20 ms with a RepeatTime of 20 is accepted, 50 ms with
    // 20 is reported.
    if (clickWait <= setting.repeatTime) return;
    reportProblem(context, trigger,
                  "the key's WAIT of " + std::to_string(clickWait) + " ms exceeds the RepeatTime of " +
                      std::to_string(setting.repeatTime) + " ms of its trigger setting \"" +
                      text::toUtf8(setting.name) + "\": each click takes longer than the pause between clicks");
}

// The KeyTrigger of an action key: the setting and the worker it is handed to.
int32_t loadKeyTrigger(const CXmlNodeWrapper& trigger, const C_LoadContext& context, KeyRefusal& refuse,
                       int32_t clickWait, C_KeyLoadScratch& scratch, C_CfgKey& key) {
    C_LoadReport* const checking = context.checkReport();
    // The setting name has its own buffer, apart from the element text that is read into
    // scratch.text further down.
    trigger.attributeInto(u"setting", scratch.attribute);
    if (checking) readName(context, trigger, u"setting", "KeyTriggerSetting name");
    key.triggerSetting = context.findTriggerSetting(scratch.attribute);
    if (!key.triggerSetting) {
        if (checking)
            checking->unresolved(trigger, "<KeyTrigger setting=...>", scratch.attribute, u"KeyTriggerSetting",
                                 "KeyTriggerSetting", kFileFails + std::string(" (Not-Found 'KeyTriggerSetting')"));
        // Ends here even in a check: the wait comparison at the end needs the setting, and the
        // trigger object is not looked up.
        return refuse(trigger, "Not-Found 'KeyTriggerSetting'");
    }
    int32_t result = 0;
    trigger.textInto(scratch.text);
    if (checking) readName(context, trigger, u"", "KeyTriggerObject name");
    key.triggerObject = context.findTriggerObject(scratch.text);
    if (!key.triggerObject) {
        if (checking)
            checking->unresolved(trigger, "<KeyTrigger>", scratch.text, u"KeyTriggerObject", "KeyTriggerObject",
                                 kFileFails + std::string(" (Not-Found 'KeyTrigger')"));
        // Does not return yet, so that a check can still compare the click's wait with the
        // setting, which was found.
        result = refuse(trigger, "Not-Found 'KeyTrigger'");
    }
    if (checking) checkClickWait(context, trigger, clickWait, *key.triggerSetting);
    return result;
}

int32_t loadAction(const CXmlNodeWrapper& element, const CXmlNodeWrapper (&children)[KEY_CHILDREN],
                   const C_KeyTypeEntry& type, const C_LoadContext& context, KeyRefusal& refuse,
                   C_KeyLoadScratch& scratch, C_CfgKey& key) {
    // A type the build knows by name but cannot play.
    if (!type.create) return refuse(children[TYPE], "Un-Support '" + text::toUtf8(type.name) + "'");
    const CXmlNodeWrapper& content = children[CONTENT];
    if (content.isNull()) {
        reportMissingChild(context, element, u"Content", kFileFails);
        return refuse(element, "No 'Content'");
    }
    content.textInto(scratch.text);
    // Only a check asks for the wait; the -1 of a plain load keeps checkClickWait quiet.
    const int32_t clickWait = context.checkReport() && type.check ? type.check(context, content, scratch.text) : -1;
    int32_t result = 0;
    key.action = type.create(scratch.text);
    // A factory may answer a key without texts instead of null, as Click does for "DOWN:a" alone,
    // so both cases count as failure.
    if (!key.action || key.action->isEmpty()) {
        result = refuse(content, "Create Key failed.");
        if (!context.checkReport()) return result;  // a check reads the trigger too
    }
    const CXmlNodeWrapper& trigger = children[KEY_TRIGGER];
    // The trigger is optional. Its success does not touch result, so an earlier failure of the
    // content is not lost.
    if (!trigger.isNull() && loadKeyTrigger(trigger, context, refuse, clickWait, scratch, key) != 0) result = -1;
    return result;
}

int32_t loadSwitchView(const CXmlNodeWrapper& element, const CXmlNodeWrapper (&children)[KEY_CHILDREN],
                       const C_LoadContext& context, KeyRefusal& refuse, C_KeyLoadScratch& scratch,
                       C_CfgKey& key) {
    const CXmlNodeWrapper& view = children[VIEW];
    int32_t result = 0;
    if (view.isNull()) {
        reportMissingChild(context, element, u"View", kFileFails);
        result = refuse(element, "No 'View'");
        if (!context.checkReport()) return result;  // a check reads the index too
    } else {
        key.switchView = std::make_unique<C_CfgSwitchView>();
        key.switchView->viewName = readName(context, view, u"", "view name");
        // The views load last: the check looks the name up once they have.
        if (C_LoadReport* report = context.checkReport())
            report->unresolvedLater(view, "<View>", key.switchView->viewName, u"View", "view",
                                    ": pressing it leaves the module without a view, and every input is dropped");
    }
    const CXmlNodeWrapper& index = children[VIEW_INDEX];
    if (!index.isNull()) {
        index.textInto(scratch.text);
        const int32_t viewIndex = readInteger(context, index, scratch.text, "<ViewIndex>");
        // Without a View element there is no record to hold the index; it was then read only for
        // the problems it may have.
        if (key.switchView) key.switchView->viewIndex = viewIndex;
    }
    return result;
}

int32_t loadMouseStep(const CXmlNodeWrapper& element, const CXmlNodeWrapper (&children)[KEY_CHILDREN],
                      const C_KeyListLoad& load, KeyRefusal& refuse, C_KeyLoadScratch& scratch, C_CfgKey& key) {
    const C_LoadContext& context = load.context;
    // The stepper and its thread exist from the first such key on.
    key.mouseStepper = &load.mouseStepper();
    const CXmlNodeWrapper& dir = children[DIR];
    if (dir.isNull()) {
        reportMissingChild(context, element, u"Dir", kFileFails);
        // The direction is all this kind reads, so there is nothing left here for a check to go on
        // to.
        return refuse(element, "No 'Dir'");
    }
    dir.textInto(scratch.text);
    const C_Keyword* direction =
        readKeyword(context, dir, scratch.text, kMouseDirections, "<Dir>", "a direction", kFileFails);
    if (!direction) return refuse(dir, "Unknown 'Dir'");
    // Stores the keyword's number, for example 1 for "Up" and 3 for "Left".
    key.direction = direction->value;
    return 0;
}

int32_t loadKeyWith(const CXmlNodeWrapper& element, const C_KeyListLoad& load, C_KeyLoadScratch& scratch,
                    C_CfgKey& key) {
    const C_LoadContext& context = load.context;
    // A check reads on past a refusal, to the rest of the key's problems.
    C_LoadReport* const checking = context.checkReport();
    // One refusal object is shared by all the helpers of this key, so a key with a missing name
    // and a bad trigger is refused once, with the first message.
    KeyRefusal refuse(context);
    int32_t result = 0;
    key.name = readName(context, element, u"name", "name");
    if (key.name.empty()) {
        reportMissingAttribute(context, element, u"name", kFileFails);
        result = refuse(element, "No 'name'");
        if (!checking) return result;
    }
    CXmlNodeWrapper children[KEY_CHILDREN];
    firstChildren(element, kKeyElement, children);
    const CXmlNodeWrapper& typeElement = children[TYPE];
    if (typeElement.isNull()) {
        reportMissingChild(context, element, u"Type", kFileFails);
        // Without a known type it is unclear which children matter, so here and at an unknown type
        // even a check gives up on the key.
        return refuse(element, "No 'type'");
    }
    typeElement.textInto(scratch.text);
    // The entry found points into the table and not into the scratch text, so it stays valid when
    // the loaders below overwrite that text.
    const C_KeyTypeEntry* type = findType(load.types, scratch.text);
    if (!type) {
        if (checking)
            checking->notAWord(typeElement, "<Type>", scratch.text, typeNames(load.types), "a key type", kFileFails);
        return refuse(typeElement, "Un-Support 'type'");
    }
    key.kind = type->type;

    int32_t kindResult = 0;
    if (isActionType(type->type))
        kindResult = loadAction(element, children, *type, context, refuse, scratch, key);
    else if (type->type == KEY_TYPE_SWITCH_VIEW)
        kindResult = loadSwitchView(element, children, context, refuse, scratch, key);
    else if (type->type == KEY_TYPE_JUX_MOUSE)
        kindResult = loadMouseStep(element, children, load, refuse, scratch, key);
    // Assigned only on failure: a kind that loads well must not clear the -1 of a missing name
    // during a check.
    if (kindResult != 0) {
        result = kindResult;
        if (!checking) return result;
    }

    const CXmlNodeWrapper& vibration = children[VIBRATION];
    if (!vibration.isNull()) {
        vibration.textInto(scratch.text);
        key.vibration = readInteger(context, vibration, scratch.text, "<Vibration>");
    }
    const CXmlNodeWrapper& voice = children[PLAY_VOICE];
    if (!voice.isNull()) {
        voice.textInto(scratch.text);
        const WString& directory = context.dataDirectory();
        // Room for directory, slash and file name in one allocation: "data" and "a.wav" need 4 + 1
        // + 5 = 10 characters. The appends rely on voicePath being empty, as in a new record.
        key.voicePath.reserve(directory.size() + 1 + scratch.text.size());
        key.voicePath.append(directory).append(1, u'/').append(scratch.text);
        // A missing sound is reported but does not refuse the key. The file is looked for only in
        // a check, which spares a plain load the disk access.
        if (checking && (scratch.text.empty() || !platform::isRegularFile(key.voicePath)))
            checking->problem(voice, "<PlayVoice>: no sound file \"" + text::toUtf8(key.voicePath) +
                                         "\": the press plays nothing");
    }
    const CXmlNodeWrapper& label = children[LABEL];
    if (!label.isNull()) {
        label.textInto(scratch.text);
        // The label stays null for an empty element just as for an absent one, so readers have a
        // single case to test.
        if (!scratch.text.empty()) key.label = std::make_unique<WString>(scratch.text);
    }
    return result;
}

}  // namespace

// Each lambda only widens the concrete key pointer to C_Key. The nullptr entries give an empty
// factory, which is fine for SwitchView and JUXMouse because loadKeyWith sends them to their own
// loaders, where create is not called; an action type without a factory would be refused in
// loadAction.
C_KeyTypeTable standardKeyTypes() {
    return {
        {u"Button", KEY_TYPE_BUTTON, [](const WString& c) { return std::unique_ptr<C_Key>(C_KeyButton::fromContent(c)); },
         checkButtonContent},
        {u"Click", KEY_TYPE_CLICK, [](const WString& c) { return std::unique_ptr<C_Key>(C_KeyClick::fromContent(c)); },
         checkClickContent},
        {u"String", KEY_TYPE_STRING, [](const WString& c) { return std::unique_ptr<C_Key>(C_KeyString::fromContent(c)); },
         checkStringContent},
        {u"SwitchView", KEY_TYPE_SWITCH_VIEW, nullptr},
        {u"JUXMouse", KEY_TYPE_JUX_MOUSE, nullptr},
    };
}

int32_t loadKeyList(const CXmlNodeWrapper& root, const C_KeyListLoad& load, C_NameIndex<C_CfgKey>& keys) {
    CXmlNodeWrapper list = root.child(u"KeyList");
    // A configuration without a KeyList is valid and adds no keys.
    if (list.isNull()) return 0;
    CXmlNodeListWrapper elements = list.children(u"Key");
    keys.reserve(keys.size() + static_cast<size_t>(elements.count()));
    // Lives outside the loop so that its strings keep their capacity from key to key.
    C_KeyLoadScratch scratch;
    bool failed = false;
    for (int32_t i = 0; i < elements.count(); ++i) {
        auto key = std::make_unique<C_CfgKey>();
        // The result is not tested here but handed to keep together with the record. A false
        // answer ends the walk at once; otherwise the loop goes on, and failed carries a failure
        // through to the final -1.
        const int32_t result = loadKeyWith(elements.item(i), load, scratch, *key);
        // The first key of a name stays; a later one is dropped silently.
        if (!load.context.keep(elements.item(i), result, std::move(key), keys, failed)) return -1;
    }
    return failed ? -1 : 0;
}

int32_t loadKey(const CXmlNodeWrapper& element, const C_KeyListLoad& load, std::unique_ptr<C_CfgKey>& out) {
    C_KeyLoadScratch scratch;
    auto key = std::make_unique<C_CfgKey>();
    // On failure out keeps what it held, and the half-filled record is destroyed.
    if (loadKeyWith(element, load, scratch, *key) != 0) return -1;
    out = std::move(key);
    return 0;
}
