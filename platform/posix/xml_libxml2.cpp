// The XML reader off Windows, over libxml2. It answers as the MSXML DOM does
// with its defaults: a conforming parser that refuses what is not well-formed,
// expands internal entities, reads nothing but the file itself, and gives an
// element's text with the white space handling of preserveWhiteSpace=false.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/posix/libxml2_parser.h"
#include "platform/xml_dom.h"

namespace platform {
namespace {

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool allSpace(const xmlChar* s) {
    if (s)
        for (; *s; ++s)
            if (!isXmlSpace(static_cast<char>(*s))) return false;
    return true;
}

const xmlNode* element(XmlElement e) { return static_cast<const xmlNode*>(e); }

// Compares the UTF-8 text s with the UTF-16 units of name from pos on, and
// moves pos past what matched; false at the first difference. No copy of
// either is made: names are compared where they are.
bool matchUtf8(const xmlChar* s, std::u16string_view name, size_t& pos) {
    while (*s) {
        uint32_t c = *s++;
        if (c >= 0x80) {
            // libxml2 hands out well-formed UTF-8 only.
            const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
            c &= 0x3F >> extra;
            for (int k = 0; k < extra && *s; ++k) c = (c << 6) | (*s++ & 0x3F);
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            if (pos + 1 >= name.size() || name[pos] != 0xD800 + (c >> 10) || name[pos + 1] != 0xDC00 + (c & 0x3FF))
                return false;
            pos += 2;
        } else {
            if (pos >= name.size() || name[pos] != c) return false;
            ++pos;
        }
    }
    return true;
}

// The name as the DOM spells it: prefix:local when the element or attribute
// has a prefix.
bool hasName(const xmlChar* local, const xmlNs* ns, std::u16string_view name) {
    if (!ns || !ns->prefix) {
        // ASCII names, the usual case, compare unit by unit.
        for (size_t i = 0;; ++i) {
            const unsigned char c = local[i];
            if (i == name.size()) return c == 0;
            if (c >= 0x80 || name[i] >= 0x80) break;
            if (c != name[i] || c == 0) return false;
        }
    }
    size_t pos = 0;
    if (ns && ns->prefix) {
        if (!matchUtf8(ns->prefix, name, pos) || pos >= name.size() || name[pos] != u':') return false;
        ++pos;
    }
    return matchUtf8(local, name, pos) && pos == name.size();
}

// The value of an attribute node, as one string owned by the caller when it
// had to be joined from several nodes.
const xmlChar* attributeValue(const xmlAttr* a, xmlChar*& joined) {
    joined = nullptr;
    const xmlNode* v = a->children;
    if (!v) return nullptr;
    if (v->type == XML_TEXT_NODE && !v->next) return v->content;
    joined = xmlNodeListGetString(a->doc, v, 1);
    return joined;
}

// xml:space on this element: 1 preserve, 0 default, -1 not given here.
int spaceAttribute(const xmlNode* element) {
    for (const xmlAttr* a = element->properties; a; a = a->next) {
        if (!a->ns || !xmlStrEqual(a->ns->href, XML_XML_NAMESPACE) || !xmlStrEqual(a->name, BAD_CAST "space")) continue;
        xmlChar* joined;
        const xmlChar* v = attributeValue(a, joined);
        int answer = xmlStrEqual(v, BAD_CAST "preserve") ? 1 : xmlStrEqual(v, BAD_CAST "default") ? 0 : -1;
        xmlFree(joined);
        if (answer >= 0) return answer;
    }
    return -1;
}

// Whether white space is preserved in this element: the nearest xml:space
// among it and its ancestors says so. Only a DTD that declares attributes can
// give xml:space without writing it; libxml2 then answers for its defaults.
//
// Siblings share their parent's answer, and the loaders read the children of
// one element one after the other: the answer of the last parent asked about
// is kept, so that the walk up the ancestors is made once for all of them.
struct SpaceScope {
    const xmlNode* parent = nullptr;
    bool preserve = false;
};

bool preservesSpace(const xmlNode* element, SpaceScope& last) {
    const xmlDoc* doc = element->doc;
    if (doc && ((doc->intSubset && doc->intSubset->attributes) || (doc->extSubset && doc->extSubset->attributes)))
        return xmlNodeGetSpacePreserve(element) == 1;
    const int own = spaceAttribute(element);
    if (own >= 0) return own == 1;
    const xmlNode* parent = element->parent;
    if (parent && parent == last.parent) return last.preserve;
    bool preserve = false;
    for (const xmlNode* cur = parent; cur && cur->type == XML_ELEMENT_NODE; cur = cur->parent) {
        const int space = spaceAttribute(cur);
        if (space >= 0) {
            preserve = space == 1;
            break;
        }
    }
    last.parent = parent;
    last.preserve = preserve;
    return preserve;
}

// UTF-16 of the UTF-8 text, with white space trimmed off both ends, into out.
void assignTrimmed(WString& out, const xmlChar* s) {
    if (!s) {
        out.clear();
        return;
    }
    std::string_view v(reinterpret_cast<const char*>(s));
    size_t begin = 0, end = v.size();
    while (begin < end && isXmlSpace(v[begin])) ++begin;
    while (end > begin && isXmlSpace(v[end - 1])) --end;
    text::assignFromUtf8(out, v.substr(begin, end - begin));
}

// The DOM's text of an element, gathered without recursion. Outside an
// xml:space="preserve" scope a text node of white space only is dropped, as
// the DOM drops it on loading; where such nodes stood between two pieces of
// text, one space joins them. Then, unless the element itself preserves
// space, white space is trimmed off both ends, but never out of a CDATA
// section. Comments and processing instructions add nothing.
std::string elementText(const xmlNode* element, bool preserveHere) {
    std::string out;
    bool joinPending = false;
    size_t cdataFrom = std::string::npos;  // the CDATA content that trimming must keep
    size_t cdataTo = 0;
    std::vector<bool> preserve{preserveHere};  // the scope of the current node's parent

    auto append = [&](const xmlChar* s) {
        if (joinPending) out += ' ';
        joinPending = false;
        if (s) out += reinterpret_cast<const char*>(s);
    };

    const xmlNode* cur = element->children;
    while (cur) {
        if (cur->type == XML_TEXT_NODE) {
            if (!preserve.back() && allSpace(cur->content))
                joinPending = joinPending || !out.empty();
            else
                append(cur->content);
        } else if (cur->type == XML_CDATA_SECTION_NODE) {
            append(nullptr);
            if (cdataFrom == std::string::npos) cdataFrom = out.size();
            append(cur->content);
            cdataTo = out.size();
        } else if (cur->type == XML_ELEMENT_NODE && cur->children) {
            int space = spaceAttribute(cur);
            preserve.push_back(space < 0 ? preserve.back() : space == 1);
            cur = cur->children;
            continue;
        }
        // The next node in document order below element.
        while (!cur->next) {
            cur = cur->parent;
            if (cur == element) break;
            preserve.pop_back();
        }
        cur = cur == element ? nullptr : cur->next;
    }

    if (preserveHere) return out;
    size_t begin = 0;
    while (begin < out.size() && begin < cdataFrom && isXmlSpace(out[begin])) ++begin;
    size_t end = out.size();
    while (end > begin && end > cdataTo && isXmlSpace(out[end - 1])) --end;
    return out.substr(begin, end - begin);
}

void assignText(WString& out, const xmlNode* e, SpaceScope& last) {
    const xmlNode* only = e->children;
    if (!only) {
        out.clear();
        return;
    }
    const bool preserve = preservesSpace(e, last);
    // An element that holds one text and nothing else, as settings values do.
    if (only->type == XML_TEXT_NODE && !only->next) {
        if (preserve)
            text::assignFromUtf8(out, reinterpret_cast<const char*>(only->content));
        else
            assignTrimmed(out, only->content);
        return;
    }
    text::assignFromUtf8(out, elementText(e, preserve));
}

void assignAttribute(WString& out, const xmlNode* e, std::u16string_view name) {
    for (const xmlAttr* a = e->properties; a; a = a->next) {
        if (!hasName(a->name, a->ns, name)) continue;
        xmlChar* joined;
        // An attribute's DOM text has its white space trimmed off both ends.
        assignTrimmed(out, attributeValue(a, joined));
        xmlFree(joined);
        return;
    }
    out.clear();
}

void ignoreMessage(void*, const char*, ...) {}

// libxml2 reports parse and I/O errors to the handlers of the calling
// thread; while a file is read they go nowhere, and the thread's own
// handlers come back afterwards. Failing to load is the whole answer.
class QuietErrors {
public:
    QuietErrors()
        : generic_(xmlGenericError),
          genericContext_(xmlGenericErrorContext),
          structured_(xmlStructuredError),
          structuredContext_(xmlStructuredErrorContext) {
        xmlSetGenericErrorFunc(nullptr, ignoreMessage);
        xmlStructuredErrorFunc ignore = [](void*, auto) {};
        xmlSetStructuredErrorFunc(nullptr, ignore);
    }
    ~QuietErrors() {
        xmlSetGenericErrorFunc(genericContext_, generic_);
        xmlSetStructuredErrorFunc(structuredContext_, structured_);
    }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    xmlGenericErrorFunc generic_;
    void* genericContext_;
    xmlStructuredErrorFunc structured_;
    void* structuredContext_;
};

class LibxmlDocument final : public XmlDocument {
public:
    bool load(const WString& path) override {
        current_ = nullptr;
        std::string file = text::toUtf8(path);
        // Only a regular file is a settings file: a directory, a device or a
        // pipe fails here instead of in the middle of reading.
        struct stat st;
        if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
        XmlParserPtr parser = newSettingsParser();
        if (!parser) return false;
        // No report on any output.
        const int options = kSettingsParseOptions | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT;
        QuietErrors quiet;
        XmlDocPtr doc(xmlCtxtReadFile(parser.get(), file.c_str(), nullptr, options));
        if (!doc || !xmlDocGetRootElement(doc.get())) return false;
        current_ = doc.get();
        // Trees of earlier loads stay until the document goes, with any
        // element still taken from them.
        trees_.push_back(std::move(doc));
        return true;
    }
    // Elements are the tree's own nodes.
    XmlElement root() const override { return current_ ? xmlDocGetRootElement(current_) : nullptr; }
    XmlElement child(XmlElement parent, std::u16string_view name) const override {
        if (!parent) return nullptr;
        for (const xmlNode* c = element(parent)->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE && hasName(c->name, c->ns, name)) return c;
        return nullptr;
    }
    void children(XmlElement parent, std::u16string_view name, std::vector<XmlElement>& found) const override {
        if (!parent) return;
        for (const xmlNode* c = element(parent)->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE && hasName(c->name, c->ns, name)) found.push_back(c);
    }
    void firstChildren(XmlElement parent, const std::u16string_view* names, size_t count,
                       XmlElement* found) const override {
        for (size_t i = 0; i < count; ++i) found[i] = nullptr;
        if (!parent) return;
        size_t left = count;
        for (const xmlNode* c = element(parent)->children; c && left > 0; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            // Without a prefix a name's first unit must match its first byte
            // (or be beyond ASCII): most names are told apart there.
            const bool plain = !c->ns || !c->ns->prefix;
            const unsigned char first = c->name[0];
            for (size_t i = 0; i < count; ++i) {
                if (found[i]) continue;
                if (plain && first < 0x80 && (names[i].empty() || names[i][0] != first)) continue;
                if (!hasName(c->name, c->ns, names[i])) continue;
                found[i] = c;
                --left;
            }
        }
    }
    WString attribute(XmlElement e, std::u16string_view name) const override {
        WString value;
        if (e) assignAttribute(value, element(e), name);
        return value;
    }
    void attributeInto(XmlElement e, std::u16string_view name, WString& out) const override {
        if (e)
            assignAttribute(out, element(e), name);
        else
            out.clear();
    }
    WString text(XmlElement e) const override {
        WString value;
        if (e) assignText(value, element(e), lastScope_);
        return value;
    }
    void textInto(XmlElement e, WString& out) const override {
        if (e)
            assignText(out, element(e), lastScope_);
        else
            out.clear();
    }

    int line(XmlElement e) const override { return e ? static_cast<int>(xmlGetLineNo(element(e))) : 0; }
    WString name(XmlElement e) const override {
        if (!e) return WString();
        const xmlNode* n = element(e);
        std::string spelt;
        if (n->ns && n->ns->prefix) spelt.append(reinterpret_cast<const char*>(n->ns->prefix)).append(1, ':');
        spelt.append(reinterpret_cast<const char*>(n->name));
        return text::fromUtf8(spelt);
    }
    XmlElement parent(XmlElement e) const override {
        const xmlNode* p = e ? element(e)->parent : nullptr;
        return p && p->type == XML_ELEMENT_NODE ? p : nullptr;
    }
    void elements(XmlElement parent, std::vector<XmlElement>& found) const override {
        if (!parent) return;
        for (const xmlNode* c = element(parent)->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE) found.push_back(c);
    }
    void attributeNames(XmlElement e, std::vector<WString>& found) const override {
        if (!e) return;
        // libxml2 keeps namespace declarations apart from the attributes.
        for (const xmlAttr* a = element(e)->properties; a; a = a->next) {
            std::string spelt;
            if (a->ns && a->ns->prefix) spelt.append(reinterpret_cast<const char*>(a->ns->prefix)).append(1, ':');
            spelt.append(reinterpret_cast<const char*>(a->name));
            found.push_back(text::fromUtf8(spelt));
        }
    }

private:
    std::vector<XmlDocPtr> trees_;
    xmlDoc* current_ = nullptr;
    mutable SpaceScope lastScope_;  // elements of every tree stay valid, and so does what it says
};

class LibxmlReader final : public XmlReader {
public:
    LibxmlReader() { xmlInitParser(); }
    std::unique_ptr<XmlDocument> createDocument() override { return std::make_unique<LibxmlDocument>(); }
};

}  // namespace

XmlReader& systemXmlReader() {
    static LibxmlReader reader;
    return reader;
}

}  // namespace platform
