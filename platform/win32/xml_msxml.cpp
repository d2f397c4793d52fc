// The XML reader on Windows: the MSXML DOM document, version-independent class.
// The host has prepared the calling thread for COM before the module loads.
#include <windows.h>
#include <ole2.h>
#include <msxml2.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/xml_dom.h"

namespace platform {
namespace {

// {F6D90F11-9C73-11D3-B32E-00C04F990BB4}: the MSXML2 DOMDocument class.
const CLSID kDomDocumentClass = {0xF6D90F11, 0x9C73, 0x11D3, {0xB3, 0x2E, 0x00, 0xC0, 0x4F, 0x99, 0x0B, 0xB4}};
// {2933BF81-7B36-11D2-B20E-00C04F983E60}: IXMLDOMDocument.
const IID kDomDocumentInterface = {0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
// {2933BF95-7B36-11D2-B20E-00C04F983E60}: IXMLDOMDocument2, for the second-level properties.
const IID kDomDocument2Interface = {0x2933BF95, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

const wchar_t* wz(const WString& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

bool isXmlSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// White space off both ends, as the DOM's text of an attribute has it.
WString trimmed(const WString& s) {
    size_t begin = 0, end = s.size();
    while (begin < end && isXmlSpace(s[begin])) ++begin;
    while (end > begin && isXmlSpace(s[end - 1])) --end;
    return s.substr(begin, end - begin);
}

WString fromBstr(BSTR b) {
    if (!b) return WString();
    WString out(reinterpret_cast<const char16_t*>(b), SysStringLen(b));
    SysFreeString(b);
    return out;
}

// A BSTR that frees itself.
class Bstr {
public:
    explicit Bstr(std::u16string_view s)
        : b_(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.data()), static_cast<UINT>(s.size()))) {}
    ~Bstr() { SysFreeString(b_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR get() const { return b_; }

private:
    BSTR b_;
};

template <class T>
void release(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

IXMLDOMNode* node(XmlElement e) { return static_cast<IXMLDOMNode*>(const_cast<void*>(e)); }

// Only a file on a disk that this process can read is a settings file: a
// directory, a device (NUL, CON, COM1), a pipe, a URL or a file that is locked
// or not ours fails here, before the parser is given the path. Its size
// goes into bytes.
bool readableDiskFile(const WString& path, uint64_t& bytes) {
    HANDLE file = CreateFileW(wz(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool disk = GetFileType(file) == FILE_TYPE_DISK;
    LARGE_INTEGER size;
    bytes = disk && GetFileSizeEx(file, &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
    CloseHandle(file);
    return disk;
}

// Elements are DOM nodes. The document holds one reference to each node it
// hands out and lets go of them all when it goes, so that an element stays
// valid as long as its document, as the loaders expect.
class MsxmlDocument final : public XmlDocument {
public:
    explicit MsxmlDocument(IXMLDOMDocument* doc) : doc_(doc) {}
    ~MsxmlDocument() override {
        for (IXMLDOMNode*& n : held_) release(n);
        release(doc_);
    }
    MsxmlDocument(const MsxmlDocument&) = delete;
    MsxmlDocument& operator=(const MsxmlDocument&) = delete;

    bool load(const WString& path) override {
        // After a failed load the document has no root, as after a parse error.
        loaded_ = false;
        if (!readableDiskFile(path, fileBytes_)) return false;
        doc_->put_async(VARIANT_FALSE);
        configureParsing();
        VARIANT source;
        VariantInit(&source);
        source.vt = VT_BSTR;
        source.bstrVal = SysAllocString(wz(path));
        VARIANT_BOOL ok = VARIANT_FALSE;
        HRESULT hr = doc_->load(source, &ok);
        VariantClear(&source);
        loaded_ = hr == S_OK && ok == VARIANT_TRUE;
        brokenLimit_ = loaded_ ? limitBroken() : limitOfParseError();
        if (!brokenLimit_.empty()) loaded_ = false;
        return loaded_;
    }
    std::string brokenLimit() const override { return brokenLimit_; }
    XmlElement root() const override {
        IXMLDOMElement* element = nullptr;
        if (!loaded_ || FAILED(doc_->get_documentElement(&element)) || !element) return nullptr;
        IXMLDOMNode* n = nullptr;
        HRESULT hr = element->QueryInterface(IID_IXMLDOMNode, reinterpret_cast<void**>(&n));
        release(element);
        if (FAILED(hr)) return nullptr;
        return hold(n);
    }
    XmlElement child(XmlElement parent, std::u16string_view name) const override {
        if (!parent) return nullptr;
        Bstr query(name);
        IXMLDOMNode* found = nullptr;
        // A DOM failure during the search counts as no match.
        if (FAILED(node(parent)->selectSingleNode(query.get(), &found))) return nullptr;
        return hold(found);
    }
    void children(XmlElement parent, std::u16string_view name, std::vector<XmlElement>& found) const override {
        if (!parent) return;
        Bstr query(name);
        IXMLDOMNodeList* list = nullptr;
        long n = 0;
        if (FAILED(node(parent)->selectNodes(query.get(), &list)) || !list || FAILED(list->get_length(&n))) {
            release(list);
            return;
        }
        for (long i = 0; i < n; ++i) {
            IXMLDOMNode* item = nullptr;
            if (SUCCEEDED(list->get_item(i, &item)) && hold(item)) found.push_back(item);
        }
        release(list);
    }
    WString attribute(XmlElement e, std::u16string_view name) const override {
        if (!e) return WString();
        IXMLDOMNamedNodeMap* attributes = nullptr;
        WString value;
        if (SUCCEEDED(node(e)->get_attributes(&attributes)) && attributes) {
            Bstr n(name);
            IXMLDOMNode* item = nullptr;
            if (SUCCEEDED(attributes->getNamedItem(n.get(), &item)) && item) {
                BSTR t = nullptr;
                if (SUCCEEDED(item->get_text(&t))) value = trimmed(fromBstr(t));
                release(item);
            }
            release(attributes);
        }
        return value;
    }
    WString text(XmlElement e) const override {
        BSTR t = nullptr;
        if (!e || FAILED(node(e)->get_text(&t))) return WString();
        return fromBstr(t);
    }

    // The DOM keeps no position per node: only a parse error has a line.
    int line(XmlElement) const override { return 0; }
    WString name(XmlElement e) const override {
        BSTR n = nullptr;
        if (!e || FAILED(node(e)->get_nodeName(&n))) return WString();
        return fromBstr(n);
    }
    XmlElement parent(XmlElement e) const override {
        IXMLDOMNode* p = nullptr;
        if (!e || FAILED(node(e)->get_parentNode(&p)) || !p) return nullptr;
        DOMNodeType type = NODE_INVALID;
        if (FAILED(p->get_nodeType(&type)) || type != NODE_ELEMENT) {
            release(p);
            return nullptr;
        }
        return hold(p);
    }
    void elements(XmlElement parent, std::vector<XmlElement>& found) const override {
        if (!parent) return;
        IXMLDOMNode* c = nullptr;
        if (FAILED(node(parent)->get_firstChild(&c))) return;
        while (c) {
            DOMNodeType type = NODE_INVALID;
            const bool isElement = SUCCEEDED(c->get_nodeType(&type)) && type == NODE_ELEMENT;
            IXMLDOMNode* next = nullptr;
            if (FAILED(c->get_nextSibling(&next))) next = nullptr;
            if (isElement)
                found.push_back(hold(c));
            else
                c->Release();
            c = next;
        }
    }
    void attributeNames(XmlElement e, std::vector<WString>& found) const override {
        IXMLDOMNamedNodeMap* attributes = nullptr;
        if (!e || FAILED(node(e)->get_attributes(&attributes)) || !attributes) return;
        long n = 0;
        if (SUCCEEDED(attributes->get_length(&n))) {
            for (long i = 0; i < n; ++i) {
                IXMLDOMNode* item = nullptr;
                if (FAILED(attributes->get_item(i, &item)) || !item) continue;
                BSTR b = nullptr;
                WString spelt = SUCCEEDED(item->get_nodeName(&b)) ? fromBstr(b) : WString();
                release(item);
                // The DOM lists namespace declarations among the attributes.
                if (spelt == u"xmlns" || spelt.rfind(u"xmlns:", 0) == 0) continue;
                found.push_back(std::move(spelt));
            }
        }
        release(attributes);
    }

private:
    // Takes over the reference of n; null stays null.
    XmlElement hold(IXMLDOMNode* n) const {
        if (n) held_.push_back(n);
        return n;
    }

    // A conforming, non-validating parse of the file alone: the internal DTD
    // subset is allowed so that its entities expand, while external entities,
    // external DTD subsets and anything on the network are never fetched.
    // Text keeps the default white space handling.
    void configureParsing() {
        doc_->put_validateOnParse(VARIANT_FALSE);
        doc_->put_resolveExternals(VARIANT_FALSE);
        doc_->put_preserveWhiteSpace(VARIANT_FALSE);
        IXMLDOMDocument2* doc2 = nullptr;
        if (SUCCEEDED(doc_->QueryInterface(kDomDocument2Interface, reinterpret_cast<void**>(&doc2))) && doc2) {
            VARIANT allow;
            VariantInit(&allow);
            allow.vt = VT_BOOL;
            allow.boolVal = VARIANT_FALSE;
            Bstr prohibitDtd(u"ProhibitDTD");
            doc2->setProperty(prohibitDtd.get(), allow);
            release(doc2);
        }
    }

    // The DOM holds no limits of its own on what a file may ask for; the
    // reader applies those that libxml2 applies off Windows (xml_dom.h), so
    // that a file loads on both or on neither. XPath finds what may break
    // them in one pass of the DOM's own; the selection language of the
    // loaders' searches comes back afterwards.
    std::string limitBroken() {
        IXMLDOMDocument2* doc2 = nullptr;
        if (FAILED(doc_->QueryInterface(kDomDocument2Interface, reinterpret_cast<void**>(&doc2))) || !doc2)
            return std::string();
        VARIANT language;
        VariantInit(&language);
        Bstr property(u"SelectionLanguage");
        const bool had = SUCCEEDED(doc2->getProperty(property.get(), &language));
        setString(doc2, property, u"XPath");
        std::string broken;
        std::u16string deeper;
        for (size_t i = 0; i <= kXmlMaxDepth; ++i) deeper += u"/*";
        if (any(deeper))
            broken = xmlDepthLimitBroken();
        else if (anyName())
            broken = xmlNameLimitBroken();
        else if (mayHoldLongText() && anyLongText())
            broken = xmlTextLimitBroken();
        if (had) doc2->setProperty(property.get(), language);
        VariantClear(&language);
        release(doc2);
        return broken;
    }

    // Without a DTD no entity lengthens a text: each is then at most one
    // and a half times the bytes it takes in the file (three bytes of UTF-8
    // for two of UTF-16), and a file small enough needs no search.
    bool mayHoldLongText() const {
        if (fileBytes_ * 3 / 2 > kXmlMaxTextBytes) return true;
        IXMLDOMDocumentType* type = nullptr;
        const bool dtd = SUCCEEDED(doc_->get_doctype(&type)) && type;
        release(type);
        return dtd;
    }

    // A DOM built on libxml2 (Wine's) refuses what breaks libxml2's limits
    // itself, with libxml2's words.
    std::string limitOfParseError() {
        IXMLDOMParseError* error = nullptr;
        if (FAILED(doc_->get_parseError(&error)) || !error) return std::string();
        BSTR reason = nullptr;
        std::string limit;
        if (SUCCEEDED(error->get_reason(&reason)) && reason) limit = xmlLimitOfMessage(text::toUtf8(fromBstr(reason)));
        release(error);
        return limit;
    }

    static void setString(IXMLDOMDocument2* doc2, const Bstr& property, std::u16string_view value) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(value.data()), static_cast<UINT>(value.size()));
        doc2->setProperty(property.get(), v);
        VariantClear(&v);
    }

    // Whether the XPath expression selects a node of the document.
    bool any(std::u16string_view expression) {
        Bstr query(expression);
        IXMLDOMNode* found = nullptr;
        const bool hit = SUCCEEDED(doc_->selectSingleNode(query.get(), &found)) && found;
        release(found);
        return hit;
    }

    bool anyName() {
        const std::u16string n = text::fromUtf8(std::to_string(kXmlMaxNameLength));
        return any(u"//*[string-length(name()) > " + n + u"] | //@*[string-length(name()) > " + n + u"]");
    }

    // A text's size in UTF-8 is at least one byte and at most three a unit:
    // XPath picks what may be too long, and that is measured. A text is what
    // libxml2 keeps as one: the character data between two tags, however
    // many nodes the DOM makes of it around entity references.
    bool anyLongText() {
        const std::u16string n = text::fromUtf8(std::to_string(kXmlMaxTextBytes / 3));
        const std::u16string longer = u"[string-length(.) > " + n + u"]";
        bool hit = false;
        forEach(u"//comment()" + longer + u" | //processing-instruction()" + longer + u" | //@*" + longer,
                [&](IXMLDOMNode* item) { hit = hit || textSize(item) > kXmlMaxTextBytes; });
        forEach(u"//*" + longer, [&](IXMLDOMNode* element) { hit = hit || longestText(element) > kXmlMaxTextBytes; });
        return hit;
    }

    template <class F>
    void forEach(const std::u16string& expression, F&& f) {
        Bstr query(expression);
        IXMLDOMNodeList* list = nullptr;
        long count = 0;
        if (FAILED(doc_->selectNodes(query.get(), &list)) || !list || FAILED(list->get_length(&count))) {
            release(list);
            return;
        }
        for (long i = 0; i < count; ++i) {
            IXMLDOMNode* item = nullptr;
            if (FAILED(list->get_item(i, &item)) || !item) continue;
            f(item);
            release(item);
        }
        release(list);
    }

    static size_t textSize(IXMLDOMNode* n) {
        BSTR t = nullptr;
        if (FAILED(n->get_text(&t)) || !t) return 0;
        const size_t size = utf8Size(t, SysStringLen(t));
        SysFreeString(t);
        return size;
    }

    // The largest run of character data among the element's own children;
    // a CDATA section or a child element ends a run and is one of its own.
    static size_t longestText(IXMLDOMNode* element) {
        size_t longest = 0, run = 0;
        IXMLDOMNode* c = nullptr;
        if (FAILED(element->get_firstChild(&c))) return 0;
        while (c) {
            DOMNodeType type = NODE_INVALID;
            c->get_nodeType(&type);
            if (type == NODE_TEXT || type == NODE_ENTITY_REFERENCE) {
                run += textSize(c);
            } else {
                run = type == NODE_CDATA_SECTION ? textSize(c) : 0;
                if (run > longest) longest = run;
                run = 0;
            }
            if (run > longest) longest = run;
            IXMLDOMNode* next = nullptr;
            if (FAILED(c->get_nextSibling(&next))) next = nullptr;
            release(c);
            c = next;
        }
        return longest;
    }

    static size_t utf8Size(const OLECHAR* s, size_t n) {
        size_t bytes = 0;
        for (size_t i = 0; i < n; ++i) {
            const unsigned c = s[i];
            if (c < 0x80) {
                bytes += 1;
            } else if (c < 0x800) {
                bytes += 2;
            } else if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
                bytes += 4;
                ++i;
            } else {
                bytes += 3;
            }
        }
        return bytes;
    }

    IXMLDOMDocument* doc_;
    mutable std::vector<IXMLDOMNode*> held_;
    bool loaded_ = false;
    std::string brokenLimit_;
    uint64_t fileBytes_ = 0;
};

std::unique_ptr<XmlDocument> createMsxmlDocument() {
    IUnknown* unknown = nullptr;
    if (FAILED(CoCreateInstance(kDomDocumentClass, nullptr,
                                CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(&unknown))) ||
        !unknown)
        return nullptr;
    IXMLDOMDocument* doc = nullptr;
    HRESULT hr = OleRun(unknown);
    if (SUCCEEDED(hr)) hr = unknown->QueryInterface(kDomDocumentInterface, reinterpret_cast<void**>(&doc));
    release(unknown);
    if (FAILED(hr) || !doc) return nullptr;
    return std::make_unique<MsxmlDocument>(doc);
}

class MsxmlReader final : public XmlReader {
public:
    std::unique_ptr<XmlDocument> createDocument() override { return createMsxmlDocument(); }
};

}  // namespace

XmlReader& systemXmlReader() {
    static MsxmlReader reader;
    return reader;
}

}  // namespace platform
