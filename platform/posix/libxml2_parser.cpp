#include "platform/posix/libxml2_parser.h"

#include <libxml/SAX2.h>

namespace platform {
namespace {

// A reference to an external entity reads nothing: it is declared as an
// empty internal one of the same kind.
void declareEntity(void* ctx, const xmlChar* name, int type, const xmlChar* publicId, const xmlChar* systemId,
                   xmlChar* content) {
    static xmlChar empty[] = "";
    if (type == XML_EXTERNAL_GENERAL_PARSED_ENTITY || type == XML_EXTERNAL_PARAMETER_ENTITY) {
        type = type == XML_EXTERNAL_PARAMETER_ENTITY ? XML_INTERNAL_PARAMETER_ENTITY : XML_INTERNAL_GENERAL_ENTITY;
        publicId = systemId = nullptr;
        content = empty;
    }
    xmlSAX2EntityDecl(ctx, name, type, publicId, systemId, content);
}

}  // namespace

XmlParserPtr newSettingsParser() {
    XmlParserPtr parser(xmlNewParserCtxt());
    if (parser) parser->sax->entityDecl = declareEntity;
    return parser;
}

}  // namespace platform
