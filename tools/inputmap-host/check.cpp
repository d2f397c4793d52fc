#include "check.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "xml/keywords.h"
#include "joystick/joystick.h"
#include "joystick/key_vj.h"
#include "keys/key_content.h"
#include "keys/key_factory.h"
#include "keys/key_keywords.h"
#include "keys/key_loader.h"
#include "keys/trigger_worker.h"
#include "motion/acc_action.h"
#include "macro_check.h"
#include "motion/motion_keywords.h"
#include "nearest.h"
#include "pads/pad_keywords.h"
#include "platform/text.h"

std::string formatFinding(const std::string& file, const CheckFinding& f) {
    std::string out = file;
    if (f.line > 0) out += ":" + std::to_string(f.line);
    if (f.column > 0) out += ":" + std::to_string(f.column);
    out += ": ";
    if (!f.where.empty()) out += f.where + ": ";
    return out + f.message;
}

#if defined(_WIN32)

// The Windows build reads XML through the system's DOM only, which tells no
// element's line: the check is the Linux build's.
CheckReport checkSettingsFile(const std::string&, const std::string&) {
    CheckReport report;
    report.available = false;
    return report;
}

#else

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>

#include "platform/platform.h"
#include "platform/posix/libxml2_parser.h"
#include "platform/xml_dom.h"

namespace {

// ---------------------------------------------------------------------------
// What the file may hold: for each kind of element, its attributes and its
// children with their kinds. A child marked repeated may occur any number of
// times; of the others only the first counts.

struct Child {
    const char* name;
    const char* kind;
    bool repeated;
};

struct Kind {
    std::vector<const char*> attributes;
    std::vector<Child> children;
};

const std::map<std::string, Kind>& schema() {
    static const std::map<std::string, Kind> kinds = {
        {"root",
         {{},
          {{"StartView", "value", false},
           {"KeyTriggerObject", "KeyTriggerObject", true},
           {"KeyTriggerSetting", "KeyTriggerSetting", true},
           {"KeyList", "KeyList", false},
           {"KeyRangeTrigger", "KeyRangeTrigger", true},
           {"AccSetting", "AccSetting", true},
           {"FuzzyModule", "FuzzyModule", true},
           {"ViewList", "ViewList", false},
           {"JoyStickHardwareId", "value", false}}}},
        {"value", {}},
        {"KeyTriggerObject", {{"name"}, {}}},
        {"KeyTriggerSetting",
         {{"name"},
          {{"Mode", "value", false},
           {"FirstTime", "value", false},
           {"RepeatTime", "value", false},
           {"ClickTime", "value", false}}}},
        {"KeyList", {{}, {{"Key", "Key", true}}}},
        {"Key",
         {{"name"},
          {{"Type", "value", false},
           {"Content", "value", false},
           {"KeyTrigger", "KeyTrigger", false},
           {"View", "value", false},
           {"ViewIndex", "value", false},
           {"Dir", "value", false},
           {"Vibration", "value", false},
           {"PlayVoice", "value", false},
           {"Label", "value", false}}}},
        {"KeyTrigger", {{"setting"}, {}}},
        {"KeyRangeTrigger",
         {{"name", "mode"},
          {{"RepeatTime", "value", false},
           {"LoopCycle", "value", false},
           {"Key1", "value", false},
           {"Key2", "value", false},
           {"RangeSetting", "RangeSetting", false}}}},
        {"RangeSetting", {{}, {{"Range", "Range", true}}}},
        {"Range", {{"key"}, {}}},
        {"AccSetting",
         {{"name", "rate"},
          {{"AccLowPassConst", "value", false},
           {"AccHighPassConst", "value", false},
           {"RotateAxis", "RotateAxis", true},
           {"Action", "Action", false}}}},
        {"RotateAxis", {{"axis"}, {}}},
        {"Action",
         {{"type"},
          {{"Axis", "value", false},
           {"AddToAngle", "value", false},
           {"KeyRangeTrigger", "value", false},
           {"TriggerThreshold", "value", false},
           {"TimeBetween2Action", "value", false},
           {"AdditionalDetectTime", "value", false},
           {"Key", "value", false},
           {"Condition", "Condition", true}}}},
        {"Condition", {{"from", "to", "key"}, {}}},
        {"FuzzyModule", {{"name", "module"}, {{"Argument", "value", false}}}},
        {"ViewList", {{}, {{"View", "View", true}}}},
        {"View",
         {{"name"},
          {{"KeySetting", "ViewKeySetting", false},
           {"DirPad", "DirPad", true},
           {"TwoWayPad", "TwoWayPad", true},
           {"MousePad", "MousePad", false},
           {"Acc", "value", true},
           {"Fuzzy", "Fuzzy", false}}}},
        {"ViewKeySetting", {{}, {{"Key", "ViewKey", true}}}},
        {"ViewKey", {{"index"}, {}}},
        {"DirPad",
         {{},
          {{"Type", "value", false},      {"SignalType", "value", false}, {"Origin", "value", false},
           {"InRadius", "value", false},  {"OutRadius", "value", false},  {"HighBound", "value", false},
           {"Width1", "value", false},    {"Width2", "value", false},     {"Width3", "value", false},
           {"Height1", "value", false},   {"Height2", "value", false},    {"Height3", "value", false},
           {"XMargin", "value", false},   {"YMargin", "value", false},    {"KeySetting", "PadKeySetting", false}}}},
        {"TwoWayPad",
         {{},
          {{"Type", "value", false},
           {"SignalType", "value", false},
           {"Origin", "value", false},
           {"Width", "value", false},
           {"Height", "value", false},
           {"MidOffset", "value", false},
           {"MidLength", "value", false},
           {"HighBound", "value", false},
           {"KeySetting", "PadKeySetting", false}}}},
        {"PadKeySetting",
         {{}, {{"DirU", "value", false}, {"DirD", "value", false}, {"DirL", "value", false}, {"DirR", "value", false}}}},
        {"MousePad",
         {{},
          {{"ClickTime", "value", false},
           {"Rotate", "value", false},
           {"Origin", "value", false},
           {"Width", "value", false},
           {"Height", "value", false}}}},
        {"Fuzzy", {{}, {{"Module", "value", false}, {"ActionKey", "ActionKey", true}}}},
        {"ActionKey", {{"result"}, {}}},
    };
    return kinds;
}

// ---------------------------------------------------------------------------
// The document, read with libxml2 for its line numbers.

std::string nameOf(const xmlNode* n) { return reinterpret_cast<const char*>(n->name); }

bool isElement(const xmlNode* n) { return n && n->type == XML_ELEMENT_NODE; }

std::vector<xmlNode*> elementChildren(const xmlNode* n, const char* name = nullptr) {
    std::vector<xmlNode*> out;
    for (xmlNode* c = n->children; c; c = c->next)
        if (isElement(c) && (!name || nameOf(c) == name)) out.push_back(c);
    return out;
}

xmlNode* firstChild(const xmlNode* n, const char* name) {
    for (xmlNode* c = n->children; c; c = c->next)
        if (isElement(c) && nameOf(c) == name) return c;
    return nullptr;
}

std::string trim(const std::string& s) {
    const size_t begin = s.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return std::string();
    return s.substr(begin, s.find_last_not_of(" \t\r\n") + 1 - begin);
}

std::string rawText(const xmlNode* n) {
    xmlChar* content = xmlNodeGetContent(n);
    std::string out = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return out;
}

bool hasAttribute(const xmlNode* n, const char* name) { return xmlHasProp(n, BAD_CAST name) != nullptr; }

std::string rawAttribute(const xmlNode* n, const char* name) {
    xmlChar* value = xmlGetProp(n, BAD_CAST name);
    std::string out = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return out;
}

int lineOf(const xmlNode* n) { return static_cast<int>(xmlGetLineNo(n)); }

WString wide(const std::string& s) { return text::fromUtf8(s); }

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

std::vector<std::string> keywordTexts(const C_KeywordSet& set) {
    std::vector<std::string> out;
    for (const C_Keyword& k : set) out.push_back(text::toUtf8(k.text));
    return out;
}

std::vector<std::string> keyTypeNames() {
    std::vector<std::string> names;
    for (const C_KeyTypeEntry& entry : standardKeyTypes()) names.push_back(text::toUtf8(entry.name));
    // The joystick's type joins the table in the store, after String.
    names.insert(std::find(names.begin(), names.end(), "String") + 1, text::toUtf8(kJoystickKeyTypeName));
    return names;
}

void collectError(void* context, xmlErrorPtr error) {
    if (!error || error->level == XML_ERR_WARNING) return;
    auto* findings = static_cast<std::vector<CheckFinding>*>(context);
    if (!findings->empty()) return;  // the errors after the first follow from it
    CheckFinding f;
    f.line = error->line;
    f.column = error->int2;
    f.message = trim(error->message ? error->message : "not well-formed");
    f.message = "XML: " + f.message + " (the module refuses the file: XML format error.)";
    findings->push_back(f);
}

void ignoreMessage(void*, const char*, ...) {}

// The limit of the module's XML reader that the file breaks, when that is
// why it does not load: libxml2's message for it names what was cut short,
// not what the file asks for.
std::string brokenReaderLimit(const std::string& path) {
    std::unique_ptr<platform::XmlDocument> doc = platform::xml().createDocument();
    if (!doc || doc->load(wide(path))) return std::string();
    return doc->brokenLimit();
}

// ---------------------------------------------------------------------------

class Checker {
public:
    Checker(std::vector<CheckFinding>& findings, std::string dataDirectory)
        : findings_(findings), dataDirectory_(std::move(dataDirectory)) {}

    void run(xmlNode* root) {
        root_ = root;
        structure(root, "root");
        collectNames();
        startView();
        for (xmlNode* n : elementChildren(root, "KeyTriggerObject")) triggerObject(n);
        for (xmlNode* n : elementChildren(root, "KeyTriggerSetting")) triggerSetting(n);
        if (xmlNode* list = firstChild(root, "KeyList"))
            for (xmlNode* n : elementChildren(list, "Key")) key(n);
        for (xmlNode* n : elementChildren(root, "KeyRangeTrigger")) rangeTrigger(n);
        for (xmlNode* n : elementChildren(root, "AccSetting")) accSetting(n);
        for (xmlNode* n : elementChildren(root, "FuzzyModule")) fuzzyModule(n);
        if (xmlNode* id = firstChild(root, "JoyStickHardwareId")) hardwareId(id);
        if (xmlNode* list = firstChild(root, "ViewList"))
            for (xmlNode* n : elementChildren(list, "View")) view(n);
        reachability();
        unusedKeys();
        std::stable_sort(findings_.begin(), findings_.end(),
                         [](const CheckFinding& a, const CheckFinding& b) { return a.line < b.line; });
    }

private:
    // --- reporting --------------------------------------------------------

    // <Key name="jump">: the element itself when it carries a name of its
    // own, else the nearest enclosing one that does.
    std::string label(const xmlNode* n) const {
        static const char* const kIds[] = {"name", "index", "result", "key", "type", "axis", "setting"};
        for (const xmlNode* e = n; isElement(e) && e != root_; e = e->parent) {
            for (const char* id : kIds) {
                if (!hasAttribute(e, id)) continue;
                return "<" + nameOf(e) + " " + id + "=" + quoted(trim(rawAttribute(e, id))) + ">";
            }
        }
        return "<" + nameOf(n) + ">";
    }

    void report(const xmlNode* n, const std::string& message) {
        CheckFinding f;
        f.line = lineOf(n);
        f.where = label(n);
        f.message = message;
        // The element named in front is not named again.
        const std::string self = "<" + nameOf(n) + ">";
        const bool owner = f.where == self || f.where.rfind("<" + nameOf(n) + " ", 0) == 0;
        if (owner && f.message.rfind(self, 0) == 0) {
            f.message = f.message.substr(self.size());
            if (f.message.rfind(": ", 0) == 0) f.message = f.message.substr(2);
            if (!f.message.empty() && f.message[0] == ' ') f.message = f.message.substr(1);
        }
        findings_.push_back(f);
    }

    // --- structure --------------------------------------------------------

    void structure(xmlNode* n, const std::string& kindName) {
        const Kind& kind = schema().at(kindName);
        for (xmlAttr* a = n->properties; a; a = a->next) {
            const std::string attribute = reinterpret_cast<const char*>(a->name);
            if (a->ns || attribute == "xmlns") continue;
            bool known = false;
            for (const char* k : kind.attributes) known = known || attribute == k;
            if (known) continue;
            std::vector<std::string> names(kind.attributes.begin(), kind.attributes.end());
            std::string message = "<" + nameOf(n) + "> has no attribute " + quoted(attribute) + ": it is passed over";
            const std::string suggestion = nearestName(attribute, names);
            if (!suggestion.empty()) message += " (did you mean " + quoted(suggestion) + "?)";
            report(n, message);
        }
        std::set<std::string> seen;
        for (xmlNode* c : elementChildren(n)) {
            const std::string name = nameOf(c);
            const Child* child = nullptr;
            for (const Child& k : kind.children)
                if (name == k.name) child = &k;
            if (!child) {
                std::vector<std::string> names;
                for (const Child& k : kind.children) names.push_back(k.name);
                std::string message =
                    "<" + name + "> is not read inside <" + nameOf(n) + ">: it and what it holds are passed over";
                const std::string suggestion = nearestName(name, names);
                if (!suggestion.empty())
                    message += " (did you mean <" + suggestion + ">?)";
                else if (!names.empty())
                    message += "; <" + nameOf(n) + "> holds " + listOfNames(wrap(names));
                report(c, message);
                continue;
            }
            if (!child->repeated && !seen.insert(name).second) {
                report(c, "a second <" + name + "> in <" + nameOf(n) + ">: only the first one is read");
                continue;
            }
            structure(c, child->kind);
        }
    }

    static std::vector<std::string> wrap(const std::vector<std::string>& names) {
        std::vector<std::string> out;
        for (const std::string& n : names) out.push_back("<" + n + ">");
        return out;
    }

    // --- names ------------------------------------------------------------

    struct Defined {
        std::map<std::string, xmlNode*> byName;
        std::vector<std::string> names() const {
            std::vector<std::string> out;
            for (const auto& e : byName) out.push_back(e.first);
            return out;
        }
        bool has(const std::string& n) const { return byName.count(n) > 0; }
    };

    void define(Defined& set, xmlNode* n, const std::string& what) {
        const std::string name = trim(rawAttribute(n, "name"));
        if (name.empty()) return;
        if (!set.byName.emplace(name, n).second)
            report(n, "a second " + what + " named " + quoted(name) + " (line " + std::to_string(lineOf(set.byName[name])) +
                          " has the first): the first one stays in force");
    }

    void collectNames() {
        for (xmlNode* n : elementChildren(root_, "KeyTriggerObject")) define(objects_, n, "KeyTriggerObject");
        for (xmlNode* n : elementChildren(root_, "KeyTriggerSetting")) define(settings_, n, "KeyTriggerSetting");
        if (xmlNode* list = firstChild(root_, "KeyList"))
            for (xmlNode* n : elementChildren(list, "Key")) define(keys_, n, "key");
        for (xmlNode* n : elementChildren(root_, "KeyRangeTrigger")) define(rangeTriggers_, n, "KeyRangeTrigger");
        for (xmlNode* n : elementChildren(root_, "AccSetting")) define(accSettings_, n, "AccSetting");
        for (xmlNode* n : elementChildren(root_, "FuzzyModule")) define(fuzzyModules_, n, "FuzzyModule");
        if (xmlNode* list = firstChild(root_, "ViewList"))
            for (xmlNode* n : elementChildren(list, "View")) define(views_, n, "view");
    }

    // Blanks around a name are dropped on reading: the name is without them.
    void blanks(const xmlNode* n, const std::string& raw, const std::string& what) {
        const std::string name = trim(raw);
        if (!name.empty() && name != raw)
            report(n, "the blanks around " + what + " " + quoted(raw) + " are dropped: the name is " + quoted(name));
    }

    // A name given as an attribute: absent or empty is reported as the
    // module reports it.
    std::string requiredName(const xmlNode* n, const char* attribute, const std::string& consequence) {
        const std::string raw = rawAttribute(n, attribute);
        blanks(n, raw, std::string(attribute));
        const std::string name = trim(raw);
        if (name.empty()) report(n, "<" + nameOf(n) + "> needs a " + attribute + " attribute" + consequence);
        return name;
    }

    // A reference by name, from an element's text or an attribute.
    bool resolves(const xmlNode* n, const std::string& raw, const Defined& set, const std::string& what,
                  const std::string& subject, const std::string& consequence) {
        blanks(n, raw, what + " name");
        const std::string name = trim(raw);
        if (set.has(name)) return true;
        std::string message = subject + (name.empty() ? " names no " + what : " " + quoted(name) + " names no " + what);
        const std::string suggestion = nearestName(name, set.names());
        if (!suggestion.empty())
            message += " (did you mean " + quoted(suggestion) + "?)";
        else if (!set.byName.empty() && set.byName.size() <= 8)
            message += "; the " + what + "s are " + listOfNames(set.names(), true);
        report(n, message + consequence);
        return false;
    }

    bool keyRef(const xmlNode* n, const std::string& raw, const std::string& subject, const std::string& consequence) {
        usedKeys_.insert(trim(raw));
        return resolves(n, raw, keys_, "key", subject, consequence);
    }

    // --- values -----------------------------------------------------------

    static std::string elementText(const xmlNode* n) { return trim(rawText(n)); }

    int32_t integer(const xmlNode* n, const std::string& textValue, const std::string& subject) {
        int32_t value = 0;
        const std::string problem = integerProblem(wide(textValue), value);
        if (!problem.empty()) report(n, subject + ": " + problem);
        return value;
    }

    // An optional integer child element.
    bool integerChild(const xmlNode* parent, const char* name, int32_t& value) {
        xmlNode* c = firstChild(parent, name);
        if (!c) return false;
        value = integer(c, elementText(c), "<" + std::string(name) + ">");
        return true;
    }

    double real(const xmlNode* n, const std::string& textValue, const std::string& subject) {
        double value = 0;
        const std::string problem = realProblem(wide(textValue), value);
        if (!problem.empty()) report(n, subject + ": " + problem);
        return value;
    }

    // A required child; reported when it is missing.
    xmlNode* required(const xmlNode* parent, const char* name, const std::string& consequence) {
        xmlNode* c = firstChild(parent, name);
        if (!c) report(parent, "<" + nameOf(parent) + "> needs a <" + name + ">" + consequence);
        return c;
    }

    const C_Keyword* keyword(const xmlNode* n, const std::string& value, const C_KeywordSet& set,
                             const std::string& subject, const std::string& what, const std::string& consequence) {
        const C_Keyword* k = set.find(wide(value));
        if (k) return k;
        const std::vector<std::string> allowed = keywordTexts(set);
        std::string message = subject + " " + quoted(value) + " is not " + what + "; one of " + listOfNames(allowed);
        const std::string suggestion = nearestName(value, allowed);
        if (!suggestion.empty()) message += " (did you mean " + suggestion + "?)";
        report(n, message + consequence);
        return nullptr;
    }

    void macroText(const xmlNode* n, const WString& textValue, const std::string& subject) {
        for (const std::string& finding : checkMacroText(textValue, hostKeyScan())) report(n, subject + ": " + finding);
    }

    // --- sections ---------------------------------------------------------

    static constexpr const char* kLoadFails = ": the file does not load";

    void startView() {
        xmlNode* start = firstChild(root_, "StartView");
        if (!start) {
            report(root_, "no <StartView>" + std::string(kLoadFails) + " (ERR:C_Cfg::load:No 'StartView')");
            return;
        }
        startViewName_ = elementText(start);
        resolves(start, rawText(start), views_, "view", "<StartView>",
                 ": the module starts without a view and every input is dropped");
    }

    void triggerObject(xmlNode* n) { requiredName(n, "name", ": it gets the empty name"); }

    void triggerSetting(xmlNode* n) {
        const std::string name = requiredName(n, "name", ": it gets the empty name");
        TriggerTimes times;
        if (xmlNode* mode = required(n, "Mode", kLoadFails)) {
            const C_Keyword* k = keyword(mode, elementText(mode), kTriggerModes, "<Mode>", "a trigger mode", kLoadFails);
            if (k) times.mode = k->value;
        }
        integerChild(n, "FirstTime", times.firstTime);
        integerChild(n, "RepeatTime", times.repeatTime);
        integerChild(n, "ClickTime", times.clickTime);
        if (!name.empty()) triggerTimes_.emplace(name, times);
    }

    void key(xmlNode* n) {
        const std::string name = requiredName(n, "name", kLoadFails);
        xmlNode* typeNode = required(n, "Type", kLoadFails);
        if (!typeNode) return;
        const std::string type = elementText(typeNode);
        const std::vector<std::string> types = keyTypeNames();
        if (std::find(types.begin(), types.end(), type) == types.end()) {
            std::string message = "<Type> " + quoted(type) + " is not a key type; one of " + listOfNames(types);
            const std::string suggestion = nearestName(type, types);
            if (!suggestion.empty()) message += " (did you mean " + suggestion + "?)";
            report(typeNode, message + kLoadFails);
            return;
        }
        if (type == "SwitchView") {
            if (xmlNode* viewNode = required(n, "View", kLoadFails)) {
                switchTargets_[name].push_back(elementText(viewNode));
                resolves(viewNode, rawText(viewNode), views_, "view", "<View>",
                         ": pressing it leaves the module without a view, and every input is dropped");
            }
            int32_t index = -1;
            integerChild(n, "ViewIndex", index);
        } else if (type == "JUXMouse") {
            if (xmlNode* dir = required(n, "Dir", kLoadFails))
                keyword(dir, elementText(dir), kMouseDirections, "<Dir>", "a direction", kLoadFails);
        } else {
            xmlNode* content = required(n, "Content", kLoadFails);
            if (content) keyContent(n, content, type);
        }
        int32_t vibration = 0;
        integerChild(n, "Vibration", vibration);
        if (xmlNode* voice = firstChild(n, "PlayVoice")) {
            const std::string file = elementText(voice);
            struct stat st;
            const std::string path = dataDirectory_ + "/" + file;
            if (file.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                report(voice, "<PlayVoice>: no sound file " + quoted(path) + ": the press plays nothing");
        }
    }

    void keyContent(xmlNode* keyNode, xmlNode* content, const std::string& type) {
        const WString textValue = wide(elementText(content));
        if (type == "String") {
            if (textValue.empty()) report(content, "<Content> is empty: Create Key failed." + std::string(kLoadFails));
            macroText(content, textValue, "<Content>");
            keyTrigger(keyNode, -1);
            return;
        }
        if (type == "VJ") {
            joystickContent(content, textValue);
            keyTrigger(keyNode, -1);
            return;
        }
        bool down = false, up = false;
        int32_t wait = 20;
        for (const C_KeyContentPart& part : parseKeyContent(textValue)) {
            const std::string partName = text::toUtf8(part.name);
            if (partName == "WAIT" && type == "Click") {
                wait = part.value ? integer(content, text::toUtf8(*part.value), "<Content> WAIT") : 0;
                if (wait < 0) report(content, "<Content> WAIT: a negative wait counts as 0");
                continue;
            }
            if (partName != "DOWN" && partName != "UP") {
                std::string message = "<Content>: the part " + quoted(partName) + " is not " +
                                      (type == "Click" ? "DOWN:, UP: or WAIT:" : "DOWN: or UP:") + " and is passed over";
                if (!down && !up)
                    message += " (did you mean DOWN:" + partName + "?)";
                else
                    message += "; a ',' ends a part: write {VKEY 188} to type a comma";
                report(content, message);
                continue;
            }
            if (!part.value) {
                report(content, "<Content>: " + partName + ": without a text is passed over");
                continue;
            }
            (partName == "DOWN" ? down : up) = true;
            macroText(content, *part.value, "<Content> " + partName + " text");
        }
        if (type == "Button" && !down && !up)
            report(content, "<Content> has neither a DOWN: nor an UP: text: Create Key failed." + std::string(kLoadFails));
        if (type == "Click" && (!down || !up))
            report(content, std::string("<Content> of a Click key needs both DOWN: and UP: texts (") +
                                (down ? "UP" : "DOWN") + ": is missing): Create Key failed." + kLoadFails);
        keyTrigger(keyNode, type == "Click" ? wait : -1);
    }

    // A joystick key's DOWN:script,UP:script, read as the key reads it.
    void joystickContent(xmlNode* content, const WString& textValue) {
        std::vector<std::string> known;
        for (const WString& name : vjTokenNames()) known.push_back(text::toUtf8(name));
        size_t steps = 0;
        for (const C_KeyContentPart& part : parseKeyContent(textValue)) {
            const std::string partName = text::toUtf8(part.name);
            if (partName != "DOWN" && partName != "UP") {
                std::string message = "<Content>: the part " + quoted(partName) + " is not DOWN: or UP: and is passed over";
                const std::string suggestion = nearestName(partName, {"DOWN", "UP"}, true);
                if (!suggestion.empty()) message += " (did you mean " + suggestion + ":?)";
                report(content, message);
                continue;
            }
            if (!part.value) {
                report(content, "<Content>: " + partName + ": without a script is passed over");
                continue;
            }
            int64_t waited = 0;
            for (const VJToken& token : readVJTokens(*part.value)) {
                const std::string tokenText = text::toUtf8(token.text);
                if (!token.known) {
                    std::string message = "<Content> " + partName + " script: {" + tokenText +
                                          "} matches no joystick token and is passed over";
                    const std::string suggestion = nearestName(tokenText, known, true);
                    if (!suggestion.empty()) message += " (did you mean {" + suggestion + "}?)";
                    report(content, message);
                    continue;
                }
                ++steps;
                if (token.step.code == VJ_WAIT && token.step.value > 0) waited += token.step.value;
            }
            if (waited >= 60000)
                report(content, "<Content> " + partName + " script: its waits hold up the key for " +
                                    groupedNumber(waited) + " ms (about " + groupedNumber(waited / 60000) +
                                    " minutes)");
        }
        if (steps == 0)
            report(content, "<Content> holds no joystick token in a DOWN: or UP: script: Create Key failed." +
                                std::string(kLoadFails));
    }

    // A key's KeyTrigger; clickWait is the WAIT of a Click key, -1 else.
    void keyTrigger(xmlNode* keyNode, int32_t clickWait) {
        xmlNode* trigger = firstChild(keyNode, "KeyTrigger");
        if (!trigger) return;
        const std::string setting = rawAttribute(trigger, "setting");
        const bool settingFound = resolves(trigger, setting, settings_, "KeyTriggerSetting",
                                           "<KeyTrigger setting=...>", kLoadFails + std::string(" (Not-Found 'KeyTriggerSetting')"));
        if (settingFound)
            resolves(trigger, rawText(trigger), objects_, "KeyTriggerObject", "<KeyTrigger>",
                     kLoadFails + std::string(" (Not-Found 'KeyTrigger')"));
        if (!settingFound || clickWait < 0) return;
        auto it = triggerTimes_.find(trim(setting));
        if (it == triggerTimes_.end()) return;
        const TriggerTimes& t = it->second;
        if ((t.mode == TRIGGER_MODE_NORMAL || t.mode == TRIGGER_MODE_CLICK) && clickWait > t.repeatTime)
            report(trigger, "the key's WAIT of " + std::to_string(clickWait) + " ms exceeds the RepeatTime of " +
                                std::to_string(t.repeatTime) + " ms of its trigger setting " + quoted(trim(setting)) +
                                ": each click takes longer than the pause between clicks");
    }

    void rangeTrigger(xmlNode* n) {
        requiredName(n, "name", kLoadFails);
        const std::string mode = trim(rawAttribute(n, "mode"));
        int32_t value = 0;
        integerChild(n, "RepeatTime", value);
        integerChild(n, "LoopCycle", value);
        const C_Keyword* k = nullptr;
        if (mode.empty())
            report(n, "<KeyRangeTrigger> needs a mode attribute" + std::string(kLoadFails));
        else
            k = keyword(n, mode, kRangeTriggerModes, "mode", "a range trigger mode", kLoadFails);
        const bool symmetric = k && k->value == RANGE_TRIGGER_SYMMETRIC;
        if (symmetric)
            for (const char* which : {"Key1", "Key2"})
                if (xmlNode* c = required(n, which, kLoadFails))
                    keyRef(c, rawText(c), "<" + std::string(which) + ">", kLoadFails);
        xmlNode* setting = required(n, "RangeSetting", kLoadFails);
        if (!setting) return;
        const std::vector<xmlNode*> ranges = elementChildren(setting, "Range");
        if (ranges.empty()) report(setting, "<RangeSetting> holds no <Range>" + std::string(kLoadFails));
        for (xmlNode* r : ranges) {
            if (!symmetric) {
                if (!hasAttribute(r, "key") || trim(rawAttribute(r, "key")).empty())
                    report(r, "<Range> needs a key attribute" + std::string(kLoadFails));
                else
                    keyRef(r, rawAttribute(r, "key"), "<Range key=...>", kLoadFails);
            }
            rangeText(r, elementText(r));
        }
    }

    void rangeText(xmlNode* r, const std::string& value) {
        if (value.empty()) {
            report(r, "<Range> is empty: Invalid RangeSetting" + std::string(kLoadFails));
            return;
        }
        std::vector<std::string> fields;
        size_t i = 0;
        while (i < value.size()) {
            while (i < value.size() && value[i] == ':') ++i;
            size_t end = value.find(':', i);
            if (end == std::string::npos) end = value.size();
            if (end > i) fields.push_back(value.substr(i, end - i));
            i = end;
        }
        if (fields.size() < 4) {
            report(r, "<Range> " + quoted(value) + " needs four numbers, low:high:onTime:offTime" + kLoadFails);
            return;
        }
        static const char* const kFields[] = {"low", "high", "onTime", "offTime"};
        for (size_t f = 0; f < 4; ++f) integer(r, fields[f], "<Range> " + std::string(kFields[f]));
    }

    void accSetting(xmlNode* n) {
        requiredName(n, "name", kLoadFails);
        if (!hasAttribute(n, "rate") || trim(rawAttribute(n, "rate")).empty())
            report(n, "<AccSetting> needs a rate attribute" + std::string(kLoadFails));
        else
            real(n, rawAttribute(n, "rate"), "rate");
        for (const char* name : {"AccLowPassConst", "AccHighPassConst"})
            if (xmlNode* c = required(n, name, kLoadFails)) real(c, elementText(c), "<" + std::string(name) + ">");
        for (xmlNode* r : elementChildren(n, "RotateAxis")) {
            const std::string axis = trim(rawAttribute(r, "axis"));
            if (axis.empty())
                report(r, "<RotateAxis> needs an axis attribute" + std::string(kLoadFails));
            else
                keyword(r, axis, kAccAxes, "axis", "an axis", kLoadFails);
            real(r, elementText(r), "<RotateAxis>");
        }
        xmlNode* action = required(n, "Action", kLoadFails);
        if (!action) return;
        const std::string type = trim(rawAttribute(action, "type"));
        if (type.empty()) {
            report(action, "<Action> needs a type attribute" + std::string(kLoadFails));
            return;
        }
        const C_Keyword* k = keyword(action, type, kAccActionTypes, "type", "an action type", kLoadFails);
        if (!k) return;
        if (k->value == ACC_ACTION_AXIS_RANGE_TRIGGER) {
            if (xmlNode* axis = required(action, "Axis", kLoadFails))
                keyword(axis, elementText(axis), kAccAxes, "<Axis>", "an axis", kLoadFails);
            if (xmlNode* add = firstChild(action, "AddToAngle")) real(add, elementText(add), "<AddToAngle>");
            if (xmlNode* trigger = required(action, "KeyRangeTrigger", kLoadFails)) {
                usedRangeTriggers_.insert(elementText(trigger));
                resolves(trigger, rawText(trigger), rangeTriggers_, "KeyRangeTrigger", "<KeyRangeTrigger>", kLoadFails);
            }
            return;
        }
        if (xmlNode* c = required(action, "TriggerThreshold", kLoadFails)) real(c, elementText(c), "<TriggerThreshold>");
        for (const char* name : {"TimeBetween2Action", "AdditionalDetectTime"})
            if (xmlNode* c = required(action, name, kLoadFails)) integer(c, elementText(c), "<" + std::string(name) + ">");
        if (xmlNode* c = firstChild(action, "Key")) keyRef(c, rawText(c), "<Key>", kLoadFails);
        for (xmlNode* c : elementChildren(action, "Condition")) {
            for (const char* bound : {"from", "to"}) {
                if (trim(rawAttribute(c, bound)).empty())
                    report(c, "<Condition> needs a " + std::string(bound) + " attribute" + kLoadFails);
                else
                    real(c, rawAttribute(c, bound), bound);
            }
            if (trim(rawAttribute(c, "key")).empty())
                report(c, "<Condition> needs a key attribute" + std::string(kLoadFails));
            else
                keyRef(c, rawAttribute(c, "key"), "<Condition key=...>", kLoadFails);
        }
    }

    void hardwareId(xmlNode* n) {
        const std::string id = elementText(n);
        if (!isJoyStickHardwareId(wide(id)))
            report(n, "<JoyStickHardwareId> " + quoted(id) +
                          " is not vid_XXXX&pid_XXXX with four hexadecimal digits each (write & as &amp;): Invalid "
                          "'JoyStickHardwareId'" +
                          kLoadFails);
    }

    void fuzzyModule(xmlNode* n) {
        requiredName(n, "name", kLoadFails);
        const std::string file = rawAttribute(n, "module");
        if (file.empty()) {
            report(n, "<FuzzyModule> needs a module attribute" + std::string(kLoadFails));
            return;
        }
        // Found as the module finds it: in the data directory, with the
        // system's extension when the name has none.
        std::string path = (dataDirectory_.empty() ? std::string(".") : dataDirectory_) + "/" + file;
        const size_t slash = path.rfind('/'), dot = path.rfind('.');
        if (dot == std::string::npos || dot < slash) path += ".so";
        struct stat st;
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            report(n, "no plug-in library " + quoted(path) + " (the data directory is " +
                          quoted(dataDirectory_.empty() ? "." : dataDirectory_) +
                          ", --data-dir names another): Load module failed" + kLoadFails);
    }

    // A pad's rectangle on the handset, for the overlap test.
    struct Area {
        int64_t left, top, right, bottom;  // right and bottom excluded
        xmlNode* node;
    };

    bool origin(xmlNode* pad, int32_t& x, int32_t& y, bool needed) {
        xmlNode* o = needed ? required(pad, "Origin", kLoadFails) : firstChild(pad, "Origin");
        if (!o) return false;
        const std::string value = elementText(o);
        std::vector<std::string> pieces;
        size_t start = 0;
        while (pieces.size() < 2 && start <= value.size()) {
            size_t comma = value.find(',', start);
            if (comma == std::string::npos) comma = value.size();
            if (comma > start) pieces.push_back(value.substr(start, comma - start));
            start = comma + 1;
        }
        if (pieces.size() < 2) {
            report(o, "<Origin> " + quoted(value) + " needs two numbers, x,y: Invalid 'Origin'" + kLoadFails);
            return false;
        }
        x = integer(o, pieces[0], "<Origin> x");
        y = integer(o, pieces[1], "<Origin> y");
        return true;
    }

    void padKeys(xmlNode* pad) {
        xmlNode* setting = required(pad, "KeySetting", kLoadFails);
        if (!setting) return;
        for (const char* dir : {"DirU", "DirD", "DirL", "DirR"})
            if (xmlNode* c = firstChild(setting, dir)) keyRef(c, rawText(c), "<" + std::string(dir) + ">", kLoadFails);
    }

    void signalType(xmlNode* pad) {
        if (xmlNode* s = required(pad, "SignalType", kLoadFails))
            keyword(s, elementText(s), kPadSignalTypes, "<SignalType>", "a signal type", kLoadFails);
    }

    void dirPad(xmlNode* pad, std::vector<Area>& areas) {
        xmlNode* typeNode = required(pad, "Type", kLoadFails);
        if (!typeNode) return;
        const C_Keyword* shape = kDirPadShapes.find(wide(elementText(typeNode)));
        if (!shape) {
            const std::vector<std::string> allowed = keywordTexts(kDirPadShapes);
            std::string message = "<Type> " + quoted(elementText(typeNode)) + " is not a pad shape; one of " +
                                  listOfNames(allowed);
            const std::string suggestion = nearestName(elementText(typeNode), allowed);
            if (!suggestion.empty()) message += " (did you mean " + suggestion + "?)";
            report(typeNode, message + ": the pad does nothing");
            return;
        }
        signalType(pad);
        int32_t x = 0, y = 0;
        const bool placed = origin(pad, x, y, true);
        int32_t v = 0;
        if (shape->value == DIR_PAD_SQUARE) {
            int32_t width = 0, height = 0;
            for (const char* name : {"Width1", "Width2", "Width3", "Height1", "Height2", "Height3"}) {
                if (!required(pad, name, kLoadFails)) continue;
                integerChild(pad, name, v);
                (name[0] == 'W' ? width : height) += v;
            }
            integerChild(pad, "XMargin", v);
            integerChild(pad, "YMargin", v);
            if (placed) areas.push_back({x, y, int64_t(x) + width, int64_t(y) + height, pad});
        } else {
            int32_t outRadius = 0;
            if (required(pad, "InRadius", kLoadFails)) integerChild(pad, "InRadius", v);
            if (required(pad, "OutRadius", kLoadFails)) integerChild(pad, "OutRadius", outRadius);
            integerChild(pad, "HighBound", v);
            if (placed) areas.push_back({int64_t(x) - outRadius, int64_t(y) - outRadius, int64_t(x) + outRadius + 1,
                                         int64_t(y) + outRadius + 1, pad});
        }
        padKeys(pad);
    }

    void twoWayPad(xmlNode* pad, std::vector<Area>& areas) {
        xmlNode* typeNode = required(pad, "Type", kLoadFails);
        signalType(pad);
        int32_t x = 0, y = 0, width = 0, height = 0, v = 0;
        const bool placed = origin(pad, x, y, true);
        bool sized = true;
        for (const char* name : {"Width", "Height", "MidOffset", "MidLength"}) {
            if (!required(pad, name, kLoadFails)) {
                sized = false;
                continue;
            }
            integerChild(pad, name, std::string(name) == "Width" ? width : std::string(name) == "Height" ? height : v);
        }
        integerChild(pad, "HighBound", v);
        if (typeNode) keyword(typeNode, elementText(typeNode), kTwoWayPadShapes, "<Type>", "a two-way pad shape", kLoadFails);
        if (placed && sized) areas.push_back({x, y, int64_t(x) + width, int64_t(y) + height, pad});
        padKeys(pad);
    }

    void view(xmlNode* n) {
        const std::string name = requiredName(n, "name", kLoadFails);
        if (xmlNode* setting = firstChild(n, "KeySetting")) {
            std::map<int32_t, xmlNode*> codes;
            for (xmlNode* k : elementChildren(setting, "Key")) {
                const std::string keyName = elementText(k);
                if (keyName.empty()) {
                    report(k, "<Key> names no key: Invalid 'Key' name" + std::string(kLoadFails));
                    continue;
                }
                const std::string index = trim(rawAttribute(k, "index"));
                if (index.empty()) {
                    report(k, "<Key> needs an index attribute, the handset's button code" + std::string(kLoadFails));
                    continue;
                }
                const int32_t code = integer(k, index, "index");
                if (code < 0 || code > 0xFFFF)
                    report(k, "index " + std::to_string(code) + " lies beyond 0..65535: no handset button sends it");
                if (!codes.emplace(code, k).second)
                    report(k, "a second <Key> for button " + std::to_string(code) + " (line " +
                                  std::to_string(lineOf(codes[code])) + " has the first): the first one stays in force");
                if (keyRef(k, rawText(k), "<Key>", kLoadFails) && !name.empty())
                    viewKeys_[name].push_back(keyName);
            }
        }
        std::vector<Area> areas;
        for (xmlNode* pad : elementChildren(n, "DirPad")) dirPad(pad, areas);
        for (xmlNode* pad : elementChildren(n, "TwoWayPad")) twoWayPad(pad, areas);
        if (xmlNode* mouse = firstChild(n, "MousePad")) {
            // Defaults as the mouse pad's: origin 0,0, 10000 by 10000.
            int32_t v = 0, x = 0, y = 0, width = 10000, height = 10000;
            // A tap holds the button down on the host's own thread: a long
            // one stalls every call behind it.
            if (integerChild(mouse, "ClickTime", v) && v >= 60000)
                report(firstChild(mouse, "ClickTime"),
                       "<ClickTime> of " + groupedNumber(v) + " ms holds up the host's thread at every tap for about " +
                           groupedNumber(v / 60000) + " minutes");
            integerChild(mouse, "Rotate", v);
            integerChild(mouse, "Width", width);
            integerChild(mouse, "Height", height);
            origin(mouse, x, y, false);
            areas.push_back({x, y, int64_t(x) + width, int64_t(y) + height, mouse});
        }
        for (size_t i = 0; i < areas.size(); ++i)
            for (size_t j = 0; j < i; ++j) {
                const Area& a = areas[i];
                const Area& b = areas[j];
                if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
                    report(a.node, "<" + nameOf(a.node) + "> overlaps the <" + nameOf(b.node) + "> of line " +
                                       std::to_string(lineOf(b.node)) +
                                       (nameOf(a.node) == "MousePad"
                                            ? ": a finger there presses the pad's keys and moves the pointer too"
                                            : ": a finger on both presses the keys of both"));
            }
        for (xmlNode* acc : elementChildren(n, "Acc")) {
            usedAccSettings_.insert(elementText(acc));
            resolves(acc, rawText(acc), accSettings_, "AccSetting", "<Acc>", kLoadFails);
        }
        if (xmlNode* fuzzy = firstChild(n, "Fuzzy")) {
            if (xmlNode* module = required(fuzzy, "Module", kLoadFails))
                resolves(module, rawText(module), fuzzyModules_, "FuzzyModule", "<Module>", kLoadFails);
            for (xmlNode* action : elementChildren(fuzzy, "ActionKey")) {
                if (trim(rawAttribute(action, "result")).empty())
                    report(action, "<ActionKey> needs a result attribute" + std::string(kLoadFails));
                else
                    integer(action, rawAttribute(action, "result"), "result");
                keyRef(action, rawText(action), "<ActionKey>", kLoadFails);
            }
        }
    }

    // Views that neither StartView nor a switch key of a view that can be
    // reached leads to.
    void reachability() {
        if (views_.byName.empty()) return;
        std::set<std::string> reached;
        std::vector<std::string> todo;
        if (views_.has(startViewName_)) todo.push_back(startViewName_);
        while (!todo.empty()) {
            const std::string v = todo.back();
            todo.pop_back();
            if (!reached.insert(v).second) continue;
            for (const std::string& k : viewKeys_[v])
                for (const std::string& target : switchTargets_[k])
                    if (views_.has(target)) todo.push_back(target);
        }
        for (const auto& v : views_.byName)
            if (!reached.count(v.first))
                report(v.second, "no key can reach this view: neither <StartView> nor a SwitchView key of a view that "
                                 "can be reached names it");
    }

    void unusedKeys() {
        for (const auto& k : keys_.byName)
            if (!usedKeys_.count(k.first))
                report(k.second, "no view, pad, range trigger, shake or plug-in result uses this key");
        for (const auto& r : rangeTriggers_.byName)
            if (!usedRangeTriggers_.count(r.first))
                report(r.second, "no AccSetting's AxisRangeTrigger feeds this range trigger: it never presses a key");
        for (const auto& a : accSettings_.byName)
            if (!usedAccSettings_.count(a.first))
                report(a.second, "no view binds this AccSetting with <Acc>: its action never runs");
    }

    struct TriggerTimes {
        int32_t mode = TRIGGER_MODE_NORMAL, firstTime = 500, repeatTime = 30, clickTime = 20;
    };

    std::vector<CheckFinding>& findings_;
    std::string dataDirectory_;
    xmlNode* root_ = nullptr;
    Defined objects_, settings_, keys_, rangeTriggers_, accSettings_, fuzzyModules_, views_;
    std::map<std::string, TriggerTimes> triggerTimes_;
    std::map<std::string, std::vector<std::string>> switchTargets_;  // key name -> views it switches to
    std::map<std::string, std::vector<std::string>> viewKeys_;       // view name -> keys of its key map
    std::set<std::string> usedKeys_, usedRangeTriggers_, usedAccSettings_;
    std::string startViewName_;
};

}  // namespace

CheckReport checkSettingsFile(const std::string& path, const std::string& dataDirectory) {
    CheckReport report;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        report.findings.push_back({0, 0, "", "no such file: the module refuses it with XML format error."});
        return report;
    }
    if (!S_ISREG(st.st_mode)) {
        report.findings.push_back({0, 0, "", "not a regular file: the module refuses it with XML format error."});
        return report;
    }
    xmlInitParser();
    platform::XmlParserPtr parser = platform::newSettingsParser();
    if (!parser) return report;
    xmlGenericErrorFunc oldGeneric = xmlGenericError;
    void* oldGenericContext = xmlGenericErrorContext;
    xmlSetGenericErrorFunc(nullptr, ignoreMessage);
    xmlSetStructuredErrorFunc(&report.findings, collectError);
    platform::XmlDocPtr doc(xmlCtxtReadFile(parser.get(), path.c_str(), nullptr, platform::kSettingsParseOptions));
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlSetGenericErrorFunc(oldGenericContext, oldGeneric);
    if (!doc || !xmlDocGetRootElement(doc.get())) {
        const std::string limit = brokenReaderLimit(path);
        if (!limit.empty()) {
            if (report.findings.empty()) report.findings.push_back({0, 0, "", ""});
            report.findings.front().message =
                "XML: " + limit + ", more than the XML reader takes (the module refuses the file: XML format error.)";
        }
        if (report.findings.empty())
            report.findings.push_back({0, 0, "", "the file holds no XML element: the module refuses it"});
        return report;
    }
    report.findings.clear();  // warnings of a file that loads
    Checker(report.findings, dataDirectory).run(xmlDocGetRootElement(doc.get()));
    return report;
}

#endif
