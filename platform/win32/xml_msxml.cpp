// The XML reader on Windows: the MSXML DOM document, version-independent class.
// The host has prepared the calling thread for COM before the module loads.
#include <windows.h>
#include <ole2.h>
#include <msxml2.h>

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
    explicit Bstr(const WString& s) : b_(SysAllocString(wz(s))) {}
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

class MsxmlNode final : public XmlNode {
public:
    explicit MsxmlNode(IXMLDOMNode* node) : node_(node) {}  // takes the reference
    ~MsxmlNode() override { release(node_); }
    MsxmlNode(const MsxmlNode&) = delete;
    MsxmlNode& operator=(const MsxmlNode&) = delete;

    std::unique_ptr<XmlNode> child(const WString& name) const override {
        Bstr query(name);
        IXMLDOMNode* found = nullptr;
        // A DOM failure during the search counts as no match.
        if (FAILED(node_->selectSingleNode(query.get(), &found)) || !found) return nullptr;
        return std::make_unique<MsxmlNode>(found);
    }
    std::unique_ptr<XmlNodeList> children(const WString& name) const override;
    WString attribute(const WString& name) const override {
        IXMLDOMNamedNodeMap* attributes = nullptr;
        WString value;
        if (SUCCEEDED(node_->get_attributes(&attributes)) && attributes) {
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
    WString text() const override {
        BSTR t = nullptr;
        if (FAILED(node_->get_text(&t))) return WString();
        return fromBstr(t);
    }

private:
    IXMLDOMNode* node_;
};

class MsxmlNodeList final : public XmlNodeList {
public:
    explicit MsxmlNodeList(IXMLDOMNodeList* list) : list_(list) {}
    ~MsxmlNodeList() override { release(list_); }
    MsxmlNodeList(const MsxmlNodeList&) = delete;
    MsxmlNodeList& operator=(const MsxmlNodeList&) = delete;

    int32_t count() const override {
        long n = 0;
        if (!list_ || FAILED(list_->get_length(&n))) return 0;
        return static_cast<int32_t>(n);
    }
    std::unique_ptr<XmlNode> item(int32_t index) const override {
        IXMLDOMNode* node = nullptr;
        if (!list_ || FAILED(list_->get_item(index, &node)) || !node) return nullptr;
        return std::make_unique<MsxmlNode>(node);
    }

private:
    IXMLDOMNodeList* list_;
};

std::unique_ptr<XmlNodeList> MsxmlNode::children(const WString& name) const {
    Bstr query(name);
    IXMLDOMNodeList* list = nullptr;
    if (FAILED(node_->selectNodes(query.get(), &list))) list = nullptr;
    return std::make_unique<MsxmlNodeList>(list);
}

// Only a file on a disk that this process can read is a settings file: a
// directory, a device (NUL, CON, COM1), a pipe, a URL or a file that is locked
// or not ours fails here, before the parser is given the path.
bool readableDiskFile(const WString& path) {
    HANDLE file = CreateFileW(wz(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool disk = GetFileType(file) == FILE_TYPE_DISK;
    CloseHandle(file);
    return disk;
}

class MsxmlDocument final : public XmlDocument {
public:
    explicit MsxmlDocument(IXMLDOMDocument* doc) : doc_(doc) {}
    ~MsxmlDocument() override { release(doc_); }
    MsxmlDocument(const MsxmlDocument&) = delete;
    MsxmlDocument& operator=(const MsxmlDocument&) = delete;

    bool load(const WString& path) override {
        // After a failed load the document has no root, as after a parse error.
        loaded_ = false;
        if (!readableDiskFile(path)) return false;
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
        return loaded_;
    }
    std::unique_ptr<XmlNode> root() const override {
        IXMLDOMElement* element = nullptr;
        if (!loaded_ || FAILED(doc_->get_documentElement(&element)) || !element) return nullptr;
        IXMLDOMNode* node = nullptr;
        HRESULT hr = element->QueryInterface(IID_IXMLDOMNode, reinterpret_cast<void**>(&node));
        release(element);
        if (FAILED(hr) || !node) return nullptr;
        return std::make_unique<MsxmlNode>(node);
    }

private:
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

    IXMLDOMDocument* doc_;
    bool loaded_ = false;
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
