// The XML reader off Windows, over libxml2. It answers as the MSXML DOM does
// with its defaults: a conforming parser that refuses what is not well-formed,
// expands internal entities, reads nothing but the file itself, and gives an
// element's text with the white space handling of preserveWhiteSpace=false.
// The parse fills a tree of our own (xml_tree.h), freed in one piece.
#include <libxml/parser.h>
#include <sys/stat.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/posix/xml_tree.h"
#include "platform/xml_dom.h"

namespace platform {
namespace {

using xml_tree::Attribute;
using xml_tree::Element;
using xml_tree::Node;
using xml_tree::NodeKind;
using xml_tree::Text;

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

const Element* element(XmlElement e) { return static_cast<const Element*>(e); }

bool hasName(const xml_tree::Name* n, std::u16string_view name) {
    return n->units.size() == name.size() && std::memcmp(n->units.data(), name.data(), name.size() * 2) == 0;
}

std::string_view trimmed(std::string_view v) {
    size_t begin = 0, end = v.size();
    while (begin < end && isXmlSpace(v[begin])) ++begin;
    while (end > begin && isXmlSpace(v[end - 1])) --end;
    return v.substr(begin, end - begin);
}

// The DOM's text of an element, gathered without recursion. Outside an
// xml:space="preserve" scope a text of white space only is dropped, as the
// DOM drops it on loading (the tree marks where one stood); where such texts
// stood between two pieces of text, one space joins them. Then, unless the
// element itself preserves space, white space is trimmed off both ends, but
// never out of a CDATA section. Comments and processing instructions add
// nothing.
std::string elementText(const Element* e) {
    std::string out;
    bool joinPending = false;
    size_t cdataFrom = std::string::npos;  // the CDATA content that trimming must keep
    size_t cdataTo = 0;

    auto append = [&](std::string_view s) {
        if (joinPending) out += ' ';
        joinPending = false;
        out.append(s);
    };
    auto blank = [&] { joinPending = joinPending || !out.empty(); };

    const Node* cur = e->first;
    const Element* up = e;  // whose children cur is among
    for (;;) {
        if (!cur) {
            if (up->flags & xml_tree::kBlankAtEnd) blank();
            if (up == e) break;
            cur = up->next;
            up = up->parent;
            continue;
        }
        if (cur->flags & xml_tree::kBlankBefore) blank();
        if (cur->kind == NodeKind::Text) {
            append(static_cast<const Text*>(cur)->utf8());
        } else if (cur->kind == NodeKind::CData) {
            append(std::string_view());
            if (cdataFrom == std::string::npos) cdataFrom = out.size();
            append(static_cast<const Text*>(cur)->utf8());
            cdataTo = out.size();
        } else {
            up = static_cast<const Element*>(cur);
            cur = up->first;
            continue;
        }
        cur = cur->next;
    }

    if (e->preserveSpace()) return out;
    size_t begin = 0;
    while (begin < out.size() && begin < cdataFrom && isXmlSpace(out[begin])) ++begin;
    size_t end = out.size();
    while (end > begin && end > cdataTo && isXmlSpace(out[end - 1])) --end;
    return out.substr(begin, end - begin);
}

void assignText(WString& out, const Element* e) {
    const Node* only = e->first;
    if (!only) {
        out.clear();
        return;
    }
    // An element that holds one text and nothing else, as settings values do.
    if (only->kind == NodeKind::Text && !only->next) {
        const std::string_view t = static_cast<const Text*>(only)->utf8();
        text::assignFromUtf8(out, e->preserveSpace() ? t : trimmed(t));
        return;
    }
    text::assignFromUtf8(out, elementText(e));
}

void assignAttribute(WString& out, const Element* e, std::u16string_view name) {
    for (uint32_t i = 0; i < e->size; ++i) {
        const Attribute& a = e->attributes[i];
        if (!hasName(a.name, name)) continue;
        // An attribute's DOM text has its white space trimmed off both ends.
        text::assignFromUtf8(out, trimmed(a.value));
        return;
    }
    out.clear();
}

class LibxmlDocument final : public XmlDocument {
public:
    bool load(const WString& path) override {
        current_ = nullptr;
        brokenLimit_.clear();
        std::string file = text::toUtf8(path);
        // Only a regular file is a settings file: a directory, a device or a
        // pipe fails here instead of in the middle of reading.
        struct stat st;
        if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
        // A file too large for the memory left fails to load like any other.
        try {
            std::unique_ptr<xml_tree::Tree> tree =
                xml_tree::Tree::parse(file, static_cast<size_t>(st.st_size), brokenLimit_);
            if (!tree) return false;
            // Trees of earlier loads stay until the document goes, with any
            // element still taken from them.
            trees_.push_back(std::move(tree));
        } catch (const std::bad_alloc&) {
            return false;
        }
        current_ = trees_.back()->root();
        return true;
    }
    std::string brokenLimit() const override { return brokenLimit_; }
    XmlElement root() const override { return current_; }
    XmlElement child(XmlElement parent, std::u16string_view name) const override {
        if (!parent) return nullptr;
        size_t count = 0;
        if (const xml_tree::ChildEntry* list = childList(element(parent), count)) {
            for (size_t i = 0; i < count; ++i)
                if (hasName(list[i].name, name)) return list[i].element;
            return nullptr;
        }
        for (const Node* c = element(parent)->first; c; c = c->next)
            if (c->kind == NodeKind::Element && hasName(static_cast<const Element*>(c)->name, name)) return c;
        return nullptr;
    }
    void children(XmlElement parent, std::u16string_view name, std::vector<XmlElement>& found) const override {
        if (!parent) return;
        size_t count = 0;
        if (const xml_tree::ChildEntry* list = childList(element(parent), count)) {
            for (size_t i = 0; i < count; ++i)
                if (hasName(list[i].name, name)) found.push_back(list[i].element);
            return;
        }
        for (const Node* c = element(parent)->first; c; c = c->next)
            if (c->kind == NodeKind::Element && hasName(static_cast<const Element*>(c)->name, name))
                found.push_back(c);
    }
    void firstChildren(XmlElement parent, const std::u16string_view* names, size_t count,
                       XmlElement* found) const override {
        for (size_t i = 0; i < count; ++i) found[i] = nullptr;
        if (!parent) return;
        size_t left = count;
        for (const Node* c = element(parent)->first; c && left > 0; c = c->next) {
            if (c->kind != NodeKind::Element) continue;
            const xml_tree::Name* n = static_cast<const Element*>(c)->name;
            for (size_t i = 0; i < count; ++i) {
                if (found[i] || !hasName(n, names[i])) continue;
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
        if (e) assignText(value, element(e));
        return value;
    }
    void textInto(XmlElement e, WString& out) const override {
        if (e)
            assignText(out, element(e));
        else
            out.clear();
    }

    // What a load that checks the file asks of an element.
    WString untrimmedAttribute(XmlElement e, std::u16string_view name) const override {
        if (!e) return WString();
        for (uint32_t i = 0; i < element(e)->size; ++i) {
            const Attribute& a = element(e)->attributes[i];
            if (hasName(a.name, name)) return text::fromUtf8(std::string(a.value));
        }
        return WString();
    }
    WString untrimmedText(XmlElement e) const override {
        const Node* only = e ? element(e)->first : nullptr;
        if (only && only->kind == NodeKind::Text && !only->next)
            return text::fromUtf8(std::string(static_cast<const Text*>(only)->utf8()));
        return text(e);
    }
    int line(XmlElement e) const override { return e ? element(e)->line : 0; }
    WString name(XmlElement e) const override { return e ? WString(element(e)->name->units) : WString(); }
    XmlElement parent(XmlElement e) const override { return e ? element(e)->parent : nullptr; }
    void elements(XmlElement parent, std::vector<XmlElement>& found) const override {
        if (!parent) return;
        for (const Node* c = element(parent)->first; c; c = c->next)
            if (c->kind == NodeKind::Element) found.push_back(c);
    }
    void attributeNames(XmlElement e, std::vector<WString>& found) const override {
        if (!e) return;
        for (uint32_t i = 0; i < element(e)->size; ++i) found.emplace_back(element(e)->attributes[i].name->units);
    }

private:
    const xml_tree::ChildEntry* childList(const Element* e, size_t& count) const {
        if (!(e->flags & xml_tree::kChildList)) return nullptr;
        for (auto it = trees_.rbegin(); it != trees_.rend(); ++it)
            if (const xml_tree::ChildEntry* list = (*it)->childList(e, count)) return list;
        return nullptr;
    }

    std::vector<std::unique_ptr<xml_tree::Tree>> trees_;
    const Element* current_ = nullptr;
    std::string brokenLimit_;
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
