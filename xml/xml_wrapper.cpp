/*
 * Wraps the platform's XML document in small node and list handles that pass each question on to
 * it. A null node answers with null nodes, empty lists and empty strings, so calls can be chained
 * without a test at every step. Nodes and lists carry a plain pointer to the document that
 * CXmlDocumentWrapper holds, so they must not be used after it is gone.
 */
#include "xml/xml_wrapper.h"

#include "platform/platform.h"

CXmlNodeWrapper CXmlNodeWrapper::child(std::u16string_view name) const {
    return element_ ? CXmlNodeWrapper(document_, document_->child(element_, name)) : CXmlNodeWrapper();
}

CXmlNodeListWrapper CXmlNodeWrapper::children(std::u16string_view name) const {
    std::vector<platform::XmlElement> found;
    if (element_) document_->children(element_, name, found);
    return CXmlNodeListWrapper(document_, std::move(found));
}

CXmlNodeWrapper CXmlNodeWrapper::parent() const {
    return element_ ? CXmlNodeWrapper(document_, document_->parent(element_)) : CXmlNodeWrapper();
}

CXmlNodeListWrapper CXmlNodeWrapper::elements() const {
    std::vector<platform::XmlElement> found;
    if (element_) document_->elements(element_, found);
    return CXmlNodeListWrapper(document_, std::move(found));
}

std::vector<WString> CXmlNodeWrapper::attributeNames() const {
    std::vector<WString> found;
    if (element_) document_->attributeNames(element_, found);
    return found;
}

WString CXmlNodeWrapper::attribute(std::u16string_view name) const {
    return element_ ? document_->attribute(element_, name) : WString();
}

WString CXmlNodeWrapper::text() const { return element_ ? document_->text(element_) : WString(); }

// A null node clears out, because a caller may reuse one string for many reads and would otherwise
// see the previous value.
void CXmlNodeWrapper::attributeInto(std::u16string_view name, WString& out) const {
    if (element_)
        document_->attributeInto(element_, name, out);
    else
        out.clear();
}

void CXmlNodeWrapper::textInto(WString& out) const {
    if (element_)
        document_->textInto(element_, out);
    else
        out.clear();
}

CXmlNodeListWrapper::CXmlNodeListWrapper(const platform::XmlDocument* document,
                                         std::vector<platform::XmlElement> elements)
    : document_(document), elements_(std::move(elements)) {}

CXmlNodeWrapper CXmlNodeListWrapper::item(int32_t index) const {
    // With three elements, 0 to 2 are valid, and -1 or 3 gives a null node. The test for a
    // negative index must stay ahead of the cast, which would turn -1 into a huge position.
    if (index < 0 || index >= count()) return CXmlNodeWrapper();
    return CXmlNodeWrapper(document_, elements_[static_cast<size_t>(index)]);
}

CXmlDocumentWrapper::CXmlDocumentWrapper() : doc_(platform::xml().createDocument()) {
    // After this failure doc_ stays null and the object remains usable: load answers false and
    // root a null node.
    if (!doc_) platform::windows().messageBox(u"Failed to instantiate an XML DOM.", u"Error");
}

CXmlDocumentWrapper::~CXmlDocumentWrapper() = default;

bool CXmlDocumentWrapper::load(const WString& path) { return doc_ && doc_->load(path); }

std::string CXmlDocumentWrapper::brokenLimit() const { return doc_ ? doc_->brokenLimit() : std::string(); }

CXmlNodeWrapper CXmlDocumentWrapper::root() const {
    return doc_ ? CXmlNodeWrapper(doc_.get(), doc_->root()) : CXmlNodeWrapper();
}
