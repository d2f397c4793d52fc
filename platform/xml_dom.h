// The XML reader behind the settings wrappers: MSXML's DOM on Windows,
// libxml2 elsewhere, both answering as MSXML does. Only what the loaders need:
// load a file, the document element, direct children by name, attributes and
// text content; and, for a load that checks the file, what an element is
// called, where it stands and everything it holds.
//
// Elements are handles that the document itself answers questions about, so
// that a lookup costs no object of its own: names are passed as they stand,
// without a conversion, and an element stays valid while its document exists.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "platform/xml_limits.h"

namespace platform {

// One element of a loaded document, in the reader's own terms; null: none.
using XmlElement = const void*;

class XmlDocument {
public:
    virtual ~XmlDocument() = default;
    // Reads and parses the file; false when it cannot be read or is not
    // well-formed XML. Internal entities are expanded; nothing outside the
    // file is read. Elements of an earlier load stay valid.
    virtual bool load(const WString& path) = 0;
    // After a failed load: which of the limits above the file broke, as a
    // phrase a check can show ("a text longer than ..."); empty when it was
    // unreadable or not well-formed.
    virtual std::string brokenLimit() const { return std::string(); }
    // The document element, or null.
    virtual XmlElement root() const = 0;
    // First direct child element of parent named name, or null.
    virtual XmlElement child(XmlElement parent, std::u16string_view name) const = 0;
    // Every direct child element of parent named name, in document order,
    // appended to found.
    virtual void children(XmlElement parent, std::u16string_view name, std::vector<XmlElement>& found) const = 0;
    // Attribute value with white space trimmed off both ends; empty when absent.
    virtual WString attribute(XmlElement element, std::u16string_view name) const = 0;
    // Text of the element and all its descendants, joined as the DOM's text
    // property gives it: white space between elements dropped or joining two
    // texts with one space, white space trimmed off both ends, CDATA kept
    // whole, comments left out.
    virtual WString text(XmlElement element) const = 0;

    // For each of the count names, what child gives for it, into found: one
    // walk over the children serves them all.
    virtual void firstChildren(XmlElement parent, const std::u16string_view* names, size_t count,
                               XmlElement* found) const {
        for (size_t i = 0; i < count; ++i) found[i] = child(parent, names[i]);
    }
    // attribute and text into a string the caller keeps, whose storage serves
    // again from one element to the next.
    virtual void attributeInto(XmlElement element, std::u16string_view name, WString& out) const {
        out = attribute(element, name);
    }
    virtual void textInto(XmlElement element, WString& out) const { out = text(element); }
    // The attribute, or the text of an element that holds one text only,
    // with the white space around it that reading trims: a check tells a
    // name with blanks around it. Readers that keep no such text answer the
    // trimmed one.
    virtual WString untrimmedAttribute(XmlElement element, std::u16string_view name) const {
        return attribute(element, name);
    }
    virtual WString untrimmedText(XmlElement element) const { return text(element); }

    // The line of the file the element's start tag is on, from 1; 0 when the
    // reader cannot tell (MSXML's DOM keeps no position per node).
    virtual int line(XmlElement element) const = 0;
    // The element's name as the file spells it, prefix:local when it has a prefix.
    virtual WString name(XmlElement element) const = 0;
    // The element that holds this one; null for the document element.
    virtual XmlElement parent(XmlElement element) const = 0;
    // Every direct child element, whatever its name, in document order,
    // appended to found.
    virtual void elements(XmlElement parent, std::vector<XmlElement>& found) const = 0;
    // The names of the element's attributes, in document order, appended to
    // found; namespace declarations are not attributes here.
    virtual void attributeNames(XmlElement element, std::vector<WString>& found) const = 0;
};

// The XML service: new empty documents.
class XmlReader {
public:
    virtual ~XmlReader() = default;
    // Null when the service is not available.
    virtual std::unique_ptr<XmlDocument> createDocument() = 0;
};

// The system's reader: MSXML on Windows, libxml2 elsewhere.
XmlReader& systemXmlReader();

}  // namespace platform
