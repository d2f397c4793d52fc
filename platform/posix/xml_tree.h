// A settings document as the reader off Windows keeps it: libxml2 parses the
// file and hands its SAX2 events to a builder that lays the elements, their
// attributes and their texts out in a few large blocks, freed in one piece
// with the tree. libxml2's own tree costs an allocation per node and a free
// per node again when it goes; a settings file of many keys has hundreds of
// thousands of nodes and reads each of them once.
//
// The tree keeps what the DOM's answers need and nothing else: elements with
// their names, lines, attributes and xml:space scope; text and CDATA sections
// as libxml2's tree would hold them (adjacent pieces of one kind joined, a
// comment or processing instruction between them keeping them apart);
// comments, processing instructions and namespace declarations are left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/xml_dom.h"

namespace platform {
namespace xml_tree {

// An element or attribute name as the file spells it (prefix:local), in
// UTF-16 for the loaders' lookups and in UTF-8.
struct Name {
    std::u16string_view units;
    std::string_view utf8;
};

enum class NodeKind : uint8_t { Element, Text, CData };

// A text of white space only between two nodes of an element that does not
// preserve space is no node of its own: the DOM drops it, and only where it
// stood matters (it joins the texts around it with one space). The node
// after it is marked, or, for the last one, the element.
enum NodeFlag : uint8_t {
    kBlankBefore = 1,    // such a text stood just before this node
    kBlankAtEnd = 2,     // such a text ended this element's children
    kPreserveSpace = 4,  // an element in xml:space="preserve", its own or its nearest ancestor's
    kChildList = 8,      // an element whose child elements the tree also lists in one block
};

struct Node {
    const Node* next;  // the next sibling
    NodeKind kind;
    uint8_t flags;
    uint32_t size;  // a text's bytes; an element's attributes
};

// A text or CDATA section, its UTF-8 bytes right after it.
struct Text : Node {
    std::string_view utf8() const { return std::string_view(reinterpret_cast<const char*>(this + 1), size); }
};

struct Attribute {
    const Name* name;
    std::string_view value;  // UTF-8, normalised and with entities expanded by the parser
};

struct Element : Node {
    const Name* name;
    const Element* parent;  // null for the document element
    const Node* first;      // the first child
    const Attribute* attributes;
    int32_t line;  // of the start tag, from 1
    bool preserveSpace() const { return flags & kPreserveSpace; }
};

// One child element in an element's list of them.
struct ChildEntry {
    const Name* name;
    const Element* element;
};

// Blocks from which the tree takes its memory, freed all at once.
class Arena {
public:
    explicit Arena(size_t firstBlock) : next_(firstBlock < kMinBlock ? kMinBlock : firstBlock) {}
    // size bytes aligned for any of the tree's records (none needs more than
    // a pointer's alignment); throws std::bad_alloc.
    void* allocate(size_t size);
    template <class T>
    T* make() {
        return static_cast<T*>(allocate(sizeof(T)));
    }
    std::string_view copy(std::string_view s);

private:
    static constexpr size_t kMinBlock = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* free_ = nullptr;
    size_t left_ = 0;
    size_t next_;
};

class Tree {
public:
    // Parses the file with the settings parser's options; null when it cannot
    // be read or is not well-formed, with why in reason when one of the
    // reader's limits (xml_dom.h) was what it broke, empty otherwise.
    static std::unique_ptr<Tree> parse(const std::string& file, size_t fileSize, std::string& reason);

    const Element* root() const { return root_; }

    // The child elements of an element marked kChildList, in document
    // order; null when this tree holds no list for it. An element with many
    // children (a key list, a view's key map) has one: a search by name then
    // reads one block instead of visiting every child where it lies, far
    // from the one before it in a large file.
    const ChildEntry* childList(const Element* e, size_t& count) const;

private:
    friend class Builder;
    explicit Tree(size_t fileSize) : arena_(fileSize) {}
    Arena arena_;
    const Element* root_ = nullptr;
    std::unordered_map<const Element*, std::pair<const ChildEntry*, size_t>> childLists_;
};

}  // namespace xml_tree
}  // namespace platform
