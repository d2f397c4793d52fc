// Thin XML access for the settings loaders. A missing element or attribute
// answers a null node or an empty string, never an error.
#pragma once

#include <memory>

#include "platform/text.h"

namespace platform {
class XmlDocument;
class XmlNode;
class XmlNodeList;
}  // namespace platform

class CXmlNodeListWrapper;

// One element, or no node.
class CXmlNodeWrapper {
public:
    CXmlNodeWrapper();
    explicit CXmlNodeWrapper(std::unique_ptr<platform::XmlNode> node);
    CXmlNodeWrapper(CXmlNodeWrapper&&) noexcept;
    CXmlNodeWrapper& operator=(CXmlNodeWrapper&&) noexcept;
    virtual ~CXmlNodeWrapper();

    bool isNull() const;
    // First direct child element with this name.
    CXmlNodeWrapper child(const WString& name) const;
    // All direct child elements with this name, in document order.
    CXmlNodeListWrapper children(const WString& name) const;
    // Attribute value; empty when absent or when there is no node.
    WString attribute(const WString& name) const;
    // Text of the element and its descendants.
    WString text() const;

private:
    std::unique_ptr<platform::XmlNode> node_;
};

// A list of elements, possibly empty.
class CXmlNodeListWrapper {
public:
    CXmlNodeListWrapper();
    explicit CXmlNodeListWrapper(std::unique_ptr<platform::XmlNodeList> list);
    CXmlNodeListWrapper(CXmlNodeListWrapper&&) noexcept;
    CXmlNodeListWrapper& operator=(CXmlNodeListWrapper&&) noexcept;
    virtual ~CXmlNodeListWrapper();

    int32_t count() const;
    CXmlNodeWrapper item(int32_t index) const;

private:
    std::unique_ptr<platform::XmlNodeList> list_;
};

// The settings document. Creating it shows "Failed to instantiate an XML DOM."
// when the XML service is missing; load then answers false. Nodes and lists
// taken from it must not outlive it: the loaders use them while it exists.
class CXmlDocumentWrapper {
public:
    CXmlDocumentWrapper();
    virtual ~CXmlDocumentWrapper();
    CXmlDocumentWrapper(const CXmlDocumentWrapper&) = delete;
    CXmlDocumentWrapper& operator=(const CXmlDocumentWrapper&) = delete;

    bool load(const WString& path);
    CXmlNodeWrapper root() const;

private:
    std::unique_ptr<platform::XmlDocument> doc_;
};
