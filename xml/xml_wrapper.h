// Thin XML access for the settings loaders. A missing element or attribute
// answers a null node or an empty string, never an error. Names are passed
// as they stand (a literal or a string) and reach the reader unconverted.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "platform/xml_dom.h"

class CXmlNodeListWrapper;

// One element, or no node. A small value: the document and one of its
// elements, valid while the document exists.
class CXmlNodeWrapper {
public:
    CXmlNodeWrapper() = default;
    CXmlNodeWrapper(const platform::XmlDocument* document, platform::XmlElement element)
        : document_(element ? document : nullptr), element_(document ? element : nullptr) {}
    CXmlNodeWrapper(const CXmlNodeWrapper&) = default;
    CXmlNodeWrapper& operator=(const CXmlNodeWrapper&) = default;
    virtual ~CXmlNodeWrapper() = default;

    bool isNull() const { return element_ == nullptr; }
    // First direct child element with this name.
    CXmlNodeWrapper child(std::u16string_view name) const;
    // All direct child elements with this name, in document order.
    CXmlNodeListWrapper children(std::u16string_view name) const;
    // Attribute value; empty when absent or when there is no node.
    WString attribute(std::u16string_view name) const;
    // Text of the element and its descendants.
    WString text() const;
    // The same two into a string the caller keeps: its storage serves again.
    void attributeInto(std::u16string_view name, WString& out) const;
    void textInto(WString& out) const;
    // The attribute and the text as the file has them, with the blanks that
    // reading trims off (see XmlDocument): for a check only.
    WString untrimmedAttribute(std::u16string_view name) const {
        return element_ ? document_->untrimmedAttribute(element_, name) : WString();
    }
    WString untrimmedText() const { return element_ ? document_->untrimmedText(element_) : WString(); }
    // The line of the element's start tag, from 1; 0 when unknown.
    int line() const { return element_ ? document_->line(element_) : 0; }
    // The element's name; empty when there is no node.
    WString name() const { return element_ ? document_->name(element_) : WString(); }
    // The element that holds this one; no node for the document element.
    CXmlNodeWrapper parent() const;
    // Every direct child element, whatever its name, in document order.
    CXmlNodeListWrapper elements() const;
    // The names of its attributes, in document order.
    std::vector<WString> attributeNames() const;
    // What child gives for each of the names, found[i] for names[i], in one
    // walk over the children.
    template <size_t N>
    void firstChildren(const std::u16string_view (&names)[N], CXmlNodeWrapper (&found)[N]) const {
        firstChildren(names, N, found);
    }
    void firstChildren(const std::u16string_view* names, size_t count, CXmlNodeWrapper* found) const {
        platform::XmlElement elements[kMostChildren] = {};
        if (count > kMostChildren) count = kMostChildren;
        if (element_) document_->firstChildren(element_, names, count, elements);
        for (size_t i = 0; i < count; ++i) found[i] = CXmlNodeWrapper(document_, elements[i]);
    }
    // The most names one walk serves: more than any element of the file has.
    static constexpr size_t kMostChildren = 32;

private:
    const platform::XmlDocument* document_ = nullptr;
    platform::XmlElement element_ = nullptr;
};

// A list of elements, possibly empty.
class CXmlNodeListWrapper {
public:
    CXmlNodeListWrapper() = default;
    CXmlNodeListWrapper(const platform::XmlDocument* document, std::vector<platform::XmlElement> elements);
    CXmlNodeListWrapper(CXmlNodeListWrapper&&) noexcept = default;
    CXmlNodeListWrapper& operator=(CXmlNodeListWrapper&&) noexcept = default;
    virtual ~CXmlNodeListWrapper() = default;

    int32_t count() const { return static_cast<int32_t>(elements_.size()); }
    // The element at index, from 0; no node outside the list.
    CXmlNodeWrapper item(int32_t index) const;

private:
    const platform::XmlDocument* document_ = nullptr;
    std::vector<platform::XmlElement> elements_;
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
    // After a failed load, the reader's limit that the file broke, for a
    // check to show; empty when it could not be read or was not well-formed.
    std::string brokenLimit() const;
    CXmlNodeWrapper root() const;

private:
    std::unique_ptr<platform::XmlDocument> doc_;
};
