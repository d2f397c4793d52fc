// How settings files are parsed with libxml2, by the module's reader and by
// the host tool's check alike: external entities read as empty, so nothing
// outside the file is opened, and entities are substituted in place.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

namespace platform {

struct FreeXmlDoc {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct FreeXmlParser {
    void operator()(xmlParserCtxt* p) const { xmlFreeParserCtxt(p); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, FreeXmlDoc>;
using XmlParserPtr = std::unique_ptr<xmlParserCtxt, FreeXmlParser>;

// Entities substituted, no DTD or entity from the network.
constexpr int kSettingsParseOptions = XML_PARSE_NOENT | XML_PARSE_NONET;

// A parser whose external entities are declared as empty internal ones; null
// when libxml2 cannot make one.
XmlParserPtr newSettingsParser();

}  // namespace platform
