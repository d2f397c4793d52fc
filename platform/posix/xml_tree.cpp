#include "platform/posix/xml_tree.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <cstring>
#include <new>

#include "platform/posix/libxml2_parser.h"
#include "platform/text.h"

namespace platform {
namespace xml_tree {

static_assert(kXmlMaxTextBytes == XML_MAX_TEXT_LENGTH, "the text limit is libxml2's own");
static_assert(kXmlMaxNameLength == XML_MAX_NAME_LENGTH, "the name limit is libxml2's own");

void* Arena::allocate(size_t size) {
    size = (size + alignof(void*) - 1) & ~(alignof(void*) - 1);
    if (size > left_) {
        // Blocks grow, so that a large file takes a few of them; one that
        // asks for more than a block gets a block of its own size.
        const size_t block = size > next_ ? size : next_;
        blocks_.emplace_back(new char[block]);
        free_ = blocks_.back().get();
        left_ = block;
        if (next_ < 16 * 1024 * 1024) next_ *= 2;
    }
    void* at = free_;
    free_ += size;
    left_ -= size;
    return at;
}

std::string_view Arena::copy(std::string_view s) {
    if (s.empty()) return std::string_view();
    char* at = static_cast<char*>(allocate(s.size()));
    std::memcpy(at, s.data(), s.size());
    return std::string_view(at, s.size());
}

const ChildEntry* Tree::childList(const Element* e, size_t& count) const {
    auto it = childLists_.find(e);
    if (it == childLists_.end()) return nullptr;
    count = it->second.second;
    return it->second.first;
}

namespace {

// Elements with at least this many child elements get a list of them.
constexpr size_t kChildListFrom = 16;

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool allSpace(std::string_view s) {
    for (char c : s)
        if (!isXmlSpace(c)) return false;
    return true;
}

const char* chars(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

void ignoreMessage(void*, const char*, ...) {}

// libxml2 reports I/O errors to the generic handler of the calling thread;
// while a file is read they go nowhere, and the thread's own handlers come
// back afterwards. Failing to load is the whole answer.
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

std::string limitOf(const xmlError& error) {
    if (error.code == XML_ERR_NAME_TOO_LONG) return xmlNameLimitBroken();
    return xmlLimitOfMessage(error.message ? error.message : "");
}

}  // namespace

// Receives libxml2's SAX2 events for one parse and lays the tree out in its
// arena. The DTD's events go to libxml2's own handlers, which keep the
// declared entities (on a document that holds nothing else) for the parser
// to expand.
class Builder {
public:
    Builder(Tree& tree, xmlParserCtxt* parser) : tree_(tree), parser_(parser) {}

    static void install(xmlSAXHandler& sax) {
        sax.startElementNs = &Builder::onStart;
        sax.endElementNs = &Builder::onEnd;
        sax.characters = &Builder::onCharacters;
        sax.ignorableWhitespace = &Builder::onCharacters;
        sax.cdataBlock = &Builder::onCData;
        sax.comment = &Builder::onBreak;
        sax.processingInstruction = &Builder::onInstruction;
        // An entity that no declaration names stays unread, as the DOM
        // leaves it out of a text.
        sax.reference = &Builder::onReference;
        sax.serror = &Builder::onError;
    }

    bool failed() const { return failed_; }
    const std::string& reason() const { return reason_; }

private:
    static Builder& of(void* context) {
        return *static_cast<Builder*>(static_cast<xmlParserCtxt*>(context)->_private);
    }

    // An event that cannot be kept ends the parse.
    template <class F>
    static void guarded(void* context, F&& f) {
        Builder& b = of(context);
        if (b.failed_) return;
        try {
            f(b);
        } catch (const std::bad_alloc&) {
            b.stop(std::string());
        }
    }

    void stop(std::string reason) {
        failed_ = true;
        reason_ = std::move(reason);
        xmlStopParser(parser_);
    }

    static void onStart(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar*, int,
                        const xmlChar**, int nbAttributes, int nbDefaulted, const xmlChar** attributes) {
        guarded(context, [&](Builder& b) { b.start(localname, prefix, nbAttributes, nbDefaulted, attributes); });
    }
    static void onEnd(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
        guarded(context, [](Builder& b) { b.end(); });
    }
    static void onCharacters(void* context, const xmlChar* s, int len) {
        guarded(context, [&](Builder& b) { b.append(NodeKind::Text, s, len); });
    }
    static void onCData(void* context, const xmlChar* s, int len) {
        guarded(context, [&](Builder& b) { b.append(NodeKind::CData, s, len); });
    }
    static void onBreak(void* context, const xmlChar*) {
        guarded(context, [](Builder& b) { b.flush(); });
    }
    static void onInstruction(void* context, const xmlChar*, const xmlChar*) {
        guarded(context, [](Builder& b) { b.flush(); });
    }
    static void onReference(void*, const xmlChar*) {}
    // Whether the file is well-formed is the parser's answer; of its
    // errors, the first that names a limit says why.
    static void onError(void* context, xmlErrorPtr error) {
        Builder& b = of(context);
        if (error && b.reason_.empty()) b.reason_ = limitOf(*error);
    }

    // The name as the file spells it, made once for each spelling: libxml2
    // hands out names from its dictionary, so that the same name comes as
    // the same pointers.
    const Name* name(const xmlChar* localname, const xmlChar* prefix) {
        const size_t mask = names_.size() - 1;
        size_t i = (reinterpret_cast<uintptr_t>(localname) >> 3 ^ reinterpret_cast<uintptr_t>(prefix) >> 4) & mask;
        for (; names_[i].name; i = (i + 1) & mask)
            if (names_[i].localname == localname && names_[i].prefix == prefix) return names_[i].name;
        std::string spelt;
        if (prefix) spelt.append(chars(prefix)).append(1, ':');
        spelt.append(chars(localname));
        Name* n = tree_.arena_.make<Name>();
        n->utf8 = tree_.arena_.copy(spelt);
        const std::u16string wide = text::fromUtf8(spelt);
        auto* units = static_cast<char16_t*>(tree_.arena_.allocate(wide.size() * sizeof(char16_t)));
        std::memcpy(units, wide.data(), wide.size() * sizeof(char16_t));
        n->units = std::u16string_view(units, wide.size());
        names_[i] = {localname, prefix, n};
        if (++nameCount_ * 2 > names_.size()) growNames();
        return n;
    }

    void growNames() {
        std::vector<NameSlot> old(names_.size() * 2);
        old.swap(names_);
        const size_t mask = names_.size() - 1;
        for (const NameSlot& slot : old) {
            if (!slot.name) continue;
            size_t i = (reinterpret_cast<uintptr_t>(slot.localname) >> 3 ^ reinterpret_cast<uintptr_t>(slot.prefix) >> 4) &
                       mask;
            while (names_[i].name) i = (i + 1) & mask;
            names_[i] = slot;
        }
    }

    void link(Node* node) {
        node->next = nullptr;
        if (blankPending_) node->flags |= kBlankBefore;
        blankPending_ = false;
        if (open_.empty()) return;  // outside the document element: nothing the DOM's answers hold
        Open& parent = open_.back();
        if (parent.last)
            parent.last->next = node;
        else
            parent.element->first = node;
        parent.last = node;
    }

    void start(const xmlChar* localname, const xmlChar* prefix, int nbAttributes, int nbDefaulted,
               const xmlChar** attributes) {
        flush();
        if (open_.size() >= kXmlMaxDepth) {
            stop(xmlDepthLimitBroken());
            return;
        }
        Element* e = tree_.arena_.make<Element>();
        e->kind = NodeKind::Element;
        e->flags = 0;
        e->name = name(localname, prefix);
        e->parent = open_.empty() ? nullptr : open_.back().element;
        e->first = nullptr;
        e->line = xmlSAX2GetLineNumber(parser_);
        // The attributes the file writes; those a DTD adds by default are
        // not the element's own, as in libxml2's tree, but their xml:space
        // counts.
        const int own = nbAttributes - nbDefaulted;
        auto* list = own > 0 ? static_cast<Attribute*>(tree_.arena_.allocate(sizeof(Attribute) * own)) : nullptr;
        int space = -1;
        for (int i = 0; i < nbAttributes; ++i) {
            const xmlChar** a = attributes + 5 * i;
            const std::string_view value(chars(a[3]), static_cast<size_t>(a[4] - a[3]));
            if (i < own) list[i] = {name(a[0], a[1]), tree_.arena_.copy(value)};
            if (space < 0 && a[2] && xmlStrEqual(a[2], XML_XML_NAMESPACE) && xmlStrEqual(a[0], BAD_CAST "space"))
                space = value == "preserve" ? 1 : value == "default" ? 0 : -1;
        }
        e->attributes = list;
        e->size = static_cast<uint32_t>(own > 0 ? own : 0);
        if (space >= 0 ? space == 1 : e->parent && e->parent->preserveSpace()) e->flags |= kPreserveSpace;
        if (open_.empty() && !tree_.root_) tree_.root_ = e;
        link(e);
        if (!open_.empty()) children_.push_back({e->name, e});
        open_.push_back({e, nullptr, children_.size()});
    }

    void end() {
        flush();
        if (open_.empty()) return;
        Open& closing = open_.back();
        if (blankPending_) closing.element->flags |= kBlankAtEnd;
        blankPending_ = false;
        const size_t count = children_.size() - closing.childrenFrom;
        if (count >= kChildListFrom) {
            auto* list = static_cast<ChildEntry*>(tree_.arena_.allocate(count * sizeof(ChildEntry)));
            std::memcpy(list, children_.data() + closing.childrenFrom, count * sizeof(ChildEntry));
            tree_.childLists_.emplace(closing.element, std::make_pair(list, count));
            closing.element->flags |= kChildList;
        }
        children_.resize(closing.childrenFrom);
        open_.pop_back();
    }

    // Pieces of text come as the parser reads them; those of one kind with
    // nothing between them make one node, as they do in libxml2's tree.
    void append(NodeKind kind, const xmlChar* s, int len) {
        if (open_.empty()) return;
        if (pendingKind_ != kind) flush();
        pendingKind_ = kind;
        pendingOpen_ = true;  // an empty CDATA section is a node too
        if (kind == NodeKind::Text && pending_.size() + static_cast<size_t>(len) > kXmlMaxTextBytes) {
            stop(xmlTextLimitBroken());
            return;
        }
        pending_.append(chars(s), static_cast<size_t>(len));
    }

    void flush() {
        if (!pendingOpen_) return;
        pendingOpen_ = false;
        if (pendingKind_ == NodeKind::Text && !open_.back().element->preserveSpace() && allSpace(pending_)) {
            blankPending_ = true;
        } else {
            Text* t = static_cast<Text*>(tree_.arena_.allocate(sizeof(Text) + pending_.size()));
            t->kind = pendingKind_;
            t->flags = 0;
            t->size = static_cast<uint32_t>(pending_.size());
            std::memcpy(t + 1, pending_.data(), pending_.size());
            link(t);
        }
        pending_.clear();
    }

    struct Open {
        Element* element;
        Node* last;
        size_t childrenFrom;  // where its child elements start in children_
    };
    struct NameSlot {
        const xmlChar* localname = nullptr;
        const xmlChar* prefix = nullptr;
        const Name* name = nullptr;
    };

    Tree& tree_;
    xmlParserCtxt* parser_;
    std::vector<Open> open_;
    std::vector<ChildEntry> children_;  // the child elements of every open element, outermost first
    std::string pending_;
    NodeKind pendingKind_ = NodeKind::Text;
    bool pendingOpen_ = false;
    bool blankPending_ = false;  // a text of white space only that the next node or the end marks
    std::vector<NameSlot> names_ = std::vector<NameSlot>(64);
    size_t nameCount_ = 0;
    bool failed_ = false;
    std::string reason_;
};

std::unique_ptr<Tree> Tree::parse(const std::string& file, size_t fileSize, std::string& reason) {
    reason.clear();
    XmlParserPtr parser = newSettingsParser();
    if (!parser) return nullptr;
    // The tree takes about what the file holds; a first block of that size
    // serves most files whole.
    std::unique_ptr<Tree> tree(new Tree(fileSize + fileSize / 2));
    Builder builder(*tree, parser.get());
    Builder::install(*parser->sax);
    parser->_private = &builder;
    // No report on any output.
    const int options = kSettingsParseOptions | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    // What the parser returns holds the DTD's declarations and nothing else.
    QuietErrors quiet;
    XmlDocPtr declarations(xmlCtxtReadFile(parser.get(), file.c_str(), nullptr, options));
    if (builder.failed() || !declarations || !tree->root_) {
        reason = builder.reason();
        return nullptr;
    }
    return tree;
}

}  // namespace xml_tree
}  // namespace platform
