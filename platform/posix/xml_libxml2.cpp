// The XML reader off Windows, over libxml2. It answers as the MSXML DOM does
// with its defaults: a conforming parser that refuses what is not well-formed,
// expands internal entities, reads nothing but the file itself, and gives an
// element's text with the white space handling of preserveWhiteSpace=false.
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>

#include <string>
#include <vector>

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

WString wide(const std::string& s) { return text::fromUtf8(s); }

// The name as the DOM spells it: prefix:local when the element or attribute
// has a prefix.
bool hasName(const xmlChar* local, const xmlNs* ns, const std::string& name) {
    const char* l = reinterpret_cast<const char*>(local);
    if (ns && ns->prefix) {
        std::string qualified = reinterpret_cast<const char*>(ns->prefix);
        qualified += ':';
        qualified += l;
        return qualified == name;
    }
    return name == l;
}

// xml:space on this element: 1 preserve, 0 default, -1 not given here.
int spaceAttribute(const xmlNode* element) {
    for (const xmlAttr* a = element->properties; a; a = a->next) {
        if (!a->ns || !xmlStrEqual(a->ns->href, XML_XML_NAMESPACE) || !xmlStrEqual(a->name, BAD_CAST "space")) continue;
        const xmlChar* v = a->children ? a->children->content : nullptr;
        if (xmlStrEqual(v, BAD_CAST "preserve")) return 1;
        if (xmlStrEqual(v, BAD_CAST "default")) return 0;
    }
    return -1;
}

// The DOM's text of an element, gathered without recursion. Outside an
// xml:space="preserve" scope a text node of white space only is dropped, as
// the DOM drops it on loading; where such nodes stood between two pieces of
// text, one space joins them. Then, unless the element itself preserves
// space, white space is trimmed off both ends, but never out of a CDATA
// section. Comments and processing instructions add nothing.
std::string elementText(const xmlNode* element) {
    std::string out;
    bool joinPending = false;
    size_t cdataFrom = std::string::npos;  // the CDATA content that trimming must keep
    size_t cdataTo = 0;
    const bool preserveHere = xmlNodeGetSpacePreserve(element) == 1;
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

// Nodes and lists point into the tree of their document, which outlives them.
class LibxmlNode final : public XmlNode {
public:
    explicit LibxmlNode(xmlNode* node) : node_(node) {}

    std::unique_ptr<XmlNode> child(const WString& name) const override {
        std::string n = text::toUtf8(name);
        for (xmlNode* c = node_->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE && hasName(c->name, c->ns, n)) return std::make_unique<LibxmlNode>(c);
        return nullptr;
    }
    std::unique_ptr<XmlNodeList> children(const WString& name) const override;
    WString attribute(const WString& name) const override {
        std::string n = text::toUtf8(name);
        for (xmlAttr* a = node_->properties; a; a = a->next) {
            if (!hasName(a->name, a->ns, n)) continue;
            xmlChar* value = xmlNodeListGetString(node_->doc, a->children, 1);
            std::string v = value ? reinterpret_cast<const char*>(value) : "";
            xmlFree(value);
            // An attribute's DOM text has its white space trimmed off both ends.
            size_t begin = v.find_first_not_of(" \t\n\r");
            if (begin == std::string::npos) return WString();
            return wide(v.substr(begin, v.find_last_not_of(" \t\n\r") + 1 - begin));
        }
        return WString();
    }
    WString text() const override { return wide(elementText(node_)); }

private:
    xmlNode* node_;
};

class LibxmlNodeList final : public XmlNodeList {
public:
    explicit LibxmlNodeList(std::vector<xmlNode*> nodes) : nodes_(std::move(nodes)) {}
    int32_t count() const override { return static_cast<int32_t>(nodes_.size()); }
    std::unique_ptr<XmlNode> item(int32_t index) const override {
        if (index < 0 || index >= count()) return nullptr;
        return std::make_unique<LibxmlNode>(nodes_[static_cast<size_t>(index)]);
    }

private:
    std::vector<xmlNode*> nodes_;
};

std::unique_ptr<XmlNodeList> LibxmlNode::children(const WString& name) const {
    std::string n = text::toUtf8(name);
    std::vector<xmlNode*> nodes;
    for (xmlNode* c = node_->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && hasName(c->name, c->ns, n)) nodes.push_back(c);
    return std::make_unique<LibxmlNodeList>(std::move(nodes));
}

// External entities are declared as empty internal ones: a reference to one
// reads nothing, and nothing outside the file is ever opened.
void declareEntity(void* ctx, const xmlChar* name, int type, const xmlChar* publicId, const xmlChar* systemId,
                   xmlChar* content) {
    static xmlChar empty[] = "";
    if (type == XML_EXTERNAL_GENERAL_PARSED_ENTITY || type == XML_EXTERNAL_PARAMETER_ENTITY) {
        type = type == XML_EXTERNAL_PARAMETER_ENTITY ? XML_INTERNAL_PARAMETER_ENTITY : XML_INTERNAL_GENERAL_ENTITY;
        publicId = systemId = nullptr;
        content = empty;
    }
    xmlSAX2EntityDecl(ctx, name, type, publicId, systemId, content);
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

struct FreeDoc {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct FreeParser {
    void operator()(xmlParserCtxt* p) const { xmlFreeParserCtxt(p); }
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
        std::unique_ptr<xmlParserCtxt, FreeParser> parser(xmlNewParserCtxt());
        if (!parser) return false;
        parser->sax->entityDecl = declareEntity;
        // Entities substituted in place, no DTD or entity read from outside,
        // no network, and no report on any output.
        const int options = XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
        QuietErrors quiet;
        std::unique_ptr<xmlDoc, FreeDoc> doc(xmlCtxtReadFile(parser.get(), file.c_str(), nullptr, options));
        if (!doc || !xmlDocGetRootElement(doc.get())) return false;
        current_ = doc.get();
        // Trees of earlier loads stay until the document goes, with any node
        // still taken from them.
        trees_.push_back(std::move(doc));
        return true;
    }
    std::unique_ptr<XmlNode> root() const override {
        xmlNode* element = current_ ? xmlDocGetRootElement(current_) : nullptr;
        if (!element) return nullptr;
        return std::make_unique<LibxmlNode>(element);
    }

private:
    std::vector<std::unique_ptr<xmlDoc, FreeDoc>> trees_;
    xmlDoc* current_ = nullptr;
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
