/*
 * Wraps the platform's XML DOM so that a chain of lookups can run without a check at each step. A
 * document hands out its root, a node hands out children and lists, and each wrapper owns the
 * platform object it was given. Where that object is missing, the call answers an empty wrapper,
 * an empty string, false or 0, so absence passes down the chain until the caller tests for it.
 */
#include "config/xml/xml_wrapper.h"

#include "platform/platform.h"
#include "platform/xml_dom.h"

// Defaulted here and not in the header, which only forward-declares the platform types: unique_ptr
// needs the complete type to delete one.
CXmlNodeWrapper::CXmlNodeWrapper() = default;
CXmlNodeWrapper::CXmlNodeWrapper(std::unique_ptr<platform::XmlNode> node) : node_(std::move(node)) {}
CXmlNodeWrapper::CXmlNodeWrapper(CXmlNodeWrapper&&) noexcept = default;
CXmlNodeWrapper& CXmlNodeWrapper::operator=(CXmlNodeWrapper&&) noexcept = default;
CXmlNodeWrapper::~CXmlNodeWrapper() = default;

bool CXmlNodeWrapper::isNull() const { return !node_; }

CXmlNodeWrapper CXmlNodeWrapper::child(const WString& name) const {
    return node_ ? CXmlNodeWrapper(node_->child(name)) : CXmlNodeWrapper();
}

CXmlNodeListWrapper CXmlNodeWrapper::children(const WString& name) const {
    return node_ ? CXmlNodeListWrapper(node_->children(name)) : CXmlNodeListWrapper();
}

WString CXmlNodeWrapper::attribute(const WString& name) const { return node_ ? node_->attribute(name) : WString(); }

WString CXmlNodeWrapper::text() const { return node_ ? node_->text() : WString(); }

CXmlNodeListWrapper::CXmlNodeListWrapper() = default;
CXmlNodeListWrapper::CXmlNodeListWrapper(std::unique_ptr<platform::XmlNodeList> list) : list_(std::move(list)) {}
CXmlNodeListWrapper::CXmlNodeListWrapper(CXmlNodeListWrapper&&) noexcept = default;
CXmlNodeListWrapper& CXmlNodeListWrapper::operator=(CXmlNodeListWrapper&&) noexcept = default;
CXmlNodeListWrapper::~CXmlNodeListWrapper() = default;

int32_t CXmlNodeListWrapper::count() const { return list_ ? list_->count() : 0; }

CXmlNodeWrapper CXmlNodeListWrapper::item(int32_t index) const {
    return list_ ? CXmlNodeWrapper(list_->item(index)) : CXmlNodeWrapper();
}

CXmlDocumentWrapper::CXmlDocumentWrapper() : doc_(platform::xml().createDocument()) {
    // Construction still succeeds after this message; doc_ stays null, which load and root test
    // before each use.
    if (!doc_) platform::windows().messageBox(u"Failed to instantiate an XML DOM.", u"Error");
}

CXmlDocumentWrapper::~CXmlDocumentWrapper() = default;

bool CXmlDocumentWrapper::load(const WString& path) { return doc_ && doc_->load(path); }

CXmlNodeWrapper CXmlDocumentWrapper::root() const { return doc_ ? CXmlNodeWrapper(doc_->root()) : CXmlNodeWrapper(); }
