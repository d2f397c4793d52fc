// The XML reader off Windows, over pugixml.
#include <pugixml.hpp>

#include <vector>

#include "platform/xml_dom.h"

namespace platform {
namespace {

// Loads an XML file into a pugixml tree and answers queries on it through the reader's interfaces.
// A document hands out its root, and nodes hand out child nodes or lists of them, each sharing
// ownership of the tree. Names and paths go to pugixml as UTF-8, and values come back as WString.
std::string narrow(const WString& s) { return text::toUtf8(s); }
WString wide(const char* s) { return text::fromUtf8(s ? s : ""); }

// Walks the subtree depth first in document order and joins the pieces with no separator, so
// <a>x<b>y</b>z</a> gives "xyz". It recurses once per level of nesting.
void appendText(const pugi::xml_node& node, std::string& out) {
    for (pugi::xml_node n = node.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            out += n.value();
        else if (n.type() == pugi::node_element)
            appendText(n, out);
    }
}

class PugiNode final : public XmlNode {
public:
    // The document stays alive as long as any node handed out from it.
    PugiNode(std::shared_ptr<pugi::xml_document> doc, pugi::xml_node node) : doc_(std::move(doc)), node_(node) {}

    std::unique_ptr<XmlNode> child(const WString& name) const override {
        pugi::xml_node c = node_.child(narrow(name).c_str());
        if (!c) return nullptr;
        return std::make_unique<PugiNode>(doc_, c);
    }
    std::unique_ptr<XmlNodeList> children(const WString& name) const override;
    WString attribute(const WString& name) const override {
        // An absent attribute yields pugixml's empty handle, whose value is "", so it reads the
        // same as an empty one.
        return wide(node_.attribute(narrow(name).c_str()).value());
    }
    WString text() const override {
        std::string out;
        appendText(node_, out);
        return wide(out.c_str());
    }

private:
    std::shared_ptr<pugi::xml_document> doc_;
    pugi::xml_node node_;
};

class PugiNodeList final : public XmlNodeList {
public:
    PugiNodeList(std::shared_ptr<pugi::xml_document> doc, std::vector<pugi::xml_node> nodes)
        : doc_(std::move(doc)), nodes_(std::move(nodes)) {}
    int32_t count() const override { return static_cast<int32_t>(nodes_.size()); }
    std::unique_ptr<XmlNode> item(int32_t index) const override {
        // With three nodes, 0 to 2 are valid; -1 and 3 give null.
        if (index < 0 || index >= count()) return nullptr;
        return std::make_unique<PugiNode>(doc_, nodes_[static_cast<size_t>(index)]);
    }

private:
    std::shared_ptr<pugi::xml_document> doc_;
    std::vector<pugi::xml_node> nodes_;
};

// Defined down here because it needs PugiNodeList complete. Only direct children match, and no
// match gives an empty list, not null.
std::unique_ptr<XmlNodeList> PugiNode::children(const WString& name) const {
    std::vector<pugi::xml_node> nodes;
    std::string n = narrow(name);
    for (pugi::xml_node c = node_.child(n.c_str()); c; c = c.next_sibling(n.c_str())) nodes.push_back(c);
    return std::make_unique<PugiNodeList>(doc_, std::move(nodes));
}

class PugiDocument final : public XmlDocument {
public:
    bool load(const WString& path) override {
        // A fresh document for each load leaves nodes from an earlier one valid, since they hold
        // the old tree.
        doc_ = std::make_shared<pugi::xml_document>();
        pugi::xml_parse_result result = doc_->load_file(narrow(path).c_str());
        loaded_ = static_cast<bool>(result);
        return loaded_;
    }
    std::unique_ptr<XmlNode> root() const override {
        // Before the first load doc_ is null, and after a failed one it may hold a partial tree;
        // this check keeps both from being read.
        if (!loaded_) return nullptr;
        pugi::xml_node element = doc_->document_element();
        if (!element) return nullptr;
        return std::make_unique<PugiNode>(doc_, element);
    }

private:
    std::shared_ptr<pugi::xml_document> doc_;
    bool loaded_ = false;
};

}  // namespace

XmlReader& systemXmlReader() {
    // Built on the first call and shared by all callers, who don't own it.
    static class PugiReader final : public XmlReader {
    public:
        std::unique_ptr<XmlDocument> createDocument() override { return std::make_unique<PugiDocument>(); }
    } reader;
    return reader;
}

}  // namespace platform
