// The XML reader behind the settings wrappers: MSXML's DOM on Windows,
// libxml2 elsewhere, both answering as MSXML does. Only what the loaders need:
// load a file, the document element, direct children by name, attributes and
// text content. Nodes and lists taken from a document are valid while that
// document exists.
#pragma once

#include <memory>

#include "platform/text.h"

namespace platform {

class XmlNodeList;

class XmlNode {
public:
    virtual ~XmlNode() = default;
    // First direct child element named name, or null.
    virtual std::unique_ptr<XmlNode> child(const WString& name) const = 0;
    // Every direct child element named name, in document order.
    virtual std::unique_ptr<XmlNodeList> children(const WString& name) const = 0;
    // Attribute value with white space trimmed off both ends; empty when absent.
    virtual WString attribute(const WString& name) const = 0;
    // Text of the element and all its descendants, joined as the DOM's text
    // property gives it: white space between elements dropped or joining two
    // texts with one space, white space trimmed off both ends, CDATA kept
    // whole, comments left out.
    virtual WString text() const = 0;
};

class XmlNodeList {
public:
    virtual ~XmlNodeList() = default;
    virtual int32_t count() const = 0;
    virtual std::unique_ptr<XmlNode> item(int32_t index) const = 0;
};

class XmlDocument {
public:
    virtual ~XmlDocument() = default;
    // Reads and parses the file; false when it cannot be read or is not
    // well-formed XML. Internal entities are expanded; nothing outside the
    // file is read.
    virtual bool load(const WString& path) = 0;
    virtual std::unique_ptr<XmlNode> root() const = 0;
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
