/*
 * Looks up what an element may hold and walks an element tree against those declarations.
 * walkSchema() checks an element's attributes, then its children, and descends into each accepted
 * child with that child's own schema. Findings go to the report and do not stop the walk.
 */
#include "xml/element_schema.h"

#include <set>

C_ElementSchema::C_ElementSchema(std::initializer_list<std::u16string_view> attributeNames,
                                 std::initializer_list<C_ChildSchema> childList)
    : attributes(attributeNames), children(childList) {
    // Same order as children, so an index into one fits the other. The names are views, so their
    // characters must outlive the schema.
    for (const C_ChildSchema& c : children) childNames.push_back(c.name);
}

const C_ChildSchema* C_ElementSchema::child(std::u16string_view name) const {
    for (const C_ChildSchema& c : children)
        if (c.name == name) return &c;
    return nullptr;
}

bool C_ElementSchema::hasAttribute(std::u16string_view name) const {
    for (std::u16string_view a : attributes)
        if (a == name) return true;
    return false;
}

const C_ElementSchema& C_ElementSchema::value() {
    // Built at the first call, so it does not depend on the order in which files initialize their
    // globals.
    static const C_ElementSchema kValue{{}, {}};
    return kValue;
}

void walkSchema(const CXmlNodeWrapper& element, const C_ElementSchema& schema, C_SchemaReport& report) {
    for (const WString& attribute : element.attributeNames())
        if (attribute != u"xmlns" && attribute.find(u':') == WString::npos && !schema.hasAttribute(attribute))
            report.unknownAttribute(element, attribute, schema);
    // Holds the schema's own names, since the local name below dies with each pass.
    std::set<std::u16string_view> seen;
    const CXmlNodeListWrapper all = element.elements();
    for (int32_t i = 0; i < all.count(); ++i) {
        const CXmlNodeWrapper c = all.item(i);
        const WString name = c.name();
        const C_ChildSchema* declared = schema.child(name);
        if (!declared) {
            report.unknownChild(element, c, schema);
            continue;
        }
        // A repeated child never enters the set. A second MousePad in a view is reported and its
        // content is not walked.
        if (!declared->repeated && !seen.insert(declared->name).second) {
            report.secondChild(element, c);
            continue;
        }
        walkSchema(c, declared->holds ? *declared->holds : C_ElementSchema::value(), report);
    }
}
