#include "settings_edit.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "store/cfg.h"

namespace {

// Where an element is written in the text: byte offsets into it.
struct Element {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    size_t start = 0;         // the '<' of its start tag
    size_t contentBegin = 0;  // just after its start tag
    size_t contentEnd = 0;    // the '<' of its end tag; contentBegin when written <Name/>
    size_t end = 0;           // just after its end tag
    bool empty = false;       // written <Name/>
    bool fromEntity = false;  // expanded from an entity: not where the text has it
    int parent = -1;
    std::vector<int> children;

    std::string attribute(const std::string& wanted) const {
        for (const auto& a : attributes)
            if (a.first == wanted) return a.second;
        return std::string();
    }
};

// Every element of a text, in document order; 0 is the root.
struct ElementIndex {
    const std::string* text = nullptr;
    std::vector<Element> elements;
    std::vector<int> open;

    std::vector<int> children(int of, const std::string& name) const {
        std::vector<int> found;
        for (int c : elements[of].children)
            if (elements[c].name == name) found.push_back(c);
        return found;
    }
    int child(int of, const std::string& name) const {
        std::vector<int> found = children(of, name);
        return found.empty() ? -1 : found.front();
    }
};

void onStart(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar*, int, const xmlChar**,
             int attributeCount, int, const xmlChar** attributes) {
    auto* parser = static_cast<xmlParserCtxtPtr>(ctx);
    auto& index = *static_cast<ElementIndex*>(parser->_private);
    const std::string& text = *index.text;
    Element e;
    e.name = reinterpret_cast<const char*>(localname);
    for (int i = 0; i < attributeCount; ++i) {
        const xmlChar* const* a = attributes + 5 * i;  // localname, prefix, URI, value, end
        e.attributes.emplace_back(reinterpret_cast<const char*>(a[0]),
                                  std::string(reinterpret_cast<const char*>(a[3]), a[4] - a[3]));
    }
    // The parser stands at the '>' or '/>' that closes the start tag; a tag
    // holds no '<', so the last one before is where it begins.
    const long at = xmlByteConsumed(parser);
    e.fromEntity = parser->inputNr > 1 || at < 0 || static_cast<size_t>(at) > text.size();
    if (!e.fromEntity) {
        const size_t close = text.find('>', static_cast<size_t>(at));
        const size_t open = text.rfind('<', static_cast<size_t>(at));
        e.fromEntity = close == std::string::npos || open == std::string::npos;
        if (!e.fromEntity) {
            e.start = open;
            e.contentBegin = close + 1;
            e.empty = close > 0 && text[close - 1] == '/';
            e.contentEnd = e.end = e.contentBegin;
        }
    }
    e.parent = index.open.empty() ? -1 : index.open.back();
    const int id = static_cast<int>(index.elements.size());
    if (e.parent >= 0) index.elements[e.parent].children.push_back(id);
    index.elements.push_back(std::move(e));
    index.open.push_back(id);
}

void onEnd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* parser = static_cast<xmlParserCtxtPtr>(ctx);
    auto& index = *static_cast<ElementIndex*>(parser->_private);
    if (index.open.empty()) return;
    Element& e = index.elements[index.open.back()];
    index.open.pop_back();
    if (e.fromEntity || e.empty) return;
    // The parser stands just after the end tag's '>'.
    const long at = xmlByteConsumed(parser);
    if (parser->inputNr > 1 || at <= 0 || static_cast<size_t>(at) > index.text->size()) {
        e.fromEntity = true;
        return;
    }
    e.end = static_cast<size_t>(at);
    e.contentEnd = index.text->rfind('<', e.end - 1);
}

struct FreeParser {
    void operator()(xmlParserCtxtPtr p) const {
        if (p->myDoc) xmlFreeDoc(p->myDoc);
        xmlFreeParserCtxt(p);
    }
};

bool indexElements(const std::string& text, ElementIndex& index, std::string& error) {
    index.text = &text;
    std::unique_ptr<xmlParserCtxt, FreeParser> parser(
        xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size())));
    if (!parser) {
        error = "cannot read the settings file";
        return false;
    }
    // Only the elements' places are wanted: no tree, no entity substitution,
    // nothing from outside the text.
    xmlSAXHandler sax{};
    xmlSAXVersion(&sax, 2);
    sax.startElementNs = onStart;
    sax.endElementNs = onEnd;
    sax.characters = nullptr;
    sax.ignorableWhitespace = nullptr;
    sax.comment = nullptr;
    sax.processingInstruction = nullptr;
    sax.cdataBlock = nullptr;
    sax.reference = nullptr;
    sax.externalSubset = nullptr;
    sax.internalSubset = nullptr;
    *parser->sax = sax;
    parser->_private = &index;
    xmlCtxtUseOptions(parser.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (xmlParseDocument(parser.get()) != 0 || !parser->wellFormed || index.elements.empty()) {
        const xmlError* e = xmlCtxtGetLastError(parser.get());
        error = "the settings file is not well-formed XML" +
                (e && e->line > 0 ? " (line " + std::to_string(e->line) + ")" : std::string());
        return false;
    }
    if (parser->encoding && xmlStrcasecmp(parser->encoding, BAD_CAST "UTF-8") != 0) {
        error = "the editor writes UTF-8 only; this file is " + std::string(reinterpret_cast<const char*>(parser->encoding));
        return false;
    }
    return true;
}

std::string escaped(const std::string& s, bool attribute) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += attribute ? "&quot;" : "\""; break;
            default: out += c;
        }
    }
    return out;
}

// The white space that a line holding the element starts with.
std::string indentOf(const std::string& text, size_t at) {
    const size_t lineStart = text.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t from = lineStart == std::string::npos ? 0 : lineStart + 1;
    size_t to = from;
    while (to < at && (text[to] == ' ' || text[to] == '\t')) ++to;
    return text.substr(from, to - from);
}

// Puts child (markup) last into parent: on a line of its own, indented as
// its siblings are, when the parent spreads over lines; inline otherwise.
void appendChild(std::string& text, const ElementIndex& index, int parent, const std::string& child) {
    const Element& p = index.elements[parent];
    if (p.empty) {
        const std::string name = "<" + p.name;
        const std::string startTag = text.substr(p.start, p.contentBegin - p.start - 2);  // without "/>"
        text.replace(p.start, p.end - p.start, startTag + ">" + child + "</" + p.name + ">");
        return;
    }
    if (!p.children.empty()) {
        const Element& last = index.elements[p.children.back()];
        const bool ownLine = text.find('\n', p.contentBegin) < last.start;
        text.insert(last.end, (ownLine ? "\n" + indentOf(text, last.start) : std::string()) + child);
        return;
    }
    const bool spread = text.find('\n', p.contentBegin) < p.contentEnd;
    const std::string indent = indentOf(text, p.start);
    text.insert(p.contentEnd, spread ? "  " + child + "\n" + indent : child);
}

// Removes an element and, when it stands on a line of its own, that line.
void removeElement(std::string& text, const Element& e) {
    size_t from = e.start, to = e.end;
    const std::string indent = indentOf(text, e.start);
    const size_t lineStart = e.start - indent.size();
    const bool aloneBefore = lineStart == 0 || text[lineStart - 1] == '\n';
    size_t after = to;
    while (after < text.size() && (text[after] == ' ' || text[after] == '\t')) ++after;
    if (aloneBefore && (after == text.size() || text[after] == '\n' || text[after] == '\r')) {
        from = lineStart;
        to = after;
        if (to < text.size() && text[to] == '\r') ++to;
        if (to < text.size() && text[to] == '\n') ++to;
    }
    text.erase(from, to - from);
}

// Sets the text of parent's first child of that name, adding the child when
// there is none.
void setChildText(std::string& text, const ElementIndex& index, int parent, const std::string& name,
                  const std::string& value) {
    const int child = index.child(parent, name);
    const std::string markup = escaped(value, false);
    if (child < 0) {
        appendChild(text, index, parent, "<" + name + ">" + markup + "</" + name + ">");
        return;
    }
    const Element& c = index.elements[child];
    if (c.empty)
        text.replace(c.start, c.end - c.start, "<" + name + ">" + markup + "</" + name + ">");
    else
        text.replace(c.contentBegin, c.contentEnd - c.contentBegin, markup);
}

bool placed(const ElementIndex& index, int element) { return element >= 0 && !index.elements[element].fromEntity; }

// The first item of the document element's list with that name attribute; -1 when none.
int findNamed(const ElementIndex& index, const char* list, const char* item, const std::string& name) {
    const int in = index.child(0, list);
    if (in < 0) return -1;
    for (int e : index.children(in, item))
        if (index.elements[e].attribute("name") == name) return e;
    return -1;
}

int findView(const ElementIndex& index, const std::string& name) { return findNamed(index, "ViewList", "View", name); }
int findKey(const ElementIndex& index, const std::string& name) { return findNamed(index, "KeyList", "Key", name); }

// What a view's pad of kind may hold, from its loader's declaration; null
// when a view holds no element of that name, or holds it as a value.
const C_ElementSchema* padSchema(const std::string& kind) {
    const C_ChildSchema* list = C_Cfg::settingsElement().child(u"ViewList");
    const C_ChildSchema* view = list && list->holds ? list->holds->child(u"View") : nullptr;
    const C_ChildSchema* pad = view && view->holds ? view->holds->child(text::fromUtf8(kind)) : nullptr;
    return pad ? pad->holds : nullptr;
}

// A pad's child that holds a value and nothing else, as its loader reads it.
bool isPadValue(const C_ElementSchema& pad, const std::string& child) {
    const C_ChildSchema* c = pad.child(text::fromUtf8(child));
    return c && !c->holds && !c->repeated;
}

bool applyOne(std::string& text, const SettingsEdit& edit, std::string& error) {
    ElementIndex index;
    if (!indexElements(text, index, error)) return false;
    switch (edit.op) {
        case SettingsEdit::Op::SetPadValue: {
            const int view = findView(index, edit.view);
            if (!placed(index, view)) return error = "no View named '" + edit.view + "'", false;
            const C_ElementSchema* schema = padSchema(edit.padKind);
            if (!schema || (edit.padKind != "DirPad" && edit.padKind != "TwoWayPad" && edit.padKind != "MousePad"))
                return error = "no pad kind '" + edit.padKind + "'", false;
            const std::vector<int> pads = index.children(view, edit.padKind);
            if (edit.padIndex < 0 || edit.padIndex >= static_cast<int>(pads.size()) || !placed(index, pads[edit.padIndex]))
                return error = "view '" + edit.view + "' has no " + edit.padKind + " " + std::to_string(edit.padIndex), false;
            // Only a value the pad's loader reads: not its KeySetting, nor a name it would pass over.
            if (!isPadValue(*schema, edit.child)) return error = "no pad value '" + edit.child + "'", false;
            setChildText(text, index, pads[edit.padIndex], edit.child, edit.value);
            return true;
        }
        case SettingsEdit::Op::SetButton:
        case SettingsEdit::Op::RemoveButton: {
            const int view = findView(index, edit.view);
            if (!placed(index, view)) return error = "no View named '" + edit.view + "'", false;
            int setting = index.child(view, "KeySetting");
            int entry = -1;
            if (setting >= 0)
                for (int k : index.children(setting, "Key"))
                    if (index.elements[k].attribute("index") == std::to_string(edit.code)) {
                        entry = k;
                        break;
                    }
            if (edit.op == SettingsEdit::Op::RemoveButton) {
                if (!placed(index, entry))
                    return error = "view '" + edit.view + "' has no button " + std::to_string(edit.code), false;
                removeElement(text, index.elements[entry]);
                return true;
            }
            if (findKey(index, edit.key) < 0) return error = "no Key named '" + edit.key + "'", false;
            if (placed(index, entry)) {
                const Element& e = index.elements[entry];
                if (e.empty)
                    text.replace(e.start, e.end - e.start, "<Key index=\"" + std::to_string(edit.code) + "\">" +
                                                               escaped(edit.key, false) + "</Key>");
                else
                    text.replace(e.contentBegin, e.contentEnd - e.contentBegin, escaped(edit.key, false));
                return true;
            }
            const std::string markup =
                "<Key index=\"" + std::to_string(edit.code) + "\">" + escaped(edit.key, false) + "</Key>";
            if (setting >= 0) {
                if (!placed(index, setting)) return error = "the view's KeySetting is not in the file itself", false;
                appendChild(text, index, setting, markup);
            } else {
                appendChild(text, index, view, "<KeySetting>" + markup + "</KeySetting>");
            }
            return true;
        }
        case SettingsEdit::Op::AddKey: {
            const int list = index.child(0, "KeyList");
            if (!placed(index, list)) return error = "the file has no KeyList", false;
            if (edit.key.empty()) return error = "a new key needs a name", false;
            if (findKey(index, edit.key) >= 0) return error = "a Key named '" + edit.key + "' is there already", false;
            if (edit.keyType != "String" && edit.keyType != "Button")
                return error = "the editor makes String and Button keys, not '" + edit.keyType + "'", false;
            appendChild(text, index, list,
                        "<Key name=\"" + escaped(edit.key, true) + "\"><Type>" + edit.keyType + "</Type><Content>" +
                            escaped(edit.value, false) + "</Content></Key>");
            return true;
        }
        case SettingsEdit::Op::SetLabel: {
            const int key = findKey(index, edit.key);
            if (!placed(index, key)) return error = "no Key named '" + edit.key + "'", false;
            const int label = index.child(key, "Label");
            if (edit.value.empty()) {
                if (placed(index, label)) removeElement(text, index.elements[label]);
                return true;
            }
            setChildText(text, index, key, "Label", edit.value);
            return true;
        }
    }
    return false;
}

}  // namespace

bool applySettingsEdits(const std::string& original, const std::vector<SettingsEdit>& edits, std::string& edited,
                        std::string& error) {
    std::string text = original;
    for (size_t i = 0; i < edits.size(); ++i) {
        std::string why;
        if (!applyOne(text, edits[i], why)) {
            error = "edit " + std::to_string(i + 1) + ": " + why;
            return false;
        }
    }
    edited = std::move(text);
    return true;
}

bool parseSettingsEdits(const std::string& text, std::vector<SettingsEdit>& edits, std::string& error) {
    using nlohmann::json;
    const json message = json::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object() || !message.contains("edits") || !message["edits"].is_array()) {
        error = "an edit message is {\"edits\": [...]}";
        return false;
    }
    const std::pair<const char*, SettingsEdit::Op> kOps[] = {{"setPadValue", SettingsEdit::Op::SetPadValue},
                                                             {"setButton", SettingsEdit::Op::SetButton},
                                                             {"removeButton", SettingsEdit::Op::RemoveButton},
                                                             {"addKey", SettingsEdit::Op::AddKey},
                                                             {"setLabel", SettingsEdit::Op::SetLabel}};
    edits.clear();
    for (const json& e : message["edits"]) {
        if (!e.is_object()) return error = "an edit is an object", false;
        SettingsEdit edit;
        const std::string op = e.value("op", "");
        bool known = false;
        for (const auto& o : kOps)
            if (op == o.first) edit.op = o.second, known = true;
        if (!known) return error = "no edit '" + op + "'", false;
        try {
            edit.view = e.value("view", "");
            edit.padKind = e.value("padKind", "");
            edit.padIndex = e.value("padIndex", 0);
            edit.child = e.value("child", "");
            edit.value = e.value("value", "");
            edit.code = e.value("code", 0);
            edit.key = e.value("key", "");
            edit.keyType = e.value("keyType", "");
        } catch (const json::exception&) {
            return error = "an edit's field has the wrong type", false;
        }
        edits.push_back(std::move(edit));
    }
    return true;
}
